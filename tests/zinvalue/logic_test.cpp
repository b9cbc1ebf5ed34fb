/*
 * Checks the not, and, or, less, greater, equal and concatenation functions, mostly through tables
 * whose rows name small functions that fill the operand records and state the result wanted. A
 * loop builds new operands for a row, makes the call with the fixture's context, then examines the
 * result and, where it matters, the names the context was asked to resolve and the lines written
 * on standard error. The context's list of resolved names is shared by the calls of a test, so
 * loops that check it clear it before the call. The later tests build invalid records by hand and
 * release them with care, because releasing one also writes a line, and one test lowers the
 * address-space limit in a child process.
 */
#include <zinvalue/zinvalue.h>

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "support/capture.h"
#include "support/context_double.h"
#include "support/values.h"

namespace {

constexpr int kMass = 5, kUnitKg = 1, kUnitG = 2;

using zvtest::lines_are;
using zvtest::list_of;
using zvtest::Operands;
using zvtest::printed;
using zvtest::strings;
using zvtest::used_result;
using zvtest::Val;

using Maker = void (*)(Value*);

// The functions from here on share the Maker signature, so a table row can hold them as plain
// pointers. This one writes nothing: the record keeps the state it was created in, so it must be
// handed an undefined record.
void undefined(Value*) {}
void yes(Value* v) { value_assign_logical(v, 1); }
void no(Value* v) { value_assign_logical(v, 0); }
void int0(Value* v) { value_assign_int(v, 0); }
void int2(Value* v) { value_assign_int(v, 2); }
void int3(Value* v) { value_assign_int(v, 3); }
void int4(Value* v) { value_assign_int(v, 4); }
void int9(Value* v) { value_assign_int(v, 9); }
void real2(Value* v) { value_assign_double(v, 2.0, 0, 0); }
void real_half(Value* v) { value_assign_double(v, 0.5, 0, 0); }
// NaN counts as FALSE when converted to a logical and is not equal to itself, so the same maker
// used on both sides of an equality gives FALSE.
void real_nan(Value* v) { value_assign_double(v, std::numeric_limits<double>::quiet_NaN(), 0, 0); }
void real_minus_zero(Value* v) { value_assign_double(v, -0.0, 0, 0); }
// The last two arguments are the dimension and the unit. A number assigned without a unit passes 0
// for both, as real2 does.
void kg3(Value* v) { value_assign_double(v, 3.0, kMass, kUnitKg); }
void kg2_5(Value* v) { value_assign_double(v, 2.5, kMass, kUnitKg); }
// The number is held in kilograms whatever unit is named, so 1000 g is stored as 1.0 with kUnitG.
// Comparing it with kg2_5 therefore sets 2.5 against 1.0, not 2.5 against 1000.
void g1000(Value* v) { value_assign_double(v, 1.0, kMass, kUnitG); }  // 1000 g
// The record takes over the text, so it is given a heap copy. A literal passed directly could not
// be freed when the record is released.
void text(Value* v, const char* t) { value_assign_string(v, strdup(t)); }
void s_empty(Value* v) { text(v, ""); }
void s_false(Value* v) { text(v, "FALSE"); }
void s_ab(Value* v) { text(v, "ab"); }
void s_AB(Value* v) { text(v, "AB"); }
void s_cd(Value* v) { text(v, "cd"); }
void s_abc(Value* v) { text(v, "abc"); }
void s_abd(Value* v) { text(v, "abd"); }
void s_x(Value* v) { text(v, "x"); }
void s_2_0(Value* v) { text(v, "2.0"); }
void s_9(Value* v) { text(v, "9"); }
// Paired with s_9 to tell the two orders apart: as texts "10" comes before "9" because '1' sorts
// before '9', while as a number 10 is greater than 9.
void s_10(Value* v) { text(v, "10"); }
void s_high(Value* v) { text(v, "\xE9"); }  // sorts after 'z' as an unsigned byte
void s_z(Value* v) { text(v, "z"); }
void s_kg(Value* v) { text(v, "2.5 {KG}"); }
void id(Value* v, const char* t) { value_assign_id(v, strdup(t)); }
void id_t(Value* v) { id(v, "T"); }            // TRUE
void id_f(Value* v) { id(v, "F"); }            // FALSE
void id_four(Value* v) { id(v, "FOUR"); }      // 4
void id_also4(Value* v) { id(v, "ALSO4"); }    // 4
void id_nobody(Value* v) { id(v, "NOBODY"); }  // nothing; stays an identifier
void id_other(Value* v) { id(v, "OTHER"); }    // nothing
void id_gone_a(Value* v) { id(v, "X.A"); }     // nothing; qualified, so becomes undefined
// A second qualified name is needed because two identifiers with the same name are equal without
// being resolved. Only with different names does equality look both up and find them undefined.
void id_gone_b(Value* v) { id(v, "X.B"); }
void rx(Value* v) { value_assign_regexp(v, strdup("^a$")); }
void rx_b(Value* v) { value_assign_regexp(v, strdup("^b$")); }
void glob(Value* v) { value_assign_glob(v, strdup("a*")); }
// The arguments are low, then high. As a logical, 0..3 is TRUE although its low end is 0, while
// 0..0 is FALSE.
void range03(Value* v) { value_assign_range(v, 0, 3); }
void range00(Value* v) { value_assign_range(v, 0, 0); }
void range13(Value* v) { value_assign_range(v, 1, 3); }
void range14(Value* v) { value_assign_range(v, 1, 4); }
void empty_list(Value* v) { value_assign_list(v, ch_create()); }
void list_2(Value* v) { value_assign_list(v, list_of({int2})); }
void list_2_ab(Value* v) { value_assign_list(v, list_of({int2, s_ab})); }
void list_2_cd(Value* v) { value_assign_list(v, list_of({int2, s_cd})); }
void list_2_3(Value* v) { value_assign_list(v, list_of({int2, int3})); }
void list_nested(Value* v) { value_assign_list(v, list_of({list_2_ab})); }
void list_abc(Value* v) { value_assign_list(v, list_of({s_abc})); }
void list_yes(Value* v) { value_assign_list(v, list_of({yes})); }
void list_rx(Value* v) { value_assign_list(v, list_of({rx})); }
void pipe(Value* v) { value_assign_pipe(v, zinpipe_create_memory()); }
// The record is filled field by field after value_init. The count has to match the number of
// strings in items, here two.
void enumeration(Value* v) {
  value_init(v);
  v->type = VALUE_ENUMERATION;
  v->enumeration.items = strings({"OFF", "ON"});
  v->enumeration.count = 2;
}
void bounded(Value* v) {
  value_init(v);
  v->type = VALUE_BOUNDEDNUMBER;
  v->bounded.value.ival = 1;
  v->bounded.value.is_integer = 1;
}
// Invalid: type undefined with a stray payload byte. Every conversion sees an undefined.
void dirty_undefined(Value* v) {
  value_init(v);
  v->number.ival = 1;
}

// A truth result: TRUE, FALSE or undefined.
enum Truth { kNone, kFalse, kTrue };
const char* truth_name(Truth t) { return t == kNone ? "undefined" : t == kFalse ? "FALSE" : "TRUE"; }

// An expected kNone is checked as a record holding nothing. Otherwise the type is asserted before
// logical is read, since that member means something just for a logical. A failed assertion
// returns from this helper alone, so the caller's loop goes on to its next row.
void expect_truth(Value* v, Truth expected) {
  if (expected == kNone) {
    zvtest::expect_value(v, zvtest::kNothing);
    return;
  }
  ASSERT_EQ(v->type, VALUE_LOGICAL) << "expected " << truth_name(expected);
  EXPECT_EQ(v->logical, expected == kTrue ? 1 : 0);
}

using BinaryFn = void (*)(Value*, Value*, Value*, EvalContext*) noexcept;

class Logic : public ::testing::Test {
 protected:
  Logic() {
    context.define_logical("T", true);
    context.define_logical("F", false);
    context.define_int("FOUR", 4);
    context.define_int("ALSO4", 4);
  }
  zvtest::ContextDouble context;
};

// ---- not ----------------------------------------------------------------------------------------

TEST_F(Logic, NotNegatesTheTruthOfItsArgument) {
  // The expected value is the one after negation, so kTrue marks an argument that converts to
  // FALSE: -0.0 converts to FALSE and gives TRUE. kNone marks an argument that does not convert at
  // all, which differs from undefined, since undefined converts to FALSE.
  struct Row {
    const char* label;
    Maker argument;
    Truth expected;
  } rows[] = {
      {"TRUE", yes, kFalse},
      {"FALSE", no, kTrue},
      {"the string FALSE is a non-empty string", s_false, kFalse},
      {"empty string", s_empty, kTrue},
      {"integer 0", int0, kTrue},
      {"integer 3", int3, kFalse},
      {"NaN", real_nan, kTrue},
      {"-0.0", real_minus_zero, kTrue},
      {"undefined converts to FALSE", undefined, kTrue},
      {"empty list", empty_list, kTrue},
      {"list of one", list_2, kFalse},
      {"range 0..0", range00, kTrue},
      {"range 0..3", range03, kFalse},
      {"identifier resolving to TRUE", id_t, kFalse},
      {"unresolved identifier", id_nobody, kNone},
      {"qualified identifier resolving to nothing", id_gone_a, kTrue},
      {"regular expression", rx, kNone},
      {"pipe", pipe, kNone},
      {"enumeration", enumeration, kNone},
      {"bounded number", bounded, kNone},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    Val argument, result;
    row.argument(argument.get());
    used_result(result.get());
    value_not(argument.get(), result.get(), &context);
    expect_truth(result.get(), row.expected);
  }
}

TEST_F(Logic, NotOfItsOwnResultSeesAnUndefinedArgument) {
  Val x;
  yes(x.get());
  // The result is cleared before the argument is read. Here x holds TRUE, is emptied as the
  // result, is then read as undefined, converts to FALSE and gives TRUE. Had the argument been
  // read first, the answer would be FALSE.
  value_not(x.get(), x.get(), &context);
  expect_truth(x.get(), kTrue);
}

// ---- and, or --------------------------------------------------------------------------------------

TEST_F(Logic, AndOrShortCircuitAndResolveOnlyWhatTheyConvert) {
  using Names = std::vector<std::string>;
  // The resolved names make the short circuit visible. For F and T, "and" stops after looking up
  // F, while "or" needs both, so the lists are {F} and {F, T}. An operand that does not convert
  // matters only if it is reached: TRUE or a regular expression is TRUE, but TRUE and a regular
  // expression is undefined.
  struct Row {
    const char* label;
    Maker left;
    Maker right;
    Truth and_result;
    Names and_resolved;
    Truth or_result;
    Names or_resolved;
  } rows[] = {
      {"TRUE, TRUE", yes, yes, kTrue, {}, kTrue, {}},
      {"TRUE, FALSE", yes, no, kFalse, {}, kTrue, {}},
      {"FALSE, TRUE", no, yes, kFalse, {}, kTrue, {}},
      {"FALSE, FALSE", no, no, kFalse, {}, kFalse, {}},
      {"F and/or T", id_f, id_t, kFalse, {"F"}, kTrue, {"F", "T"}},
      {"T and/or F", id_t, id_f, kFalse, {"T", "F"}, kTrue, {"T"}},
      {"undefined left is FALSE", undefined, id_t, kFalse, {}, kTrue, {"T"}},
      {"left that does not convert", rx, id_t, kNone, {}, kNone, {}},
      {"unresolved identifier on the left", id_nobody, id_t, kNone, {"NOBODY"}, kNone,
       {"NOBODY"}},
      {"TRUE, then a right that does not convert", yes, rx, kNone, {}, kTrue, {}},
      {"FALSE, then a right that does not convert", no, rx, kFalse, {}, kNone, {}},
      {"string and empty list", s_abc, empty_list, kFalse, {}, kTrue, {}},
      {"0 and 0.5", int0, real_half, kFalse, {}, kTrue, {}},
      {"range and FOUR", range03, id_four, kTrue, {"FOUR"}, kTrue, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    for (bool is_and : {true, false}) {
      SCOPED_TRACE(is_and ? "and" : "or");
      // The operands are built again for each operator, so nothing that "and" did to them can
      // reach "or". The names are cleared next, so the list compared below belongs to this one
      // call.
      Operands o(row.left, row.right);
      context.resolved.clear();
      (is_and ? value_and : value_or)(o.left(), o.right(), o.result(), &context);
      expect_truth(o.result(), is_and ? row.and_result : row.or_result);
      EXPECT_EQ(context.resolved, is_and ? row.and_resolved : row.or_resolved);
    }
  }
}

TEST_F(Logic, AndOrWithTheResultAsLeftOperandSeeAnUndefinedLeft) {
  Val x, y;
  yes(x.get());
  yes(y.get());
  // Both records hold TRUE, so reading x before clearing it would give TRUE. The FALSE expected
  // below shows that the left operand was already undefined.
  value_and(x.get(), y.get(), x.get(), &context);  // undefined and TRUE
  expect_truth(x.get(), kFalse);
  yes(x.get());
  // The right side is FALSE this time so that the old TRUE in x is the one thing that could make
  // the result TRUE. With TRUE on the right, both orders would give the same answer.
  no(y.get());
  value_or(x.get(), y.get(), x.get(), &context);  // undefined or FALSE
  expect_truth(x.get(), kFalse);
}

// ---- less, greater ---------------------------------------------------------------------------------

TEST_F(Logic, LessAndGreaterCompareNumbersAndTexts) {
  // Less and greater are listed separately because neither is the negation of the other: equal
  // numbers give FALSE for both, and operands that cannot be compared give undefined for both. One
  // number is enough to make a string convert, so '10' against 9 compares 10 with 9, while two
  // strings compare byte by byte.
  struct Row {
    const char* label;
    Maker left;
    Maker right;
    Truth less;
    Truth greater;
  } rows[] = {
      {"2, 3", int2, int3, kTrue, kFalse},
      {"3, 3", int3, int3, kFalse, kFalse},
      {"3, 2", int3, int2, kFalse, kTrue},
      {"0.5, 2", real_half, int2, kTrue, kFalse},
      {"'10' (string), 9: compared as numbers", s_10, int9, kFalse, kTrue},
      {"9, '10'", int9, s_10, kTrue, kFalse},
      {"'10', '9': compared as texts", s_10, s_9, kTrue, kFalse},
      {"'abc', 'abd'", s_abc, s_abd, kTrue, kFalse},
      {"'ab', 'abc'", s_ab, s_abc, kTrue, kFalse},
      {"'AB', 'ab'", s_AB, s_ab, kTrue, kFalse},
      {"bytes compare unsigned", s_high, s_z, kFalse, kTrue},
      {"'abc', 9: no number", s_abc, int9, kNone, kNone},
      {"FOUR, 9", id_four, int9, kTrue, kFalse},
      {"9, FOUR", int9, id_four, kFalse, kTrue},
      {"'2.5 {KG}', 3 kg", s_kg, kg3, kTrue, kFalse},
      {"2.5 kg, 1000 g", kg2_5, g1000, kFalse, kTrue},
      {"unresolved identifier", id_nobody, int3, kNone, kNone},
      {"logical", yes, int3, kNone, kNone},
      {"list", int3, list_2, kNone, kNone},
      {"range", range13, int3, kNone, kNone},
      {"undefined, FOUR", undefined, id_four, kNone, kNone},
      {"FOUR, undefined", id_four, undefined, kNone, kNone},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    for (bool is_less : {true, false}) {
      SCOPED_TRACE(is_less ? "less" : "greater");
      Operands o(row.left, row.right);
      (is_less ? value_less : value_greater)(o.left(), o.right(), o.result(), &context);
      expect_truth(o.result(), is_less ? row.less : row.greater);
    }
  }
}

TEST_F(Logic, ComparisonsWithAnUndefinedOperandResolveNothing) {
  const BinaryFn comparisons[] = {value_less, value_greater, value_equal};
  for (BinaryFn fn : comparisons) {
    for (bool undefined_left : {true, false}) {
      // The other operand is an identifier the context knows, so looking it up would leave FOUR in
      // the list of resolved names. An empty list on both passes shows that undefined is detected
      // before any lookup, whichever side it is on.
      Val left, right, result;
      (undefined_left ? undefined : id_four)(left.get());
      (undefined_left ? id_four : undefined)(right.get());
      context.resolved.clear();
      fn(left.get(), right.get(), result.get(), &context);
      expect_truth(result.get(), kNone);
      EXPECT_TRUE(context.resolved.empty());
    }
  }
}

TEST_F(Logic, ComparisonsLeaveTheirOperandsAsTheyWere) {
  const BinaryFn comparisons[] = {value_less, value_greater, value_equal};
  for (BinaryFn fn : comparisons) {
    Val left, right, result;
    // To be compared, FOUR has to become 4 and "10" has to become 10. Checking type and text
    // afterwards shows that this work was done on copies and not written back to the caller's
    // records.
    id_four(left.get());
    s_10(right.get());
    fn(left.get(), right.get(), result.get(), &context);
    ASSERT_EQ(left->type, VALUE_IDENTIFIER);
    EXPECT_STREQ(left->text, "FOUR");
    ASSERT_EQ(right->type, VALUE_STRING);
    EXPECT_STREQ(right->text, "10");
  }
}

// ---- equal ----------------------------------------------------------------------------------------

TEST_F(Logic, EqualComparesResolvedOperandsOfTheSameTypeAndNumbersWithStrings) {
  using Names = std::vector<std::string>;
  // FALSE means the operands were compared and differ; undefined means they have no comparison,
  // such as a string with a logical. Inside lists that distinction is lost: 2 against 'abc' is
  // undefined as a pair, yet it makes the two lists unequal. Identical identifier names are TRUE
  // with no lookup, while different names are resolved, left first, and their values compared.
  struct Row {
    const char* label;
    Maker left;
    Maker right;
    Truth expected;
    Names resolved;
  } rows[] = {
      {"2, 2", int2, int2, kTrue, {}},
      {"2, 3", int2, int3, kFalse, {}},
      {"2, 2.0", int2, real2, kTrue, {}},
      {"2, '2.0' converts the string", int2, s_2_0, kTrue, {}},
      {"'2.0', 2", s_2_0, int2, kTrue, {}},
      {"'abc', 2", s_abc, int2, kNone, {}},
      {"'ab', 'ab'", s_ab, s_ab, kTrue, {}},
      {"case counts", s_ab, s_AB, kFalse, {}},
      {"same identifier name, unknown to the context", id_nobody, id_nobody, kTrue, {}},
      {"different unresolved names", id_nobody, id_other, kFalse, {"NOBODY", "OTHER"}},
      {"different names, equal values", id_four, id_also4, kTrue, {"FOUR", "ALSO4"}},
      {"identifier and number", id_four, int4, kTrue, {"FOUR"}},
      {"regular expressions", rx, rx, kTrue, {}},
      {"different regular expressions", rx, rx_b, kFalse, {}},
      {"globs", glob, glob, kTrue, {}},
      {"logicals equal", yes, yes, kTrue, {}},
      {"logicals differ", yes, no, kFalse, {}},
      {"ranges equal", range13, range13, kTrue, {}},
      {"ranges differ in high", range13, range14, kFalse, {}},
      {"lists equal", list_2_ab, list_2_ab, kTrue, {}},
      {"nested lists equal", list_nested, list_nested, kTrue, {}},
      {"empty lists", empty_list, empty_list, kTrue, {}},
      {"lists of different length", list_2, list_2_3, kFalse, {}},
      {"lists differ in an item", list_2_ab, list_2_cd, kFalse, {}},
      {"an undefined item pair makes them unequal", list_2, list_abc, kFalse, {}},
      {"an item pair of unlike types", list_yes, list_rx, kFalse, {}},
      {"string and logical", s_ab, yes, kNone, {}},
      {"string and list", s_ab, list_2, kNone, {}},
      {"string and range", s_ab, range13, kNone, {}},
      {"number and logical", int2, yes, kNone, {}},
      {"regexp and glob", rx, glob, kNone, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    Operands o(row.left, row.right);
    context.resolved.clear();
    zvtest::StderrCapture err;
    value_equal(o.left(), o.right(), o.result(), &context);
    expect_truth(o.result(), row.expected);
    EXPECT_EQ(context.resolved, row.resolved);
    EXPECT_EQ(err.text(), "");
  }
}

// These pairs have matching types but no equality defined for them. The qualified names arrive
// there by another way: they are identifiers on entry, so the early test for undefined lets them
// pass, and they turn undefined once resolved.
TEST_F(Logic, EqualReportsTheTypesItCannotCompareOnStandardError) {
  struct Row {
    const char* label;
    Maker left;
    Maker right;
  } rows[] = {
      {"two pipes", pipe, pipe},
      {"two enumerations", enumeration, enumeration},
      {"two bounded numbers", bounded, bounded},
      {"two qualified names that resolve to nothing", id_gone_a, id_gone_b},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    Operands o(row.left, row.right);
    zvtest::HistoryCapture history;
    zvtest::StderrCapture err;
    value_equal(o.left(), o.right(), o.result(), &context);
    EXPECT_EQ(err.text(), "!! value_equal: Unexpected value type\n");
    EXPECT_EQ(history.text(), "");
    expect_truth(o.result(), kNone);
  }
}

// Items of lists are compared where they stand, by the same equality the operands have on
// their own: each pair below answers as an item pair exactly as it does as two operands, and
// a pair of a type with no equality draws the same line in both places (the list is then
// unequal, as a pair that is not TRUE makes it).
TEST_F(Logic, EqualOfItemsInListsAnswersAsTheItemsAlone) {
  const char* const kNoEquality = "!! value_equal: Unexpected value type\n";
  // A row is used twice, first as two operands and then as the single items of two lists. With one
  // pair in each list, the same text in line serves both comparisons.
  struct Row {
    const char* label;
    Maker left;
    Maker right;
    Truth alone;
    const char* line;  // on standard error, from either comparison
  } rows[] = {
      {"equal integers", int2, int2, kTrue, ""},
      {"integer and real", int2, real2, kTrue, ""},
      {"different numbers", int2, int3, kFalse, ""},
      {"NaN is not equal to itself", real_nan, real_nan, kFalse, ""},
      {"-0 and 0", real_minus_zero, int0, kTrue, ""},
      {"units converted", kg3, kg3, kTrue, ""},
      {"different masses", kg2_5, g1000, kFalse, ""},
      {"equal strings", s_ab, s_ab, kTrue, ""},
      {"strings differ in case", s_ab, s_AB, kFalse, ""},
      {"regular expressions", rx, rx, kTrue, ""},
      {"different regular expressions", rx, rx_b, kFalse, ""},
      {"globs", glob, glob, kTrue, ""},
      {"logicals", no, no, kTrue, ""},
      {"different logicals", yes, no, kFalse, ""},
      {"ranges", range03, range03, kTrue, ""},
      {"ranges differ in low", range03, range13, kFalse, ""},
      {"identifiers resolved to equal values", id_four, id_also4, kTrue, ""},
      {"identifiers resolved to different logicals", id_t, id_f, kFalse, ""},
      {"pipes", pipe, pipe, kNone, kNoEquality},
      {"enumerations", enumeration, enumeration, kNone, kNoEquality},
      {"bounded numbers", bounded, bounded, kNone, kNoEquality},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    {
      // Each comparison has its own block so that its capture ends before the next one begins.
      // Sharing a capture would add the two outputs together, and a pair of pipes would then show
      // its line twice.
      Operands o(row.left, row.right);
      zvtest::StderrCapture err;
      value_equal(o.left(), o.right(), o.result(), &context);
      expect_truth(o.result(), row.alone);
      EXPECT_EQ(err.text(), row.line);
    }
    {
      SCOPED_TRACE("as the one item of two lists");
      Val left, right, result;
      value_assign_list(left.get(), list_of({row.left}));
      value_assign_list(right.get(), list_of({row.right}));
      zvtest::StderrCapture err;
      value_equal(left.get(), right.get(), result.get(), &context);
      // A list comparison has no undefined outcome for a pair it cannot compare. Two integers that
      // are equal keep TRUE, while kFalse and kNone both turn into FALSE for the lists.
      expect_truth(result.get(), row.alone == kTrue ? kTrue : kFalse);
      EXPECT_EQ(err.text(), row.line);
    }
  }
}

TEST_F(Logic, EqualWithItsResultAsAnOperandIsUndefined) {
  Val x, y;
  int2(x.get());
  int2(y.get());
  // Two equal integers would give TRUE if x were read first. Because x is cleared as the result
  // beforehand, the left operand is undefined, and so is the answer.
  value_equal(x.get(), y.get(), x.get(), &context);
  expect_truth(x.get(), kNone);
}

// Lists compared item by item where they stand: the same list on both sides, identifiers
// among the items (resolved, left item first), and cursors left past the end as a full walk
// leaves them, whether the walk found a difference at the first pair or none.
void list_ids(Value* v) { value_assign_list(v, list_of({id_four, id_t, int2})); }
// Holds what the items of list_ids resolve to, place by place: FOUR is 4, T is TRUE and 2 stands
// for itself. The two lists are therefore equal only if identifiers among the items are resolved.
void list_values(Value* v) { value_assign_list(v, list_of({int4, yes, int2})); }
// Differs from list_2_ab in the first item, 3 against 2, and agrees in the second. A walk that
// stops at the first difference would leave the cursor before the end.
void list_3_ab(Value* v) { value_assign_list(v, list_of({int3, s_ab})); }

TEST_F(Logic, EqualWalksListsInPlace) {
  using Names = std::vector<std::string>;
  {
    SCOPED_TRACE("one list on both sides");
    Val x, result;
    list_nested(x.get());
    // A chain has one cursor, and here both sides are the same chain. A walk that stepped each
    // side in turn would move that cursor twice for one pair. The inner list has two items, 2 and
    // 'ab', so such a skip could show there even though the outer list has just one.
    value_equal(x.get(), x.get(), result.get(), &context);
    expect_truth(result.get(), kTrue);
  }
  struct Row {
    const char* label;
    Maker left;
    Maker right;
    Truth expected;
    Names resolved;
  } rows[] = {
      {"identifier items resolved in order", list_ids, list_values, kTrue, {"FOUR", "T"}},
      {"first pair differs", list_3_ab, list_2_ab, kFalse, {}},
      {"no pair differs", list_2_ab, list_2_ab, kTrue, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    Operands o(row.left, row.right);
    context.resolved.clear();
    value_equal(o.left(), o.right(), o.result(), &context);
    expect_truth(o.result(), row.expected);
    EXPECT_EQ(context.resolved, row.resolved);
    // A nonzero ch_end means the cursor is past the last item. Callers that loop over a list must
    // therefore call ch_top first and not rely on where a comparison left the cursor.
    EXPECT_NE(ch_end(o.left()->list), 0);
    EXPECT_NE(ch_end(o.right()->list), 0);
  }
}

// ---- concatenation -----------------------------------------------------------------------------

TEST_F(Logic, ConcatJoinsTextsOfWhatConvertsToString) {
  // An empty string and an undefined result are different outcomes: joining two empty strings
  // gives "", while a null expectation stands for operands that cannot be joined. An operand that
  // is not a string contributes its printed form, so 2.5 kg adds "2.5 {KG}" with its unit.
  struct Row {
    const char* label;
    Maker left;
    Maker right;
    const char* expected;  // null: undefined
  } rows[] = {
      {"'ab' 'cd'", s_ab, s_cd, "abcd"},
      {"'' ''", s_empty, s_empty, ""},
      {"number and string", int3, s_x, "3x"},
      {"string and real with unit", s_x, kg2_5, "x2.5 {KG}"},
      {"identifier gives its own name", id_four, s_x, "FOURx"},
      {"logical", yes, s_x, "TRUEx"},
      {"list and string", list_2, s_x, nullptr},
      {"string and list", s_x, list_2, nullptr},
      {"undefined", undefined, s_x, nullptr},
      {"regular expression", s_x, rx, nullptr},
      {"range", range13, s_x, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    Operands o(row.left, row.right);
    context.resolved.clear();
    value_concat(o.left(), o.right(), o.result(), &context);
    if (row.expected == nullptr) {
      expect_truth(o.result(), kNone);
      continue;
    }
    ASSERT_EQ(o.result()->type, VALUE_STRING);
    EXPECT_STREQ(o.result()->text, row.expected);
    // An identifier contributes its own name, so FOUR and 'x' give "FOURx" and not "4x". The empty
    // list confirms that the context was not asked for its value.
    EXPECT_TRUE(context.resolved.empty());
  }
}

TEST_F(Logic, ConcatOfTwoListsDeepCopiesTheItemsOfBothLeftFirst) {
  struct Row {
    const char* label;
    Maker left;
    Maker right;
    const char* printed;
  } rows[] = {
      {"flat and nested", list_2_ab, list_nested, "[ 2 , ab , [ 2 , ab ] ]"},
      {"empty and one", empty_list, list_2, "[ 2 ]"},
      {"one and empty", list_2, empty_list, "[ 2 ]"},
      {"empty and empty", empty_list, empty_list, "[ ]"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    Val left, right, result;
    row.left(left.get());
    row.right(right.get());
    // The operands are printed before the call so that a moved, added or lost item shows up as a
    // changed text afterwards. The pointer checks below cover the other case, a result that took
    // over one operand's chain.
    std::string left_before = printed(left.get());
    std::string right_before = printed(right.get());
    value_concat(left.get(), right.get(), result.get(), &context);
    ASSERT_EQ(result->type, VALUE_LIST);
    EXPECT_NE(result->list, left->list);
    EXPECT_NE(result->list, right->list);
    EXPECT_EQ(printed(left.get()), left_before);
    EXPECT_EQ(printed(right.get()), right_before);
    // Releasing the operands leaves the join whole, which a shared item would not survive.
    value_destroy(left.get());
    value_destroy(right.get());
    EXPECT_EQ(printed(result.get()), row.printed);
  }
}

TEST_F(Logic, ConcatOfAListWithItselfAndWithItsResult) {
  {
    Val x, result;
    list_2_3(x.get());
    // Both operands share one chain and one cursor, so copying the left items must not disturb the
    // pass over the right ones. The expected 2, 3, 2, 3 shows two complete passes, one after the
    // other.
    value_concat(x.get(), x.get(), result.get(), &context);
    EXPECT_EQ(printed(result.get()), "[ 2 , 3 , 2 , 3 ]");
    EXPECT_EQ(printed(x.get()), "[ 2 , 3 ]");
  }
  {
    Val x, y;
    list_2(x.get());
    list_2_3(y.get());
    value_concat(x.get(), y.get(), x.get(), &context);  // x is gone before it is read
    expect_truth(x.get(), kNone);
  }
}

// The joined text cannot be had: the address space is limited so that the operands fit and
// the join does not. Runs in a child process.
bool address_space_limits_hold() {
#if defined(__SANITIZE_ADDRESS__)
  // AddressSanitizer reserves a very large part of the address space for its own use, so a limit
  // derived from the process size would not tell how much an allocation can still get.
  return false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  // Clang announces the sanitizer through __has_feature. The test is nested because a compiler
  // without that operator could not parse it, even behind a defined check in the same condition.
  return false;
#endif
#endif
  // Valgrind loads its helper library through LD_PRELOAD, and that name is what is searched for.
  // Another preloaded library does not stop the test from running.
  const char* preload = std::getenv("LD_PRELOAD");
  return preload == nullptr || std::strstr(preload, "vgpreload") == nullptr;  // not valgrind
}

// In a child process: 0 when the join was refused and the result left undefined.
int concat_beyond_the_address_space() {
  // The same 64 MiB serves as the size of an operand and as the room left under the limit. The
  // join needs twice that plus its terminator, so it cannot fit into the slack.
  constexpr size_t kHalf = size_t{64} << 20;  // each operand 64 MiB
  std::string big(kHalf, 'a');
  Value left, right, result;
  value_init(&left);
  value_init(&right);
  value_init(&result);
  value_assign_string(&left, strdup(big.c_str()));
  value_assign_string(&right, strdup(big.c_str()));
  // Swapping with an empty temporary frees the buffer, which clear() need not do. It must happen
  // before the process size is read, or 64 MiB that are about to be free would be counted as used
  // and widen the room for the join.
  std::string().swap(big);
  // Room for some slack (64 MiB), not for the join (2 x 64 MiB).
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  unsigned long pages = 0;
  // The first number in statm is the total virtual size in pages, the quantity that RLIMIT_AS
  // restricts. Failing to read it ends with code 3, so the test does not mistake a broken setup
  // for a wrong result.
  if (statm == nullptr || std::fscanf(statm, "%lu", &pages) != 1) return 3;
  std::fclose(statm);
  rlimit limit{};
  // Reading the present limits first keeps the hard limit as it is. Lowering just the soft one
  // needs no privilege, whereas a hard limit left at zero would make setrlimit refuse the larger
  // soft value.
  getrlimit(RLIMIT_AS, &limit);
  limit.rlim_cur = pages * static_cast<unsigned long>(sysconf(_SC_PAGESIZE)) + kHalf;
  if (setrlimit(RLIMIT_AS, &limit) != 0) return 4;
  // The null context is enough because both operands are strings and joining them looks up no
  // name.
  value_concat(&left, &right, &result, nullptr);
  return result.type == VALUE_UNDEFINED ? 0 : 1;
}

TEST(LogicDeathTest, ConcatReportsAFailedTextAllocationAndLeavesTheResultUndefined) {
  if (!address_space_limits_hold())
    GTEST_SKIP() << "address-space limits are not honoured under this tool";
  // In this style the child runs the test binary anew instead of going on from a plain fork, so
  // the lowered limit applies to a process that begins with little memory in use. The parent's own
  // limit is never touched.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // _Exit ends the child without static destructors or exit handlers, which would otherwise run
  // under the lowered limit. The exit code must be 0 and the message must match as well; the
  // pattern takes any line number.
  EXPECT_EXIT(std::_Exit(concat_beyond_the_address_space()), ::testing::ExitedWithCode(0),
              "Assertion '!!! value_concat: string concat failed in malloc' failed in "
              "zinvalue/zinvalue:[0-9]+");
}

// ---- invalid records ---------------------------------------------------------------------------

TEST_F(Logic, InvalidRecordsAreReportedInOrderAndTheOperationCarriesOn) {
  const char* const kCoerceArg = "!!! value_coerce: arg is a bad value";
  const char* const kDestroy = "!!! value_destroy: bad value type";
  struct Row {
    const char* name;
    BinaryFn fn;
    // For and this is TRUE and for or it is FALSE, so a valid left operand does not decide the
    // answer on its own. Otherwise the short circuit would skip the bad right operand and its
    // conversion line would be missing.
    Maker other;  // the valid operand beside the bad one
    bool converts_operands;
  } rows[] = {
      {"and", value_and, yes, true},         {"or", value_or, no, true},
      {"concat", value_concat, s_x, true},   {"less", value_less, int2, false},
      {"greater", value_greater, int2, false}, {"equal", value_equal, int2, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::string prefix = std::string("!!! value_") + row.name + ": ";
    // One record is bad on each pass: the left, the right, then the result. Keeping the other two
    // valid ties the expected lines to a single cause.
    for (int bad = 0; bad < 3; ++bad) {
      SCOPED_TRACE(bad == 0 ? "left" : bad == 1 ? "right" : "result");
      Val left(Val::kClearInvalid), right(Val::kClearInvalid), result;  // a bad operand stays bad
      (bad == 0 ? dirty_undefined : row.other)(left.get());
      (bad == 1 ? dirty_undefined : row.other)(right.get());
      if (bad == 2) dirty_undefined(result.get());
      zvtest::StderrCapture err;
      row.fn(left.get(), right.get(), result.get(), &context);
      std::vector<std::string> expected;
      if (bad == 0) expected = {prefix + "left hand side is a bad value"};
      if (bad == 1) expected = {prefix + "right hand side is a bad value"};
      // A bad result draws two lines: the function's own check, then the release of its old
      // content. It holds a valid value afterwards, which is why result needs no kClearInvalid as
      // the operands do.
      if (bad == 2) expected = {prefix + "result is a bad value", kDestroy};
      // The bad operand still reaches the conversion, which reports it once more.
      if (bad < 2 && row.converts_operands) expected.push_back(kCoerceArg);
      EXPECT_TRUE(lines_are(err.text(), expected));
    }
  }
  {
    SCOPED_TRACE("not");
    Val argument(Val::kClearInvalid), result;
    dirty_undefined(argument.get());
    zvtest::StderrCapture err;
    value_not(argument.get(), result.get(), &context);
    EXPECT_TRUE(lines_are(err.text(), {"!!! value_not: argument is a bad value", kCoerceArg}));
    // Reporting does not stop the work: the bad argument is still taken as undefined, converts to
    // FALSE and gives TRUE. In the next block the bad result is replaced, and not TRUE gives FALSE
    // as usual.
    expect_truth(result.get(), kTrue);
  }
  {
    SCOPED_TRACE("not, bad result");
    Val argument, result;
    yes(argument.get());
    dirty_undefined(result.get());
    zvtest::StderrCapture err;
    value_not(argument.get(), result.get(), &context);
    EXPECT_TRUE(lines_are(err.text(), {"!!! value_not: result is a bad value", kDestroy}));
    expect_truth(result.get(), kFalse);
  }
}

}  // namespace

// A list a host built by hand may hold a null item. It is reported as invalid wherever it is
// validated, never read through, and equal to nothing, not even to another null item; joined,
// it stays a null item, as a copy keeps it.
chain with_null_at(std::vector<Maker> makers, size_t null_at) {
  chain items = ch_create();
  // The loop runs one step past the last maker so that the null item can also stand at the end.
  // With one maker, position 0 gives null, 2 and position 1 gives 2, null; with none, position 0
  // gives a list holding just the null item.
  for (size_t i = 0; i <= makers.size(); ++i) {
    if (i == null_at) ch_addtoend(items, nullptr);
    if (i < makers.size()) {
      Value* item = zvtest::heap_value();
      makers[i](item);
      ch_addtoend(items, item);
    }
  }
  return items;
}

// Releases a list that fails the validity test without the report its release would draw.
void release_by_hand(Value* v) {
  // The chain and its items are freed directly, bypassing value_destroy and its validity test. The
  // value_init that follows is needed so the record does not keep a pointer to the freed chain.
  if (v->type == VALUE_LIST) ch_destroy(v->list, value_destroy_list_item);
  value_init(v);
}

TEST_F(Logic, ListsWithANullItemAreReportedAndNeverReadThrough) {
  const std::string kEqualLeft = "!!! value_equal: left hand side is a bad value";
  const std::string kEqualRight = "!!! value_equal: right hand side is a bad value";
  struct Row {
    const char* label;
    // These are functions and not ready-made chains because a record takes over the chain it is
    // given. Calling two_null for both sides yields two separate chains, so each can be released
    // on its own.
    std::function<chain()> left, right;
    std::vector<std::string> lines;
  };
  auto null_2 = [] { return with_null_at({int2}, 0); };
  auto two_null = [] { return with_null_at({int2}, 1); };
  auto two_three = [] { return list_of({int2, int3}); };
  auto nested_null = [] {
    chain outer = ch_create();
    Value* inner = zvtest::heap_value();
    value_assign_list(inner, with_null_at({}, 0));
    ch_addtoend(outer, inner);
    return outer;
  };
  // The copies that equal makes and resolves report an invalid operand once more each.
  const std::string kCopy = "!!! value_copy: src is bad value";
  const std::string kDeref = "!!! value_deref: bad argument";
  // The lines come in pairs, left before right: the check of the operands, the copies, then the
  // resolving of those copies. A row with one bad side therefore expects three of these six lines.
  const std::vector<std::string> both = {kEqualLeft, kEqualRight, kCopy, kCopy, kDeref, kDeref};
  // Nested, the copies also copy the invalid inner lists, the inner pair is compared in turn,
  // and releasing the copies reports their invalid items.
  const std::string kDestroy = "!!! value_destroy: bad value type";
  // The sixteen lines build up in three parts. The outer comparison gives eight, with four copy
  // lines because each side has an invalid outer and inner list. The inner pair adds the six of a
  // plain comparison, and releasing the copies adds two.
  std::vector<std::string> twice = {kEqualLeft, kEqualRight, kCopy, kCopy, kCopy, kCopy, kDeref, kDeref};
  twice.insert(twice.end(), both.begin(), both.end());
  twice.insert(twice.end(), {kDestroy, kDestroy});
  const Row rows[] = {
      {"null items in the same place", two_null, two_null, both},
      {"a null item on the left", null_2, two_three, {kEqualLeft, kCopy, kDeref}},
      {"a null item on the right", two_three, two_null, {kEqualRight, kCopy, kDeref}},
      {"nested null items: the inner lists draw their lines too", nested_null, nested_null, twice},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    // Plain records are used here because these lists stay invalid to the end, and release_by_hand
    // has to free them without the line an ordinary release would write.
    Value left = zvtest::fresh(), right = zvtest::fresh();
    value_assign_list(&left, row.left());
    value_assign_list(&right, row.right());
    Val result;
    zvtest::StderrCapture err;
    value_equal(&left, &right, result.get(), &context);
    EXPECT_TRUE(lines_are(err.text(), row.lines));
    expect_truth(result.get(), kFalse);
    release_by_hand(&left);
    release_by_hand(&right);
  }
  {
    SCOPED_TRACE("concat keeps the null items of both, in order");
    Value left = zvtest::fresh(), right = zvtest::fresh(), result = zvtest::fresh();
    value_assign_list(&left, with_null_at({int2}, 1));
    value_assign_list(&right, with_null_at({int3}, 0));
    zvtest::StderrCapture err;
    value_concat(&left, &right, &result, &context);
    // The copy line is expected once although both lists are invalid, so the two sides do not
    // report alike while they are joined.
    EXPECT_TRUE(lines_are(err.text(), {"!!! value_concat: left hand side is a bad value",
                                       "!!! value_concat: right hand side is a bad value",
                                       "!!! value_copy: src is bad value"}));
    ASSERT_EQ(result.type, VALUE_LIST);
    std::vector<std::string> items;
    for (ch_top(result.list); !ch_end(result.list); ch_next(result.list)) {
      // A null item must be told apart before it is passed to printed. The left list is 2, null
      // and the right one null, 3, so the two null items meet in the middle and losing either
      // would shorten the result.
      auto* item = static_cast<Value*>(ch_get(result.list));
      items.push_back(item == nullptr ? "null" : printed(item));
    }
    EXPECT_EQ(items, (std::vector<std::string>{"2", "null", "null", "3"}));
    EXPECT_EQ(ch_length(right.list), 2) << "the right list is left as it was";
    release_by_hand(&left);
    release_by_hand(&right);
    release_by_hand(&result);
  }
}

TEST_F(Logic, InvalidTextRecordsWithANullTextGiveUndefinedWithoutACrash) {
  // A string or identifier record whose text is null is reported, and then fits no operator.
  struct Row {
    const char* name;
    BinaryFn fn;
    ValueType type;
  } rows[] = {
      {"less", value_less, VALUE_STRING},        {"greater", value_greater, VALUE_STRING},
      {"equal", value_equal, VALUE_STRING},      {"equal ids", value_equal, VALUE_IDENTIFIER},
      {"concat", value_concat, VALUE_STRING},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    for (int null_side = 0; null_side < 2; ++null_side) {
      // Both operands are marked kClearInvalid because the side with the null text changes from
      // pass to pass. The result needs no such mark, as it ends up undefined.
      Val left(Val::kClearInvalid), right(Val::kClearInvalid), result;
      Value* null_one = null_side == 0 ? left.get() : right.get();
      Value* other = null_side == 0 ? right.get() : left.get();
      null_one->type = row.type;  // text stays null
      // The other operand gets the same type as the broken one, so equality of two identifiers is
      // tested with one name present and one null. A string there would make it a comparison of
      // unlike types instead.
      if (row.type == VALUE_IDENTIFIER)
        value_assign_id(other, strdup("A"));
      else
        value_assign_string(other, strdup("a"));
      zvtest::StderrCapture err;
      row.fn(left.get(), right.get(), result.get(), &context);
      // The search is for a fragment and not for whole lines because the functions word their
      // reports differently and may write more than one.
      EXPECT_NE(err.text().find("bad value"), std::string::npos);
      EXPECT_EQ(result->type, VALUE_UNDEFINED);
    }
  }
}
