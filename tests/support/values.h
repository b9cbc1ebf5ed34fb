// Value records for the value library's tests: a record the test owns, records built on
// purpose (cleared, poisoned, lists, enumeration items), what an operator result must hold,
// the exact match of assertion lines and a value's printed form.
#ifndef ZV_TESTS_SUPPORT_VALUES_H
#define ZV_TESTS_SUPPORT_VALUES_H

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include <zinvalue/zinvalue.h>

namespace zvtest {

// A record the test owns, released through value_destroy at the end of the scope, so that a
// record left invalid reports there (and a capture still open sees the line). A test that
// leaves invalid records behind on purpose asks for kClearInvalid: such a record is cleared
// without a report instead, since the invalid records the tests make own nothing.
class Val {
 public:
  enum Exit { kDestroy, kClearInvalid };
  Val() : Val(kDestroy) {}
  explicit Val(Exit exit) : exit_(exit) { value_init(&v_); }
  ~Val() {
    if (exit_ == kClearInvalid && !value_okay(&v_))
      value_init(&v_);
    else
      value_destroy(&v_);
  }
  Val(const Val&) = delete;
  Val& operator=(const Val&) = delete;
  Value* get() { return &v_; }
  Value* operator->() { return &v_; }
  Value& operator*() { return v_; }

 private:
  Value v_;
  Exit exit_;
};

inline Value fresh() {
  Value v;
  value_init(&v);
  return v;
}

// Every byte 0xA5: the type code is negative, so the record is invalid and owns nothing.
inline Value poisoned() {
  Value v;
  std::memset(static_cast<void*>(&v), 0xA5, sizeof v);
  return v;
}

// Poisons a result record so that a result that is never written fails loudly, then gives it
// contents of its own the way a host hands one over (valid), which the operation must release.
inline void used_result(Value* v) {
  std::memset(static_cast<void*>(v), 0xA5, sizeof *v);
  value_init(v);
  value_assign_string(v, strdup("old contents"));
}

inline std::vector<unsigned char> bytes(const Value& v) {
  const auto* p = reinterpret_cast<const unsigned char*>(&v);
  return {p, p + sizeof v};
}

// A cleared record on the C heap, as list items are; the list that takes it frees it.
inline Value* heap_value() {
  auto* v = static_cast<Value*>(std::malloc(sizeof(Value)));
  value_init(v);
  return v;
}

// Builds a value into a cleared record.
using Make = std::function<void(Value*)>;

// A list of the values the makers build, in order; the caller owns it.
inline chain list_of(const std::vector<Make>& makers) {
  chain items = ch_create();
  for (const Make& make : makers) {
    Value* item = heap_value();
    make(item);
    ch_addtoend(items, item);
  }
  return items;
}

inline void make_list(Value* v, const std::vector<Make>& makers) {
  value_assign_list(v, list_of(makers));
}

// Heap copies of the names, in order: an enumeration's item list; the caller owns it.
inline chain strings(const std::vector<const char*>& names) {
  chain items = ch_create();
  for (const char* name : names) ch_addtoend(items, strdup(name));
  return items;
}

inline void make_enum(Value* v, const std::vector<const char*>& names, int current) {
  value_assign_enum(v, strings(names));
  value_enum_setvalue_asInt(v, current);
}

// The records of one operator call: the operands as the makers build them and a used result
// record, each owned as by Val.
class Operands {
 public:
  Operands(const Make& make_left, const Make& make_right) {
    make_left(left_.get());
    make_right(right_.get());
    used_result(result_.get());
  }
  Value* left() { return left_.get(); }
  Value* right() { return right_.get(); }
  Value* result() { return result_.get(); }

 private:
  Val left_, right_, result_;
};

inline const char* unit_name_or_empty(int ptype, int uom) {
  const char* name = zinuom_uom_name(ptype, uom);
  return name ? name : "";
}

// What an operator's result must hold. Reals are compared by their SI magnitude.
struct Expected {
  enum Kind { kUndefined, kInt, kReal } kind;
  double magnitude = 0;  // ival, or rval
  int ptype = 0;
  int uom = 0;
  bool bad = false;
};
inline const Expected kNothing{Expected::kUndefined};
inline Expected integer(int n, bool bad = false) {
  return {Expected::kInt, double(n), PTYPE_INTEGER, 0, bad};
}
inline Expected real(double x, int ptype = 0, int uom = 0) {
  return {Expected::kReal, x, ptype, uom};
}

inline void expect_value(Value* v, const Expected& e) {
  switch (e.kind) {
    case Expected::kUndefined: {
      Value cleared;
      std::memset(static_cast<void*>(&cleared), 0, sizeof cleared);
      EXPECT_EQ(v->type, VALUE_UNDEFINED);
      EXPECT_EQ(std::memcmp(v, &cleared, sizeof cleared), 0) << "every byte of undefined is 0";
      return;
    }
    case Expected::kInt:
      ASSERT_EQ(v->type, VALUE_NUMBER);
      EXPECT_EQ(v->number.is_integer, 1);
      EXPECT_EQ(v->number.ival, static_cast<int32_t>(e.magnitude));
      EXPECT_EQ(v->number.ptype, e.ptype);
      EXPECT_EQ(v->number.uom, e.uom);
      EXPECT_EQ(v->number.is_bad, e.bad ? 1 : 0);
      return;
    case Expected::kReal:
      ASSERT_EQ(v->type, VALUE_NUMBER);
      EXPECT_EQ(v->number.is_integer, 0);
      EXPECT_DOUBLE_EQ(v->number.rval, e.magnitude);
      EXPECT_EQ(v->number.ptype, e.ptype);
      EXPECT_EQ(v->number.uom, e.uom);
      EXPECT_EQ(v->number.is_bad, 0);
      return;
  }
}

// The text as a regular expression that matches only itself.
inline std::string escape_regex(const std::string& text) {
  static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
  return std::regex_replace(text, special, R"(\$&)");
}

// Exactly these assertion lines, in order, and nothing else: each one
// "Assertion '<message>' failed in zinvalue/zinvalue:<line>" and its newline, whatever the
// line number.
inline ::testing::AssertionResult lines_are(const std::string& text,
                                            const std::vector<std::string>& messages) {
  std::string pattern;
  for (const std::string& m : messages)
    pattern += "Assertion '" + escape_regex(m) + "' failed in zinvalue/zinvalue:[0-9]+\n";
  if (std::regex_match(text, std::regex(pattern))) return ::testing::AssertionSuccess();
  ::testing::AssertionResult failure = ::testing::AssertionFailure();
  failure << "standard error was:\n" << text << "expected the lines of:";
  for (const std::string& m : messages) failure << "\n  " << m;
  return failure;
}

// What value_print writes for v, every byte of it, read back from a memory pipe.
inline std::string printed(Value* v) {
  zinpipe out = zinpipe_create_memory();
  value_print(out, v);
  std::string text(zinpipe_memory_text(out), zinpipe_memory_size(out));
  zindestroy(out);
  return text;
}

}  // namespace zvtest

#endif
