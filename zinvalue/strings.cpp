// The string built-ins: length, tolower, toupper, substr, index, insertstr and removestr.
//
// The four that take an argument list share one reader, driven by a row per function that
// gives its item count, what each item must be and the message for each refusal. Positions
// and lengths are taken apart in size_t after their sign is checked, so neither a position
// of -2^31 nor a text longer than INT32_MAX can wrap. Every result text is allocated once,
// at its final size, and built from the arguments before the argument list is released.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fastpath.h"
#include "internal.h"
#include "chain_nodes.h"

namespace {

// A string argument as read: the bytes belong to the item itself when it is a string
// already (items are only read), or to the converted copy in the scratch record.
struct Text {
  const char* bytes;
  size_t size;
};

// The string form of item, converted with value_coerce unless it is a valid string, whose
// copy would be byte for byte the item's own text. False when it has none. A null item (a
// null record, or a hole in an invalid argument list) goes to the conversion, which
// reports it as it reports any invalid record.
bool string_argument(Value* item, EvalContext* context, zv::LazyTempValue& scratch, Text* out) noexcept {
  const Value* source = item;
  if (item == nullptr || item->type != VALUE_STRING || item->text == nullptr) {
    value_coerce(item, scratch.get(), VALUE_STRING, context);
    source = scratch.get();
  }
  if (source->type != VALUE_STRING || source->text == nullptr) return false;
  *out = {source->text, std::strlen(source->text)};
  return true;
}

// Counts and results beyond INT32_MAX (texts over 2 GiB) have no integer to hold them.
int saturated(size_t n) noexcept { return n > INT32_MAX ? INT32_MAX : static_cast<int>(n); }

// 1 .. n + 1 from a non-zero position; negative positions count back from the end.
size_t effective_position(int32_t pos, size_t n) noexcept {
  if (pos > 0) {
    const auto forward = static_cast<size_t>(pos);
    return forward <= n ? forward : n + 1;
  }
  const auto back = static_cast<size_t>(-static_cast<int64_t>(pos));
  return back <= n ? n + 1 - back : 1;
}

// A new heap text of exactly size bytes and its NUL, filled by the caller; null when the
// heap has no room.
char* new_text(size_t size) noexcept {
  auto* text = static_cast<char*>(std::malloc(size + 1));
  if (text != nullptr) text[size] = '\0';
  return text;
}

enum Builtin { kSubstr, kIndex, kInsertstr, kRemovestr, kBuiltinCount };

// kText: to a string (item 1 with the caller's context, the others with none);
// kPosition: an integer argument other than 0; kCount: an integer argument, 0 or more.
enum class Kind { kText, kPosition, kCount };

constexpr size_t kMaxItems = 3;

struct Signature {
  Builtin builtin;
  size_t min_items, max_items;
  Kind kinds[kMaxItems];
  const char* wrong_count;
  const char* refused[kMaxItems];  // by item
};

constexpr Signature kSignatures[] = {
    {kSubstr, 2, 3, {Kind::kText, Kind::kPosition, Kind::kCount},
     "Invalid number of arguments to substr(str,pos[,len])\n",
     {"The str argument to substr(str,pos[,len]) is not a string\n",
      "The pos argument to substr(str,pos[,len]) is not valid\n",
      "The len argument to substr(str,pos,len) is not valid\n"}},
    {kIndex, 2, 3, {Kind::kText, Kind::kText, Kind::kCount},
     "Invalid number of arguments to index(str,substr[,pos])\n",
     {"The str argument to index(str,substr[,pos]) is not a string\n",
      "The substr argument to index(str,substr[,pos]) is not valid\n",
      "The pos argument to index(str,substr,pos) is not valid\n"}},
    {kInsertstr, 3, 3, {Kind::kText, Kind::kText, Kind::kPosition},
     "Invalid number of arguments to insertstr(str,sstr,pos)\n",
     {"The str argument to insertstr(str,sstr,pos) is not a string\n",
      "The sstr argument to insertstr(str,sstr,pos) is not valid\n",
      "The pos argument to insertstr(str,sstr,pos) is not valid\n"}},
    {kRemovestr, 3, 3, {Kind::kText, Kind::kPosition, Kind::kCount},
     "Invalid number of arguments to removestr(str,pos,len)\n",
     {"The str argument to removestr(str,pos,len) is not a string\n",
      "The pos argument to removestr(str,pos,len) is not valid\n",
      "The len argument to removestr(str,pos,len) is not valid\n"}},
};

static_assert(zv::rows_in_order<&Signature::builtin>(kSignatures, kBuiltinCount),
              "kSignatures rows must follow Builtin");

// The arguments of one call, read in item order. Texts may point into the argument list,
// so results are built before the list is released.
struct Arguments {
  size_t count = 0;
  Value* items[kMaxItems] = {};
  Text text[kMaxItems] = {};
  int32_t number[kMaxItems] = {};
  zv::LazyTempValue scratch[kMaxItems];
};

// Converts out.items[0 .. count) by the row, in order; the first refusal writes its message
// and converts no later item. The items are only read.
bool read_items(const Signature& sig, size_t count, EvalContext* context, Arguments& out) noexcept {
  for (size_t i = 0; i < count; ++i) {
    bool ok = false;
    if (sig.kinds[i] == Kind::kText) {
      ok = string_argument(out.items[i], i == 0 ? context : nullptr, out.scratch[i], &out.text[i]);
    } else if (zv::integer_argument(out.items[i], out.scratch[i], &out.number[i])) {
      ok = sig.kinds[i] == Kind::kPosition ? out.number[i] != 0 : out.number[i] >= 0;
    }
    if (!ok) {
      zv::history("%s", sig.refused[i]);
      return false;
    }
  }
  out.count = count;
  return true;
}

// Items that need no conversion, as hosts pass them: valid strings where texts are asked
// for, integers in range for the rest. Read as read_items reads them; false, with nothing
// said, when one needs more, which read_items then takes from the first item.
bool read_plain_items(const Signature& sig, size_t count, Arguments& out) noexcept {
  for (size_t i = 0; i < count; ++i) {
    const Value* item = out.items[i];
    if (item == nullptr) return false;
    if (sig.kinds[i] == Kind::kText) {
      if (item->type != VALUE_STRING || item->text == nullptr) return false;
      out.text[i] = {item->text, std::strlen(item->text)};
      continue;
    }
    if (item->type != VALUE_NUMBER || !item->number.is_integer || item->number.is_bad) return false;
    const int32_t n = item->number.ival;
    if (sig.kinds[i] == Kind::kPosition ? n == 0 : n < 0) return false;
    out.number[i] = n;
  }
  out.count = count;
  return true;
}

// The same reading over an array the caller keeps: a count outside the row's, a negative
// one or a missing array is the wrong-count refusal.
bool read_array(const Signature& sig, Value* const* args, int count, EvalContext* context,
                Arguments& out) noexcept {
  if (args == nullptr || count < 0 || static_cast<size_t>(count) < sig.min_items ||
      static_cast<size_t>(count) > sig.max_items) {
    zv::history("%s", sig.wrong_count);
    return false;
  }
  for (int i = 0; i < count; ++i) out.items[i] = args[i];
  return read_plain_items(sig, static_cast<size_t>(count), out) ||
         read_items(sig, static_cast<size_t>(count), context, out);
}

bool clear_other_result(Value* result) noexcept {
  if (result != nullptr && zv::plainly_valid(*result)) {
    zv::release_quick(result);
    return true;
  }
  value_destroy(result);
  return result != nullptr;
}

// Empties a result record for what it receives: the quick way for a plain one, the release
// (which reports it) for any other. False for a null record, which is left alone. A fresh
// record, or a number (which owns nothing and is always valid), is cleared inline.
inline bool clear_result(Value* result) noexcept {
  if (result != nullptr && result->type == VALUE_NUMBER) {
    std::memset(static_cast<void*>(result), 0, sizeof *result);
    return true;
  }
  if (result != nullptr && result->type == VALUE_UNDEFINED && zv::all_bytes_zero(*result)) return true;
  return clear_other_result(result);
}

// The result text goes to a result record of its own, released only now, since the
// arguments' texts (one of which may be its own) were read to build it.
void put_text(Value* result, char* text) noexcept {
  if (!clear_result(result) || text == nullptr) {
    std::free(text);
    return;
  }
  zv::set_text(result, VALUE_STRING, text);
}

[[gnu::always_inline]] inline void put_integer(Value* result, int n) noexcept {
  if (clear_result(result)) zv::set_number(result, Number{n, 0.0, static_cast<int16_t>(PTYPE_INTEGER), 0, 1, 0});
}

bool refuse(const char* message, Value* args) noexcept {
  zv::history("%s", message);
  value_destroy(args);
  return false;
}

// Reads every item by the row; the first refusal writes its message, leaves args undefined
// and converts no later item. A null args is refused as a record that is no list.
bool read_arguments(const Signature& sig, Value* args, EvalContext* context, Arguments& out) noexcept {
  const bool listed = args != nullptr && args->type == VALUE_LIST;
  // The length as ch_length reads it (a null list holds nothing), without the call.
  const size_t count = listed && args->list != nullptr ? static_cast<size_t>(args->list->length) : 0;
  if (count < sig.min_items || count > sig.max_items) return refuse(sig.wrong_count, args);
  Value** items = out.items;
  // Read in place; the cursor is left on the last item, where stepping to it left it.
  zin_chain::Node* prev = &args->list->head;
  zin_chain::Node* node = prev->next;
  for (size_t i = 0; i < count; ++i) {
    items[i] = static_cast<Value*>(node->item);
    if (i + 1 < count) {
      prev = node;
      node = node->next;
    }
  }
  zin_chain::leave_cursor(args->list, prev, node);
  if (read_items(sig, count, context, out)) return true;
  value_destroy(args);
  return false;
}

// Releases the argument list and clears args for its result when every item is plainly
// valid (as hosts pass texts and numbers): the list is then valid, and the checks that
// assigning the result would make of it, twice, could not report. False for any other
// list, which is left to those checks.
bool release_plain_arguments(Value* args, const Arguments& a) noexcept {
  for (size_t i = 0; i < a.count; ++i)
    if (a.items[i] == nullptr || !zv::plainly_valid(*a.items[i])) return false;
  // The list holds these items and no other: each is freed here, and the list's nodes after.
  for (size_t i = 0; i < a.count; ++i) {
    if (a.items[i]->type == VALUE_STRING) std::free(a.items[i]->text);
    std::free(a.items[i]);
  }
  ch_destroylist(args->list);
  std::memset(static_cast<void*>(args), 0, sizeof *args);
  return true;
}

// The result text replaces the argument list; a heap with no room leaves args undefined.
void give_text(Value* args, const Arguments& a, char* text) noexcept {
  if (text == nullptr) {
    value_destroy(args);
  } else if (release_plain_arguments(args, a)) {
    zv::set_text(args, VALUE_STRING, text);
  } else {
    value_assign_string(args, text);
  }
}

// As value_assign_int stores it.
void give_integer(Value* args, const Arguments& a, int n) noexcept {
  if (!release_plain_arguments(args, a)) {
    value_assign_int(args, n);
    return;
  }
  zv::set_number(args, Number{n, 0.0, static_cast<int16_t>(PTYPE_INTEGER), 0, 1, 0});
}

// Each built-in's result from its arguments as read: a new text (null when the heap has
// no room) or an integer. Both ways of calling it go through these.
char* substr_text(const Arguments& a) noexcept {
  const Text& str = a.text[0];
  const size_t p = effective_position(a.number[1], str.size);
  size_t size = str.size - (p - 1);
  if (a.count == 3) size = std::min(size, static_cast<size_t>(a.number[2]));
  char* out = new_text(size);
  if (out != nullptr) std::memcpy(out, str.bytes + (p - 1), size);
  return out;
}

// The few bytes after a first byte found, as most substrings searched for have, compare in
// a loop for less than the call would cost.
inline bool same_bytes(const char* a, const char* b, size_t n) noexcept {
  if (n > 8) return std::memcmp(a, b, n) == 0;
  for (size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

// The last occurrence that starts at or after the start position: candidates are tried
// from the last one back, each found by its first byte, so the scan stops at the first hit
// and never looks before the start.
[[gnu::always_inline]] inline size_t last_occurrence(const Text& str, const Text& sub, size_t start) noexcept {
  if (sub.size == 0) return start <= str.size ? start : 0;
  if (sub.size > str.size || start - 1 > str.size - sub.size) return 0;
  const size_t lowest = start - 1;                  // 0-based candidates lowest .. last
  size_t above = str.size - sub.size + 1;           // one past the highest candidate left
  while (above > lowest) {
    const void* hit = memrchr(str.bytes + lowest, sub.bytes[0], above - lowest);
    if (hit == nullptr) return 0;
    const auto at = static_cast<size_t>(static_cast<const char*>(hit) - str.bytes);
    if (same_bytes(str.bytes + at + 1, sub.bytes + 1, sub.size - 1)) return at + 1;
    above = at;
  }
  return 0;
}

// From a start position (0 and 1 both start at the first byte).
int index_from(const Text& str, const Text& sub, int32_t pos) noexcept {
  const size_t start = pos > 0 ? static_cast<size_t>(pos) : 1;
  return saturated(last_occurrence(str, sub, start));
}

int index_number(const Arguments& a) noexcept {
  return index_from(a.text[0], a.text[1], a.count == 3 ? a.number[2] : 0);
}

[[gnu::noinline]] void index_of_read(Value* const* args, int count, Value* result,
                                     EvalContext* context) noexcept {
  Arguments a;
  if (read_array(kSignatures[kIndex], args, count, context, a))
    put_integer(result, index_number(a));
  else
    value_destroy(result);
}

// Two valid strings and, if given, an integer of 0 or more, as hosts pass them, are read in
// place; anything else goes by the row.
void index_of(Value* const* args, int count, Value* result, EvalContext* context) noexcept {
  auto text = [](const Value* v) { return v != nullptr && v->type == VALUE_STRING && v->text != nullptr; };
  if (args != nullptr && (count == 2 || count == 3) && text(args[0]) && text(args[1])) {
    int32_t pos = 0;
    const Value* p = count == 3 ? args[2] : nullptr;
    if (count == 2 || (p != nullptr && p->type == VALUE_NUMBER && p->number.is_integer && !p->number.is_bad &&
                       (pos = p->number.ival) >= 0)) {
      const Text str{args[0]->text, std::strlen(args[0]->text)};
      const Text sub{args[1]->text, std::strlen(args[1]->text)};
      put_integer(result, index_from(str, sub, pos));
      return;
    }
  }
  index_of_read(args, count, result, context);
}

char* insertstr_text(const Arguments& a) noexcept {
  const Text& str = a.text[0];
  const Text& sstr = a.text[1];
  const size_t before = effective_position(a.number[2], str.size) - 1;
  char* out = new_text(str.size + sstr.size);
  if (out != nullptr) {
    std::memcpy(out, str.bytes, before);
    std::memcpy(out + before, sstr.bytes, sstr.size);
    std::memcpy(out + before + sstr.size, str.bytes + before, str.size - before);
  }
  return out;
}

char* removestr_text(const Arguments& a) noexcept {
  const Text& str = a.text[0];
  const size_t before = effective_position(a.number[1], str.size) - 1;
  const size_t removed = std::min(static_cast<size_t>(a.number[2]), str.size - before);
  const size_t after = str.size - before - removed;
  char* out = new_text(before + after);
  if (out != nullptr) {
    std::memcpy(out, str.bytes, before);
    std::memcpy(out + before, str.bytes + before + removed, after);
  }
  return out;
}

// The consuming form: the argument list is read, then replaced by the result.
template <char* (*Make)(const Arguments&)>
void text_from_list(Builtin builtin, Value* args, EvalContext* context) noexcept {
  Arguments a;
  if (read_arguments(kSignatures[builtin], args, context, a)) give_text(args, a, Make(a));
}

// The reading form: the arguments stay as they are, the result goes to its own record.
template <char* (*Make)(const Arguments&)>
void text_from_array(Builtin builtin, Value* const* args, int count, Value* result,
                     EvalContext* context) noexcept {
  Arguments a;
  if (read_array(kSignatures[builtin], args, count, context, a))
    put_text(result, Make(a));
  else
    value_destroy(result);
}

void length(Value* v, EvalContext* context) noexcept {
  zv::LazyTempValue t;
  Text text;
  if (string_argument(v, context, t, &text))
    value_assign_int(v, saturated(text.size));
  else
    value_destroy(v);
}

[[gnu::noinline]] void length_of_converted(Value* v, Value* result, EvalContext* context) noexcept {
  zv::LazyTempValue t;
  Text text;
  if (string_argument(v, context, t, &text))
    put_integer(result, saturated(text.size));
  else
    value_destroy(result);
}

// A valid string is its own string form: its length is read with no scratch record.
void length_of(Value* v, Value* result, EvalContext* context) noexcept {
  if (v != nullptr && v->type == VALUE_STRING && v->text != nullptr) {
    put_integer(result, saturated(std::strlen(v->text)));
    return;
  }
  length_of_converted(v, result, context);
}

// A valid string changes case in place: its converted copy would be the same bytes, and
// the record is the result either way.
void change_case(Value* v, EvalContext* context, void (*convert)(char*) noexcept) noexcept {
  if (v != nullptr && v->type == VALUE_STRING && v->text != nullptr) {
    convert(v->text);
    return;
  }
  zv::LazyTempValue scratch;
  Value* t = scratch.get();
  value_coerce(v, t, VALUE_STRING, context);
  value_destroy(v);
  if (t->type != VALUE_STRING || t->text == nullptr) return;
  zv::set_text(v, VALUE_STRING, t->text);  // moved: the scratch record gives up its text without freeing it
  value_init(t);
  convert(v->text);
}

}  // namespace

namespace zv {

bool integer_argument(Value* item, LazyTempValue& scratch, int32_t* out) noexcept {
  const Value* source = item;
  if (item == nullptr || item->type != VALUE_NUMBER) {  // a number converts to itself
    value_coerce(item, scratch.get(), VALUE_NUMBER, nullptr);
    source = scratch.get();
  }
  if (source->type != VALUE_NUMBER || !source->number.is_integer || source->number.is_bad) return false;
  *out = source->number.ival;
  return true;
}

}  // namespace zv

// A null record goes the way of an invalid one: the conversion and the release report it
// (the argument-list functions also write their wrong-count message), and nothing is
// written through it.
extern "C" {

void value_length(Value* v, EvalContext* context) noexcept { length(v, context); }
void value_tolower(Value* v, EvalContext* context) noexcept { change_case(v, context, sx_lower_case); }
void value_toupper(Value* v, EvalContext* context) noexcept { change_case(v, context, sx_upper_case); }
void value_substr(Value* args, EvalContext* context) noexcept {
  text_from_list<substr_text>(kSubstr, args, context);
}
void value_index(Value* args, EvalContext* context) noexcept {
  Arguments a;
  if (read_arguments(kSignatures[kIndex], args, context, a)) give_integer(args, a, index_number(a));
}
void value_insertstr(Value* args, EvalContext* context) noexcept {
  text_from_list<insertstr_text>(kInsertstr, args, context);
}
void value_removestr(Value* args, EvalContext* context) noexcept {
  text_from_list<removestr_text>(kRemovestr, args, context);
}

void value_length_of(Value* v, Value* result, EvalContext* context) noexcept { length_of(v, result, context); }
void value_substr_of(Value* const* args, int count, Value* result, EvalContext* context) noexcept {
  text_from_array<substr_text>(kSubstr, args, count, result, context);
}
void value_index_of(Value* const* args, int count, Value* result, EvalContext* context) noexcept {
  index_of(args, count, result, context);
}
void value_insertstr_of(Value* const* args, int count, Value* result, EvalContext* context) noexcept {
  text_from_array<insertstr_text>(kInsertstr, args, count, result, context);
}
void value_removestr_of(Value* const* args, int count, Value* result, EvalContext* context) noexcept {
  text_from_array<removestr_text>(kRemovestr, args, count, result, context);
}

}  // extern "C"
