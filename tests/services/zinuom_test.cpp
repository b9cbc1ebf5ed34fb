#include <zinvalue/services/zinuom.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace {

// Ptype codes as scripts store them.
constexpr int kUntyped = 0, kLength = 1, kArea = 2, kVolume = 3, kTime = 4, kMass = 5;
constexpr int kAmount = 6;
constexpr int kTemp = 7, kDeltaT = 8, kInvTemp = 9, kAngle = 10, kFraction = 11;
constexpr int kFrequency = 12, kAccel = 14, kEnergy = 16, kPower = 17, kCurrent = 18;
constexpr int kPotential = 19, kPressure = 20, kDeltaP = 21, kMassFlow = 23, kMolarFlow = 24;
constexpr int kVolumeFlow = 25, kDensity = 26, kMolarEnthalpy = 32, kMassCp = 33;
constexpr int kViscosity = 35, kConductivity = 37, kHtc = 38, kSurfaceTension = 41;
constexpr int kInteger = 44, kMolarFlux = 45;

// Exact definitions, typed independently of the table.
constexpr double kPsiPa = 0.45359237 * 9.80665 / (0.0254 * 0.0254);
constexpr double kR = 1.380649e-23 * 6.02214076e23;
constexpr double kFt3 = 0.3048 * 0.3048 * 0.3048;

// The unit number of a name within one ptype (the name must be there).
int unit_in(int ptype, const char* name) {
  for (int u = 1; u <= ptab_num_units[ptype]; ++u)
    if (std::strcmp(zinuom_uom_name(ptype, u), name) == 0) return u;
  ADD_FAILURE() << name << " is no unit of ptype " << ptype;
  return 0;
}

void expect_close(double actual, double expected, double rel = 1e-12) {
  EXPECT_NEAR(actual, expected, rel * std::fabs(expected)) << "expected " << expected;
}

// Restores the ambient pressure that a test changes.
class AmbientPressure : public ::testing::Test {
 protected:
  ~AmbientPressure() override { zinuom_modify_p_amb(101325); }
};

TEST(Zinuom, ConversionsFollowTheirDefinitions) {
  struct Case {
    const char* label;
    int ptype;
    const char* unit;
    double value;
    double si;
  } cases[] = {
      {"14.696 PSIA", kPressure, "PSIA", 14.696, 14.696 * kPsiPa},
      {"PSI is PSIA", kPressure, "PSI", 1, kPsiPa},
      {"1 ATM", kPressure, "ATM", 1, 101325},
      {"MPA is mega", kPressure, "MPA", 1, 1e6},
      {"KGF/CM2", kPressure, "KGF/CM2", 1, 98066.5},
      {"MMHG conventional", kPressure, "MMHG", 1, 133.322387415},
      {"TORR", kPressure, "TORR", 760, 101325},
      {"INH2O conventional", kPressure, "INH2O", 1, 249.08891},
      {"FTH2O", kDeltaP, "FTH2O", 1, 9806.65 * 0.3048},
      {"212 F", kTemp, "F", 212, 373.15},
      {"-40 F", kTemp, "F", -40, 233.15},
      {"0 C", kTemp, "C", 0, 273.15},
      {"491.67 R", kTemp, "R", 491.67, 273.15},
      {"9 F step", kDeltaT, "DELTAF", 9, 5},
      {"10 C step", kDeltaT, "DELTAC", 10, 10},
      {"1/F", kInvTemp, "1/F", 1, 1.8},
      {"1000 KG/H", kMassFlow, "KG/H", 1000, 1000.0 / 3600},
      {"T/YR over 8760 h", kMassFlow, "T/YR", 8760, 1000.0 / 3600},
      {"1 CP", kViscosity, "CP", 1, 1e-3},
      {"MPA-S is milli", kViscosity, "MPA-S", 1, 1e-3},
      {"MN/M is milli", kSurfaceTension, "MN/M", 1, 1e-3},
      {"KCAL/KG-C", kMassCp, "KCAL/KG-C", 1, 4186.8},
      {"BTU/LB-F", kMassCp, "BTU/LB-F", 1, 4186.8},
      {"BTU", kEnergy, "BTU", 1, 1055.05585262},
      {"THERM is the EC therm", kEnergy, "THERM", 1, 1.05506e8},
      {"GCAL", kEnergy, "GCAL", 1, 4.1868e9},
      {"TR", kPower, "TR", 1, 12000 * 1055.05585262 / 3600},
      {"HP", kPower, "HP", 1, 745.69987158227022},
      {"MW is mega", kPower, "MW", 1, 1e6},
      {"MA is milli", kCurrent, "MA", 1, 1e-3},
      {"MV is milli", kPotential, "MV", 1, 1e-3},
      {"MHZ is mega", kFrequency, "MHZ", 1, 1e6},
      {"RPM", kFrequency, "RPM", 60, 1},
      {"G0", kAccel, "G0", 1, 9.80665},
      {"GAL is US", kVolume, "GAL", 1, 3.785411784e-3},
      {"IGAL", kVolume, "IGAL", 1, 4.54609e-3},
      {"BBL", kVolume, "BBL", 1, 0.158987294928},
      {"YR is 365 d", kTime, "YR", 1, 8760 * 3600.0},
      {"T is the tonne", kMass, "T", 1, 1000},
      {"STON", kMass, "STON", 1, 907.18474},
      {"LTON", kMass, "LTON", 1, 1016.0469088},
      {"LBMOL", kAmount, "LBMOL", 1, 453.59237},
      {"NM3 at 0 C", kAmount, "NM3", 1, 101325 / (kR * 273.15)},
      {"SM3 at 15 C", kAmount, "SM3", 1, 101325 / (kR * 288.15)},
      {"SCF at 60 F, 1 atm", kAmount, "SCF", 1, 101325 * kFt3 / (kR * (60 + 459.67) / 1.8)},
      {"MSCF is thousand", kAmount, "MSCF", 1, 1e3 * 101325 * kFt3 / (kR * 519.67 / 1.8)},
      {"MMSCFD is million", kMolarFlow, "MMSCFD", 1, 1e6 * 101325 * kFt3 / (kR * 519.67 / 1.8) / 86400},
      {"GPM", kVolumeFlow, "GAL/MIN", 1, 3.785411784e-3 / 60},
      {"MJ/NM3", kMolarEnthalpy, "MJ/NM3", 1, 1e6 * kR * 273.15 / 101325},
      {"BTU/H-FT2-F", kHtc, "BTU/H-FT2-F", 1, 1055.05585262 * 1.8 / (3600 * 0.3048 * 0.3048)},
      {"LBMOL/FT2-H", kMolarFlux, "LBMOL/FT2-H", 1, 453.59237 / (0.3048 * 0.3048 * 3600)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    int uom = unit_in(c.ptype, c.unit);
    expect_close(zinuom_pair2si(c.value, c.ptype, uom), c.si);
    expect_close(zinuom_si2pair(c.si, c.ptype, uom), c.value);
  }
  // Both ways through SI, as a reader converts between two units.
  double kpa = zinuom_si2pair(zinuom_pair2si(14.696, kPressure, unit_in(kPressure, "PSIA")),
                              kPressure, unit_in(kPressure, "KPA"));
  expect_close(kpa, 14.696 * kPsiPa / 1000);
  expect_close(zinuom_si2pair(zinuom_pair2si(212, kTemp, unit_in(kTemp, "F")), kTemp, 2), 100);
}

// The names added for engineers, each against the public definition it is read by (SI
// brochure, NIST SP 811, DIN 66036 for PS, IEA for TOE), typed independently of the table.
// Each was also checked by hand against GNU units 2.22 and agrees to the last digit where it
// defines the same unit, except: RAD/S (GNU reads a radian as the number 1, so rad/s is 1 Hz
// and rpm 2π/60 Hz; here a revolution is a cycle, RPM = 1/60 Hz, and RAD/S follows it);
// MTPA and KTA (GNU's year is the tropical one; ours has 365 days); PS (GNU's PS is no power:
// its metrichorsepower is ours). GNU has no MMSCMD, PPMV, PPMW, MOL%, WT%, MGD, BHP, INWG or
// KG/CM2G: their expressions in its terms (1e6 standard m3 a day from its R at 15 °C, ppm,
// percent, 1e6 usgallon/day, brhorsepower, inH2O, kgf/cm^2) agree, the gauge ones before the
// ambient pressure is added.
TEST(Zinuom, AddedNamesFollowTheirPublicDefinitions) {
  constexpr double kLbf = 0.45359237 * 9.80665, kGal = 231 * 0.0254 * 0.0254 * 0.0254;
  constexpr double kBtu = 1055.05585262, kSm3 = 101325 / (kR * 288.15);
  constexpr double kPi = 3.14159265358979323846, kYr = 365 * 86400.0;
  struct Case {
    int ptype;
    const char* unit;
    double si;  // of one unit
  } cases[] = {
      {kPressure, "KG/CM2", 98066.5},        {kPressure, "ATA", 98066.5},
      {kPressure, "HPA", 100},               {kPressure, "KPAA", 1000},
      {kPressure, "MBARA", 100},             {kPressure, "N/M2", 1},
      {kPressure, "MMWC", 9.80665},          {kPressure, "INWC", 249.08891},
      {kDeltaP, "PSID", kPsiPa},             {kDeltaP, "KG/CM2", 98066.5},
      {kDeltaP, "HPA", 100},                 {kDeltaP, "N/M2", 1},
      {kDeltaP, "MMWC", 9.80665},            {kDeltaP, "INWC", 249.08891},
      {kEnergy, "KBTU", 1e3 * kBtu},         {kEnergy, "EV", 1.602176634e-19},
      {kEnergy, "ERG", 1e-7},                {kEnergy, "TOE", 4.1868e10},
      {kPower, "BHP", 745.69987158227022},   {kPower, "PS", 735.49875},
      {kFraction, "MOL%", 0.01},             {kFraction, "WT%", 0.01},
      {kFraction, "PPMV", 1e-6},             {kFraction, "PPMW", 1e-6},
      {kVolumeFlow, "GAL/D", kGal / 86400},  {kVolumeFlow, "MGD", 1e6 * kGal / 86400},
      {kMolarFlow, "MMSCMD", 1e6 * kSm3 / 86400},
      {kMassFlow, "MTPA", 1e9 / kYr},        {kMassFlow, "KTA", 1e6 / kYr},
      {13, "KNOT", 1852 / 3600.0},           {kFrequency, "RAD/S", 1 / (2 * kPi)},
      {kFrequency, "MIN-1", 1 / 60.0},       {kLength, "DM", 0.1},
      {15, "KIP", 1000 * kLbf},              {kVolume, "QT", kGal / 4},
      {kVolume, "PT", kGal / 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unit);
    int uom = unit_in(c.ptype, c.unit);
    expect_close(zinuom_pair2si(1, c.ptype, uom), c.si);
    int lp = -1, lu = -1;
    ASSERT_EQ(zinuom_locate(c.unit, &lp, &lu), 1);
    EXPECT_EQ(lp, c.ptype == kDeltaP && std::strcmp(c.unit, "PSID") != 0 ? kPressure : c.ptype);
  }
  // The gauge names count from the ambient pressure; RAD/S and RPM agree on a revolution.
  expect_close(zinuom_pair2si(1, kPressure, unit_in(kPressure, "KG/CM2G")), 98066.5 + 101325);
  expect_close(zinuom_pair2si(1, kPressure, unit_in(kPressure, "INWG")), 249.08891 + 101325);
  expect_close(zinuom_si2pair(zinuom_pair2si(60, kFrequency, unit_in(kFrequency, "RPM")),
                              kFrequency, unit_in(kFrequency, "RAD/S")),
               2 * kPi);
}

// A factor that a definition fixes exactly is the double nearest to it, not a few products'
// roundings away (12 * 0.0254 in double is not 0.3048). The literals are the definitions
// worked out by hand; the compiler rounds each once.
TEST(Zinuom, ExactDefinitionsAreTheNearestDouble) {
  struct Case {
    int ptype;
    const char* unit;
    double si;  // of one unit
  } cases[] = {
      {kLength, "FT", 0.3048},
      {kLength, "YD", 0.9144},
      {kLength, "MI", 1609.344},
      {kArea, "ACRE", 4046.8564224},
      {kVolume, "FT3", 0.028316846592},
      {kVolume, "GAL", 0.003785411784},
      {kVolume, "BBL", 0.158987294928},
      {kMass, "LTON", 1016.0469088},
      {kPressure, "KGF/CM2", 98066.5},
      {kPressure, "PSI", 6894.75729316836133672267},
      {kPressure, "INH2O", 249.08891},
      {kDeltaP, "FTH2O", 2989.06692},
      {kEnergy, "FT-LBF", 1.35581794833140040},
      {kPower, "HP", 745.69987158227022},
      {kDensity, "G/CM3", 1000},
      {kDensity, "LB/FT3", 16.0184633739601395797},
      {kInvTemp, "1/F", 1.8},
      {kMassCp, "KCAL/KG-C", 4186.8},
      {kMassCp, "BTU/LB-F", 4186.8},  // pinned: the same number as KCAL/KG-C
      {kConductivity, "CAL/S-CM-C", 418.68},
      {kHtc, "BTU/H-FT2-F", 5.67826334111348778253},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unit);
    EXPECT_EQ(zinuom_pair2si(1, c.ptype, unit_in(c.ptype, c.unit)), c.si);
  }
}

// C, F and R meet at the ice point, so the readings an engineer checks by heart come out
// exactly, and absolute zero is zero.
TEST(Zinuom, TemperatureScalesMeetExactly) {
  struct Case {
    double value;
    int ptype;
    const char* from;
    const char* to;
    double shown;
  } cases[] = {
      {32, kTemp, "F", "C", 0},         {212, kTemp, "F", "C", 100},
      {-40, kTemp, "F", "C", -40},      {68, kTemp, "F", "C", 20},
      {0, kTemp, "C", "F", 32},         {100, kTemp, "C", "F", 212},
      {-40, kTemp, "C", "F", -40},      {-459.67, kTemp, "F", "K", 0},
      {0, kTemp, "K", "C", -273.15},    {273.15, kTemp, "K", "F", 32},
      {491.67, kTemp, "R", "F", 32},    {671.67, kTemp, "R", "F", 212},
      {0, kTemp, "R", "K", 0},          {9, kDeltaT, "DELTAF", "DELTAK", 5},
      {18, kDeltaT, "DELTAF", "DELTAC", 10}, {10, kDeltaT, "DELTAC", "DELTAF", 18},
      {9, kDeltaT, "DELTAR", "DELTAC", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.value) + " " + c.from + " in " + c.to);
    double si = zinuom_pair2si(c.value, c.ptype, unit_in(c.ptype, c.from));
    EXPECT_EQ(zinuom_si2pair(si, c.ptype, unit_in(c.ptype, c.to)), c.shown);
  }
}

TEST_F(AmbientPressure, GaugeUnitsReadTheAmbientPressureOfTheMoment) {
  int barg = unit_in(kPressure, "BARG"), psig = unit_in(kPressure, "PSIG");
  EXPECT_EQ(ptab_ambient_pressure, 101325);
  EXPECT_DOUBLE_EQ(zinuom_pair2si(1, kPressure, barg), 201325);
  double held = zinuom_pair2si(1, kPressure, barg);
  zinuom_modify_p_amb(95000);
  EXPECT_EQ(ptab_ambient_pressure, 95000);
  EXPECT_DOUBLE_EQ(zinuom_pair2si(1, kPressure, barg), 195000);
  expect_close(zinuom_si2pair(held, kPressure, barg), 1.06325);  // the held magnitude stays
  expect_close(zinuom_pair2si(10, kPressure, psig), 10 * kPsiPa + 95000);
  EXPECT_DOUBLE_EQ(zinuom_pair2si(1, kPressure, unit_in(kPressure, "BARA")), 1e5);  // absolute
}

// Zero in a unit is zero in SI except for C and F, which count from the ice point and from
// -459.67 F, and for the eight gauge units, which count from the ambient pressure.
TEST_F(AmbientPressure, OnlyCelsiusFahrenheitAndGaugeUnitsHaveAnotherZero) {
  const std::string gauge = " KPAG MPAG BARG MBARG PSIG KGF/CM2G KG/CM2G INWG ";
  for (double ambient : {101325.0, 87000.0}) {
    zinuom_modify_p_amb(ambient);
    for (int p = 0; p <= 45; ++p) {
      for (int u = 1; u <= ptab_num_units[p]; ++u) {
        std::string name = zinuom_uom_name(p, u);
        SCOPED_TRACE(std::string(zinuom_ptype_name(p)) + " " + name);
        double zero = 0;
        if (p == kTemp && name == "C") zero = 273.15;
        if (p == kTemp && name == "F") zero = 459.67 / 1.8;
        if (p == kPressure && gauge.find(" " + name + " ") != std::string::npos) zero = ambient;
        EXPECT_NEAR(zinuom_pair2si(0, p, u), zero, 1e-12 * zero);
      }
    }
  }
}

TEST(Zinuom, EveryUnitRoundTripsThroughSi) {
  int total = 0;
  for (int p = 0; p <= 45; ++p) {
    ASSERT_GE(ptab_num_units[p], 1) << p;
    for (int u = 1; u <= ptab_num_units[p]; ++u, ++total) {
      SCOPED_TRACE(std::string(zinuom_ptype_name(p)) + " " + zinuom_uom_name(p, u));
      for (double x : {1.0, 37.5, -2.25e4}) {
        double back = zinuom_si2pair(zinuom_pair2si(x, p, u), p, u);
        EXPECT_NEAR(back, x, 1e-12 * std::fabs(x));
      }
    }
  }
  EXPECT_GE(total, 350);
}

// The last bits of the SI magnitude and of the way back are noise in the unit: a reading
// comes back exactly as typed, not a few bits off (0 F was 1.06581e-14, 1.5 IN 1.4999999999999998).
TEST(Zinuom, ReadingsComeBackExactlyAsTyped) {
  struct Case {
    int ptype;
    const char* unit;
    double reading;
  } cases[] = {
      {kTemp, "F", 0},        {kTemp, "F", 1},        {kTemp, "F", 2.5},      {kTemp, "F", -99.5},
      {kTemp, "C", 0.1},      {kTemp, "C", -273.15},  {kTemp, "R", 0.0001},   {kDeltaT, "DELTAF", 0.7},
      {kPressure, "PSIG", 0.7}, {kPressure, "BARG", -1.01325}, {kPressure, "KGF/CM2G", 9999.9999},
      {kLength, "IN", 1.5},   {kLength, "FT", 3.5},   {kMass, "LB", 15.5},    {kLength, "MI", -999.9999},
      {kInvTemp, "1/F", 0.3}, {kAmount, "SCF", 0.1},  {kEnergy, "BTU", 1e-4}, {kVolume, "KBBL", 7777.7777},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.reading) + " " + c.unit);
    int uom = unit_in(c.ptype, c.unit);
    EXPECT_EQ(zinuom_si2pair(zinuom_pair2si(c.reading, c.ptype, uom), c.ptype, uom), c.reading);
  }
  double zero_f = zinuom_si2pair(zinuom_pair2si(0, kTemp, unit_in(kTemp, "F")), kTemp, unit_in(kTemp, "F"));
  EXPECT_FALSE(std::signbit(zero_f)) << "noise about zero shows as 0, not -0";
}

// Only the noise goes: a magnitude that no short decimal explains shows as the conversion
// gives it, an SI unit shows its magnitude bit for bit, and the infinities and NaN pass.
TEST(Zinuom, ShownMagnitudesMoveByNoMoreThanTheNoise) {
  const double odd = 301.23456789012345;  // kelvin, no short decimal in any unit
  EXPECT_EQ(zinuom_si2pair(odd, kTemp, unit_in(kTemp, "C")), odd - 273.15);
  EXPECT_EQ(zinuom_si2pair(odd, kTemp, unit_in(kTemp, "F")), (odd - 273.15) * 1.8 + 32);
  EXPECT_EQ(zinuom_si2pair(odd, kLength, unit_in(kLength, "KM")), odd / 1000);
  for (double x : {odd, -0.0, 1e-300, 5e-324, 1e300}) EXPECT_EQ(zinuom_si2pair(x, kLength, 1), x);
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(zinuom_si2pair(inf, kTemp, unit_in(kTemp, "F")), inf);
  EXPECT_EQ(zinuom_si2pair(-inf, kLength, unit_in(kLength, "FT")), -inf);
  EXPECT_TRUE(std::isnan(zinuom_si2pair(std::nan(""), kTemp, unit_in(kTemp, "C"))));
  // Every unit, magnitudes of every size: read back in, the shown magnitude stands for the
  // SI magnitude to within a few of the last bits that the SI magnitude or the unit's zero
  // carries.
  std::mt19937_64 random(12);
  std::uniform_real_distribution<double> mantissa(1, 10);
  std::uniform_int_distribution<int> exponent(-6, 9);
  for (int p = 0; p <= 45; ++p) {
    for (int u = 1; u <= ptab_num_units[p]; ++u) {
      SCOPED_TRACE(std::string(zinuom_ptype_name(p)) + " " + zinuom_uom_name(p, u));
      const double zero = std::fabs(zinuom_pair2si(0, p, u));
      for (int i = 0; i < 50; ++i) {
        const double si = (i % 2 ? -1 : 1) * mantissa(random) * std::pow(10.0, exponent(random));
        const double scale = std::fmax(std::fabs(si), zero);
        const double last_bit = std::nextafter(scale, inf) - scale;
        EXPECT_LE(std::fabs(zinuom_pair2si(zinuom_si2pair(si, p, u), p, u) - si), 8 * last_bit) << si;
      }
    }
  }
}

TEST(Zinuom, UnitCountsCoverEveryCode) {
  EXPECT_EQ(ptab_num_units[kUntyped], 1);
  EXPECT_EQ(ptab_num_units[kInteger], 1);
  EXPECT_EQ(ptab_num_units[kTemp], 4);
  EXPECT_EQ(ptab_num_units[kPressure], 32);
  EXPECT_EQ(ptab_num_units[kDeltaP], 20);
  for (int code = 46; code <= 152; ++code) EXPECT_EQ(ptab_num_units[code], 0) << code;
}

TEST(Zinuom, EveryNameLocatesItselfOrAnEarlierPtypeOfTheSameName) {
  for (int p = 0; p <= 45; ++p) {
    for (int u = 1; u <= ptab_num_units[p]; ++u) {
      const char* name = zinuom_uom_name(p, u);
      ASSERT_NE(name, nullptr);
      if (p == kInteger) continue;  // the integer unit has no name to type
      SCOPED_TRACE(name);
      int lp = -1, lu = -1;
      EXPECT_EQ(zinuom_locate(name, &lp, &lu), 1);
      EXPECT_LE(lp, p);
      EXPECT_STREQ(zinuom_uom_name(lp, lu), name);
    }
  }
}

TEST(Zinuom, LocateTakesAliasesCaseAndPrecedence) {
  struct Case {
    const char* text;
    int ptype;
    const char* unit;  // null: unknown text, unit 0
  } cases[] = {
      {"kg", kMass, "KG"},           {" KG ", kMass, "KG"},        {"Kg/Hr", kMassFlow, "KG/H"},
      {"BTU/HR-FT2-F", kHtc, "BTU/H-FT2-F"},                      {"M^3", kVolume, "M3"},
      {"Pa.s", kViscosity, "PA-S"},   {"LBF*S/FT2", kViscosity, "LBF-S/FT2"},
      {"M/SEC2", kAccel, "M/S2"},     {"HR", kTime, "H"},            {"LITRE", kVolume, "L"},
      {"liter", kVolume, "L"},        {"TONNE", kMass, "T"},         {"MT/H", kMassFlow, "T/H"},
      {"KGMOL/H", kMolarFlow, "KMOL/H"},                           {"GMOL", kAmount, "MOL"},
      {"degC", kTemp, "C"},           {"DEGF", kTemp, "F"},          {"KELVIN", kTemp, "K"},
      {"PERCENT", kFraction, "%"},    {"pct", kFraction, "%"},       {"ACFM", kVolumeFlow, "FT3/MIN"},
      {"GPM", kVolumeFlow, "GAL/MIN"}, {"BPD", kVolumeFlow, "BBL/D"},
      {"KCAL/KG-DEGC", kMassCp, "KCAL/KG-C"},
      {"CFM", kVolumeFlow, "FT3/MIN"}, {"cfh", kVolumeFlow, "FT3/H"}, {"LPM", kVolumeFlow, "L/MIN"},
      {"GPD", kVolumeFlow, "GAL/D"},   {"IGPM", kVolumeFlow, "IGAL/MIN"},
      {"SCMH", kMolarFlow, "SM3/H"},   {"KSCFD", kMolarFlow, "MSCFD"},
      {"MLB/H", kMassFlow, "KLB/H"},   {"kg/cm2a", kPressure, "KGF/CM2A"},   {"TPD", kMassFlow, "T/D"},     {"MICRON", kLength, "UM"},
      {"CC", kVolume, "CM3"},          {"MINUTE", kTime, "MIN"},      {"DAY", kTime, "D"},
      {"KG/DAY", kMassFlow, "KG/D"},
      // Split between trades: refused, never guessed.
      {"TON", 0, nullptr},             {"MBTU", 0, nullptr},
      // A name of several ptypes goes to the lowest code.
      {"K", kTemp, "K"},              {"F", kTemp, "F"},             {"PA", kPressure, "PA"},
      {"PSI", kPressure, "PSI"},      {"MMHG", kPressure, "MMHG"},   {"FTH2O", kDeltaP, "FTH2O"},
      {"DEG", kAngle, "DEG"},         {"MPA", kPressure, "MPA"},     {"MPA-S", kViscosity, "MPA-S"},
      // Unknown text.
      {"", 0, nullptr},               {"   ", 0, nullptr},           {"FOO", 0, nullptr},
      {"KG/", 0, nullptr},            {"KG / H", 0, nullptr},        {"MW/M-K", 0, nullptr},
      {"SI", 0, nullptr},             {"HRS", 0, nullptr},
      {"KGKGKGKGKGKGKGKGKGKGKGKGKGKGKGKGKGKGKGKGKGKGKGKGKGKGKGKGKGKGKGKGKGKG", 0, nullptr},
      // Words that grow when rewritten (CC is CM3) in a name of the longest length.
      {"CC/CC/CC/CC/CC/CC/CC/CC/CC/CC/CC/CC/CC/CC/CC/CC", 0, nullptr},
      {"//////////////////////////CC///////CC///,//////]", 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("'") + c.text + "'");
    int p = -7, u = -7;
    int found = zinuom_locate(c.text, &p, &u);
    EXPECT_EQ(found, c.unit != nullptr);
    EXPECT_EQ(p, c.ptype);
    EXPECT_EQ(u, c.unit ? unit_in(c.ptype, c.unit) : 0);
  }
}

// Answers are kept between lookups, so a second and third asking must agree with the first,
// also for a text rewritten in place at the same address, and across more names than fit.
TEST(Zinuom, RepeatedLookupsFollowTheTextsBytes) {
  char text[32];
  struct Step {
    const char* write;  // written into the same buffer each time
    int ptype;
    const char* unit;  // null: unknown
  } steps[] = {
      {"PSI", kPressure, "PSI"}, {"PSIG", kPressure, "PSIG"}, {"PSI", kPressure, "PSI"},
      {"PSJ", 0, nullptr},       {"psi", kPressure, "PSI"},   {"BAR", kPressure, "BAR"},
      {"BARG", kPressure, "BARG"}, {"BAR", kPressure, "BAR"}, {"KG/H", kMassFlow, "KG/H"},
      {"KG/HR", kMassFlow, "KG/H"}, {"KG", kMass, "KG"},       {"", 0, nullptr},
  };
  for (int round = 0; round < 3; ++round) {
    for (const Step& step : steps) {
      SCOPED_TRACE(std::string("round ") + std::to_string(round) + " '" + step.write + "'");
      std::strcpy(text, step.write);
      int p = -7, u = -7;
      EXPECT_EQ(zinuom_locate(text, &p, &u), step.unit != nullptr);
      EXPECT_EQ(p, step.ptype);
      EXPECT_EQ(u, step.unit ? unit_in(step.ptype, step.unit) : 0);
    }
  }
  // Every name of the table twice over: far more texts than are kept, each answered as
  // its first lookup answered it.
  for (int pass = 0; pass < 2; ++pass) {
    for (int p = 1; p <= 45; ++p) {
      if (p == kInteger) continue;
      for (int u = 1; u <= ptab_num_units[p]; ++u) {
        const char* name = zinuom_uom_name(p, u);
        std::snprintf(text, sizeof text, "%s", name);
        int lp = -1, lu = -1;
        ASSERT_EQ(zinuom_locate(text, &lp, &lu), 1) << name;
        EXPECT_STREQ(zinuom_uom_name(lp, lu), name) << "pass " << pass;
      }
    }
  }
}

TEST(Zinuom, UntypedUnitAndNullText) {
  for (const char* text : {"NONE", "none", "-", "UNITLESS"}) {
    SCOPED_TRACE(text);
    int p = -7, u = -7;
    EXPECT_EQ(zinuom_locate(text, &p, &u), 1);
    EXPECT_EQ(p, 0);
    EXPECT_EQ(u, 1);
  }
  int p = -7, u = -7;
  EXPECT_EQ(zinuom_locate(nullptr, &p, &u), 0);
  EXPECT_EQ(p, 0);
  EXPECT_EQ(u, 0);
  EXPECT_EQ(zinuom_locate("KG", nullptr, nullptr), 1);  // null outputs are skipped
}

TEST(Zinuom, OutOfRangeIndicesGiveNeutralAnswers) {
  struct Case {
    const char* label;
    int ptype, uom;
  } cases[] = {
      {"ptype -1", -1, 1},   {"ptype 46", 46, 1},   {"ptype 151", 151, 1},  {"marker SSI", -151, 1},
      {"marker SI", -152, 0}, {"unit -1", kLength, -1}, {"unit past the end", kLength, 12},
      {"huge unit", kPressure, 32767}, {"huge ptype", 1 << 30, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(zinuom_uom_name(c.ptype, c.uom), nullptr);
    EXPECT_EQ(zinuom_pair2si(12.5, c.ptype, c.uom), 12.5);
    EXPECT_EQ(zinuom_si2pair(12.5, c.ptype, c.uom), 12.5);
  }
  // Unit 0 is "none chosen": SI, under the SI unit's name.
  EXPECT_EQ(zinuom_pair2si(12.5, kTemp, 0), 12.5);
  EXPECT_EQ(zinuom_si2pair(12.5, kPressure, 0), 12.5);
  EXPECT_STREQ(zinuom_uom_name(kPressure, 0), "PA");
  EXPECT_STREQ(zinuom_uom_name(kUntyped, 0), "NONE");
  EXPECT_STREQ(zinuom_uom_name(kInteger, 1), "");
  EXPECT_EQ(zinuom_uom_name(kLength, 12), nullptr);
  EXPECT_STREQ(zinuom_uom_name(kLength, 10), "MIL");
  EXPECT_STREQ(zinuom_uom_name(kLength, 11), "DM");
}

TEST(Zinuom, PtypeNames) {
  struct Case {
    int ptype;
    const char* name;
  } cases[] = {{0, "UNTYPED"}, {7, "TEMPERATURE"}, {8, "TEMPERATURE_DIFFERENCE"}, {20, "PRESSURE"},
               {33, "MASS_HEAT_CAPACITY"}, {44, "INTEGER"}, {45, "MOLAR_FLUX"}, {-151, "SSI"},
               {-152, "SI"}, {46, nullptr}, {-1, nullptr}, {152, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ptype);
    if (c.name) EXPECT_STREQ(zinuom_ptype_name(c.ptype), c.name);
    else EXPECT_EQ(zinuom_ptype_name(c.ptype), nullptr);
  }
}

TEST(Zinuom, SameKindAndRelabelling) {
  struct Case {
    const char* label;
    int a, b;
    int same_kind, a_to_b;
  } cases[] = {
      {"itself", kMass, kMass, 1, 1},
      {"T to dT", kTemp, kDeltaT, 1, 1},
      {"dT to T", kDeltaT, kTemp, 1, 1},
      {"P to dP", kPressure, kDeltaP, 1, 1},
      {"dP to P", kDeltaP, kPressure, 1, 1},
      {"T to P", kTemp, kPressure, 0, 0},
      {"mass to amount", kMass, kAmount, 0, 0},
      {"named to untyped", kMass, kUntyped, 0, 1},
      {"untyped to named", kUntyped, kMass, 0, 0},
      {"untyped to fraction", kUntyped, kFraction, 0, 1},
      {"angle to untyped", kAngle, kUntyped, 0, 1},
      {"untyped to integer", kUntyped, kInteger, 0, 1},
      {"integer to untyped", kInteger, kUntyped, 0, 1},
      {"angle to fraction", kAngle, kFraction, 0, 0},
      {"SI to named", -152, kMassFlow, 0, 1},
      {"SSI to named", -151, kPressure, 0, 1},
      {"SI to untyped", -152, kUntyped, 0, 1},
      {"SI to integer", -152, kInteger, 0, 0},
      {"named to SI", kMass, -152, 0, 0},
      {"SI to SSI", -152, -151, 0, 0},
      {"SI itself", -152, -152, 1, 1},
      {"unknown code", 46, 46, 0, 0},
      {"unknown code to untyped", 99, kUntyped, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(zinuom_ptype_equal(c.a, c.b) != 0, c.same_kind != 0);
    EXPECT_EQ(zinuom_ptype_equal(c.b, c.a) != 0, c.same_kind != 0);
    EXPECT_EQ(zinuom_coercion_allowed(c.a, c.b) != 0, c.a_to_b != 0);
  }
}

}  // namespace

namespace {

constexpr double kLb = 0.45359237, kFt = 0.3048, kBtu = 1055.05585262, kLbmol = 453.59237;
constexpr int kMassFlux = 42, kHeatFlux = 43;

// Every compound against its factor worked out by hand from the definitions of its parts,
// and the ptype its dimension takes: named where a ptype has it, PTYPE_SI where none has.
TEST(ZinuomCompounds, ReadIntoAnSiScaleAndTheirPtype) {
  struct Case {
    const char* text;
    double si;  // of one unit
    int ptype;
    const char* printed;  // the unit's name
  } cases[] = {
      {"LBMOL/MIN", kLbmol / 60, kMolarFlow, "LBMOL/MIN"},
      {"KG/M2-S", 1, kMassFlux, "KG/M2-S"},
      {"M3/D", 1 / 86400.0, kVolumeFlow, "M3/D"},  // a row: the table's own unit
      {"W/M2", 1, kHeatFlux, "W/M2"},
      {"BTU/H-FT2", kBtu / (3600 * kFt * kFt), kHeatFlux, "BTU/H-FT2"},
      {"N-M/S", 1, kPower, "N-M/S"},
      {"N*M/S", 1, kPower, "N-M/S"},
      {"kmol/m3.s", 1000, PTYPE_SI, "KMOL/M3-S"},  // a reaction rate; written as typed, upper-cased
      {"KG/M2", 1, PTYPE_SI, "KG/M2"},
      {"kg/m^2", 1, PTYPE_SI, "KG/M2"},
      {"KG/CM2-S", 1e4, kMassFlux, "KG/CM2-S"},
      {"LB/FT2", kLb / (kFt * kFt), PTYPE_SI, "LB/FT2"},
      {"MMBTU/D", 1e6 * kBtu / 86400, kPower, "MMBTU/D"},
      {"KBTU/H", 1e3 * kBtu / 3600, kPower, "KBTU/H"},
      {"J/S", 1, kPower, "J/S"},
      {"J/G", 1e3, 31, "J/G"},
      {"MM3", 1e-9, kVolume, "MM3"},
      {"DM3", 1e-3, kVolume, "DM3"},
      {"ACRE-FT", 4046.8564224 * kFt, kVolume, "ACRE-FT"},
      {"1/M2", 1, PTYPE_SI, "1/M2"},
      {"FT/S2", kFt, 14, "FT/S2"},  // a row
      {"M/S3", 1, PTYPE_SI, "M/S3"},
      {"KG/KG", 1, kUntyped, "KG/KG"},  // a pure number is untyped, as a quotient of masses
      {"G/KG", 1e-3, kUntyped, "G/KG"},
      {"KJ/KG-DEGC", 1e3, kMassCp, "KJ/KG-C"},  // a row once DEGC is read as C
      {"BTU/LB-F", 4186.8, kMassCp, "BTU/LB-F"},
      {"W/M-R", 1.8, kConductivity, "W/M-R"},  // R and K count from zero: steps inside
      {"KW/M2-DELTAC", 1e3, kHtc, "KW/M2-DELTAC"},
      {"BTU/LB-DELTAF", 4186.8, kMassCp, "BTU/LB-DELTAF"},
      {"LBF/IN2", kPsiPa, kDeltaP, "LBF/IN2"},  // a pressure dimension is a difference
      {"KGF/CM2-M", 98066.5, 22, "KGF/CM2-M"},  // all after the first '/' divides
      {"KNOT-H", 1852, kLength, "KNOT-H"},
      {"CC/MIN", 1e-6 / 60, kVolumeFlow, "CC/MIN"},
      {"L/KG-H", 1e-3 / 3600, PTYPE_SI, "L/KG-H"},
      {"FT3/LBMOL", kFt * kFt * kFt / kLbmol, 29, "FT3/LBMOL"},
      {"KN-M", 1e3, kEnergy, "KN-M"},
      {"T/M3", 1e3, kDensity, "T/M3"},
      {"G/H-M2", 1e-3 / 3600, kMassFlux, "G/H-M2"},
      {"M3/KMOL-K", 1e-3, PTYPE_SI, "M3/KMOL-K"},
      {"%/H", 0.01 / 3600, kFrequency, "%/H"},
      {"KG-M2", 1, PTYPE_SI, "KG-M2"},
      {"S2", 1, PTYPE_SI, "S2"},
      {"LB/S-FT", kLb / kFt, kViscosity, "LB/S-FT"},
      {"IN4", 0.0254 * 0.0254 * 0.0254 * 0.0254, PTYPE_SI, "IN4"},
      {"KLB/H-FT2", 1e3 * kLb / (3600 * kFt * kFt), kMassFlux, "KLB/H-FT2"},  // a row
      {"VELOCITY-S", 0, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    int p = -7, u = -7;
    int found = zinuom_locate(c.text, &p, &u);
    if (c.printed == nullptr) {
      EXPECT_EQ(found, 0);
      EXPECT_EQ(u, 0);
      continue;
    }
    ASSERT_EQ(found, 1);
    EXPECT_EQ(p, c.ptype);
    EXPECT_STREQ(zinuom_uom_name(p, u), c.printed);
    expect_close(zinuom_pair2si(1, p, u), c.si);
    expect_close(zinuom_si2pair(c.si * 2.5, p, u), 2.5);
    // Read again, the same unit: a process unit is made once.
    int p2 = -7, u2 = -7;
    EXPECT_EQ(zinuom_locate(c.printed, &p2, &u2), 1);
    EXPECT_EQ(p2, p);
    EXPECT_EQ(u2, u);
    if (p >= 0 && zinuom_pair2si(1, p, u) != zinuom_pair2si(1, p, 1)) {
      EXPECT_NE(u, 1);
    }
    if (p >= 0 && u > ptab_num_units[p]) {
      EXPECT_GT(u, ptab_num_units[p]) << "numbered after the table's own";
    }
  }
}

// Refused inside a compound: a unit with another zero or a gauge (the table's names already
// read C as a difference), names milli to some (MW/M-K), angles, pure numbers' own units, and
// bad grammar.
TEST(ZinuomCompounds, RefusedParts) {
  for (const char* text :
       {"C/M", "KW/M2-C", "F/FT", "W/M-F", "KJ/KG-DEGF", "BARG/M", "PSIG-S", "KG/CM2G-S", "INWG/M", "MW/M-K", "MHZ-S", "DEG/S", "RAD-M", "NONE/S",
        "KG/", "/S", "KG--M", "KG-/M", "KG/M-", "1", "1/", "2/S", "KG/1", "M-1-S", "KG/M100",
        "KG/M0", "M16", "KG / M2", "FOO/S", "KG/FOO", "TON/H", "MBTU/H", "M8-M8", "S9/M9-M9"}) {
    SCOPED_TRACE(text);
    int p = -7, u = -7;
    EXPECT_EQ(zinuom_locate(text, &p, &u), 0);
    EXPECT_EQ(p, 0);
    EXPECT_EQ(u, 0);
  }
}

// A temperature inside a compound is a step: DELTAF/FT is 5/9 kelvin per foot, with no offset.
TEST(ZinuomCompounds, TemperaturesInsideAreDifferences) {
  int p = 0, u = 0;
  ASSERT_EQ(zinuom_locate("DELTAF/FT", &p, &u), 1);
  EXPECT_EQ(p, PTYPE_SI);
  expect_close(zinuom_pair2si(1.8, p, u), 1 / kFt);
  EXPECT_EQ(zinuom_pair2si(0, p, u), 0);
}

// The markers' unit 0 has no name: a PTYPE_SI number read in no unit still shows as {si}.
TEST(ZinuomCompounds, MarkersUnitZeroHasNoName) {
  int p = 0, u = 0;
  ASSERT_EQ(zinuom_locate("KG/M2", &p, &u), 1);
  EXPECT_EQ(zinuom_uom_name(PTYPE_SI, 0), nullptr);
  EXPECT_EQ(zinuom_uom_name(PTYPE_SSI, 0), nullptr);
  EXPECT_EQ(zinuom_uom_name(PTYPE_SSI, 1), nullptr);
  EXPECT_EQ(zinuom_pair2si(3, PTYPE_SI, 0), 3);
}

}  // namespace
