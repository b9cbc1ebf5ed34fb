// Fuzzes parameter expansion: zinidex_expand_params and value_string2id on a fuzzed text,
// through a context whose answers come from the input too. The expected result is worked
// out here from the rules alone (references, the 128-character buffer, upper-casing of the
// answers, the identifier check), so any difference aborts.
//
// Input: the text up to the first NUL byte; after it, one answer per reference, each a
// kind byte and, for texts, a length byte and the bytes. Answers run out as undefined.
//   cmake --preset fuzz && cmake --build build/fuzz --target expand_fuzz
//   build/fuzz/fuzz/expand_fuzz fuzz/corpus/expand
#include <zinvalue/zinvalue.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

struct Answer {
  enum Kind { kUndefined, kString, kInteger, kList, kLogical, kIdentifier, kKinds } kind = kUndefined;
  std::string text;
  int32_t n = 0;
};

std::vector<Answer> read_answers(const uint8_t* p, const uint8_t* end) {
  std::vector<Answer> answers;
  while (p < end && answers.size() < 64) {
    Answer a;
    a.kind = static_cast<Answer::Kind>(*p++ % Answer::kKinds);
    if (a.kind == Answer::kString || a.kind == Answer::kIdentifier) {
      size_t n = p < end ? *p++ % 48 : 0;
      while (n-- > 0 && p < end) {
        if (*p != 0) a.text += static_cast<char>(*p);
        ++p;
      }
    } else if (a.kind == Answer::kInteger || a.kind == Answer::kLogical) {
      a.n = p < end ? static_cast<int8_t>(*p++) : 0;
    }
    answers.push_back(a);
  }
  return answers;
}

// Hands out the answers in order, one per question, and keeps the names it was asked for.
class AnsweringContext : public EvalContext {
 public:
  explicit AnsweringContext(const std::vector<Answer>& answers) : answers_(answers) {}
  std::vector<std::string> asked;

  void expand_reference(const char* name, Value* value) override {
    asked.emplace_back(name);
    const Answer a = next_ < answers_.size() ? answers_[next_] : Answer{};
    ++next_;
    switch (a.kind) {
      case Answer::kUndefined:
        value_destroy(value);
        break;
      case Answer::kString:
        value_assign_string(value, strdup(a.text.c_str()));
        break;
      case Answer::kIdentifier:
        value_assign_id(value, strdup(a.text.c_str()));
        break;
      case Answer::kInteger:
        value_assign_int(value, a.n);
        break;
      case Answer::kLogical:
        value_assign_logical(value, a.n & 1);
        break;
      case Answer::kList: {
        chain items = ch_create();
        value_assign_list(value, items);
        break;
      }
      default:
        break;
    }
  }

 private:
  const std::vector<Answer>& answers_;
  size_t next_ = 0;
};

// ---- The rules, written out independently -----------------------------------------------------

constexpr size_t kBuffer = 128;

std::string upper(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

// A valid identifier: names of a capital and then capitals, digits and '_', joined by dots.
bool zin_name(const std::string& s) {
  size_t i = 0;
  for (;;) {
    if (i >= s.size() || !(s[i] >= 'A' && s[i] <= 'Z')) return false;
    while (i < s.size() && ((s[i] >= 'A' && s[i] <= 'Z') || (s[i] >= '0' && s[i] <= '9') || s[i] == '_')) ++i;
    if (i == s.size()) return true;
    if (s[i] != '.') return false;
    ++i;
  }
}

// The text form of an answer, upper-cased; nothing when it has none.
std::optional<std::string> answer_text(const Answer& a) {
  switch (a.kind) {
    case Answer::kString:
    case Answer::kIdentifier:
      return upper(a.text);
    case Answer::kInteger:
      return std::to_string(a.n);
    case Answer::kLogical:
      return std::string((a.n & 1) ? "TRUE" : "FALSE");
    default:
      return std::nullopt;
  }
}

struct Expected {
  std::optional<std::string> text;
  std::vector<std::string> asked;
};

Expected expand(const std::string& text, const std::vector<Answer>& answers, bool with_context) {
  Expected out;
  size_t amp = text.find('&');
  if (amp == std::string::npos) {
    out.text = text;
    return out;
  }
  std::string buffer;
  bool ok = true;
  auto append = [&buffer](const std::string& s) {
    buffer += s.substr(0, kBuffer - std::min(kBuffer, buffer.size()));
  };
  append(text.substr(0, amp));
  size_t next_answer = 0;
  size_t rest;
  for (;;) {
    size_t at = amp + 1;
    std::string name;
    if (at < text.size() && text[at] == '<') {
      size_t close = text.find('>', at + 1);
      if (close == std::string::npos) return out;  // null
      name = text.substr(at + 1, close - at - 1);
      rest = close + 1;
    } else {
      size_t end = at;
      while (end < text.size() && (std::isupper(static_cast<unsigned char>(text[end])) ||
                                   std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == '_'))
        ++end;
      name = text.substr(at, end - at);
      rest = end;
    }
    if (name.size() > kBuffer) name.clear();
    if (with_context) {
      out.asked.push_back(name);
      // The work value keeps the previous answer; the context always replaces it here.
      const Answer a = next_answer < answers.size() ? answers[next_answer] : Answer{};
      ++next_answer;
      if (a.kind != Answer::kUndefined) {
        std::optional<std::string> t = answer_text(a);
        if (t)
          append(*t);
        else
          ok = false;
      }
    }
    if (!ok || buffer.size() >= kBuffer) break;
    size_t next = text.find('&', rest);
    if (next == std::string::npos) break;
    append(text.substr(rest, next - rest));
    amp = next;
  }
  if (rest < text.size() && ok && buffer.size() < kBuffer) append(text.substr(rest));
  if (!ok || !zin_name(buffer)) return out;
  out.text = buffer;
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zinHisDev = zinpipe_create_memory();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 2048) return 0;
  const char* bytes = reinterpret_cast<const char*>(data);
  const size_t text_len = strnlen(bytes, size);
  const std::string text(bytes, text_len);
  const std::vector<Answer> answers = read_answers(data + std::min(size, text_len + 1), data + size);

  for (bool with_context : {true, false}) {
    AnsweringContext context(answers);
    const Expected want = expand(text, answers, with_context);
    char* got = zinidex_expand_params(text.c_str(), with_context ? &context : nullptr);
    if (want.text.has_value() != (got != nullptr)) std::abort();
    if (got && *want.text != got) std::abort();
    if (with_context && context.asked != want.asked) std::abort();
    std::free(got);
  }

  // value_string2id: the whole text upper-cased first, then expanded and checked.
  AnsweringContext context(answers);
  Expected want = expand(upper(text), answers, true);
  if (want.text && !zin_name(*want.text)) want.text.reset();
  Value v;
  value_init(&v);
  value_assign_string(&v, strdup(text.c_str()));
  value_string2id(&v, &context);
  if (want.text) {
    if (v.type != VALUE_IDENTIFIER || *want.text != v.text) std::abort();
  } else if (v.type != VALUE_UNDEFINED) {
    std::abort();
  }
  value_destroy(&v);
  return 0;
}
