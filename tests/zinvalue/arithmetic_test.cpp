/*
 * Checks the arithmetic on value records: five two-operand operators that write to a separate
 * result, nine functions that work in place, and rounding to an integer. Most tests run a table of
 * rows, where small maker functions fill fresh records, the operation runs against the fixture's
 * context, and the outcome is compared with an expected value. Operands may be text or identifiers
 * as well as numbers, so conversion is tested along with the sums. Input that cannot become a
 * number must give an undefined value, while a failed calculation gives a number with its bad flag
 * set. Invalid records are also checked for the exact lines written to stderr and their order.
 */
#include <zinvalue/zinvalue.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "support/capture.h"
#include "support/context_double.h"
#include "support/values.h"

namespace {

// Ptypes and unit numbers of the unit table, written out so that expectations do not come
// from the service under the code.
constexpr int kLength = 1, kMass = 5, kTemperature = 7;
// Unit numbers count separately within each ptype, so the same number recurs: 1 is metres under
// kLength but kilograms under kMass. Always pass a unit together with its own ptype.
constexpr int kUnitM = 1, kUnitKm = 4, kUnitKg = 1, kUnitG = 2, kUnitC = 2;

using zvtest::expect_value;
using zvtest::Expected;
using zvtest::integer;
using zvtest::kNothing;
using zvtest::lines_are;
using zvtest::make_list;
using zvtest::Operands;
using zvtest::real;
using zvtest::Val;

using Maker = void (*)(Value*);

// Every kind of operand the operators meet. The identifiers refer to the fixture's context.
void integer3(Value* v) { value_assign_int(v, 3); }
// Makers share one signature so that tables can hold them as plain function pointers. Those that
// need a string pass on a strdup copy and never free it themselves, so the record takes it over.
void integer2(Value* v) { value_assign_int(v, 2); }
void real_half(Value* v) { value_assign_double(v, 0.5, 0, 0); }
void real_kg(Value* v) { value_assign_double(v, 2.5, kMass, kUnitKg); }
// The number is held in SI and the unit only says how it is shown, so 500 g is stored as 0.5 with
// the gram unit. That is why adding it to 2.5 kg gives 3.0 and not 502.5.
void real_g(Value* v) { value_assign_double(v, 0.5, kMass, kUnitG); }  // 500 g
// Text without a decimal point converts to an integer, so '2' + 3 is the integer 5, whereas '2.5'
// gives a real.
void text_2(Value* v) { value_assign_string(v, strdup("2")); }
void text_2_5(Value* v) { value_assign_string(v, strdup("2.5")); }
void text_kg(Value* v) { value_assign_string(v, strdup("2.5 {KG}")); }
void text_g(Value* v) { value_assign_string(v, strdup("500 {g}")); }
void text_abc(Value* v) { value_assign_string(v, strdup("abc")); }
void text_empty(Value* v) { value_assign_string(v, strdup("")); }
void id_four(Value* v) { value_assign_id(v, strdup("FOUR")); }        // resolves to 4
void id_mass(Value* v) { value_assign_id(v, strdup("FEED.MASS")); }   // resolves to 1.5 kg
void id_text(Value* v) { value_assign_id(v, strdup("SEVEN")); }       // resolves to '7'
void id_unknown(Value* v) { value_assign_id(v, strdup("NOBODY")); }   // resolves to nothing
// Leaves the record exactly as its holder set it up, which stands for an operand that was never
// assigned.
void undefined(Value*) {}
void logical_true(Value* v) { value_assign_logical(v, 1); }
// The single item is the number 1, yet the list as a whole must not count as a number: list + 3 is
// expected to be undefined.
void list_of_one(Value* v) { make_list(v, {[](Value* item) { value_assign_int(item, 1); }}); }
void range_1_3(Value* v) { value_assign_range(v, 1, 3); }
void regexp(Value* v) { value_assign_regexp(v, strdup("^1$")); }
// An invalid logical: the byte is neither 0 nor 1. Safe to convert (it gives nothing).
void bad_logical(Value* v) {
  // Initialise first so that the other fields have a known state, then write the type and the byte
  // directly to form the invalid record.
  value_init(v);
  v->type = VALUE_LOGICAL;
  v->logical = 2;
}

// GoogleTest builds a new fixture for each test, so the three names below are defined afresh and
// no test can disturb another's context.
class Arithmetic : public ::testing::Test {
 protected:
  Arithmetic() {
    context.define_int("FOUR", 4);
    // The value is in SI, here kilograms. It takes part in two sums worth knowing: 2.5 kg + 1.5 kg
    // = 4.0 kg, and rounding 1.5 to the integer 2.
    context.define_real("FEED.MASS", 1.5, kMass, kUnitKg);
    context.define_string("SEVEN", "7");
  }
  zvtest::ContextDouble context;
};

using BinaryFn = void (*)(Value*, Value*, Value*, EvalContext*) noexcept;

// Pairs an operator with its name, because a function pointer alone would not tell a failing trace
// which operator was running.
struct BinaryRow {
  const char* name;
  BinaryFn fn;
};
// Tests of behaviour common to the operators loop over this table, so an operator added here is
// covered by them at once. Tests that expect operator-specific numbers or messages keep their own
// tables.
const BinaryRow kOperators[] = {{"value_add", value_add},
                                {"value_subtract", value_subtract},
                                {"value_mult", value_mult},
                                {"value_divide", value_divide},
                                {"value_power", value_power}};

// ---- value_add over operands of every type -----------------------------------------------------

TEST_F(Arithmetic, AddConvertsEachOperandToANumberOrGivesUndefined) {
  // The rows fix both value and kind: two integers stay an integer, one real makes the result
  // real, and a mass keeps its ptype and unit. For 2.5 kg + 500 g the stored numbers are 2.5 and
  // 0.5, giving 3.0 in the left operand's kilograms. Rows with a non-number appear on both sides,
  // since each operand is converted separately.
  struct Row {
    const char* label;
    Maker left;
    Maker right;
    Expected expected;
  } rows[] = {
      {"integer + integer", integer3, integer2, integer(5)},
      {"integer + real", integer3, real_half, real(3.5)},
      {"real + integer", real_half, integer3, real(3.5)},
      {"kg + g keeps the mass", real_kg, real_g, real(3.0, kMass, kUnitKg)},
      {"'2' + 3 adds two integers", text_2, integer3, integer(5)},
      {"3 + '2.5'", integer3, text_2_5, real(5.5)},
      {"'2.5 {KG}' + '500 {g}'", text_kg, text_g, real(3.0, kMass, kUnitKg)},
      {"'2.5 {KG}' + 1.5 kg by identifier", text_kg, id_mass, real(4.0, kMass, kUnitKg)},
      {"resolved identifier + integer", id_four, integer3, integer(7)},
      {"identifier resolving to text '7'", id_text, integer2, integer(9)},
      {"'abc' + 3", text_abc, integer3, kNothing},
      {"3 + ''", integer3, text_empty, kNothing},
      {"unresolved identifier", id_unknown, integer3, kNothing},
      {"3 + unresolved identifier", integer3, id_unknown, kNothing},
      {"undefined + 3", undefined, integer3, kNothing},
      {"3 + undefined", integer3, undefined, kNothing},
      {"logical + 3", logical_true, integer3, kNothing},
      {"3 + logical", integer3, logical_true, kNothing},
      {"list + 3", list_of_one, integer3, kNothing},
      {"range + 3", range_1_3, integer3, kNothing},
      {"3 + regexp", integer3, regexp, kNothing},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    // Built inside the loop, so every row starts with fresh operands and a fresh result.
    Operands o(row.left, row.right);
    value_add(o.left(), o.right(), o.result(), &context);
    expect_value(o.result(), row.expected);
  }
}

// Conversion must work on copies: the text and the identifier have to come through the addition
// with their type and spelling intact, even though they were used as 2.5 kg and 4.
TEST_F(Arithmetic, OperandsAreLeftAsTheyWere) {
  Val left, right, result;
  text_kg(left.get());
  id_four(right.get());
  value_add(left.get(), right.get(), result.get(), &context);
  // An ASSERT, not an EXPECT, because the text below may be read as a string only if the record
  // still holds one.
  ASSERT_EQ(left->type, VALUE_STRING);
  EXPECT_STREQ(left->text, "2.5 {KG}");
  ASSERT_EQ(right->type, VALUE_IDENTIFIER);
  EXPECT_STREQ(right->text, "FOUR");
}

// FOUR is defined in the fixture's context, so the undefined result here can come only from
// passing a null context, not from a missing name.
TEST_F(Arithmetic, WithoutAContextIdentifiersDoNotConvert) {
  Val left, right, result;
  id_four(left.get());
  integer3(right.get());
  value_add(left.get(), right.get(), result.get(), nullptr);
  expect_value(result.get(), kNothing);
}

// ---- the other four operators -------------------------------------------------------------------

TEST_F(Arithmetic, EachOperatorComputesItsOwnOperation) {
  // Operands are chosen so that a mixed-up operation or order shows. '2' - 3 must be -1, where
  // swapped operands would give 1, and 3 ** 2 must be 9, where swapping gives 8 and multiplying
  // gives 6.
  struct Row {
    const char* label;
    BinaryFn fn;
    Maker left;
    Maker right;
    Expected expected;
  } rows[] = {
      {"3 - 2", value_subtract, integer3, integer2, integer(1)},
      {"'2' - 3", value_subtract, text_2, integer3, integer(-1)},
      {"2.5 kg - 500 g", value_subtract, real_kg, real_g, real(2.0, kMass, kUnitKg)},
      {"3 * 2", value_mult, integer3, integer2, integer(6)},
      {"2 * 2.5 kg keeps the mass", value_mult, integer2, real_kg, real(5.0, kMass, kUnitKg)},
      {"0.5 * '2.5'", value_mult, real_half, text_2_5, real(1.25)},
      {"2.5 kg / 0.5", value_divide, real_kg, real_half, real(5.0, kMass, kUnitKg)},
      {"'2.5' / FOUR", value_divide, text_2_5, id_four, real(0.625)},
      {"3 ** 2", value_power, integer3, integer2, integer(9)},
      {"FOUR ** 0.5", value_power, id_four, real_half, real(2.0)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    Operands o(row.left, row.right);
    row.fn(o.left(), o.right(), o.result(), &context);
    expect_value(o.result(), row.expected);
  }
}

TEST_F(Arithmetic, EveryOperatorGivesUndefinedForANonNumberOnEitherSide) {
  // Seven makers, five operators and two sides give 70 cases.
  const Maker non_numbers[] = {text_abc, id_unknown, undefined, logical_true, list_of_one,
                               range_1_3, regexp};
  for (const BinaryRow& op : kOperators) {
    for (Maker bad : non_numbers) {
      for (bool bad_on_left : {true, false}) {
        SCOPED_TRACE(std::string(op.name) + (bad_on_left ? ", bad left" : ", bad right"));
        // The other side is always the valid integer 3, so an undefined result can be blamed on
        // the bad operand alone.
        Operands o(bad_on_left ? bad : integer3, bad_on_left ? integer3 : bad);
        op.fn(o.left(), o.right(), o.result(), &context);
        expect_value(o.result(), kNothing);
      }
    }
  }
}

// The result is destroyed before the operands are read.
TEST_F(Arithmetic, AResultThatIsAlsoAnOperandIsUndefinedFirst) {
  // Calling with one record as both operand and result is allowed but loses the operand. With 3
  // shared and 2 in the other record, reading before clearing would let value_add give 5; the test
  // demands an undefined value instead.
  for (const BinaryRow& op : kOperators) {
    for (bool as_left : {true, false}) {
      SCOPED_TRACE(std::string(op.name) + (as_left ? ", result is left" : ", result is right"));
      // Declared inside the inner loop because each call wipes the shared record, which must hold
      // 3 again for the next one.
      Val shared, other;
      integer3(shared.get());
      integer2(other.get());
      if (as_left)
        op.fn(shared.get(), other.get(), shared.get(), &context);
      else
        op.fn(other.get(), shared.get(), shared.get(), &context);
      expect_value(shared.get(), kNothing);
    }
  }
}

// Sharing is harmless when the result is a separate record, as the operands are only read: 3 * 3
// gives 9 and x still holds 3.
TEST_F(Arithmetic, TheSameRecordMayBeBothOperands) {
  Val x, result;
  integer3(x.get());
  value_mult(x.get(), x.get(), result.get(), &context);
  expect_value(result.get(), integer(9));
  expect_value(x.get(), integer(3));
}

// Both operands convert well here, so the outcome is not undefined. Adding a mass to a length
// fails in the calculation itself, and the caller sees a number whose is_bad is 1. Callers
// therefore need to check the flag as well as the type.
TEST_F(Arithmetic, TheServiceResultIsPassedOnBadFlagIncluded) {
  Val left, right, result;
  value_assign_double(left.get(), 2.5, kMass, kUnitKg);
  value_assign_double(right.get(), 1.0, kLength, kUnitM);
  value_add(left.get(), right.get(), result.get(), &context);  // mass + length
  ASSERT_EQ(result->type, VALUE_NUMBER);
  EXPECT_EQ(result->number.is_bad, 1);
}

// Each block makes one of the three records invalid and compares the whole stderr output. A bad
// operand draws the operator's own line and then the converter's; a bad result draws the
// operator's line and then the one from its release. Neither stops the operator.
TEST_F(Arithmetic, InvalidRecordsAreReportedInOrderAndTheOperatorCarriesOn) {
  struct Texts {
    const char* name;
    BinaryFn fn;
    const char* left;
    const char* right;
    const char* result;
  } ops[] = {
      {"add", value_add, "!!! value_add: bad left hand side", "!!! value_add: bad right hand side",
       "!!! value_add: bad result"},
      {"subtract", value_subtract, "!!! value_subtract: bad left hand side",
       "!!! value_subtract: bad right hand side", "!!! value_subtract: bad result"},
      {"mult", value_mult, "!!! value_mult: bad left hand side",
       "!!! value_mult: bad right hand side", "!!! value_mult: bad result"},
      {"divide", value_divide, "!!! value_divide: bad left hand side",
       "!!! value_divide: bad right hand side", "!!! value_divide: bad result"},
      {"power", value_power, "!!! value_power: bad left hand side",
       "!!! value_power: bad right hand side", "!!! value_power: bad result"},
  };
  const char* const kCoerceArg = "!!! value_coerce: arg is a bad value";
  const char* const kDestroy = "!!! value_destroy: bad value type";
  for (const Texts& op : ops) {
    SCOPED_TRACE(op.name);
    {
      SCOPED_TRACE("bad left: reported, then converted (to nothing)");
      // The operator does not repair its operands, so this record is still invalid when the block
      // ends; the flag tells Val to expect that. The bad result further down needs no flag, since
      // the operator overwrites it with a valid number.
      Val left(Val::kClearInvalid), right, result;  // left stays bad
      bad_logical(left.get());
      integer3(right.get());
      // Capturing starts only after the records are set up, so the text holds nothing but what the
      // operator call writes.
      zvtest::StderrCapture err;
      op.fn(left.get(), right.get(), result.get(), &context);
      EXPECT_TRUE(lines_are(err.text(), {op.left, kCoerceArg}));
      expect_value(result.get(), kNothing);
    }
    {
      SCOPED_TRACE("bad right");
      Val left, right(Val::kClearInvalid), result;  // right stays bad
      integer3(left.get());
      bad_logical(right.get());
      zvtest::StderrCapture err;
      op.fn(left.get(), right.get(), result.get(), &context);
      EXPECT_TRUE(lines_are(err.text(), {op.right, kCoerceArg}));
      expect_value(result.get(), kNothing);
    }
    {
      SCOPED_TRACE("bad result: reported, destroyed, then written");
      Val left, right, result;
      integer3(left.get());
      integer2(right.get());
      bad_logical(result.get());
      zvtest::StderrCapture err;
      op.fn(left.get(), right.get(), result.get(), &context);
      EXPECT_TRUE(lines_are(err.text(), {op.result, kDestroy}));
      // Only the type matters here: it proves that a number was written after the invalid record
      // was released.
      ASSERT_EQ(result->type, VALUE_NUMBER);
    }
  }
}

// ---- the one-argument functions ---------------------------------------------------------------

using UnaryFn = void (*)(Value*, EvalContext*) noexcept;

// One record serves as argument and result, so the converted value replaces the original. Text
// '2.5 {KG}' becomes the number -2.5 in kilograms, and the identifier FOUR becomes the integer -4.
// The unit survives negation.
TEST_F(Arithmetic, EachFunctionWorksInPlaceOnTheConvertedArgument) {
  struct Row {
    const char* label;
    UnaryFn fn;
    Maker argument;
    Expected expected;
  } rows[] = {
      {"negate 3", value_negate, integer3, integer(-3)},
      {"negate '2.5 {KG}'", value_negate, text_kg, real(-2.5, kMass, kUnitKg)},
      {"negate FOUR", value_negate, id_four, integer(-4)},
      {"abs of -2.5", value_abs,
       [](Value* v) { value_assign_string(v, strdup("-2.5")); }, real(2.5)},
      {"log of e^2", value_log, [](Value* v) { value_assign_double(v, std::exp(2.0), 0, 0); },
       real(2.0)},
      {"log10 of '1000.0'", value_log10,
       [](Value* v) { value_assign_string(v, strdup("1000.0")); }, real(3.0)},
      {"cos of 0.0", value_cos, [](Value* v) { value_assign_double(v, 0.0, 0, 0); }, real(1.0)},
      {"sin of 0.5", value_sin, real_half, real(0.479425538604203)},
      {"tan of 0.5", value_tan, real_half, real(0.5463024898437905)},
      {"sqrt of '2.25'", value_sqrt,
       [](Value* v) { value_assign_string(v, strdup("2.25")); }, real(1.5)},
      {"exp of 0.5", value_exp, real_half, real(1.6487212707001282)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    Val v;
    row.argument(v.get());
    row.fn(v.get(), &context);
    expect_value(v.get(), row.expected);
  }
}

// Nine functions meet six kinds of non-number. The undefined maker is left out because a record
// that starts undefined could not show whether the function cleared it or merely left it alone.
TEST_F(Arithmetic, AFunctionOfANonNumberLeavesItsArgumentUndefinedNotUnchanged) {
  const UnaryFn functions[] = {value_negate, value_abs, value_log,  value_log10, value_cos,
                               value_sin,    value_tan, value_sqrt, value_exp};
  const Maker non_numbers[] = {text_abc, id_unknown, logical_true, list_of_one, range_1_3, regexp};
  // The table holds bare pointers without names, so the index identifies the function in the
  // trace: 0 is value_negate and 8 is value_exp.
  for (size_t f = 0; f < std::size(functions); ++f) {
    for (Maker make : non_numbers) {
      Val v;
      make(v.get());
      // The trace reads the record's type, so it has to come after the maker has filled the
      // record.
      SCOPED_TRACE("function #" + std::to_string(f) + " of type " + std::to_string(v->type));
      functions[f](v.get(), &context);
      expect_value(v.get(), kNothing);
    }
  }
}

TEST_F(Arithmetic, InvalidArgumentsOfTheFunctionsAreReported) {
  struct Row {
    UnaryFn fn;
    const char* message;
  } rows[] = {
      {value_negate, "!!! value_negate: bad argument"}, {value_abs, "!!! value_abs: bad argument"},
      {value_log, "!!! value_log: bad argument"},       {value_log10, "!!! value_log10: bad argument"},
      {value_cos, "!!! value_cos: bad argument"},       {value_sin, "!!! value_sin: bad argument"},
      {value_tan, "!!! value_tan: bad argument"},       {value_sqrt, "!!! value_sqrt: bad argument"},
      {value_exp, "!!! value_exp: bad argument"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.message);
    // A plain Val is enough although it is made invalid, because the function releases the bad
    // record and leaves an undefined one.
    Val v;
    bad_logical(v.get());
    zvtest::StderrCapture err;
    row.fn(v.get(), &context);
    // Its own line, then the conversion's and the release's, which see the same record.
    EXPECT_TRUE(lines_are(err.text(), {row.message, "!!! value_coerce: arg is a bad value",
                                       "!!! value_destroy: bad value type"}));
    expect_value(v.get(), kNothing);
  }
}

// ---- value_int ---------------------------------------------------------------------------------

TEST_F(Arithmetic, IntRoundsHalvesAwayFromZeroInTheNumbersOwnUnit) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Row {
    const char* label;
    double rval;
    int ptype;
    int uom;
    Expected expected;
  } rows[] = {
      {"2.5", 2.5, 0, 0, integer(3)},
      {"-2.5", -2.5, 0, 0, integer(-3)},
      {"2.49", 2.49, 0, 0, integer(2)},
      {"-0.5", -0.5, 0, 0, integer(-1)},
      {"0.49", 0.49, 0, 0, integer(0)},
      {"-0.0", -0.0, 0, 0, integer(0)},
      {"just below one half", 0.49999999999999994, 0, 0, integer(0)},
      // 2500 m shown in km is 2.5: rounded there, not in metres.
      {"2.5 {KM}", 2500.0, kLength, kUnitKm, integer(3)},
      {"-2.5 {KM}", -2500.0, kLength, kUnitKm, integer(-3)},
      // 2.6 degC is 275.75 K: 3 in its own unit, where SI would give 276.
      {"2.6 {C}", 275.75, kTemperature, kUnitC, integer(3)},
      {"SI marker", 2.5, PTYPE_SI, 0, integer(3)},
      {"largest 32-bit", 2147483647.4, 0, 0, integer(INT32_MAX)},
      {"smallest 32-bit", -2147483648.4, 0, 0, integer(INT32_MIN)},
      {"just past the largest", 2147483647.5, 0, 0, integer(0, true)},
      {"far beyond", -3e9, 0, 0, integer(0, true)},
      {"NaN", nan, 0, 0, integer(0, true)},
      {"infinity", inf, 0, 0, integer(0, true)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    Val v;
    value_assign_double(v.get(), row.rval, row.ptype, row.uom);
    value_int(v.get(), &context);
    expect_value(v.get(), row.expected);
    EXPECT_EQ(v->number.rval, 0.0) << "the integer form carries no real";
  }
}

// A reading is rounded as it was typed: the way back from SI must not leave 2.5 F at
// 2.4999999999999538, which would round down.
TEST_F(Arithmetic, IntRoundsReadingsAsTheyWereTyped) {
  // These rows start from text, so the reading goes to SI and back before it is rounded. Halves
  // must survive the trip in both directions, as in '-99.5 {F}' giving -100. The '2.49 {F}' row
  // limits the correction: it must absorb conversion noise without lifting a real 2.49 to 3.
  struct Row {
    const char* text;
    int expected;
  } rows[] = {
      {"1.5 {IN}", 2},    {"3.5 {FT}", 4},     {"15.5 {LB}", 16},  {"-99.5 {F}", -100},
      {"2.5 {F}", 3},     {"-2.5 {F}", -3},    {"0.5 {C}", 1},     {"-0.5 {C}", -1},
      {"0.5 {PSIG}", 1},  {"-0.5 {BARG}", -1}, {"2.49 {F}", 2},    {"99.5 {R}", 100},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    Val v;
    value_assign_string(v.get(), strdup(row.text));
    value_int(v.get(), &context);
    expect_value(v.get(), integer(row.expected));
  }
}

// A flag already set on the argument does not stop the rounding: a bad 2.5 becomes a bad 3, not
// the bad 0 used for values out of range. The unit is lost on the way, so 2.5 kg ends as a plain
// 3.
TEST_F(Arithmetic, IntConvertsItsArgumentAndCarriesTheBadFlag) {
  struct Row {
    const char* label;
    Maker argument;
    Expected expected;
  } rows[] = {
      {"an integer stays", [](Value* v) { value_assign_int(v, INT32_MIN); }, integer(INT32_MIN)},
      {"'2.5'", text_2_5, integer(3)},
      {"'2.5 {KG}' drops the unit", text_kg, integer(3)},
      {"resolved identifier", id_mass, integer(2)},
      {"a bad real gives a bad integer",
       [](Value* v) {
         value_assign_double(v, 2.5, 0, 0);
         // The assignment takes no flag, so it is set directly on the finished number.
         v->number.is_bad = 1;
       },
       integer(3, true)},
      {"a bad integer stays bad",
       [](Value* v) {
         value_assign_int(v, 4);
         v->number.is_bad = 1;
       },
       integer(4, true)},
      {"'abc'", text_abc, kNothing},
      {"logical", logical_true, kNothing},
      {"unresolved identifier", id_unknown, kNothing},
      {"list", list_of_one, kNothing},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    Val v;
    row.argument(v.get());
    value_int(v.get(), &context);
    expect_value(v.get(), row.expected);
  }
}

// Unlike the nine functions above, value_int writes no line under its own name. An invalid record
// therefore produces two lines, from the conversion and the release, instead of three, and still
// ends undefined.
TEST_F(Arithmetic, IntMakesNoCheckOfItsOwn) {
  Val v;
  bad_logical(v.get());
  zvtest::StderrCapture err;
  value_int(v.get(), &context);
  EXPECT_TRUE(lines_are(err.text(),
                        {"!!! value_coerce: arg is a bad value", "!!! value_destroy: bad value type"}));
  expect_value(v.get(), kNothing);
}

}  // namespace
