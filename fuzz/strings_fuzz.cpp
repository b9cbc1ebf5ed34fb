// Fuzzes the string built-ins and parameter expansion. The input's first eight bytes are
// two 32-bit positions or lengths, the rest (up to a NUL) the text. substr, insertstr,
// removestr and index must agree with a plain std::string model of their position rules;
// expansion of a text holding '&' must never give more than 128 characters or anything but
// a valid identifier. Built by the `fuzz` preset with the others, or by hand:
//   clang++ -std=c++20 -fsanitize=fuzzer,address,undefined -Iinclude -Izinvalue -Iservices \
//     fuzz/strings_fuzz.cpp zinvalue/*.cpp services/*.cpp
#include <zinvalue/zinvalue.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

Value* heap(void (*fill)(Value*, const std::string&, int32_t), const std::string& text, int32_t n) {
  auto* v = static_cast<Value*>(std::malloc(sizeof(Value)));
  value_init(v);
  fill(v, text, n);
  return v;
}
void fill_text(Value* v, const std::string& text, int32_t) { value_assign_string(v, strdup(text.c_str())); }
void fill_int(Value* v, const std::string&, int32_t n) { value_assign_int(v, n); }

// Calls a list-argument built-in on (text, a, b) or (text, sub, a) and gives its string
// result, "#n" for an integer and "-" for nothing.
std::string call(void (*builtin)(Value*, EvalContext*) noexcept, const std::string& text, const std::string* sub,
                 int32_t a, int32_t b) {
  chain items = ch_create();
  ch_addtoend(items, heap(fill_text, text, 0));
  if (sub != nullptr) ch_addtoend(items, heap(fill_text, *sub, 0));
  ch_addtoend(items, heap(fill_int, text, a));
  if (sub == nullptr) ch_addtoend(items, heap(fill_int, text, b));
  Value v;
  value_init(&v);
  value_assign_list(&v, items);
  builtin(&v, nullptr);
  std::string out = v.type == VALUE_STRING ? v.text : v.type == VALUE_NUMBER ? "#" + std::to_string(v.number.ival) : "-";
  value_destroy(&v);
  return out;
}

size_t position(int32_t pos, size_t n) {
  int64_t p = pos > 0 ? std::min<int64_t>(pos, static_cast<int64_t>(n) + 1) : static_cast<int64_t>(n) + 1 + pos;
  return static_cast<size_t>(p < 1 ? 1 : p);
}

class Echo : public EvalContext {
 public:
  void expand_reference(const char* name, Value* value) override {
    value_destroy(value);
    if (std::strlen(name) % 3 == 0) return;  // some names are undefined
    value_assign_string(value, strdup(name));
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  int32_t a;
  int32_t b;
  std::memcpy(&a, data, 4);
  std::memcpy(&b, data + 4, 4);
  const std::string text(reinterpret_cast<const char*>(data + 8), strnlen(reinterpret_cast<const char*>(data + 8), size - 8));
  const size_t n = text.size();

  std::string want = "-";
  if (a != 0 && b >= 0) want = text.substr(position(a, n) - 1, static_cast<size_t>(b));
  if (call(value_substr, text, nullptr, a, b) != want) std::abort();

  want = "-";
  if (a != 0 && b >= 0) want = std::string(text).erase(position(a, n) - 1, static_cast<size_t>(b));
  if (call(value_removestr, text, nullptr, a, b) != want) std::abort();

  const std::string sub = text.substr(0, static_cast<size_t>(b & 3));
  want = "-";
  if (a != 0) want = std::string(text).insert(position(a, n) - 1, sub);
  if (call(value_insertstr, text, &sub, a, 0) != want) std::abort();

  want = "-";
  if (a >= 0) {
    const size_t start = a == 0 ? 1 : static_cast<size_t>(a);
    size_t found = 0;
    if (sub.empty()) {
      found = start <= n ? start : 0;
    } else {
      for (size_t k = start; k + sub.size() - 1 <= n; ++k)
        if (text.compare(k - 1, sub.size(), sub) == 0) found = k;
    }
    want = "#" + std::to_string(found);
  }
  if (call(value_index, text, &sub, a, 0) != want) std::abort();

  Echo context;
  char* expanded = zinidex_expand_params(text.c_str(), &context);
  if (expanded != nullptr) {
    const bool checked = text.find('&') != std::string::npos;
    if (checked && (std::strlen(expanded) > 128 || !sx_zin_name(expanded))) std::abort();
    std::free(expanded);
  }
  return 0;
}
