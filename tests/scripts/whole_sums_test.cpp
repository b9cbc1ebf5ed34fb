// The interpreter adds and subtracts two whole numbers itself, where they stand: each answer
// must be the number the number service gives for the pair, field by field, at the ends of
// the int range and past them (where the service's answer is a real).
#include <cstdint>
#include <string>

#include <gtest/gtest.h>
#include <zinvalue/zinvalue.h>

#include "interp.h"
#include "model.h"
#include "parser.h"

namespace {

// A whole number as a script writes it: the lowest int has no literal of its own.
std::string literal(int32_t n) {
  return n == INT32_MIN ? "(-2147483647 - 1)" : std::to_string(n);
}

Number read_number(const char* name) {
  Value v;
  value_init(&v);
  param_read(name, &v, nullptr, nullptr);
  Number n = v.number;
  EXPECT_EQ(v.type, VALUE_NUMBER) << name;
  value_destroy(&v);
  return n;
}

TEST(WholeSums, AsTheNumberServiceGivesThem) {
  const int32_t pairs[][2] = {{0, 0},          {7, -9},          {-7, 9},
                              {INT32_MAX, 0},  {INT32_MAX, 1},   {INT32_MAX, -1},
                              {INT32_MIN, 0},  {INT32_MIN, -1},  {INT32_MIN, 1},
                              {INT32_MAX, INT32_MAX}, {INT32_MIN, INT32_MIN}, {INT32_MIN, INT32_MAX}};
  zinsh::Model model;
  std::string error;
  ASSERT_TRUE(model.load(zinsh::kBuiltinModel, zinsh::kBuiltinModelName, error)) << error;
  zinpipe out = zinpipe_create_memory();
  for (const auto& p : pairs) {
    for (const char* op : {"+", "-"}) {
      SCOPED_TRACE(std::to_string(p[0]) + " " + op + " " + std::to_string(p[1]));
      // Both ways the interpreter sums in place: two names, and a name and an expression.
      const std::string text = "A = " + literal(p[0]) + "\nB = " + literal(p[1]) +
                               "\nX = 0\nX = A " + op + " B\nY = 0\nY = A " + op + " (B)\n";
      zinsh::ParseResult parsed = zinsh::parse(text);
      ASSERT_TRUE(parsed.ok) << parsed.message;
      {
        zinsh::Interpreter interp(model, out);
        interp.run(parsed, "t");
        EXPECT_EQ(std::string(zinpipe_memory_text(out)), "");
        const Number a = read_number("A"), b = read_number("B");
        Number want{};
        const int ok = op[0] == '+' ? qtAdd(&a, &b, &want) : qtSub(&a, &b, &want);
        ASSERT_EQ(ok, 1);
        for (const char* name : {"X", "Y"}) {
          const Number got = read_number(name);
          EXPECT_EQ(got.ival, want.ival) << name;
          EXPECT_EQ(got.rval, want.rval) << name;
          EXPECT_EQ(got.ptype, want.ptype) << name;
          EXPECT_EQ(got.uom, want.uom) << name;
          EXPECT_EQ(got.is_integer, want.is_integer) << name;
          EXPECT_EQ(got.is_bad, want.is_bad) << name;
        }
      }
      zinpipe_memory_clear(out);
    }
  }
  zindestroy(out);
}

}  // namespace
