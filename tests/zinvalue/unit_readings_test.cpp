// Every unit of the table, through the value library as a host uses it: a reading typed with
// up to four decimals converts back to the text "%.15g" makes of the typed number and prints
// as "%g" does, and a half rounds away from zero. The tests here sample the readings so that
// they stay quick under valgrind; the DISABLED_ sweeps go over every reading of a range and
// are run by hand (--gtest_also_run_disabled_tests --gtest_filter='UnitReadings.*').
#include <zinvalue/zinvalue.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "support/capture.h"
#include "support/values.h"

namespace {

using zvtest::printed;
using zvtest::Val;

struct Unit {
  int ptype;
  int uom;
  std::string name;
};

// Every unit a script can name (the integer unit has no name).
std::vector<Unit> every_unit() {
  std::vector<Unit> units;
  for (int p = 0; p <= 45; ++p) {
    for (int u = 1; u <= ptab_num_units[p]; ++u) {
      const char* name = zinuom_uom_name(p, u);
      if (name != nullptr && name[0] != '\0') units.push_back({p, u, name});
    }
  }
  return units;
}

std::string format(const char* format, double x, const std::string& unit) {
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, format, x, unit.c_str());
  return buffer;
}

// A reading as typed: n ten-thousandths written with the given number of decimals (n is a
// multiple of the place that leaves out).
std::string typed(long ten_thousandths, int decimals) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, ten_thousandths / 1e4);
  return buffer;
}

// What is wrong with the reading's text form and printed form, or "" when both are as typed.
// The number is built as reading the text builds it: the typed number, as SI, in the unit.
std::string misread(const Unit& unit, const std::string& reading) {
  const double x = std::strtod(reading.c_str(), nullptr);
  Val number;
  value_assign_double(number.get(), zinuom_pair2si(x, unit.ptype, unit.uom), unit.ptype, unit.uom);
  Val text;
  value_coerce(number.get(), text.get(), VALUE_STRING, nullptr);
  const std::string want_text = format("%.15g {%s}", x, unit.name);
  const std::string got_text = text->type == VALUE_STRING ? text->text : "(no text)";
  const std::string want_print = format("%g {%s}", x, unit.name);
  const std::string got_print = printed(number.get());
  if (got_text == want_text && got_print == want_print) return "";
  return reading + " {" + unit.name + "}: text " + got_text + ", printed " + got_print;
}

// value_int of the reading, or a text that says why there is none.
std::string rounded(const Unit& unit, double x) {
  Val number;
  value_assign_double(number.get(), zinuom_pair2si(x, unit.ptype, unit.uom), unit.ptype, unit.uom);
  value_int(number.get(), nullptr);
  if (number->type != VALUE_NUMBER || !number->number.is_integer || number->number.is_bad)
    return "no integer";
  return std::to_string(number->number.ival);
}

// Readings an engineer types, the edges of the range and the places where offsets meet.
const long kEdgeReadings[] = {0,       1000,    -1000,    7000,     10000,    -10000,  1,
                              -1,      25000,   -25000,   320000,   -400000,  1000000, 2120000,
                              2731500, -2731500, 4596700, 1013250,  146960,   9999999, -9999999,
                              99999999, 12345678, -10000000, 100000000};

constexpr long kLowest = -10000000, kHighest = 100000000;  // -1000 and 10000, in 1e-4

class UnitReadings : public ::testing::Test {
 protected:
  const std::vector<Unit> units = every_unit();
};

TEST_F(UnitReadings, ScriptExamples) {
  struct Case {
    const char* text;
    const char* as_text;  // the reading converted to a string
    const char* shown;    // and printed
  } cases[] = {
      {"0 {F}", "0 {F}", "0 {F}"},
      {"1 {F}", "1 {F}", "1 {F}"},
      {"0.1 {C}", "0.1 {C}", "0.1 {C}"},
      {"0.7 {PSIG}", "0.7 {PSIG}", "0.7 {PSIG}"},
      {"-40 {F}", "-40 {F}", "-40 {F}"},
      {"1234.5678 {BARG}", "1234.5678 {BARG}", "1234.57 {BARG}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Val source, number, text;
    value_assign_string(source.get(), strdup(c.text));
    value_coerce(source.get(), number.get(), VALUE_NUMBER, nullptr);
    value_coerce(number.get(), text.get(), VALUE_STRING, nullptr);
    ASSERT_EQ(text->type, VALUE_STRING);
    EXPECT_STREQ(text->text, c.as_text);
    EXPECT_EQ(printed(number.get()), c.shown);
  }
  // An exact conversion stays exact: 212 F # C is 100 C, 32 F is 0 C, 100 C is 212 F.
  struct Change {
    const char* text;
    const char* unit;
    const char* as_text;
  } changes[] = {
      {"212 {F}", "C", "100 {C}"}, {"32 {F}", "C", "0 {C}"},   {"100 {C}", "F", "212 {F}"},
      {"0 {C}", "K", "273.15 {K}"}, {"-459.67 {F}", "K", "0 {K}"}, {"1 {ATM}", "PSIA", "14.6959487755134 {PSIA}"},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(std::string(c.text) + " # " + c.unit);
    Val source, unit, result, text;
    value_assign_string(source.get(), strdup(c.text));
    value_assign_string(unit.get(), strdup(c.unit));
    zvtest::HistoryCapture history;
    value_change_uom(source.get(), unit.get(), result.get(), nullptr);
    EXPECT_EQ(history.text(), "");
    value_coerce(result.get(), text.get(), VALUE_STRING, nullptr);
    ASSERT_EQ(text->type, VALUE_STRING);
    EXPECT_STREQ(text->text, c.as_text);
  }
}

// A few readings of every unit through the whole text path: text, number, text.
TEST_F(UnitReadings, TextReadsBackAsTyped) {
  for (const Unit& unit : units) {
    for (const char* reading : {"0.1", "-2.5", "1234.5678"}) {
      const std::string text = std::string(reading) + " {" + unit.name + "}";
      Val source, number, back;
      value_assign_string(source.get(), strdup(text.c_str()));
      value_coerce(source.get(), number.get(), VALUE_NUMBER, nullptr);
      value_coerce(number.get(), back.get(), VALUE_STRING, nullptr);
      ASSERT_EQ(back->type, VALUE_STRING) << text;
      EXPECT_EQ(back->text, text);
    }
  }
}

// What a number prints reads back as the same number: the same SI magnitude and, but for a
// pressure difference shown in a pressure's name, the same ptype. A temperature difference
// prints in its own names (10 {DELTAC}) and so comes back as a difference, not as 10 C; a
// pressure difference's magnitude comes back unchanged in the absolute pressure. Compounds
// read as units of this process come back as the same unit.
TEST_F(UnitReadings, PrintedFormReadsBackAsTheSameValue) {
  std::vector<Unit> all = units;
  for (const char* compound : {"LBMOL/MIN", "KG/M2", "BTU/H-FT2", "N-M/S", "KMOL/M3-S", "1/M2",
                               "KG/KG", "DELTAF/FT", "LBF/IN2", "ACRE-FT"}) {
    int p = 0, u = 0;
    ASSERT_EQ(zinuom_locate(compound, &p, &u), 1) << compound;
    all.push_back({p, u, compound});
  }
  int differences = 0;
  for (const Unit& unit : all) {
    SCOPED_TRACE(unit.name);
    for (double x : {2.5, -40.0, 1234.5, 0.0}) {
      Val number;
      value_assign_double(number.get(), zinuom_pair2si(x, unit.ptype, unit.uom), unit.ptype,
                          unit.uom);
      const std::string text = printed(number.get());
      Val source, back;
      value_assign_string(source.get(), strdup(text.c_str()));
      value_coerce(source.get(), back.get(), VALUE_NUMBER, nullptr);
      ASSERT_EQ(back->type, VALUE_NUMBER) << text;
      const Number& n = back->number;
      int sibling = 0, sibling_unit = 0;
      zinuom_locate(unit.name.c_str(), &sibling, &sibling_unit);
      const bool shared_pressure_name = unit.ptype == PTYPE_PRESSURE_DIFFERENCE &&
                                        sibling == PTYPE_PRESSURE;
      EXPECT_EQ(n.ptype, shared_pressure_name ? PTYPE_PRESSURE : unit.ptype) << text;
      if (shared_pressure_name) {
        EXPECT_EQ(zinuom_si2pair(n.rval, n.ptype, n.uom), x) << text;
      } else {
        EXPECT_EQ(n.uom, unit.uom) << text;
        EXPECT_EQ(n.rval, number->number.rval) << text;
      }
      differences += unit.ptype == PTYPE_TEMPERATURE_DIFFERENCE;
    }
  }
  EXPECT_EQ(differences, 4 * 4);
}

TEST_F(UnitReadings, EveryUnitShowsReadingsAsTyped) {
  std::mt19937_64 random(20261224);
  std::uniform_int_distribution<long> anywhere(kLowest, kHighest);
  long misread_count = 0;
  for (const Unit& unit : units) {
    std::vector<std::string> readings;
    for (long n : kEdgeReadings) readings.push_back(typed(n, 4));
    for (int decimals = 0; decimals <= 4; ++decimals) {
      const long place = std::lround(std::pow(10, 4 - decimals));
      for (int i = 0; i < 3; ++i) readings.push_back(typed(anywhere(random) / place * place, decimals));
    }
    for (const std::string& reading : readings) {
      const std::string wrong = misread(unit, reading);
      if (!wrong.empty() && ++misread_count <= 20) ADD_FAILURE() << wrong;
    }
  }
  EXPECT_EQ(misread_count, 0);
}

TEST_F(UnitReadings, EveryUnitRoundsHalvesAwayFromZero) {
  std::mt19937_64 random(1224);
  std::uniform_int_distribution<long> whole(0, 9998);
  for (const Unit& unit : units) {
    SCOPED_TRACE(unit.name);
    std::vector<long> wholes = {0, 1, 2, 31, 39, 99, 211, 999, 4095, 9998};
    for (int i = 0; i < 12; ++i) wholes.push_back(whole(random));
    for (long k : wholes) {
      for (int sign : {1, -1}) {
        if (sign < 0 && k >= 1000) continue;  // the range ends at -1000
        const double half = sign * (k + 0.5), short_of_half = sign * (k + 0.4999);
        EXPECT_EQ(rounded(unit, half), std::to_string(sign * (k + 1))) << half;
        EXPECT_EQ(rounded(unit, short_of_half), std::to_string(sign * k)) << short_of_half;
      }
    }
  }
}

// The sweeps. Every reading from -100.0 to 300.0 in steps of 0.1 through the whole text path,
// in every unit, with the halves among them rounded; then every unit with 20000 readings of
// up to four decimals anywhere from -1000 to 10000.
TEST_F(UnitReadings, DISABLED_SweepEveryTenthFromMinus100To300) {
  long texts = 0, wrong_texts = 0, halves = 0, wrong_halves = 0;
  for (const Unit& unit : units) {
    for (long tenths = -1000; tenths <= 3000; ++tenths) {
      const std::string reading = typed(tenths * 1000, 1);
      const std::string text = reading + " {" + unit.name + "}";
      Val source, number, back;
      value_assign_string(source.get(), strdup(text.c_str()));
      value_coerce(source.get(), number.get(), VALUE_NUMBER, nullptr);
      value_coerce(number.get(), back.get(), VALUE_STRING, nullptr);
      const std::string want = format("%.15g {%s}", std::strtod(reading.c_str(), nullptr), unit.name);
      ++texts;
      if (back->type != VALUE_STRING || back->text != want) {
        if (++wrong_texts <= 20) ADD_FAILURE() << text;
      }
      if (tenths % 10 == 5 || tenths % 10 == -5) {
        ++halves;
        const double x = tenths / 10.0;
        if (rounded(unit, x) != std::to_string(std::lround(x)) && ++wrong_halves <= 20)
          ADD_FAILURE() << "half " << text;
      }
    }
  }
  std::printf("%ld of %ld texts differ; %ld of %ld halves misrounded\n", wrong_texts, texts,
              wrong_halves, halves);
  EXPECT_EQ(wrong_texts, 0);
  EXPECT_EQ(wrong_halves, 0);
}

TEST_F(UnitReadings, DISABLED_SweepFourDecimalsAnywhereInTheRange) {
  std::mt19937_64 random(4);
  std::uniform_int_distribution<long> anywhere(kLowest, kHighest);
  long readings = 0, wrong = 0;
  for (const Unit& unit : units) {
    for (int i = 0; i < 20000; ++i) {
      const int decimals = i % 5;
      const long place = std::lround(std::pow(10, 4 - decimals));
      const std::string problem = misread(unit, typed(anywhere(random) / place * place, decimals));
      ++readings;
      if (!problem.empty() && ++wrong <= 20) ADD_FAILURE() << problem;
    }
  }
  std::printf("%ld of %ld readings differ\n", wrong, readings);
  EXPECT_EQ(wrong, 0);
}

}  // namespace
