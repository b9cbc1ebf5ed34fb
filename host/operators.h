// The two-operand operators of the language: one row each, carrying how tightly it binds
// and the library call it is (null where the shell builds the answer itself). The parser
// reads its precedence from here and the interpreter its call.
#ifndef ZINSH_OPERATORS_H
#define ZINSH_OPERATORS_H

#include <string_view>

#include <zinvalue/zinvalue.h>

#include "ast.h"

namespace zinsh {

using BinaryFn = void (*)(Value*, Value*, Value*, EvalContext*) noexcept;

// Binding levels, loosest first. not binds between and and the comparisons, unary minus
// between * / and ^; # and ## take a unit, not an expression, on their right.
enum Level : int {
  kLevelOr = 1,
  kLevelAnd,
  kLevelNot,
  kLevelCompare,
  kLevelRange,   // one at most: 1 .. 2 .. 3 is an error
  kLevelConcat,
  kLevelUnit,
  kLevelAdd,
  kLevelMultiply,
  kLevelNegate,
  kLevelPower,   // right-associative
};

struct BinaryOperator {
  const char* text;  // as written: "+", "and"
  Op op;
  Level level;
  BinaryFn fn;
};

inline constexpr BinaryOperator kBinaryOperators[] = {
    {"or", Op::kOr, kLevelOr, value_or},
    {"and", Op::kAnd, kLevelAnd, value_and},
    {"<", Op::kLess, kLevelCompare, value_less},
    {">", Op::kGreater, kLevelCompare, value_greater},
    {"==", Op::kEqual, kLevelCompare, value_equal},
    {"<>", Op::kNotEqual, kLevelCompare, nullptr},      // not of ==
    {"<=", Op::kLessEqual, kLevelCompare, nullptr},     // not of >
    {">=", Op::kGreaterEqual, kLevelCompare, nullptr},  // not of <
    {"..", Op::kRange, kLevelRange, nullptr},
    {"//", Op::kConcat, kLevelConcat, value_concat},
    {"#", Op::kChangeUom, kLevelUnit, value_change_uom},
    {"##", Op::kCoerceUom, kLevelUnit, value_coerce_uom},
    {"+", Op::kAdd, kLevelAdd, value_add},
    {"-", Op::kSubtract, kLevelAdd, value_subtract},
    {"*", Op::kMultiply, kLevelMultiply, value_mult},
    {"/", Op::kDivide, kLevelMultiply, value_divide},
    {"^", Op::kPower, kLevelPower, value_power},
};

constexpr bool rows_loosest_first() {
  for (size_t i = 1; i < std::size(kBinaryOperators); ++i) {
    if (kBinaryOperators[i].level < kBinaryOperators[i - 1].level) return false;
  }
  return true;
}
static_assert(rows_loosest_first(), "operator rows go from the loosest to the tightest");

// The operator written text at the level, or null.
inline const BinaryOperator* binary_operator(std::string_view text, Level level) {
  for (const BinaryOperator& row : kBinaryOperators) {
    if (row.level == level && text == row.text) return &row;
  }
  return nullptr;
}

// The library call of each operator, by the operator's code: the interpreter asks for it at
// every operation, so it is an index, not a search of the rows.
struct BinaryFns {
  BinaryFn fn[static_cast<int>(Op::kPower) + 1] = {};
};
constexpr BinaryFns binary_fns() {
  BinaryFns fns;
  for (const BinaryOperator& row : kBinaryOperators) fns.fn[static_cast<int>(row.op)] = row.fn;
  return fns;
}
inline constexpr BinaryFns kBinaryFns = binary_fns();

inline BinaryFn binary_fn(Op op) { return kBinaryFns.fn[static_cast<int>(op)]; }

}  // namespace zinsh

#endif
