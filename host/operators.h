// The operators of the language: one row each, carrying how tightly it binds, what its
// operand on the right is, the library call it is (null where the shell builds the answer
// itself) and its help entry. The parser's one precedence loop reads its levels from here,
// the interpreter its call, and help its text.
#ifndef ZINSH_OPERATORS_H
#define ZINSH_OPERATORS_H

#include <iterator>
#include <string_view>

#include <zinvalue/zinvalue.h>

#include "ast.h"

namespace zinsh {

using BinaryFn = void (*)(Value*, Value*, Value*, EvalContext*) noexcept;

// Binding levels, loosest first.
enum Level : int {
  kLevelOr = 1,
  kLevelAnd,
  kLevelNot,
  kLevelCompare,
  kLevelRange,
  kLevelConcat,
  kLevelUnit,
  kLevelAdd,
  kLevelMultiply,
  kLevelNegate,
  kLevelPower,
};

enum class Shape {
  kInfix,      // left and right operands; the same level again groups to the left
  kInfixOnce,  // at most one at its level: 1 .. 2 .. 3 is an error
  kInfixUnit,  // a unit, not an expression, on the right: A * B # KW shows the product
  kPrefix,     // one operand, on the right
};

struct Operator {
  const char* text;  // as written: "+", "and"
  Op op;
  Level level;
  Shape shape;
  // The loosest level the operand on the right may hold unbracketed. One past the row's own
  // level for an infix operator; at or below it, the operator groups to the right (^), and
  // a prefix operator reads one of its own kind (not not X, - -X).
  Level operand;
  BinaryFn fn;
  // The help entry, on the first row of the rows it tells of together; the rows after it
  // with no description are its own. A null syntax lists the rows' texts.
  const char* syntax = nullptr;
  const char* description = nullptr;
  const char* example = nullptr;
};

// In the order help lists them, which is the precedence, loosest first.
inline constexpr Operator kOperators[] = {
    {"or", Op::kOr, kLevelOr, Shape::kInfix, kLevelAnd, value_or, nullptr,
     "logic of logicals; the right side only when it decides", "print 2 > 1 and 2 < 5"},
    {"and", Op::kAnd, kLevelAnd, Shape::kInfix, kLevelNot, value_and},
    {"not", Op::kNot, kLevelNot, Shape::kPrefix, kLevelNot, nullptr},
    {"<", Op::kLess, kLevelCompare, Shape::kInfix, kLevelRange, value_less, nullptr,
     "comparisons", "print 1 {BAR} > 14 {PSI}"},
    {">", Op::kGreater, kLevelCompare, Shape::kInfix, kLevelRange, value_greater},
    {"==", Op::kEqual, kLevelCompare, Shape::kInfix, kLevelRange, value_equal},
    {"<>", Op::kNotEqual, kLevelCompare, Shape::kInfix, kLevelRange, nullptr},      // not of ==
    {"<=", Op::kLessEqual, kLevelCompare, Shape::kInfix, kLevelRange, nullptr},     // not of >
    {">=", Op::kGreaterEqual, kLevelCompare, Shape::kInfix, kLevelRange, nullptr},  // not of <
    {"..", Op::kRange, kLevelRange, Shape::kInfixOnce, kLevelConcat, nullptr, "low .. high",
     "an integer range", "for N in 1 .. 3 do print N end"},
    {"//", Op::kConcat, kLevelConcat, Shape::kInfix, kLevelUnit, value_concat, nullptr,
     "concatenation of strings, or of lists", "print 'T = ' // FEED.T"},
    // # and ## take a whole sum or product on their left.
    {"#", Op::kChangeUom, kLevelUnit, Shape::kInfixUnit, kLevelAdd, value_change_uom, "x # UNIT",
     "show a number in another unit (bare name, 'text', {UNIT} or (expr))",
     "print FEED.F * FEED.CP # KW/K"},
    {"##", Op::kCoerceUom, kLevelUnit, Shape::kInfixUnit, kLevelAdd, value_coerce_uom,
     "x ## 'UNIT'", "read a plain number in a unit, or a typed one as plain", "print 5 ## 'BAR'"},
    {"+", Op::kAdd, kLevelAdd, Shape::kInfix, kLevelMultiply, value_add, nullptr,
     "addition and subtraction with units", "print 20 {C} + 5"},
    {"-", Op::kSubtract, kLevelAdd, Shape::kInfix, kLevelMultiply, value_subtract},
    {"*", Op::kMultiply, kLevelMultiply, Shape::kInfix, kLevelNegate, value_mult, nullptr,
     "multiplication and division with units", "print 100 {KM} / 2 {H}"},
    {"/", Op::kDivide, kLevelMultiply, Shape::kInfix, kLevelNegate, value_divide},
    // Binds tighter than * and looser than ^: -2^2 is -(2^2).
    {"-", Op::kNegate, kLevelNegate, Shape::kPrefix, kLevelNegate, nullptr, "- x", "negation",
     "print -(3 - 5)"},
    // The exponent may carry its own minus: 2 ^ -1.
    {"^", Op::kPower, kLevelPower, Shape::kInfix, kLevelNegate, value_power, "x ^ y",
     "power (right-associative)", "print 2 ^ 3 ^ 2"},
};

constexpr bool rows_in_order() {
  const Operator* first = std::begin(kOperators);
  if (first->description == nullptr) return false;  // every row belongs to an entry
  for (const Operator* row = first; row != std::end(kOperators); ++row) {
    if (row != first && row->level < row[-1].level) return false;
    // A word operator is all small letters, which no name is; punctuation has none.
    bool word = row->text[0] >= 'a' && row->text[0] <= 'z';
    for (const char* c = row->text; *c; ++c) {
      if ((*c >= 'a' && *c <= 'z') != word) return false;
    }
    // An entry's example goes with its description; a syntax with no description would
    // never be shown.
    if ((row->description == nullptr) != (row->example == nullptr)) return false;
    if (row->description == nullptr && row->syntax != nullptr) return false;
  }
  return true;
}
static_assert(rows_in_order(), "operator rows go from the loosest to the tightest");

constexpr bool one_row_per_op() {
  for (int op = 0; op <= static_cast<int>(Op::kPower); ++op) {
    int rows = 0;
    for (const Operator& row : kOperators) rows += static_cast<int>(row.op) == op;
    if (rows != 1) return false;
  }
  return std::size(kOperators) == static_cast<size_t>(Op::kPower) + 1;
}
static_assert(one_row_per_op(), "every operator of the tree has its row, and one only");

// Whether the text is a word, which the lexer reads as a name: and, or, not.
constexpr bool is_word_operator(const Operator& row) { return row.text[0] >= 'a' && row.text[0] <= 'z'; }

// The operator the text writes in that place (after an operand, or before one), or null.
inline const Operator* operator_written(std::string_view text, bool prefix) {
  for (const Operator& row : kOperators) {
    if ((row.shape == Shape::kPrefix) == prefix && text == row.text) return &row;
  }
  return nullptr;
}

// The library call of each two-operand operator, by the operator's code: the interpreter
// asks for it at every operation, so it is an index, not a search of the rows.
struct BinaryFns {
  BinaryFn fn[static_cast<int>(Op::kPower) + 1] = {};
};
constexpr BinaryFns binary_fns() {
  BinaryFns fns;
  for (const Operator& row : kOperators) fns.fn[static_cast<int>(row.op)] = row.fn;
  return fns;
}
inline constexpr BinaryFns kBinaryFns = binary_fns();

inline BinaryFn binary_fn(Op op) { return kBinaryFns.fn[static_cast<int>(op)]; }

// <>, <= and >= have no call of their own: each is the negation of ==, > or <, so that a pair
// that does not compare stays undefined rather than becoming TRUE.
struct Negation {
  Op op;
  Op of;
};
inline constexpr Negation kNegations[] = {
    {Op::kNotEqual, Op::kEqual}, {Op::kLessEqual, Op::kGreater}, {Op::kGreaterEqual, Op::kLess}};

// What the interpreter asks of a comparison at every one, by the operator's code.
struct Comparisons {
  bool compares[static_cast<int>(Op::kPower) + 1] = {};
  bool negated[static_cast<int>(Op::kPower) + 1] = {};
  Op asks[static_cast<int>(Op::kPower) + 1] = {};  // the comparison whose answer it takes
};
constexpr Comparisons comparisons() {
  Comparisons c;
  for (const Operator& row : kOperators) {
    const int i = static_cast<int>(row.op);
    c.compares[i] = row.level == kLevelCompare;
    c.asks[i] = row.op;
  }
  for (const Negation& n : kNegations) {
    c.negated[static_cast<int>(n.op)] = true;
    c.asks[static_cast<int>(n.op)] = n.of;
  }
  return c;
}
inline constexpr Comparisons kComparisonFacts = comparisons();

constexpr bool is_comparison(Op op) { return kComparisonFacts.compares[static_cast<int>(op)]; }
constexpr bool is_negated(Op op) { return kComparisonFacts.negated[static_cast<int>(op)]; }
constexpr Op comparison_asked(Op op) { return kComparisonFacts.asks[static_cast<int>(op)]; }

// The comparisons with no call are exactly the negations, each of one that has a call.
constexpr bool negations_follow_rows() {
  for (const Operator& row : kOperators) {
    if (!is_comparison(row.op)) continue;
    const Op asked = comparison_asked(row.op);
    if ((row.fn == nullptr) != is_negated(row.op)) return false;
    if (is_negated(row.op) && (kBinaryFns.fn[static_cast<int>(asked)] == nullptr || is_negated(asked) || !is_comparison(asked)))
      return false;
  }
  return true;
}
static_assert(negations_follow_rows(), "every comparison without a call negates one with a call");

}  // namespace zinsh

#endif
