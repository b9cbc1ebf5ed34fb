// Parameter references inside identifiers: &NAME and &<name> are replaced by the
// upper-cased text of what the evaluation context gives for the name, and the result must
// be a valid identifier. Also the conversions between strings and identifiers built on it.
//
// Both buffers hold at most 128 characters: the expanded text is cut there, and a longer
// reference name is handed on as the empty name. Neither is ever written past its end,
// whatever the text holds.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fastpath.h"
#include "internal.h"

namespace {

constexpr size_t kLimit = 128;

// Appending keeps what fits and drops the rest, silently.
class ExpansionBuffer {
 public:
  ExpansionBuffer() noexcept { text_[0] = '\0'; }
  void append(const char* bytes, size_t size) noexcept {
    const size_t kept = size < kLimit - fill_ ? size : kLimit - fill_;
    std::memcpy(text_ + fill_, bytes, kept);
    fill_ += kept;
    text_[fill_] = '\0';
  }
  // Reads no further than what can still be kept, however long the text. Answers are
  // short, so a byte loop beats a library call's set-up.
  void append(const char* text) noexcept {
    while (fill_ < kLimit && *text != '\0') text_[fill_++] = *text++;
    text_[fill_] = '\0';
  }
  bool full() const noexcept { return fill_ == kLimit; }
  const char* text() const noexcept { return text_; }

 private:
  char text_[kLimit + 1];  // NUL-terminated at fill_
  size_t fill_ = 0;
};

// Plain reference names are runs of A-Z, 0-9 and '_', whatever the locale says of other
// bytes (bytes above 127 end the run).
bool name_byte(char c) noexcept { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; }

struct Reference {
  const char* name;
  size_t size;
  const char* rest;  // the text after the reference
};

// The reference after an '&'; false for a '<' that no '>' closes.
bool read_reference(const char* after_amp, Reference* out) noexcept {
  if (*after_amp == '<') {
    const char* close = std::strchr(after_amp + 1, '>');
    if (close == nullptr) return false;
    *out = {after_amp + 1, static_cast<size_t>(close - (after_amp + 1)), close + 1};
    return true;
  }
  const char* end = after_amp;
  while (name_byte(*end)) ++end;
  *out = {after_amp, static_cast<size_t>(end - after_amp), end};
  return true;
}

// Asks the context for one reference and appends its text. The work value still holds the
// previous reference's answer; false when the answer has no text form.
bool expand_one(const Reference& ref, Value* work, EvalContext* context, ExpansionBuffer& buffer) noexcept {
  char name[kLimit + 1];
  const size_t size = ref.size <= kLimit ? ref.size : 0;  // too long: the empty name
  std::memcpy(name, ref.name, size);
  name[size] = '\0';
  if (context != nullptr) context->expand_reference(name, work);
  if (work->type == VALUE_UNDEFINED) return true;  // the reference vanishes
  value_toupper(work, nullptr);
  if (work->type != VALUE_STRING || work->text == nullptr) return false;
  buffer.append(work->text);
  return true;
}

char* expand(const char* text, EvalContext* context) noexcept {
  const char* amp = std::strchr(text, '&');
  if (amp == nullptr) return strdup(text);
  ExpansionBuffer buffer;
  zv::LazyTempValue work;  // destroyed on every way out
  buffer.append(text, static_cast<size_t>(amp - text));
  const char* rest = nullptr;
  bool ok = true;
  for (;;) {
    Reference ref;
    if (!read_reference(amp + 1, &ref)) return nullptr;
    ok = expand_one(ref, work.get(), context, buffer);
    rest = ref.rest;
    if (!ok || buffer.full()) break;
    amp = std::strchr(rest, '&');
    if (amp == nullptr) break;
    buffer.append(rest, static_cast<size_t>(amp - rest));
  }
  if (!ok) return nullptr;
  if (!buffer.full()) buffer.append(rest);
  if (!sx_zin_name(buffer.text())) return nullptr;
  return strdup(buffer.text());
}

void string_to_id(Value* v, EvalContext* context) noexcept {
  zv::LazyTempValue scratch;
  Value* t = scratch.get();
  value_coerce(v, t, VALUE_STRING, context);
  value_destroy(v);
  if (t->type != VALUE_STRING || t->text == nullptr) return;
  sx_upper_case(t->text);
  char* expanded = expand(t->text, context);
  if (expanded != nullptr && sx_zin_name(expanded))
    value_assign_id(v, expanded);
  else
    std::free(expanded);
}

void id_to_string(Value* v, EvalContext* context) noexcept {
  zv::LazyTempValue scratch;
  Value* t = scratch.get();
  value_coerce(v, t, VALUE_IDENTIFIER, context);
  value_destroy(v);
  if (t->type != VALUE_IDENTIFIER || t->text == nullptr) return;
  zv::set_text(v, VALUE_STRING, t->text);  // moved: the scratch record gives up its text without freeing it
  value_init(t);
}

}  // namespace

extern "C" {

char* zinidex_expand_params(const char* text, EvalContext* context) noexcept {
  return text != nullptr ? expand(text, context) : nullptr;
}

// A null record goes the way of an invalid one: the conversion and the release report it,
// and nothing is written through it.
void value_string2id(Value* v, EvalContext* context) noexcept { string_to_id(v, context); }

void value_id2string(Value* v, EvalContext* context) noexcept { id_to_string(v, context); }

}  // extern "C"
