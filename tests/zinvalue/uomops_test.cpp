/*
 * Checks the two unit operators against exact results and exact message text: # (value_change_uom)
 * keeps a number's SI magnitude and changes the unit it is shown in, while ## (value_coerce_uom)
 * turns a plain number into a reading in a unit or a reading back into a plain number. Small maker
 * functions build the operands, table rows pair them with the expected result and message, and the
 * fixture's run() makes the call and compares. Separate tests cover what a table cannot: a result
 * that is also an operand, bad numbers, invalid records, a swapped history pipe and compound
 * units. The fixture's history capture gathers messages until it is cleared, so a test that makes
 * several reporting calls has to clear it between them.
 */
#include <zinvalue/zinvalue.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/capture.h"
#include "support/context_double.h"
#include "support/values.h"

namespace {

// Ptypes and unit numbers of the unit table, written out so that expectations do not come
// from the service under the code.
constexpr int kLength = 1, kMass = 5, kTemperature = 7, kTemperatureDifference = 8;
constexpr int kPressureDifference = 21;
constexpr int kUnitKm = 4;
constexpr int kUnitKg = 1, kUnitG = 2, kUnitLb = 5;
constexpr int kUnitK = 1, kUnitC = 2;
constexpr int kUnitDpPa = 1, kUnitDpPsi = 6;
// The named untyped unit, NONE. It is not the same as unit 0, which untyped() and marker() assign:
// a result relabelled to NONE is expected with ptype 0 and unit 1.
constexpr int kUnitNone = 1;

using zvtest::expect_value;
using zvtest::Expected;
using zvtest::integer;
using zvtest::kNothing;
using zvtest::Operands;
using zvtest::real;
using zvtest::Val;

using Maker = void (*)(Value*);

// Leaves the operand as it was created, which gives the tables an undefined value.
void undefined(Value*) {}
void yes(Value* v) { value_assign_logical(v, 1); }
void int3(Value* v) { value_assign_int(v, 3); }
// A real without a unit, which ## accepts on the left. int3 is no substitute: an integer counts as
// typed, so ## KG takes 2.5 and refuses 3.
void untyped(Value* v) { value_assign_double(v, 2.5, 0, 0); }
void untyped_100(Value* v) { value_assign_double(v, 100.0, 0, 0); }
void kg(Value* v) { value_assign_double(v, 2.5, kMass, kUnitKg); }
// The second argument is the SI magnitude and the unit only says how it is shown, so 1 km is
// stored as 1000.0. Writing 1.0 here would make it one metre.
void km(Value* v) { value_assign_double(v, 1000.0, kLength, kUnitKm); }  // 1 km
void delta_t(Value* v) { value_assign_double(v, 5.0, kTemperatureDifference, kUnitK); }
void delta_p(Value* v) { value_assign_double(v, 1000.0, kPressureDifference, kUnitDpPa); }
// Each value gets its own heap copy, and nothing here frees it. A literal must not be passed to
// value_assign_string directly.
void text(Value* v, const char* t) { value_assign_string(v, strdup(t)); }
void s_kg_upper(Value* v) { text(v, "2.5 {KG}"); }
void s_kg_lower(Value* v) { text(v, "2.5 {kg}"); }
void s_2_5(Value* v) { text(v, "2.5"); }
void s_100(Value* v) { text(v, "100"); }
void s_abc(Value* v) { text(v, "abc"); }
void s_0_1_c(Value* v) { text(v, "0.1 {C}"); }
void u_G(Value* v) { text(v, "G"); }
void u_lb(Value* v) { text(v, "lb"); }
void u_KG(Value* v) { text(v, "KG"); }
void u_C(Value* v) { text(v, "C"); }
void u_c(Value* v) { text(v, "c"); }
void u_PSI(Value* v) { text(v, "PSI"); }
void u_psi(Value* v) { text(v, "psi"); }
void u_DELTAC(Value* v) { text(v, "DELTAC"); }
void u_PSIG(Value* v) { text(v, "PSIG"); }
void u_NONE(Value* v) { text(v, "NONE"); }
void u_M(Value* v) { text(v, "M"); }
void u_FOO(Value* v) { text(v, "FOO"); }
void id_kg(Value* v) { value_assign_id(v, strdup("KG")); }          // the context knows KG
void id_mass(Value* v) { value_assign_id(v, strdup("MASS")); }      // 2.5 kg
void id_nobody(Value* v) { value_assign_id(v, strdup("NOBODY")); }  // nothing
// A value that has no text form, for the right side of #. A number would not do there, because #
// takes a number's text as a unit name.
void list_empty(Value* v) { value_assign_list(v, ch_create()); }

using UomFn = void (*)(Value*, Value*, Value*, EvalContext*) noexcept;

// One call and all it should leave behind. The history text is compared whole, newline included,
// and an empty string means that the operator must stay silent.
struct Row {
  const char* label;
  Maker left;
  Maker right;
  const char* history;
  Expected expected;
};

class UomOps : public ::testing::Test {
 protected:
  // KG is defined as 99 so that a wrong lookup shows: if # resolved an identifier on its right, it
  // would see the unit name 99 instead of KG. MASS is there for the left side, where identifiers
  // are resolved.
  UomOps() {
    context.define_int("KG", 99);
    context.define_real("MASS", 2.5, kMass, kUnitKg);
  }

  void run(UomFn fn, const Row& row) {
    SCOPED_TRACE(row.label);
    // The operands are built before the history is cleared and before standard error is captured,
    // so messages from a maker that itself calls the library, such as kg_m, are not charged to the
    // operator under test.
    Operands o(row.left, row.right);
    history.clear();
    context.resolved.clear();
    zvtest::StderrCapture err;
    fn(o.left(), o.right(), o.result(), &context);
    EXPECT_EQ(history.text(), row.history);
    EXPECT_EQ(err.text(), "");
    expect_value(o.result(), row.expected);
    // The right side is never resolved: it is read as text, or must be a string.
    for (const std::string& name : context.resolved) EXPECT_NE(name, "KG");
  }

  zvtest::ContextDouble context;
  zvtest::HistoryCapture history;
};

// ---- # --------------------------------------------------------------------------------------------

TEST_F(UomOps, ChangeUomReexpressesANumberOrReportsWhyNot) {
  // Two kinds of failure differ in what they leave. Once the left side has become a number, a unit
  // that is unknown or does not fit leaves that number in the result with its old unit: 2.5 kg # M
  // gives 2.5 kg and a message. If either side does not convert at all, the result is left with
  // nothing.
  const Row rows[] = {
      {"kg # G keeps the magnitude", kg, u_G, "", real(2.5, kMass, kUnitG)},
      {"the own ptype needs no name match", kg, u_lb, "", real(2.5, kMass, kUnitLb)},
      {"a string on the left", s_kg_upper, u_G, "", real(2.5, kMass, kUnitG)},
      {"an identifier on the right gives its own name", kg, id_kg, "", real(2.5, kMass, kUnitKg)},
      {"an identifier on the left is resolved", id_mass, u_G, "", real(2.5, kMass, kUnitG)},
      {"a temperature difference is shown in its own names", delta_t, u_DELTAC, "",
       real(5.0, kTemperatureDifference, kUnitC)},
      {"and never in an absolute scale's", delta_t, u_C,
       "!! unable to change the UOM of 5 {DELTAK} to {C}\n",
       real(5.0, kTemperatureDifference, kUnitK)},
      {"nor in one written in another case", delta_t, u_c,
       "!! unable to change the UOM of 5 {DELTAK} to {c}\n",
       real(5.0, kTemperatureDifference, kUnitK)},
      {"the sibling's name is compared with case", delta_p, u_psi,
       "!! unable to change the UOM of 1000 {PA} to {psi}\n",
       real(1000.0, kPressureDifference, kUnitDpPa)},
      {"a name at another index among the sibling's units", delta_p, u_PSI, "",
       real(1000.0, kPressureDifference, kUnitDpPsi)},
      {"a name the sibling lacks", delta_p, u_PSIG,
       "!! unable to change the UOM of 1000 {PA} to {PSIG}\n",
       real(1000.0, kPressureDifference, kUnitDpPa)},
      {"a permitted relabelling keeps rval", kg, u_NONE, "", real(2.5, 0, kUnitNone)},
      {"an incompatible unit", kg, u_M, "!! unable to change the UOM of 2.5 {KG} to {M}\n",
       real(2.5, kMass, kUnitKg)},
      {"an integer is typed and cannot become a mass", int3, u_KG,
       "!! unable to change the UOM of 3 to {KG}\n", integer(3)},
      {"an unknown unit", kg, u_FOO, "!! unknown UOM FOO unable to coerce 2.5 {KG} to {FOO}\n",
       real(2.5, kMass, kUnitKg)},
      {"the left operand is printed as passed in", s_kg_lower, u_FOO,
       "!! unknown UOM FOO unable to coerce 2.5 {kg} to {FOO}\n", real(2.5, kMass, kUnitKg)},
      {"an identifier is printed, not its value", id_mass, u_M,
       "!! unable to change the UOM of MASS to {M}\n", real(2.5, kMass, kUnitKg)},
      {"a number on the right is its text", kg, int3,
       "!! unknown UOM 3 unable to coerce 2.5 {KG} to {3}\n", real(2.5, kMass, kUnitKg)},
      {"left does not convert", yes, u_KG,
       "!! bad # expression: left hand side undefined or wrong type\n", kNothing},
      {"unresolved identifier on the left", id_nobody, u_KG,
       "!! bad # expression: left hand side undefined or wrong type\n", kNothing},
      {"right does not convert", kg, list_empty,
       "!! bad # expression: right hand side undefined or not UOM\n", kNothing},
      {"both sides bad, left first", s_abc, undefined,
       "!! bad # expression: left hand side undefined or wrong type right hand side undefined "
       "or not UOM\n",
       kNothing},
  };
  for (const Row& row : rows) run(value_change_uom, row);
}

// The result may share storage with either operand of #, so the operator must have taken what it
// needs from both before it writes. The last block is the strict one: the result slot held the
// string, yet the message has to show 2.5 {kg} in the typed lower case, not the converted number's
// 2.5 {KG}.
TEST_F(UomOps, ChangeUomMayWriteIntoEitherOperand) {
  {
    SCOPED_TRACE("result is the left operand");
    Val x, unit;
    s_kg_upper(x.get());
    u_G(unit.get());
    value_change_uom(x.get(), unit.get(), x.get(), &context);
    expect_value(x.get(), real(2.5, kMass, kUnitG));
  }
  {
    SCOPED_TRACE("result is the right operand");
    Val number, x;
    kg(number.get());
    u_G(x.get());
    value_change_uom(number.get(), x.get(), x.get(), &context);
    expect_value(x.get(), real(2.5, kMass, kUnitG));
  }
  {
    SCOPED_TRACE("a failure still prints the left operand as it was passed in");
    Val x, unit;
    s_kg_lower(x.get());
    u_M(unit.get());
    value_change_uom(x.get(), unit.get(), x.get(), &context);
    EXPECT_EQ(history.text(), "!! unable to change the UOM of 2.5 {kg} to {M}\n");
    expect_value(x.get(), real(2.5, kMass, kUnitKg));
  }
}

// Shows what keeping the magnitude means to a reader: the stored 2.5 kg stays 2.5, and only the
// text form scales it by 1000 to give 2500 {G}.
TEST_F(UomOps, ChangeUomShowsTheNumberInItsNewUnit) {
  Val number, unit, result, shown;
  kg(number.get());
  u_G(unit.get());
  value_change_uom(number.get(), unit.get(), result.get(), &context);
  value_coerce(result.get(), shown.get(), VALUE_STRING, &context);
  ASSERT_EQ(shown->type, VALUE_STRING);
  EXPECT_STREQ(shown->text, "2500 {G}");
}

// The number service keeps a PTYPE_SI product's dimension in its ival, five bits per exponent
// of M L T Θ N I, biased by 16 (0 is an unknown dimension).
int32_t packed(std::vector<int> exponents) {
  // The list may be shorter than six, and the exponents left out count as 0. Each exponent must
  // lie between -15 and 15, or its biased value would be 0 or spill into the next field.
  exponents.resize(6, 0);
  int32_t p = 0;
  // The first exponent sits in the lowest five bits. For {1, 1} the fields are 17, 17, 16, 16, 16,
  // 16, which pack to 554189361; six fields take 30 bits, so the result stays positive in an
  // int32_t.
  for (int i = 0; i < 6; ++i) p |= (exponents[i] + 16) << (5 * i);
  return p;
}
void marker(Value* v, int ptype, int32_t dimension) {
  value_assign_double(v, 2.0, ptype, 0);
  // The dimension goes in after the assignment, which fills in the number and could otherwise
  // overwrite it.
  v->number.ival = dimension;
}
void kg_m(Value* v) {  // 1 {M} * 2 {KG}: no ptype has the dimension, the service keeps it
  Val m, mass;
  text(m.get(), "1 {M}");
  text(mass.get(), "2 {KG}");
  // Both factors are strings, so the product also goes through the reading of unit text. The
  // stored magnitude is 1 * 2 = 2 in SI, the 2.0 that the rows expect.
  value_mult(m.get(), mass.get(), v, nullptr);
}
void si_mass(Value* v) { marker(v, PTYPE_SI, packed({1})); }
void si_pure(Value* v) { marker(v, PTYPE_SI, packed({})); }
void si_unknown(Value* v) { marker(v, PTYPE_SI, 0); }
// The lowest field is 1 and the other five are 0, which the bias of 16 does not give for an
// exponent from -15 to 15. The rows expect it to be treated like an unknown dimension.
void si_undecodable(Value* v) { marker(v, PTYPE_SI, 1); }  // an exponent field of 0
void ssi(Value* v) { marker(v, PTYPE_SSI, 0); }
void u_S(Value* v) { text(v, "S"); }
void u_LB(Value* v) { text(v, "LB"); }

// What # may do with a PTYPE_SI number depends on the dimension in its ival. A known dimension
// admits only units that match it, so si_mass takes KG and LB but not M; an unknown or undecodable
// one admits a unit of another ptype, here S.
TEST_F(UomOps, ChangeUomKeepsADimensionTheServiceKnows) {
  constexpr int kTime = 4, kUnitS = 1;
  {
    Val product;
    kg_m(product.get());
    ASSERT_EQ(product->number.ptype, PTYPE_SI);
    ASSERT_EQ(product->number.ival, packed({1, 1})) << "the product's dimension, as kept";
  }
  // Shown in the SI compound of its dimension, a unit of this process.
  int kg_m_ptype = 0, kg_m_uom = 0;
  // The number of this compound unit is looked up and not written as a constant, because it
  // belongs to the running process and not to the fixed table.
  ASSERT_EQ(zinuom_locate("KG-M", &kg_m_ptype, &kg_m_uom), 1);
  ASSERT_EQ(kg_m_ptype, PTYPE_SI);
  const Row rows[] = {
      {"a product is not a mass", kg_m, u_KG, "!! unable to change the UOM of 2 {KG-M} to {KG}\n",
       real(2.0, PTYPE_SI, kg_m_uom)},
      {"nor a time", kg_m, u_S, "!! unable to change the UOM of 2 {KG-M} to {S}\n",
       real(2.0, PTYPE_SI, kg_m_uom)},
      {"nor a pure number", kg_m, u_NONE, "!! unable to change the UOM of 2 {KG-M} to {NONE}\n",
       real(2.0, PTYPE_SI, kg_m_uom)},
      {"the dimension of a mass takes KG", si_mass, u_KG, "", real(2.0, kMass, kUnitKg)},
      {"and any unit of a mass", si_mass, u_LB, "", real(2.0, kMass, kUnitLb)},
      {"but no length", si_mass, u_M, "!! unable to change the UOM of 2 {si} to {M}\n",
       real(2.0, PTYPE_SI, 0)},
      {"a pure number may drop to untyped", si_pure, u_NONE, "", real(2.0, 0, kUnitNone)},
      {"an unknown dimension takes any ptype", si_unknown, u_S, "", real(2.0, kTime, kUnitS)},
      {"as does an ival that decodes to no dimension", si_undecodable, u_S, "",
       real(2.0, kTime, kUnitS)},
      {"so does the SSI marker", ssi, u_S, "", real(2.0, kTime, kUnitS)},
  };
  for (const Row& row : rows) {
    run(value_change_uom, row);
    // run() does not look at ival, so the row is repeated with fresh operands. The value must
    // survive even when the ptype changes: si_mass # KG becomes a mass and still carries
    // 554189329. Messages of this second call go unchecked and are cleared by the next run().
    Operands o(row.left, row.right);
    value_change_uom(o.left(), o.right(), o.result(), &context);
    EXPECT_EQ(o.result()->number.ival, o.left()->number.ival) << row.label << ": ival untouched";
  }
}

// ---- ## -------------------------------------------------------------------------------------------

TEST_F(UomOps, CoerceUomMovesNumbersBetweenUntypedAndTyped) {
  // Unlike #, a failed ## leaves nothing in the result, whatever the reason. Exactly one side must
  // be typed, and the value is converted through the unit's scale: 100 with C is stored as 100 +
  // 273.15 = 373.15, and 1000 m shown in km comes out as 1. The 0.1 {C} row guards against
  // rounding residue, since 0.1 + 273.15 - 273.15 in plain doubles is about 0.10000000000002.
  const Row rows[] = {
      {"untyped to kg", untyped, u_KG, "", real(2.5, kMass, kUnitKg)},
      {"the unit is read in its own scale: 100 degC", untyped_100, u_C, "",
       real(373.15, kTemperature, kUnitC)},
      {"typed to untyped in its own unit: 1 km is 1", km, u_NONE, "", real(1.0, 0, kUnitNone)},
      {"a reading comes out as typed: 0.1 degC is 0.1", s_0_1_c, u_NONE, "", real(0.1, 0, kUnitNone)},
      {"an integer is typed: with an untyped unit it becomes a plain real", int3, u_NONE, "",
       real(3.0, 0, kUnitNone)},
      {"an integer with a typed unit", int3, u_KG, "Bad ## expression: both sides are typed.\n",
       kNothing},
      {"integer text is an integer", s_100, u_C, "Bad ## expression: both sides are typed.\n",
       kNothing},
      {"typed and typed", kg, u_G, "Bad ## expression: both sides are typed.\n", kNothing},
      {"untyped and untyped", untyped, u_NONE, "Bad ## expression: both sides are untyped.\n",
       kNothing},
      {"an unknown unit", s_2_5, u_FOO, "!! unknown UOM FOO unable to coerce 2.5 to {FOO}\n",
       kNothing},
      {"an identifier on the right is not a string", untyped, id_kg,
       "!! bad ## expression: right hand side undefined or wrong type\n", kNothing},
      {"left does not convert", yes, u_KG,
       "!! bad ## expression: left hand side undefined or wrong type\n", kNothing},
      {"both sides bad, left first", s_abc, int3,
       "!! bad ## expression: left hand side undefined or wrong type right hand side undefined "
       "or wrong type\n",
       kNothing},
  };
  for (const Row& row : rows) run(value_coerce_uom, row);
}

// A bad number stays bad through ##: a bad real of the right ptype and unit, printed as bad.
TEST_F(UomOps, CoerceUomCarriesTheBadFlag) {
  // Each maker reaches a bad number by its own route: a division by zero, text beyond the range of
  // a double, and a flag set by hand on a good mass. The first two are untyped and get a unit, the
  // third is typed and loses its own.
  auto quotient = [](Value* v) {  // 1.0 / 0: the number service's bad number, untyped
    Val one, zero;
    value_assign_double(one.get(), 1.0, 0, 0);
    value_assign_int(zero.get(), 0);
    value_divide(one.get(), zero.get(), v, nullptr);
  };
  auto overflow = [](Value* v) { text(v, "1e400"); };
  auto bad_kg = [](Value* v) {
    kg(v);
    v->number.is_bad = 1;
  };
  struct Case {
    const char* label;
    zvtest::Make left;
    Maker right;
    int ptype, uom;
  };
  const Case cases[] = {
      {"(1.0 / 0) ## KG", quotient, u_KG, kMass, kUnitKg},
      {"'1e400' ## KG", overflow, u_KG, kMass, kUnitKg},
      {"a bad mass ## NONE", bad_kg, u_NONE, 0, kUnitNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Operands o(c.left, c.right);
    history.clear();
    value_coerce_uom(o.left(), o.right(), o.result(), &context);
    EXPECT_EQ(history.text(), "");
    ASSERT_EQ(o.result()->type, VALUE_NUMBER);
    // The magnitude is not compared, since a bad number has none to rely on. The flag, the ptype
    // and the unit must all be right, and the printed form shows no unit.
    EXPECT_EQ(o.result()->number.is_bad, 1);
    EXPECT_EQ(o.result()->number.is_integer, 0);
    EXPECT_EQ(o.result()->number.ptype, c.ptype);
    EXPECT_EQ(o.result()->number.uom, c.uom);
    EXPECT_EQ(zvtest::printed(o.result()), "!!!Bad Number!!!");
  }
  // Being bad does not excuse a number from the typing rule: an untyped bad number with an untyped
  // unit is refused like any other, and the result is left with nothing.
  Operands both_untyped(quotient, u_NONE);
  history.clear();
  value_coerce_uom(both_untyped.left(), both_untyped.right(), both_untyped.result(), &context);
  EXPECT_EQ(history.text(), "Bad ## expression: both sides are untyped.\n");
  expect_value(both_untyped.result(), kNothing);
}

// Here ## differs from #. It converts the left side first, then releases the result, and only then
// looks at the right side, so the result may share storage with the left operand but not with the
// right one.
TEST_F(UomOps, CoerceUomWithTheResultAsAnOperand) {
  {
    SCOPED_TRACE("result is the right operand: it is gone before it is read");
    Val number, x;
    untyped(number.get());
    u_KG(x.get());
    value_coerce_uom(number.get(), x.get(), x.get(), &context);
    EXPECT_EQ(history.text(), "!! bad ## expression: right hand side undefined or wrong type\n");
    expect_value(x.get(), kNothing);
  }
  // The message of the block above is still in the fixture's capture and would make the next check
  // for silence fail.
  history.clear();
  {
    SCOPED_TRACE("result is the left operand");
    Val x, unit;
    s_2_5(x.get());
    u_KG(unit.get());
    value_coerce_uom(x.get(), unit.get(), x.get(), &context);
    EXPECT_EQ(history.text(), "");
    expect_value(x.get(), real(2.5, kMass, kUnitKg));
  }
  {
    SCOPED_TRACE("result is the left operand, printed as passed in");
    Val x, unit;
    s_2_5(x.get());
    u_FOO(unit.get());
    value_coerce_uom(x.get(), unit.get(), x.get(), &context);
    EXPECT_EQ(history.text(), "!! unknown UOM FOO unable to coerce 2.5 to {FOO}\n");
    expect_value(x.get(), kNothing);
  }
}

// Neither operator validates its records; what the conversions and the release of the result
// report is all that reaches standard error, and the operation goes on.
TEST_F(UomOps, InvalidRecordsAreReportedOnlyByWhatTheOperatorsCall) {
  const char* const kCoerceArg = "!!! value_coerce: arg is a bad value";
  const char* const kCopySource = "!!! value_copy: src is bad value";
  const char* const kDestroy = "!!! value_destroy: bad value type";
  // An invalid string: its text is null.
  auto null_text = [](Value* v) {
    // value_init leaves the text pointer null, so changing only the type gives a string record
    // without text.
    value_init(v);
    v->type = VALUE_STRING;
  };
  {
    SCOPED_TRACE("# with an invalid string for the unit: it names no unit");
    Val number, unit(Val::kClearInvalid), result;
    kg(number.get());
    null_text(unit.get());
    zvtest::StderrCapture err;
    value_change_uom(number.get(), unit.get(), result.get(), &context);
    // # converts its right side to text, and that conversion complains twice. The ## block below
    // expects no line at all, because there the right side is only checked for being a usable
    // string and is not passed to a conversion.
    EXPECT_TRUE(zvtest::lines_are(err.text(), {kCoerceArg, kCopySource}));
    EXPECT_EQ(history.text(), "!! bad # expression: right hand side undefined or not UOM\n");
    expect_value(result.get(), kNothing);
  }
  history.clear();
  {
    SCOPED_TRACE("## with an invalid string for the unit");
    Val number, unit(Val::kClearInvalid), result;
    untyped(number.get());
    null_text(unit.get());
    zvtest::StderrCapture err;
    value_coerce_uom(number.get(), unit.get(), result.get(), &context);
    EXPECT_EQ(err.text(), "");
    EXPECT_EQ(history.text(), "!! bad ## expression: right hand side undefined or wrong type\n");
    expect_value(result.get(), kNothing);
  }
  history.clear();
  const UomFn operators[] = {value_change_uom, value_coerce_uom};
  const char* const kBadLeft[] = {
      "!! bad # expression: left hand side undefined or wrong type\n",
      "!! bad ## expression: left hand side undefined or wrong type\n"};
  for (int op = 0; op < 2; ++op) {
    SCOPED_TRACE(op == 0 ? "#" : "##");
    {
      SCOPED_TRACE("an invalid result draws the release's line, then is written");
      Val number, unit, result;
      // The left operand is chosen so that both operators succeed with KG and end in the same 2.5
      // kg: # needs a mass already, ## needs a plain number.
      op == 0 ? kg(number.get()) : untyped(number.get());
      u_KG(unit.get());
      value_init(result.get());
      result->number.ival = 1;  // undefined with a stray byte
      zvtest::StderrCapture err;
      operators[op](number.get(), unit.get(), result.get(), &context);
      EXPECT_TRUE(zvtest::lines_are(err.text(), {kDestroy}));
      EXPECT_EQ(history.text(), "");
      expect_value(result.get(), real(2.5, kMass, kUnitKg));
    }
    {
      SCOPED_TRACE("an invalid left operand that is also the result is not copied");
      Val x(Val::kClearInvalid), unit;
      null_text(x.get());
      u_KG(unit.get());
      zvtest::StderrCapture err;
      operators[op](x.get(), unit.get(), x.get(), &context);
      // The missing line is the point: kCopySource does not appear, so the invalid record was not
      // copied for later printing. The conversion reports it, the release of the result reports it
      // again, and the result ends up as a clean undefined value.
      EXPECT_TRUE(zvtest::lines_are(err.text(), {kCoerceArg, kDestroy}));
      EXPECT_EQ(history.text(), kBadLeft[op]);
      expect_value(x.get(), kNothing);
    }
    history.clear();
  }
}

// Messages go to whatever pipe the history handle names at the time of the message.
TEST_F(UomOps, MessagesFollowTheHistoryPipe) {
  // The inner capture takes over the pipe only while it lives. The outer one must hold the #
  // message alone, which shows both that the ## message went elsewhere and that the outer pipe is
  // back in use afterwards.
  Val left, right, result;
  yes(left.get());
  u_KG(right.get());
  value_change_uom(left.get(), right.get(), result.get(), &context);
  {
    zvtest::HistoryCapture other;
    value_coerce_uom(left.get(), right.get(), result.get(), &context);
    EXPECT_EQ(other.text(), "!! bad ## expression: left hand side undefined or wrong type\n");
  }
  EXPECT_EQ(history.text(), "!! bad # expression: left hand side undefined or wrong type\n");
}

// Compound units through the operators: a compound prints under its own name, # converts to
// and from it when the dimensions agree, and a product of a dimension no ptype has prints in
// its SI compound and reads back as the same number.
std::string shown(double magnitude, const char* unit) {
  char text[64];
  // Uses %g because printed numbers show six significant digits; 3 / kLbPerFt2 becomes 0.614448
  // {LB/FT2}.
  std::snprintf(text, sizeof text, "%g {%s}", magnitude, unit);
  return text;
}

TEST_F(UomOps, CompoundUnitsPrintConvertAndReadBack) {
  // The first constant is the number of kg/m2 in one LB/FT2, about 4.88243, and the second the
  // number of moles in one LBMOL. They are worked out from the definitions, so that the expected
  // values do not come from the conversion under test. For example, 10 * 453.59237 * 60 / 1000
  // gives 272.155 {KMOL/H}.
  constexpr double kLbPerFt2 = 0.45359237 / (0.3048 * 0.3048), kLbmol = 453.59237;
  struct Case {
    const char* label;
    const char* left;
    const char* unit;  // for #
    std::string printed;
    std::string history;
  } cases[] = {
      {"a compound of no ptype", "3 {KG/M2}", "KG/M2", "3 {KG/M2}", ""},
      {"in another of its dimension", "3 {KG/M2}", "LB/FT2", shown(3 / kLbPerFt2, "LB/FT2"), ""},
      {"and back", "3 {LB/FT2}", "kg/m2", shown(3 * kLbPerFt2, "KG/M2"), ""},
      {"not in one of another dimension", "3 {KG/M2}", "M/S3", "3 {KG/M2}",
       "!! unable to change the UOM of 3 {KG/M2} to {M/S3}\n"},
      {"nor in a named ptype", "3 {KG/M2}", "KG", "3 {KG/M2}",
       "!! unable to change the UOM of 3 {KG/M2} to {KG}\n"},
      {"a compound of a named ptype", "10 {LBMOL/MIN}", "KMOL/H",
       shown(10 * kLbmol * 60 / 1000, "KMOL/H"), ""},
      {"shown in one", "1 {KMOL/H}", "lbmol/min", shown(1000 / (60 * kLbmol), "LBMOL/MIN"), ""},
  };
  // Units typed in lower case are accepted but print in capitals, as in kg/m2 and lbmol/min. In
  // the refused cases the number keeps its unit, so the expected text equals the input.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Val left, unit, result;
    text(left.get(), c.left);
    text(unit.get(), c.unit);
    history.clear();
    value_change_uom(left.get(), unit.get(), result.get(), &context);
    EXPECT_EQ(zvtest::printed(result.get()), c.printed);
    EXPECT_EQ(history.text(), c.history);
    // The printed form (six digits) reads back as the same number, ptype and unit included.
    Val again, number;
    text(again.get(), c.printed.c_str());
    value_coerce(again.get(), number.get(), VALUE_NUMBER, &context);
    EXPECT_EQ(number->number.ptype, result->number.ptype);
    EXPECT_EQ(number->number.uom, result->number.uom);
    // Printing rounds to six significant digits, which can shift a value by up to 5 parts in a
    // million, the worst case being a leading digit of 1. The tolerance is that bound; ptype and
    // unit must match exactly.
    EXPECT_NEAR(number->number.rval, result->number.rval, 5e-6 * std::fabs(result->number.rval));
  }
  // A product of a dimension without a ptype is shown in its SI compound, and its dimension
  // finds a ptype again.
  Val kg, m2, ratio, mass;
  // The names kg and, further down, untyped are local values here and hide the maker functions of
  // the same name for the rest of the test.
  text(kg.get(), "1 {KG}");
  text(m2.get(), "1 {M2}");
  value_divide(kg.get(), m2.get(), ratio.get(), &context);
  EXPECT_EQ(zvtest::printed(ratio.get()), "1 {KG/M2}");
  Val read;
  text(read.get(), "4 {kg/m2}");
  // 4 kg/m2 times 1 m2 cancels the length, so the product must come out as an ordinary mass
  // printed in KG and not as a compound.
  value_mult(read.get(), m2.get(), mass.get(), &context);
  EXPECT_EQ(zvtest::printed(mass.get()), "4 {KG}");
  // ## between typed and untyped works in a compound too.
  Val plain, untyped, unit, typed, none;
  text(plain.get(), "3.5");
  text(unit.get(), "KG/M2");
  value_coerce_uom(plain.get(), unit.get(), typed.get(), &context);
  EXPECT_EQ(zvtest::printed(typed.get()), "3.5 {KG/M2}");
  text(none.get(), "NONE");
  // The round trip must give back the plain 3.5 that was typed, now under the untyped unit NONE.
  value_coerce_uom(typed.get(), none.get(), untyped.get(), &context);
  EXPECT_EQ(zvtest::printed(untyped.get()), "3.5 {NONE}");
  // The history was last cleared before the final table case, so this one check covers every
  // operation after the loop.
  EXPECT_EQ(history.text(), "");
}

}  // namespace
