/*
 * Exercises arithmetic, powers, one-argument functions and comparisons on Number records, checking
 * both the returned flag and the bytes written. A table row gives its operands in the units a user
 * would read; q() turns them into SI values, the operator runs, and expect_number() turns the
 * result back for comparison with a Want. Expected records are built from zeroed memory and binary
 * results go into memory filled with a pattern, so a byte the operator leaves unwritten shows up
 * in a memcmp. Rows that need only an operator, two operands and a Want go through run(); the
 * remaining tests call the functions directly.
 */
#include <zinvalue/services/quant.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <zinvalue/services/zinuom.h>

namespace {

// These numbers go straight into Number.ptype and index ptab_num_units, so they must agree with
// the library's own numbering. If one drifts, unit_in() usually reports it first, as a unit name
// that the ptype does not have.
constexpr int kUntyped = 0, kLength = 1, kArea = 2, kVolume = 3, kTime = 4, kMass = 5;
constexpr int kTemp = 7, kDeltaT = 8, kInvTemp = 9, kAngle = 10, kFraction = 11, kEnergy = 16;
constexpr int kPower = 17, kPressure = 20, kDeltaP = 21, kGradient = 22, kMassFlow = 23;
constexpr int kMolarFlow = 24, kMolWeight = 30, kUa = 39, kFouling = 40, kHtc = 38;
constexpr int kForce = 15, kDensity = 26;
constexpr int32_t kIntMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kIntMin = std::numeric_limits<int32_t>::min();
// The packed dimension kg*m as the header documents it: five bits per exponent of
// M L T Θ N I, biased by 16.
constexpr int32_t kKgM = 17 | 17 << 5 | 16 << 10 | 16 << 15 | 16 << 20 | 16 << 25;

// Finds the unit number for a name within one ptype. A failed lookup records a test failure and
// gives 0, which is also the uom of a number without a unit, so read the first failure message
// before trusting later ones.
int unit_in(int ptype, const char* name) {
  if (ptype == PTYPE_SI) {  // a unit of this process, numbered as it was first read
    int p = 0, u = 0;
    // EXPECT rather than ASSERT, because the fatal gtest macros need a function that returns void.
    EXPECT_EQ(zinuom_locate(name, &p, &u), 1) << name;
    EXPECT_EQ(p, PTYPE_SI) << name;
    return u;
  }
  // Units count from 1 up to and including the table's count, since 0 means no unit. The
  // comparison is exact, so case and punctuation in a test's unit name matter.
  for (int u = 1; u <= ptab_num_units[ptype]; ++u)
    if (std::strcmp(zinuom_uom_name(ptype, u), name) == 0) return u;
  ADD_FAILURE() << name << " is no unit of ptype " << ptype;
  return 0;
}

// Clears the padding between fields as well as the fields. The memcmp checks compare whole
// records, so a builder that started from an uncleared Number could fail on bytes nobody can name.
Number blank() {
  Number n;
  std::memset(&n, 0, sizeof n);
  return n;
}

// A number as the library makes it from '20 {C}' (typed) or from text without a unit.
Number q(double shown, int ptype, const char* unit) {
  Number n = blank();
  n.ptype = static_cast<int16_t>(ptype);
  n.uom = static_cast<int16_t>(unit_in(ptype, unit));
  // rval holds the SI value and uom only remembers how to show it: 20 C is stored as 293.15 with
  // the uom of C. The uom must be set before this line, because the conversion reads it.
  n.rval = zinuom_pair2si(shown, ptype, n.uom);
  return n;
}
// With everything else zero this is a real of ptype 0 and uom 0, a bare number that can take on
// the unit of a typed operand.
Number plain(double x) {
  Number n = blank();
  n.rval = x;
  return n;
}
// Only ival carries the value and rval stays 0.0. An operator that read rval of an integer operand
// without looking at is_integer would therefore compute with zero and fail its row.
Number integer(int32_t i) {
  Number n = blank();
  n.ival = i;
  n.ptype = PTYPE_INTEGER;
  n.is_integer = 1;
  return n;
}
// The value underneath is an ordinary 1, so nothing but the is_bad flag can make an operator
// refuse it.
Number bad() {
  Number n = plain(1);
  n.is_bad = 1;
  return n;
}
// Sets ptype, SI value and ival directly, without a unit lookup. That allows a PTYPE_SI number
// with a chosen packed dimension in ival, and also ptypes the library does not know, such as 77 or
// -3, which q() could not build.
Number marker(int ptype, double si, int32_t ival) {
  Number n = plain(si);
  n.ptype = static_cast<int16_t>(ptype);
  n.ival = ival;
  return n;
}

// The fill leaves each byte nonzero, padding included, so a field the operator forgets to write
// cannot pass for a correctly written zero.
Number poisoned() {
  Number n;
  std::memset(&n, 0xA5, sizeof n);
  return n;
}

// What a result should be: bad, an integer, or a real shown in a unit of its ptype.
struct Want {
  enum { kBad, kInt, kReal } form;
  double value;      // ival, or the magnitude shown in unit
  int ptype;
  const char* unit;  // null: uom 0
};
Want is_bad() { return {Want::kBad, 0, 0, nullptr}; }
// A double holds every 32-bit integer exactly, so storing the value in Want and casting it back in
// expect_number() loses nothing, even for INT_MIN.
Want is_int(int32_t i) { return {Want::kInt, static_cast<double>(i), PTYPE_INTEGER, nullptr}; }
// Leaving the unit out demands uom 0, which is not the same as asking for "NONE". 7 / 2 is
// expected with uom 0, while KG / KG is expected in the numbered unit NONE, although both are
// untyped.
Want is_real(double shown, int ptype, const char* unit = nullptr) {
  return {Want::kReal, shown, ptype, unit};
}

// The whole record, padding included, as the service must write it.
Number canonical(int32_t ival, double rval, int ptype, int uom, int is_integer, int is_bad) {
  Number n = blank();
  n.ival = ival;
  n.rval = rval;
  n.ptype = static_cast<int16_t>(ptype);
  n.uom = static_cast<int16_t>(uom);
  n.is_integer = static_cast<uint8_t>(is_integer);
  n.is_bad = static_cast<uint8_t>(is_bad);
  return n;
}

// Checks the form first, then the value, then the record as a whole. A failed ASSERT here leaves
// only this function, so the calling test goes on to its next row.
void expect_number(const Number& got, const Want& want) {
  if (want.form == Want::kBad) {
    // A bad result has one permitted shape: all zero except is_bad. Keeping a value, ptype or unit
    // from an operand fails the comparison.
    Number b = canonical(0, 0.0, 0, 0, 0, 1);
    EXPECT_EQ(std::memcmp(&got, &b, sizeof got), 0) << "not the canonical bad number";
    return;
  }
  ASSERT_EQ(got.is_bad, 0);
  if (want.form == Want::kInt) {
    ASSERT_EQ(got.is_integer, 1);
    EXPECT_EQ(got.ival, static_cast<int32_t>(want.value));
    // An integer result carries its value twice, in ival and again as a real in rval, with uom 0.
    // An operator that sets ival alone fails here, even though the check above passes.
    Number i = canonical(got.ival, got.ival, PTYPE_INTEGER, 0, 1, 0);
    EXPECT_EQ(std::memcmp(&got, &i, sizeof got), 0) << "integer record not written whole";
    return;
  }
  ASSERT_EQ(got.is_integer, 0);
  EXPECT_EQ(got.ptype, want.ptype);
  // The name is looked up under the wanted ptype, so a result with the wrong ptype may report a
  // wrong uom as well; the ptype failure is then the one to follow.
  EXPECT_EQ(got.uom, want.unit ? unit_in(want.ptype, want.unit) : 0);
  double shown = zinuom_si2pair(got.rval, got.ptype, got.uom);
  // The margin is relative, plus a small fixed part for an expected zero. For 25 C it is about
  // 2.5e-11; for an expected 0 it is just 1e-15.
  EXPECT_NEAR(shown, want.value, 1e-12 * std::fabs(want.value) + 1e-15);
  // Built from the result's own value and unit, so this comparison adds no second check of them.
  // What it catches is leftover fill in the flags or the padding.
  Number r = canonical(got.ival, got.rval, got.ptype, got.uom, 0, 0);
  EXPECT_EQ(std::memcmp(&got, &r, sizeof got), 0) << "real record not written whole";
  // For PTYPE_SI, ival holds the packed dimension and may be nonzero. In other reals it has no use
  // and must be cleared, or the 0xA5 fill would remain there.
  if (got.ptype != PTYPE_SI) {
    EXPECT_EQ(got.ival, 0);
  }
}

using Binary = int (*)(const Number*, const Number*, Number*);
using Unary = int (*)(Number*);

struct BinaryCase {
  const char* label;
  Binary op;
  Number a, b;
  Want want;
};

void run(const BinaryCase* cases, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const BinaryCase& c = cases[i];
    SCOPED_TRACE(c.label);
    // Filled anew for each row, so a row whose operator writes nothing cannot pass on the result
    // of the row before.
    Number out = poisoned();
    int ok = c.op(&c.a, &c.b, &out);
    // The flag is compared with a bool converted to 0 or 1, so success must return exactly 1, not
    // just something nonzero.
    EXPECT_EQ(ok, c.want.form != Want::kBad);
    expect_number(out, c.want);
  }
}

// An integer result stays an integer only while it is exact and fits 32 bits; otherwise it becomes
// an untyped real. 46341 * 46341 is 2147488281, just past INT_MAX at 2147483647, so it turns real,
// while (-2) ** 31 lands exactly on INT_MIN and stays. Division follows the same rule: 8 / 2 gives
// the integer 4 and 7 / 2 gives 3.5. A zero divisor, a NaN or an overflow to infinity gives a bad
// number.
TEST(Quant, IntegerArithmetic) {
  const BinaryCase cases[] = {
      {"2 + 3", qtAdd, integer(2), integer(3), is_int(5)},
      {"INT_MAX + 1 leaves 32 bits", qtAdd, integer(kIntMax), integer(1), is_real(2147483648.0, kUntyped)},
      {"INT_MIN - 1", qtSub, integer(kIntMin), integer(1), is_real(-2147483649.0, kUntyped)},
      {"7 * -6", qtMult, integer(7), integer(-6), is_int(-42)},
      {"46341 * 46341", qtMult, integer(46341), integer(46341), is_real(2147488281.0, kUntyped)},
      {"8 / 2 is an integer", qtDiv, integer(8), integer(2), is_int(4)},
      {"-9 / 3", qtDiv, integer(-9), integer(3), is_int(-3)},
      {"7 / 2 is a real", qtDiv, integer(7), integer(2), is_real(3.5, kUntyped)},
      {"INT_MIN / -1", qtDiv, integer(kIntMin), integer(-1), is_real(2147483648.0, kUntyped)},
      {"5 / 0", qtDiv, integer(5), integer(0), is_bad()},
      {"2 ** 10", qtPow, integer(2), integer(10), is_int(1024)},
      {"2 ** 31 leaves 32 bits", qtPow, integer(2), integer(31), is_real(2147483648.0, kUntyped)},
      {"-2 ** 31 fits", qtPow, integer(-2), integer(31), is_int(kIntMin)},
      {"-1 ** huge", qtPow, integer(-1), integer(kIntMax), is_int(-1)},
      {"0 ** 0", qtPow, integer(0), integer(0), is_int(1)},
      {"2 ** -1", qtPow, integer(2), integer(-1), is_real(0.5, kUntyped)},
      {"0 ** -1", qtPow, integer(0), integer(-1), is_bad()},
      {"integer + real", qtAdd, integer(3), plain(0.5), is_real(3.5, kUntyped)},
      {"real / 0", qtDiv, plain(1), integer(0), is_bad()},
      {"0.0 / 0.0", qtDiv, plain(0), plain(0), is_bad()},
      {"overflow to infinity", qtMult, plain(1e300), plain(1e300), is_bad()},
      {"NaN operand", qtAdd, plain(std::nan("")), plain(1), is_bad()},
      {"bad left", qtAdd, bad(), integer(1), is_bad()},
      {"bad right", qtMult, integer(1), bad(), is_bad()},
  };
  run(cases, std::size(cases));
}

// The left operand normally names the unit of the result, and a bare number is read in the unit of
// the typed one, so 20 C + 5 is 25 C. Absolute temperatures and pressures have separate ptypes for
// their differences: T - T gives a dT, T + dT gives a T, while T + T and dT - T are bad. 2 BARG -
// 1 BARA shows the offset at work: 3.01325 bar less 1 bar is 2.01325 BAR.
TEST(Quant, SumsAndDifferences) {
  // The row for 32 F - 0 C needs an exact zero. Neighbouring doubles near 273.15 lie about 5.7e-14
  // apart, far more than the 1e-15 allowed for an expected zero, so both conversions must reach
  // the same kelvin value. When the difference ptype has no unit matching the left one, as with
  // TORR, the result keeps its SI value with uom 0: 40 torr is about 5332.9 Pa.
  const BinaryCase cases[] = {
      {"2 KG + 500 G", qtAdd, q(2, kMass, "KG"), q(500, kMass, "G"), is_real(2.5, kMass, "KG")},
      {"1 LB - 1 KG keeps LB", qtSub, q(1, kMass, "LB"), q(1, kMass, "KG"),
       is_real(1 - 1 / 0.45359237, kMass, "LB")},
      {"T + 5 in C", qtAdd, q(20, kTemp, "C"), plain(5), is_real(25, kTemp, "C")},
      {"T + integer 5", qtAdd, q(20, kTemp, "C"), integer(5), is_real(25, kTemp, "C")},
      {"5 + T", qtAdd, integer(5), q(20, kTemp, "C"), is_real(25, kTemp, "C")},
      {"T + 9 in F", qtAdd, q(68, kTemp, "F"), plain(9), is_real(77, kTemp, "F")},
      {"5 - T", qtSub, integer(5), q(20, kTemp, "C"), is_bad()},
      {"100 - L", qtSub, integer(100), q(30, kLength, "FT"), is_real(70, kLength, "FT")},
      {"BARG + 1", qtAdd, q(1, kPressure, "BARG"), plain(1), is_real(2, kPressure, "BARG")},
      {"T - T is a difference", qtSub, q(20, kTemp, "C"), q(50, kTemp, "F"), is_real(10, kDeltaT, "DELTAC")},
      {"T - T in F", qtSub, q(50, kTemp, "F"), q(0, kTemp, "C"), is_real(18, kDeltaT, "DELTAF")},
      {"T - T in R is in DELTAR, not the DELTAF of its scale", qtSub, q(509.67, kTemp, "R"),
       q(0, kTemp, "C"), is_real(18, kDeltaT, "DELTAR")},
      {"T - T in K", qtSub, q(300, kTemp, "K"), q(0, kTemp, "C"), is_real(26.85, kDeltaT, "DELTAK")},
      {"dT + T in C", qtAdd, q(5, kDeltaT, "DELTAC"), q(300, kTemp, "K"), is_real(31.85, kTemp, "C")},
      {"32 F - 0 C is no difference at all", qtSub, q(32, kTemp, "F"), q(0, kTemp, "C"),
       is_real(0, kDeltaT, "DELTAF")},
      {"T + dT", qtAdd, q(20, kTemp, "C"), q(9, kDeltaT, "DELTAF"), is_real(25, kTemp, "C")},
      {"T - dT", qtSub, q(20, kTemp, "C"), q(5, kDeltaT, "DELTAK"), is_real(15, kTemp, "C")},
      {"dT + T takes T in the left's name", qtAdd, q(9, kDeltaT, "DELTAF"), q(20, kTemp, "C"),
       is_real(77, kTemp, "F")},
      {"dT + dT", qtAdd, q(1, kDeltaT, "DELTAK"), q(9, kDeltaT, "DELTAF"), is_real(6, kDeltaT, "DELTAK")},
      {"T + T", qtAdd, q(20, kTemp, "C"), q(20, kTemp, "C"), is_bad()},
      {"dT - T", qtSub, q(5, kDeltaT, "DELTAC"), q(20, kTemp, "C"), is_bad()},
      {"BARG - BARA", qtSub, q(2, kPressure, "BARG"), q(1, kPressure, "BARA"),
       is_real(2.01325, kDeltaP, "BAR")},
      {"PSIG - PSIA shows in PSI", qtSub, q(10, kPressure, "PSIG"), q(14.696, kPressure, "PSIA"),
       is_real(10 + 101325 / (0.45359237 * 9.80665 / (0.0254 * 0.0254)) - 14.696, kDeltaP, "PSI")},
      {"TORR - TORR falls back to the unit of the scale or none", qtSub, q(800, kPressure, "TORR"),
       q(760, kPressure, "TORR"), is_real(40 * 101325.0 / 760, kDeltaP)},
      {"P + dP", qtAdd, q(1, kPressure, "BARG"), q(500, kDeltaP, "MBAR"), is_real(1.5, kPressure, "BARG")},
      {"dP + P with a name P lacks", qtAdd, q(1, kDeltaP, "MH2O"), q(1, kPressure, "BARA"),
       is_real(1 + 0.0980665, kPressure, "BARA")},
      {"P + P", qtAdd, q(1, kPressure, "BARA"), q(1, kPressure, "BARA"), is_bad()},
      {"mass + length", qtAdd, q(1, kMass, "KG"), q(1, kLength, "M"), is_bad()},
      {"angle + fraction share a dimension", qtAdd, q(1, kAngle, "RAD"), q(50, kFraction, "%"),
       is_real(1.5, kAngle, "RAD")},
      {"SI + SI of one dimension", qtAdd, marker(PTYPE_SI, 2, kKgM), marker(PTYPE_SI, 3, kKgM),
       is_real(5, PTYPE_SI)},
      {"SSI + SSI", qtSub, marker(PTYPE_SSI, 2, 0), marker(PTYPE_SSI, 3, 0), is_real(-1, PTYPE_SSI)},
      {"SSI + KG", qtAdd, marker(PTYPE_SSI, 2, 0), q(1, kMass, "KG"), is_bad()},
      {"unknown ptype", qtAdd, marker(77, 1, 0), q(1, kMass, "KG"), is_bad()},
  };
  run(cases, std::size(cases));
}

// Products work on SI values and show the result in an SI unit: 100 KMOL/H * 18 KG/KMOL is 1800
// kg/h, shown as 0.5 KG/S. Scaling by a bare number keeps the unit but still scales the stored
// value, so 2 * 20 C is 586.3 K, or 313.15 C. Where an absolute quantity and a difference share
// the dimension, the result is the difference.
TEST(Quant, ProductsAndQuotients) {
  // A product whose dimension has no ptype becomes PTYPE_SI with a compound unit such as KG-M, and
  // an operand of unknown dimension makes the result PTYPE_SSI. An ival of 0 counts as unknown
  // because a dimensionless number would hold 16 in every field, never 0.
  const BinaryCase cases[] = {
      {"2 * 3 LB", qtMult, integer(2), q(3, kMass, "LB"), is_real(6, kMass, "LB")},
      {"3 LB * 2.5", qtMult, q(3, kMass, "LB"), plain(2.5), is_real(7.5, kMass, "LB")},
      {"6 LB / 2", qtDiv, q(6, kMass, "LB"), integer(2), is_real(3, kMass, "LB")},
      {"2 * 20 C scales kelvins", qtMult, integer(2), q(20, kTemp, "C"), is_real(313.15, kTemp, "C")},
      {"KMOL/H * KG/KMOL", qtMult, q(100, kMolarFlow, "KMOL/H"), q(18, kMolWeight, "KG/KMOL"),
       is_real(0.5, kMassFlow, "KG/S")},
      {"W/M2-K * M2", qtMult, q(50, kHtc, "W/M2-K"), q(4, kArea, "M2"), is_real(200, kUa, "W/K")},
      {"UA * dK", qtMult, q(200, kUa, "W/K"), q(10, kDeltaT, "DELTAK"), is_real(2000, kPower, "W")},
      {"UA * T uses kelvin", qtMult, q(2, kUa, "W/K"), q(0, kTemp, "C"), is_real(546.3, kPower, "W")},
      {"1 / (W/M2-K)", qtDiv, integer(1), q(50, kHtc, "W/M2-K"), is_real(0.02, kFouling, "M2-K/W")},
      {"PA / M", qtDiv, q(1000, kDeltaP, "PA"), q(10, kLength, "M"), is_real(100, kGradient, "PA/M")},
      {"J / S", qtDiv, q(3600, kEnergy, "J"), q(1, kTime, "H"), is_real(1, kPower, "W")},
      {"W / (W/K) is a difference", qtDiv, q(2000, kPower, "W"), q(200, kUa, "W/K"),
       is_real(10, kDeltaT, "DELTAK")},
      {"N / M2 is a pressure difference", qtDiv, q(10, kForce, "N"), q(2, kArea, "M2"),
       is_real(5, kDeltaP, "PA")},
      {"P * M2 is a force", qtMult, q(1, kPressure, "BARA"), q(1, kArea, "CM2"), is_real(10, kForce, "N")},
      {"KG / KG is untyped", qtDiv, q(3, kMass, "KG"), q(1500, kMass, "G"), is_real(2, kUntyped, "NONE")},
      {"1 / T", qtDiv, plain(1), q(4, kTemp, "K"), is_real(0.25, kInvTemp, "1/K")},
      {"KG * M has no ptype: its SI compound", qtMult, q(2, kMass, "KG"), q(3, kLength, "M"),
       is_real(6, PTYPE_SI, "KG-M")},
      {"KG / 0 M", qtDiv, q(2, kMass, "KG"), q(0, kLength, "M"), is_bad()},
      {"KG / 0", qtDiv, q(2, kMass, "KG"), integer(0), is_bad()},
      {"SSI * KG stays unknown", qtMult, marker(PTYPE_SSI, 2, 0), q(3, kMass, "KG"), is_real(6, PTYPE_SSI)},
      {"SI with ival 0 is unknown", qtDiv, marker(PTYPE_SI, 2, 0), q(1, kLength, "M"),
       is_real(2, PTYPE_SSI)},
  };
  run(cases, std::size(cases));
}

// The exponents survive in ival between calls: KG * M has no ptype of its own, yet dividing it by
// M brings back a KG that is typed and shown as such.
TEST(Quant, ThePackedDimensionFindsANamedPtypeAgain) {
  Number kg_m = blank(), out = poisoned();
  Number kg = q(2, kMass, "KG"), m = q(3, kLength, "M");
  // Fatal on failure, since the checks below read the record this call writes.
  ASSERT_EQ(qtMult(&kg, &m, &kg_m), 1);
  ASSERT_EQ(kg_m.ptype, PTYPE_SI);
  EXPECT_EQ(kg_m.ival, kKgM);
  EXPECT_EQ(qtDiv(&kg_m, &m, &out), 1);
  expect_number(out, is_real(2, kMass, "KG"));
  // M ** 20 leaves the packable range: the dimension is lost, not wrapped.
  Number l20 = poisoned(), twenty = integer(20);
  // Five bits with a bias of 16 hold exponents from -16 to 15, and 20 + 16 = 36 does not fit. The
  // call still succeeds with the value 3 ** 20; only its type falls back to PTYPE_SSI.
  EXPECT_EQ(qtPow(&m, &twenty, &l20), 1);
  expect_number(l20, is_real(std::pow(3.0, 20), PTYPE_SSI));
}

// The exponent multiplies the dimension and the result moves to SI units, except that a power of 1
// keeps the number in its own unit. The exponent itself must be dimensionless: 50 % counts as 0.5,
// while a mass is refused. An unknown dimension can be raised to a whole power and stays unknown,
// but its square root is bad, as nothing shows whether the exponents would halve evenly.
TEST(Quant, Powers) {
  const BinaryCase cases[] = {
      {"M ** 2", qtPow, q(3, kLength, "M"), integer(2), is_real(9, kArea, "M2")},
      {"FT ** 3", qtPow, q(1, kLength, "FT"), plain(3), is_real(0.3048 * 0.3048 * 0.3048, kVolume, "M3")},
      {"LB ** 1 keeps the number", qtPow, q(2, kMass, "LB"), integer(1), is_real(2, kMass, "LB")},
      {"M ** 0", qtPow, q(3, kLength, "M"), integer(0), is_real(1, kUntyped, "NONE")},
      {"M ** -1", qtPow, q(4, kLength, "M"), integer(-1), is_real(0.25, PTYPE_SI, "1/M")},
      {"M2 ** 0.5", qtPow, q(4, kArea, "M2"), plain(0.5), is_real(2, kLength, "M")},
      {"2 ** KG", qtPow, plain(2), q(1, kMass, "KG"), is_bad()},
      {"2 ** 50 %", qtPow, plain(2), q(50, kFraction, "%"), is_real(std::sqrt(2.0), kUntyped)},
      {"2.5 ** 2", qtPow, plain(2.5), integer(2), is_real(6.25, kUntyped)},
      {"-8 ** 0.5", qtPow, plain(-8), plain(0.5), is_bad()},
      {"SSI ** 2", qtPow, marker(PTYPE_SSI, 3, 0), integer(2), is_real(9, PTYPE_SSI)},
      {"SSI ** 0.5", qtPow, marker(PTYPE_SSI, 4, 0), plain(0.5), is_bad()},
  };
  run(cases, std::size(cases));
}

// A fractional exponent within 1e-12 of p/q (q up to 6) keeps a typed number typed when
// every exponent of its dimension times p/q is whole; any other is bad.
TEST(Quant, FractionalPowers) {
  // Twelve typed places differ from this by about 3.3e-13, inside the 1e-12 limit, while 0.3333 is
  // off by 3.3e-5 and matches no p/q.
  constexpr double kThird = 1.0 / 3;
  // A PTYPE_SI number of the dimension M L T Θ N I, packed as the header documents it.
  auto si = [](double x, std::initializer_list<int> exponents) {
    int32_t packed = 0;
    std::vector<int> e(exponents);
    // A short list names only the leading exponents, so {0, 4} means M 0, L 4 and the others 0.
    // They must be filled in before packing, because an exponent of 0 is stored as 16 and not as
    // an empty field.
    e.resize(6, 0);
    // Each exponent must lie between -16 and 15, or it would spill into the next field. For {0, 4}
    // the length field becomes (4 + 16) << 5, which is 640. Six fields use 30 bits, so the sign
    // bit stays clear.
    for (int k = 0; k < 6; ++k) packed |= (e[k] + 16) << (5 * k);
    return marker(PTYPE_SI, x, packed);
  };
  // M6 ** 5/6 gives 64 ** (5/6) = 32 with length exponent 6 * 5 / 6 = 5. KG/M3 ** 1/3 is bad
  // although the length exponent -3 divides evenly, because the mass exponent 1 does not. An odd
  // root keeps a negative sign, so -8 M3 gives -2 M, while an even root of a negative number is
  // bad. The seventh root of 128 M7 would come out whole too, but 7 is past the limit for q.
  const BinaryCase cases[] = {
      {"M3 ** 1/3", qtPow, q(8, kVolume, "M3"), plain(kThird), is_real(2, kLength, "M")},
      {"M3 ** 1/3 typed to twelve places", qtPow, q(27, kVolume, "M3"), plain(0.333333333333),
       is_real(3, kLength, "M")},
      {"to four places is no third", qtPow, q(27, kVolume, "M3"), plain(0.3333), is_bad()},
      {"a negative volume's cube root", qtPow, q(-8, kVolume, "M3"), plain(kThird), is_real(-2, kLength, "M")},
      {"M2 ** 0.5 in FT2", qtPow, q(4, kArea, "FT2"), plain(0.5), is_real(2 * 0.3048, kLength, "M")},
      {"M2 ** 1.5", qtPow, q(4, kArea, "M2"), plain(1.5), is_real(8, kVolume, "M3")},
      {"M2 ** -0.5", qtPow, q(4, kArea, "M2"), plain(-0.5), is_real(0.5, PTYPE_SI, "1/M")},
      {"J/KG ** 0.5 is a velocity", qtPow, q(100, 31, "J/KG"), plain(0.5), is_real(10, 13, "M/S")},
      {"M4 ** 0.25", qtPow, si(16, {0, 4}), plain(0.25), is_real(2, kLength, "M")},
      {"M6 ** 5/6", qtPow, si(64, {0, 6}), plain(5.0 / 6), is_real(32, PTYPE_SI, "M5")},
      {"M6 ** 1/6 from an integer-typed exponent", qtPow, si(64, {0, 6}), q(1.0 / 6, kFraction, "FRACTION"),
       is_real(2, kLength, "M")},
      {"M ** 0.5", qtPow, q(4, kLength, "M"), plain(0.5), is_bad()},
      {"KG/M3 ** 1/3", qtPow, q(8, kDensity, "KG/M3"), plain(kThird), is_bad()},
      {"T ** 0.5", qtPow, q(4, kTemp, "K"), plain(0.5), is_bad()},
      {"a q of 7 is no root", qtPow, si(128, {0, 7}), plain(1.0 / 7), is_bad()},
      {"an even root of a negative area", qtPow, q(-4, kArea, "M2"), plain(0.5), is_bad()},
      {"an irrational exponent", qtPow, q(4, kArea, "M2"), plain(0.5 + 1e-9), is_bad()},
      {"SSI ** 1/3", qtPow, marker(PTYPE_SSI, 8, 0), plain(kThird), is_bad()},
  };
  run(cases, std::size(cases));
}

// Logarithms and exp take only dimensionless numbers and read 50 % as 0.5; the trigonometric
// functions take angles or bare numbers, but refuse a fraction. Negation refuses absolute
// temperatures and pressures yet accepts differences. abs acts on the stored SI value, so -10 C,
// held as 263.15 K, comes back unchanged.
TEST(Quant, OneArgumentFunctions) {
  const double kE = std::exp(1.0);
  struct Case {
    const char* label;
    Unary op;
    Number n;
    Want want;
  } cases[] = {
      {"sqrt M2", qtSqrt, q(16, kArea, "M2"), is_real(4, kLength, "M")},
      {"sqrt M", qtSqrt, q(16, kLength, "M"), is_bad()},
      {"sqrt SSI", qtSqrt, marker(PTYPE_SSI, 4, 0), is_bad()},
      {"sqrt integer", qtSqrt, integer(9), is_real(3, kUntyped)},
      {"sqrt -4", qtSqrt, plain(-4), is_bad()},
      {"log e", qtLog, plain(kE), is_real(1, kUntyped)},
      {"log 0", qtLog, plain(0), is_bad()},
      {"log -1", qtLog, integer(-1), is_bad()},
      {"log 50 %", qtLog, q(50, kFraction, "%"), is_real(std::log(0.5), kUntyped)},
      {"log KG", qtLog, q(1, kMass, "KG"), is_bad()},
      {"log10 1000", qtLog10, integer(1000), is_real(3, kUntyped)},
      {"log10 0", qtLog10, plain(0), is_bad()},
      {"exp 1", qtExp, integer(1), is_real(kE, kUntyped)},
      {"exp 1000", qtExp, plain(1000), is_bad()},
      {"exp S", qtExp, q(1, kTime, "S"), is_bad()},
      {"sin 90 DEG", qtSin, q(90, kAngle, "DEG"), is_real(1, kUntyped)},
      {"cos 0", qtCos, integer(0), is_real(1, kUntyped)},
      {"tan 45 DEG", qtTan, q(45, kAngle, "DEG"), is_real(1, kUntyped)},
      {"sin of a fraction", qtSin, q(50, kFraction, "%"), is_bad()},
      {"cos KG", qtCos, q(1, kMass, "KG"), is_bad()},
      {"-5 LB", qtUminus, q(5, kMass, "LB"), is_real(-5, kMass, "LB")},
      {"-dT", qtUminus, q(5, kDeltaT, "DELTAC"), is_real(-5, kDeltaT, "DELTAC")},
      {"-T", qtUminus, q(20, kTemp, "C"), is_bad()},
      {"-P", qtUminus, q(1, kPressure, "BARG"), is_bad()},
      {"-INT_MIN", qtUminus, integer(kIntMin), is_real(2147483648.0, kUntyped)},
      {"-7", qtUminus, integer(7), is_int(-7)},
      {"abs -3", qtAbs, integer(-3), is_int(-(-3))},
      {"abs -5 LB", qtAbs, q(-5, kMass, "LB"), is_real(5, kMass, "LB")},
      {"abs T below 0 C", qtAbs, q(-10, kTemp, "C"), is_real(-10, kTemp, "C")},
      {"abs bad", qtAbs, bad(), is_bad()},
      {"sin bad", qtSin, bad(), is_bad()},
      {"unknown ptype", qtSqrt, marker(-3, 4, 0), is_bad()},
  };
  // These functions overwrite their argument with the result, so the table cannot be const and
  // each row's operand is gone after its call.
  for (Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(c.op(&c.n), c.want.form != Want::kBad);
    expect_number(c.n, c.want);
  }
}

// Numbers that cannot be compared, such as a mass with a length or anything bad, answer 0 to all
// three questions, so "not less and not greater" does not mean equal. A bare number is read in the
// other's unit: 100 against 68 F means 100 F. T against dT compares SI values, 273.15 with 10.
// Equality has no tolerance, so 0.1 + 0.2 is greater than 0.3.
TEST(Quant, Comparisons) {
  struct Case {
    const char* label;
    Number a, b;
    int less, greater, equal;
  } cases[] = {
      {"2 < 3", integer(2), integer(3), 1, 0, 0},
      {"INT_MIN < INT_MAX", integer(kIntMin), integer(kIntMax), 1, 0, 0},
      {"2 = 2.0", integer(2), plain(2), 0, 0, 1},
      {"1 KG > 1 LB", q(1, kMass, "KG"), q(1, kMass, "LB"), 0, 1, 0},
      {"1 KG = 1000 G", q(1, kMass, "KG"), q(1000, kMass, "G"), 0, 0, 1},
      {"1 KG vs 1 M", q(1, kMass, "KG"), q(1, kLength, "M"), 0, 0, 0},
      {"T = 20 in C", q(20, kTemp, "C"), integer(20), 0, 0, 1},
      {"T < 25 in C", q(20, kTemp, "C"), plain(25), 1, 0, 0},
      {"100 > T in F", plain(100), q(68, kTemp, "F"), 0, 1, 0},
      {"P in BARG vs 2", q(1, kPressure, "BARG"), plain(2), 1, 0, 0},
      {"T vs dT share a dimension", q(0, kTemp, "C"), q(10, kDeltaT, "DELTAK"), 0, 1, 0},
      {"SSI vs SSI", marker(PTYPE_SSI, 1, 0), marker(PTYPE_SSI, 2, 0), 1, 0, 0},
      {"SSI vs KG", marker(PTYPE_SSI, 1, 0), q(1, kMass, "KG"), 0, 0, 0},
      {"bad vs 1", bad(), integer(1), 0, 0, 0},
      {"NaN vs NaN", plain(std::nan("")), plain(std::nan("")), 0, 0, 0},
      {"equality is exact", plain(0.1 + 0.2), plain(0.3), 0, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Both sides are reduced to truth values, so a comparison may return any nonzero int for yes,
    // unlike the arithmetic functions, which must return 1.
    EXPECT_EQ(qtLess(&c.a, &c.b) != 0, c.less != 0);
    EXPECT_EQ(qtGreater(&c.a, &c.b) != 0, c.greater != 0);
    EXPECT_EQ(qtEqual(&c.a, &c.b) != 0, c.equal != 0);
  }
}

// The result pointer may be the left operand, the right one, or both. An operator must therefore
// read all it needs before it writes; clearing the result first would wipe out its own input.
TEST(Quant, ResultMayBeAnOperand) {
  Number a = q(2, kMass, "KG"), b = q(500, kMass, "G");
  EXPECT_EQ(qtAdd(&a, &b, &a), 1);
  expect_number(a, is_real(2.5, kMass, "KG"));
  Number x = integer(6);
  EXPECT_EQ(qtMult(&x, &x, &x), 1);
  expect_number(x, is_int(36));
  Number t = q(20, kTemp, "C"), u = q(50, kTemp, "F");
  // The result lands on the right operand, but its unit still comes from the left: 293.15 K less
  // 283.15 K is 10, shown in DELTAC.
  EXPECT_EQ(qtSub(&t, &u, &u), 1);
  expect_number(u, is_real(10, kDeltaT, "DELTAC"));
}

TEST(Quant, NullArgumentsAndBaseUnit) {
  Number one = integer(1), out = poisoned();
  // A null operand still writes the bad number to the result, so a caller who ignores the return
  // value does not go on with old contents.
  EXPECT_EQ(qtAdd(nullptr, &one, &out), 0);
  expect_number(out, is_bad());
  EXPECT_EQ(qtAdd(&one, &one, nullptr), 0);
  EXPECT_EQ(qtUminus(nullptr), 0);
  EXPECT_EQ(qtLess(nullptr, &one), 0);
  EXPECT_EQ(qtEqual(&one, nullptr), 0);
  Number t = q(20, kTemp, "C"), si = marker(PTYPE_SI, 1, 0);
  // Each call passes the number's own ptype and must return 1. This includes a PTYPE_SI number
  // with ival 0, which the arithmetic treats as unknown.
  EXPECT_EQ(qtBaseUom(&t, kTemp), 1);
  EXPECT_EQ(qtBaseUom(&si, PTYPE_SI), 1);
  EXPECT_EQ(qtBaseUom(&one, PTYPE_INTEGER), 1);
}

}  // namespace
