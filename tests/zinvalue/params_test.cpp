/*
 * Exercises the parameter tables through their public functions: the global table with its two
 * linked built-ins, local tables that hide global names, parameters linked to host callbacks, and
 * walks over the names. The Params fixture captures the history pipe, where refused operations are
 * reported, and rebuilds the global table after each test, so a test may destroy or alter it.
 * Misuse such as a null table is reported on standard error instead and is checked with
 * StderrCapture and lines_are. The Linked fixture adds the parameter HOST, whose callbacks record
 * into the shared object calls.
 */
#include "internal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#ifdef ZV_SHARED_LIBRARY
#include <dlfcn.h>
#endif

#include "support/capture.h"
#include "support/values.h"

namespace {

using zvtest::expect_value;
using zvtest::Val;

// Joins texts; g++ 12 at -O3 warns falsely about literal + std::string.
std::string cat(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (std::string_view part : parts) out.append(part);
  return out;
}

// Exactly these assertion lines, in order: each "Assertion '<message>' failed in
// <module>:<line>" and its newline, whatever the line number.
struct Line {
  std::string message;
  // Most expected lines come from the parameter module; a line raised by a value function called
  // underneath names its own module.
  const char* module = "zinvalue/zinparam";
};

::testing::AssertionResult lines_are(const std::string& text, const std::vector<Line>& lines) {
  // One pattern is built for the whole text. Since regex_match must consume everything, a missing,
  // extra or reordered line fails, and an empty list accepts only empty output.
  std::string pattern;
  for (const Line& l : lines)
    pattern += cat({"Assertion '", zvtest::escape_regex(l.message), "' failed in ", l.module, ":[0-9]+\n"});
  if (std::regex_match(text, std::regex(pattern))) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "standard error was:\n" << text;
}

const std::string kNameRule = "!!! Parameters must start with A-Z and contain only A-Z, 0-9, and _.\n";

// param_define_local reports an invalid name with this same text, param_set prefix included, so
// its cases use this helper too.
std::string invalid_set(const std::string& name) {
  return cat({"!!! param_set: invalid parameter name ", name, ".\n", kNameRule});
}

// The global table as loading leaves it, the ambient pressure and the history pipe are put
// back after every test, so each test starts from the load state.
class Params : public ::testing::Test {
 protected:
  void TearDown() override {
    zvtest::StderrCapture quiet;  // the table may be gone already: that report is expected
    // Destroying comes before param_init because initialising over an existing global table is
    // reported and leaves the old table to whoever holds its handle, and here nobody does.
    param_destroy(nullptr);
    param_init(0);
    // The ambient pressure is a variable of its own beside the table, so it needs its own reset to
    // the 101325 Pa that other tests expect.
    zinuom_modify_p_amb(101325);
  }

  zvtest::HistoryCapture history;
};

void set_int(const char* name, int n, ParamTable local = nullptr, EvalContext* context = nullptr) {
  Val v;
  value_assign_int(v.get(), n);
  param_set(name, v.get(), local, context);
}

// strdup gives the value a heap text of its own, so literals can be passed; the parameter then
// holds a separate copy made by param_set.
void set_string(const char* name, const char* text, ParamTable local = nullptr) {
  Val v;
  value_assign_string(v.get(), strdup(text));
  param_set(name, v.get(), local, nullptr);
}

// The integer the name reads as, or -1 for anything else.
int read_int(const char* name, ParamTable local = nullptr) {
  Val v;
  param_read(name, v.get(), local, nullptr);
  // Because -1 stands for every other outcome, a test that stored -1 could not tell it from an
  // undefined parameter; the stored test values are therefore not negative.
  return v->type == VALUE_NUMBER && v->number.is_integer ? v->number.ival : -1;
}

// A newline at the very end yields no extra empty element, so three lines of output give exactly
// three strings.
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Every name a walk hands over, in order.
std::vector<std::string> names_of(ParamTable table) {
  std::vector<std::string> names;
  // The walk takes a plain function pointer, so the lambda captures nothing and reaches the vector
  // through user_data. Returning 0 keeps the walk going; any other result would end it early.
  param_iterate(&names, table, [](void* user_data, const char* name) {
    static_cast<std::vector<std::string>*>(user_data)->emplace_back(name);
    return 0;
  });
  return names;
}

// Takes its argument by value so that temporaries can be passed. Names are sorted before
// comparison so that the tests don't depend on the order in which a table yields them.
std::vector<std::string> sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// ---- The global table and its built-in parameters -------------------------------------------

// Read while this program's static objects are constructed: the table is there already.
const int defined_at_static_initialisation = param_num_defined(nullptr);

// The count was stored before main ran, so this needs no fixture; the 2 stands for P_AMB and DATE.
TEST(ParamsLoad, TheTableIsMadeBeforeStaticObjects) { EXPECT_EQ(defined_at_static_initialisation, 2); }

TEST_F(Params, LoadingMakesTheGlobalTableWithPAmbAndDate) {
  EXPECT_EQ(param_num_defined(nullptr), 2);
  EXPECT_EQ(sorted(names_of(nullptr)), (std::vector<std::string>{"DATE", "P_AMB"}));
  EXPECT_EQ(param_linked("P_AMB", nullptr), 1);
  EXPECT_EQ(param_linked("DATE", nullptr), 1);
  EXPECT_EQ(param_read_only("P_AMB", nullptr), 0);
  EXPECT_EQ(param_read_only("DATE", nullptr), 1);

  zinpipe out = zinpipe_create_memory();
  param_show(out, nullptr);
  // The text is copied into separate strings before the pipe that holds it is destroyed.
  std::vector<std::string> lines = split_lines(zinpipe_memory_text(out));
  zindestroy(out);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "The following parameters are globally defined");
  // Only the heading has a fixed place; the two entries below it are sorted first because either
  // may be listed before the other.
  EXPECT_EQ(sorted({lines[1], lines[2]}), (std::vector<std::string>{"   DATE - read only", "   P_AMB"}));
  EXPECT_EQ(history.text(), "");
}

TEST_F(Params, PAmbSetThroughANumberIsTheAmbientPressureGaugeUnitsCountFrom) {
  struct Case {
    const char* label;
    zvtest::Make make;
    double pascal;
  } cases[] = {
      {"integer", [](Value* v) { value_assign_int(v, 200000); }, 200000},
      // the magnitude alone counts: ptype and unit are not examined
      {"real in another unit", [](Value* v) { value_assign_double(v, 150000, 20, 5); }, 150000},
      {"untyped real", [](Value* v) { value_assign_double(v, 90000.5, 0, 0); }, 90000.5},
  };
  int kpa_ptype, kpa;
  ASSERT_EQ(zinuom_locate("KPA", &kpa_ptype, &kpa), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Val v, read, barg, gauge;
    c.make(v.get());
    param_set("P_AMB", v.get(), nullptr, nullptr);
    EXPECT_EQ(ptab_ambient_pressure, c.pascal);

    param_read("P_AMB", read.get(), nullptr, nullptr);
    // Whatever form was assigned, the read gives a real with ptype 20 and unit 0: the integer
    // 200000 comes back as a real, and the value given in unit 5 loses that unit.
    expect_value(read.get(), zvtest::real(c.pascal, 20, 0));

    value_assign_string(barg.get(), strdup("1 {BARG}"));
    value_coerce(barg.get(), gauge.get(), VALUE_NUMBER, nullptr);
    ASSERT_EQ(gauge->type, VALUE_NUMBER);
    // 1 {BARG} is 100 kPa above ambient, so an ambient pressure of 200000 Pa gives 300 kPa and one
    // of 90000.5 Pa gives 190.0005 kPa.
    EXPECT_DOUBLE_EQ(zinuom_si2pair(gauge->number.rval, kpa_ptype, kpa), 100 + c.pascal / 1000);
  }
  EXPECT_EQ(history.text(), "");
}

TEST_F(Params, PAmbRefusesWhatIsNotANumber) {
  // A pressure other than the default shows that a refused assignment leaves the value alone; a
  // reset to 101325 would otherwise look the same.
  zinuom_modify_p_amb(123456);
  set_string("P_AMB", "2 {BAR}");
  Val logical;
  value_assign_logical(logical.get(), 1);
  param_set("P_AMB", logical.get(), nullptr, nullptr);
  EXPECT_EQ(history.text(),
            "!!! param_set: assignment of a string value to a number parameter\n"
            "!!! param_set: assignment of a logical value to a number parameter\n");
  EXPECT_EQ(ptab_ambient_pressure, 123456);
}

// What would make every gauge reading wrong is refused with a line naming it, and the
// ambient pressure keeps its value.
TEST_F(Params, PAmbRefusesWhatIsNoPositivePressure) {
  // Returns a maker that parses the text as the library does, by coercing a string value to a
  // number. It keeps only the pointer, so the text has to outlive the maker, as the literals below
  // do.
  auto read_as = [](const char* text) {
    return [text](Value* v) {
      Val s;
      value_assign_string(s.get(), strdup(text));
      value_coerce(s.get(), v, VALUE_NUMBER, nullptr);
    };
  };
  struct Case {
    const char* label;
    zvtest::Make make;
    // How the refused value is printed inside the message.
    const char* shown;
  } cases[] = {
      {"a mass", read_as("5 {KG}"), "5 {KG}"},
      {"a length", read_as("2 {M}"), "2 {M}"},
      {"a negative pressure", read_as("-1 {BAR}"), "-1 {BAR}"},
      {"zero pascal", read_as("0 {PA}"), "0 {PA}"},
      {"integer zero", [](Value* v) { value_assign_int(v, 0); }, "0"},
      {"a negative integer", [](Value* v) { value_assign_int(v, -101325); }, "-101325"},
      {"a bad number, as 0/0 gives", [](Value* v) {
         const Number bad{0, 0.0, 0, 0, 0, 1};
         value_assign_number(v, &bad);
       }, "!!!Bad Number!!!"},
      {"an untyped NaN", [](Value* v) { value_assign_double(v, std::nan(""), 0, 0); }, "nan {NONE}"},
      {"an infinite pressure", [](Value* v) { value_assign_double(v, HUGE_VAL, PTYPE_PRESSURE, 0); }, "inf {PA}"},
      {"a temperature", read_as("300 {K}"), "300 {K}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Reset for each case, along with the history, so that a value accepted by mistake can't
    // affect the next case and each message is compared alone.
    zinuom_modify_p_amb(123456);
    history.clear();
    Val v;
    c.make(v.get());
    // Makes sure the case reaches the pressure check: a text that failed to become a number would
    // be turned away earlier, with the message about types.
    ASSERT_EQ(v->type, VALUE_NUMBER);
    param_set("P_AMB", v.get(), nullptr, nullptr);
    EXPECT_EQ(history.text(), std::string("!!! param_set: P_AMB refused ") + c.shown + ": not a positive pressure\n");
    EXPECT_EQ(ptab_ambient_pressure, 123456);
  }
}

TEST_F(Params, PAmbTakesEveryKindOfPressure) {
  struct Case {
    const char* text;
    double pascal;
  } cases[] = {
      {"2 {BAR}", 200000},                // absolute
      {"0.5 {BARG}", 50000 + 123456},     // gauge, read against the pressure before
      {"98000", 98000},                   // untyped, as pascal
      {"1.5 {KPA}", 1500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Restored each time because the gauge case depends on it: 0.5 {BARG} is 50000 Pa above 123456
    // Pa, so 173456 Pa. Without this it would be counted from the 200000 Pa that the first case
    // leaves.
    zinuom_modify_p_amb(123456);
    Val s, v;
    value_assign_string(s.get(), strdup(c.text));
    value_coerce(s.get(), v.get(), VALUE_NUMBER, nullptr);
    ASSERT_EQ(v->type, VALUE_NUMBER);
    param_set("P_AMB", v.get(), nullptr, nullptr);
    EXPECT_DOUBLE_EQ(ptab_ambient_pressure, c.pascal);
  }
  int ptype = 0, uom = 0;
  ASSERT_EQ(zinuom_locate("PSI", &ptype, &uom), 1);
  Val difference;
  // The magnitude is in pascal whatever the unit says, so the pressure becomes 5000 Pa, not 5000
  // psi. The ptype of a pressure difference is accepted as well as that of an absolute pressure.
  value_assign_double(difference.get(), 5000, PTYPE_PRESSURE_DIFFERENCE, uom);
  param_set("P_AMB", difference.get(), nullptr, nullptr);
  EXPECT_EQ(ptab_ambient_pressure, 5000);
  EXPECT_EQ(history.text(), "");
}

// Builds the text that DATE is expected to give at this moment. It has to follow the parameter's
// format byte for byte, since the test compares whole strings.
std::string date_now() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[128];
  std::strftime(text, sizeof text, "%A, %b  %d,  %Y, %H:%M.\n", &local);
  return text;
}

TEST_F(Params, DateIsTheLocalTimeAndReadOnly) {
  // The text changes once a minute, and that may happen during the test. Taking it before and
  // after the reads brackets them: a read has to equal one of the two, and only when both are the
  // same must the two reads agree.
  std::string before = date_now();
  Val first, second;
  param_read("DATE", first.get(), nullptr, nullptr);
  param_read("DATE", second.get(), nullptr, nullptr);
  std::string after = date_now();
  ASSERT_EQ(first->type, VALUE_STRING);
  ASSERT_EQ(second->type, VALUE_STRING);
  // Two blanks after the month and after the day's comma; the text ends in a newline.
  EXPECT_TRUE(std::regex_match(first->text, std::regex("[A-Z][a-z]+, [A-Z][a-z]{2}  [0-9]{2},  [0-9]{4}, "
                                                       "[0-9]{2}:[0-9]{2}\\.\n")))
      << first->text;
  EXPECT_TRUE(first->text == before || first->text == after) << first->text;
  if (before == after) {
    EXPECT_STREQ(first->text, second->text);
  }

  set_string("DATE", "Monday");
  EXPECT_EQ(history.text(), "!!! param_set: assignment to read-only parameter DATE\n");
  Val third;
  param_read("DATE", third.get(), nullptr, nullptr);
  EXPECT_NE(std::string(third->text), "Monday");
}

TEST_F(Params, BuiltInsCanBeUndefinedAndTheirNamesReused) {
  param_undef("P_AMB", nullptr);
  EXPECT_EQ(param_defined("P_AMB", nullptr, nullptr), 0);
  set_string("P_AMB", "now a string");
  EXPECT_EQ(param_linked("P_AMB", nullptr), 0);  // ordinary and untyped now
  Val v;
  param_read("P_AMB", v.get(), nullptr, nullptr);
  ASSERT_EQ(v->type, VALUE_STRING);
  EXPECT_STREQ(v->text, "now a string");
  // Neither removing the linked entry nor storing a string under its name reaches the ambient
  // pressure, which stays at its default.
  EXPECT_EQ(ptab_ambient_pressure, 101325);
  param_undef("DATE", nullptr);
  // Two built-ins, less P_AMB, plus the new P_AMB, less DATE leaves one.
  EXPECT_EQ(param_num_defined(nullptr), 1);
  EXPECT_EQ(history.text(), "");
}

// ---- Lookup, hiding and undefining ----------------------------------------------------------

TEST_F(Params, ANewNameBecomesGlobalEvenWithALocalTable) {
  ParamTable local = param_init(1);
  set_int("X", 1, local);
  EXPECT_EQ(param_num_defined(local), 0);
  EXPECT_EQ(param_num_defined(nullptr), 3);
  // Preset to a value the call never gives, so the 0 checked below proves that param_defined wrote
  // it.
  int in_local = -1;
  EXPECT_EQ(param_defined("X", local, &in_local), 1);
  EXPECT_EQ(in_local, 0);
  EXPECT_EQ(read_int("X", local), 1);
  set_int("X", 2, local);  // found globally: assigned there
  EXPECT_EQ(read_int("X"), 2);
  EXPECT_EQ(param_num_defined(local), 0);
  param_destroy(local);
  EXPECT_EQ(history.text(), "");
}

TEST_F(Params, ALocalParameterHidesTheGlobalOneUntilUndefined) {
  ParamTable local = param_init(1);
  set_int("X", 1);
  param_define_local("X", local, nullptr);
  int in_local = -1;
  EXPECT_EQ(param_defined("X", local, &in_local), 1);
  EXPECT_EQ(in_local, 1);
  Val hidden;
  zvtest::used_result(hidden.get());
  param_read("X", hidden.get(), local, nullptr);
  expect_value(hidden.get(), zvtest::kNothing);  // the local one, undefined
  EXPECT_EQ(read_int("X"), 1);

  set_int("X", 5, local);  // found locally: assigned there
  EXPECT_EQ(read_int("X", local), 5);
  EXPECT_EQ(read_int("X"), 1);
  param_define_local("X", local, nullptr);  // resets the local one
  EXPECT_EQ(read_int("X", local), -1);

  // Undefining removes the one entry that a lookup finds. The first call takes the local X and
  // uncovers the global one, the second takes the global one, and the third finds nothing.
  param_undef("X", local);
  EXPECT_EQ(param_num_defined(local), 0);
  EXPECT_EQ(param_defined("X", local, &in_local), 1);
  EXPECT_EQ(in_local, 0);
  EXPECT_EQ(read_int("X", local), 1);  // the global one again
  param_undef("X", local);             // now the global one goes
  EXPECT_EQ(param_defined("X", local, &in_local), 0);
  EXPECT_EQ(in_local, 0);
  param_undef("X", local);  // unknown: ignored
  param_destroy(local);
  EXPECT_EQ(history.text(), "");
}

// The entry's own record: what param_read copies, what param_set assigns, found locally first.
TEST_F(Params, EntryValueIsTheRecordTheEntryHoldsWhereItStands) {
  ParamTable local = param_init(1);
  set_int("G", 1);
  set_int("X", 2);
  param_define_local("X", local, nullptr);
  set_int("X", 3, local);
  // LINKED has a getter that would give 9 and TYPED has none, yet both are expected to return
  // null: a linked parameter takes its value from callbacks, so there is no stored record to point
  // to.
  param_create_linked("LINKED", 0, 0, [](Value*, int) {}, [](Value* v, int) { value_assign_int(v, 9); });
  param_create_linked("TYPED", 0, VALUE_NUMBER, [](Value*, int) {}, nullptr);

  struct Case {
    const char* name;
    ParamTable table;
    int holds;  // the integer the record holds; 0: no record for it
  } cases[] = {
      {"G", nullptr, 1},     {"G", local, 1},          {"X", nullptr, 2},  {"X", local, 3},
      {"P_AMB", nullptr, 0}, {"DATE", nullptr, 0},     {"LINKED", local, 0}, {"TYPED", nullptr, 0},
      {"NOT_THERE", local, 0}, {"not_valid", nullptr, 0}, {nullptr, local, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name ? c.name : "(null)");
    Value* held = param_entry_value(c.name, c.table);
    if (c.holds == 0) {
      EXPECT_EQ(held, nullptr);
      continue;
    }
    // An assertion rather than an expectation, because the lines after it dereference the pointer.
    ASSERT_NE(held, nullptr);
    ASSERT_EQ(held->type, VALUE_NUMBER);
    EXPECT_EQ(held->number.ival, c.holds);
  }

  // It stays the entry's record across assignments, and what is written through it is read.
  Value* x = param_entry_value("X", local);
  // The assignment has to change the contents of the record and not replace the record, or a
  // pointer that a caller kept would no longer lead to the entry.
  set_int("X", 4, local);
  EXPECT_EQ(param_entry_value("X", local), x);
  EXPECT_EQ(x->number.ival, 4);
  value_destroy(x);
  value_assign_string(x, strdup("in place"));
  Val read;
  param_read("X", read.get(), local, nullptr);
  EXPECT_EQ(zvtest::printed(read.get()), "in place");
  EXPECT_EQ(read_int("X"), 2);  // the global one untouched
  param_destroy(local);
  EXPECT_EQ(history.text(), "");
}

// ---- Names handed over again ----------------------------------------------------------------
// A host passes the same name texts again and again, and may rewrite one in place between
// calls: what a text finds is decided by its bytes at the call, whatever the same address
// found before.

TEST_F(Params, ATextRewrittenInPlaceFindsTheNameItNowHolds) {
  struct Case {
    const char* label;
    const char* before;
    const char* after;
    int read_after;  // -1: undefined
  };
  const Case cases[] = {
      {"another defined name", "A1", "A2", 2},
      {"a name not defined", "A1", "A3", -1},
      {"one byte longer", "A1", "A13", -1},
      {"one byte shorter", "A12", "A1", 1},
      {"the same name again", "A2", "A2", 2},
      {"a defined name past a local miss", "A2", "A12", 12},
  };
  set_int("A1", 1);
  set_int("A2", 2);
  set_int("A12", 12);
  // Stays empty throughout, so each lookup through it misses locally and goes on to the global
  // table. That is why one expected value serves both reads.
  ParamTable local = param_init(1);
  char text[8];
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::strcpy(text, c.before);
    // Reading through the buffer before it is rewritten, with and without the local table, gives a
    // lookup that remembers addresses the chance to keep the old name; the reads after the change
    // would then show it.
    EXPECT_EQ(read_int(text), read_int(c.before));
    EXPECT_EQ(read_int(text, local), read_int(c.before));
    std::strcpy(text, c.after);
    EXPECT_EQ(read_int(text), c.read_after);
    EXPECT_EQ(read_int(text, local), c.read_after);
    int in_local = -1;
    EXPECT_EQ(param_defined(text, local, &in_local), c.read_after == -1 ? 0 : 1);
  }
  // An assignment through a rewritten text goes to the name it holds now.
  std::strcpy(text, "A1");
  set_int(text, 10);
  std::strcpy(text, "A2");
  set_int(text, 20);
  EXPECT_EQ(read_int("A1"), 10);
  EXPECT_EQ(read_int("A2"), 20);
  // The two built-ins plus A1, A2 and A12: no assignment through the buffer made a new entry.
  EXPECT_EQ(param_num_defined(nullptr), 5);
  param_destroy(local);
  EXPECT_EQ(history.text(), "");
}

// An entry that a text found and that then left its table (and was freed) is never given
// for that text again, however it left; the sanitizer and valgrind runs see any read of it.
TEST_F(Params, ATextNeverFindsAnEntryThatLeftItsTable) {
  struct Case {
    const char* label;
    // The table is passed by reference because one case destroys it and puts a new one in its
    // place.
    std::function<void(const char* text, ParamTable& local)> remove;
    int read_global;  // what the text then reads with no local table
    int read_local;   // and with the local table
    // Shows which X the assignment of 3 reached. With the local X undefined it goes to the global
    // one, so the global read gives 3; with the global X gone it goes to the local one, and the
    // global read stays -1.
    int global_after_set;  // with no local table, once 3 is assigned through the local one
  };
  const Case cases[] = {
      {"undefined through another text",
       [](const char*, ParamTable&) { param_undef(std::string("X").c_str(), nullptr); }, -1, 2, -1},
      {"undefined locally", [](const char* text, ParamTable& local) { param_undef(text, local); }, 1, 1, 3},
      {"the local table destroyed and another made",
       [](const char*, ParamTable& local) {
         // The allocator may give the new table the address of the old one, so a lookup recognised
         // by the table's address alone could still return the freed entry.
         param_destroy(local);
         local = param_init(1);
       },
       1, 1, 3},
      {"the global table destroyed and made again",
       [](const char*, ParamTable&) {
         param_destroy(nullptr);
         param_init(0);
       },
       -1, 2, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    char text[] = "X";
    ParamTable local = param_init(1);
    set_int(text, 1);
    param_define_local(text, local, nullptr);
    set_int(text, 2, local);
    // These two reads let both entries be found through this very text before either is removed,
    // which is the situation the test is about.
    EXPECT_EQ(read_int(text), 1);
    EXPECT_EQ(read_int(text, local), 2);
    c.remove(text, local);
    EXPECT_EQ(read_int(text), c.read_global);
    EXPECT_EQ(read_int(text, local), c.read_local);
    set_int(text, 3, local);  // where a lookup finds the name now, or made global
    EXPECT_EQ(read_int(text, local), 3);
    EXPECT_EQ(read_int(text), c.global_after_set);
    // Each case leaves one X, in the local table or the global one. The first call removes it
    // wherever it is, and the second is harmless since undefining an unknown name is ignored.
    param_undef("X", local);
    param_undef("X", local);
    EXPECT_EQ(read_int(text, local), -1);
    param_destroy(local);
  }
  EXPECT_EQ(param_num_defined(nullptr), 2);
  EXPECT_EQ(history.text(), "");
}

// More names than a host could keep in view at once, each reached through two texts of its
// own at different addresses, in turns: every text finds its own entry every time.
TEST_F(Params, ManyNamesThroughTwoTextsEachKeepTheirOwnValues) {
  constexpr int kCount = 5000;
  std::vector<std::string> first, second;
  for (int i = 0; i < kCount; ++i) {
    first.push_back(cat({"N", std::to_string(i)}));
    // The copy keeps its bytes at another address, which makes it a second text for the same name.
    second.push_back(first.back());
  }
  ParamTable local = param_init(1);
  for (int i = 0; i < kCount; ++i) {
    // Every third name gets a local entry before it is assigned, so its value stays local. The
    // others are not found anywhere and become global, although the local table is passed.
    if (i % 3 == 0)
      param_define_local(first[i].c_str(), local, nullptr);
    set_int(first[i].c_str(), i, local);
  }
  for (int round = 0; round < 3; ++round) {
    // Mismatches are counted and checked once a round, since a check per read could print 10000
    // failures for each round.
    int wrong = 0;
    for (int i = 0; i < kCount; ++i) {
      // The choice alternates both along the names and from round to round, so an entry last
      // written through one text is next written through the other.
      const std::string& text = (i + round) % 2 ? first[i] : second[i];
      set_int(text.c_str(), i + round, local);
      wrong += read_int(text.c_str(), local) != i + round;
      // Reads with no local table: the names defined locally were never made global, so they must
      // give -1 here, while the others give the value just assigned.
      wrong += read_int(second[i].c_str()) != (i % 3 == 0 ? -1 : i + round);
    }
    EXPECT_EQ(wrong, 0) << "round " << round;
  }
  // Every third of 5000 names, starting with the first, is (5000 + 2) / 3 = 1667 local entries;
  // the global table then holds the other 3333 and the two built-ins.
  EXPECT_EQ(param_num_defined(local), (kCount + 2) / 3);
  EXPECT_EQ(param_num_defined(nullptr), 2 + kCount - (kCount + 2) / 3);
  param_destroy(local);
  EXPECT_EQ(history.text(), "");
}

TEST_F(Params, ReadCopiesAndLeavesUndefinedWhatIsNotThere) {
  Val list;
  zvtest::make_list(list.get(), {[](Value* v) { value_assign_string(v, strdup("a")); },
                                 [](Value* v) { value_assign_int(v, 7); }});
  param_set("L", list.get(), nullptr, nullptr);
  value_destroy(list.get());  // the parameter holds its own copy
  Val copy;
  zvtest::used_result(copy.get());
  param_read("L", copy.get(), nullptr, nullptr);
  EXPECT_EQ(zvtest::printed(copy.get()), "[ a , 7 ]");

  Val missing;
  zvtest::used_result(missing.get());
  param_read("NOT_THERE", missing.get(), nullptr, nullptr);
  expect_value(missing.get(), zvtest::kNothing);
  EXPECT_EQ(history.text(), "");  // a valid name that is not defined says nothing

  zvtest::used_result(missing.get());
  // An invalid name is reported, unlike a valid one that is merely undefined, but the result is
  // cleared in both cases.
  param_read("not_valid", missing.get(), nullptr, nullptr);
  expect_value(missing.get(), zvtest::kNothing);
  EXPECT_EQ(history.text(), "!! param_read: invalid parameter name not_valid\n");
}

// Whatever record it is handed, a read leaves it byte for byte as value_copy of the stored
// value would, with the same assertion lines after its own.
TEST_F(Params, ReadFillsTheResultAsValueCopyWould) {
  // Overwrites a byte range of the record with a recognisable pattern, so that bytes outside the
  // fields in use, padding included, take part in the comparison.
  auto junk = [](Value* v, size_t from, size_t to) {
    std::memset(reinterpret_cast<unsigned char*>(v) + from, 0x5A, to - from);
  };
  const struct Source {
    const char* label;
    zvtest::Make make;
  } sources[] = {
      {"integer", [](Value* v) { value_assign_int(v, 7); }},
      {"bad real with a unit, junk between its fields",
       [&junk](Value* v) {
         value_assign_double(v, 2.5, 20, 3);
         v->number.is_bad = 1;
         // Fills the gap that follows ival up to rval, so the byte comparison covers what happens
         // to that gap as well as to the fields.
         junk(v, offsetof(Number, ival) + sizeof(int32_t), offsetof(Number, rval));
       }},
      {"string", [](Value* v) { value_assign_string(v, strdup("text")); }},
  };
  const struct Destination {
    const char* label;
    zvtest::Make make;
    // Whether param_read should accept the record as a result. An undefined record whose bytes are
    // not clear counts as bad and draws an extra assertion line.
    bool valid;
  } destinations[] = {
      {"cleared", [](Value*) {}, true},
      {"number with junk after it", [&junk](Value* v) {
         value_assign_int(v, 1);
         junk(v, sizeof(Number), offsetof(Value, type));
       }, true},
      {"string", [](Value* v) { value_assign_string(v, strdup("old")); }, true},
      {"undefined with junk", [&junk](Value* v) { junk(v, 0, sizeof(Number)); }, false},
  };
  for (const Source& source : sources) {
    Val value;
    source.make(value.get());
    param_set("P", value.get(), nullptr, nullptr);
    for (const Destination& destination : destinations) {
      SCOPED_TRACE(cat({source.label, " into ", destination.label}));
      // Both records are prepared in the same way; one is then filled by value_copy and the other
      // by param_read, so any difference comes from the read itself.
      Val expected(Val::kClearInvalid), read(Val::kClearInvalid);
      destination.make(expected.get());
      destination.make(read.get());
      std::string copy_lines, read_lines;
      {
        Val stored;
        // Fetches the stored value into a cleared record first, outside the capture, so that only
        // the lines of value_copy itself are collected.
        param_read("P", stored.get(), nullptr, nullptr);
        zvtest::StderrCapture err;
        value_copy(stored.get(), expected.get());
        copy_lines = err.text();
      }
      {
        zvtest::StderrCapture err;
        param_read("P", read.get(), nullptr, nullptr);
        read_lines = err.text();
      }
      // Each copy of a string has its own text at its own address, so the bytes of the two records
      // differ by that pointer and the texts are compared instead.
      if (expected->type == VALUE_STRING) {  // texts of their own
        ASSERT_EQ(read->type, VALUE_STRING);
        EXPECT_STREQ(read->text, expected->text);
      } else {
        EXPECT_EQ(zvtest::bytes(*read), zvtest::bytes(*expected));
      }
      const std::string own = destination.valid ? "" : "Assertion 'param_read: bad value for result' failed in zinvalue/zinparam:";
      EXPECT_EQ(read_lines.substr(0, own.size()), own);
      // Skips param_read's own line when one is expected. With own empty both factors are 0 and
      // the whole text is compared; otherwise the offset is one past the first newline after the
      // prefix, where the lines of the copy begin.
      EXPECT_EQ(read_lines.substr(read_lines.find('\n', own.size()) * !own.empty() + !own.empty()), copy_lines);
    }
  }
  EXPECT_EQ(history.text(), "");
}

TEST_F(Params, ShowListsOneTableOnly) {
  ParamTable local = param_init(1);
  zinpipe out = zinpipe_create_memory();
  param_show(out, local);
  EXPECT_STREQ(zinpipe_memory_text(out), "There are no locally defined parameters\n");

  param_define_local("LOCAL_ONE", local, nullptr);
  // The pipe keeps what it was given, so it is emptied between listings; the next comparison would
  // otherwise see the earlier text too.
  zinpipe_memory_clear(out);
  param_show(out, local);
  EXPECT_STREQ(zinpipe_memory_text(out), "The following parameters are locally defined\n   LOCAL_ONE\n");
  EXPECT_EQ(param_num_defined(local), 1);
  EXPECT_EQ(names_of(local), std::vector<std::string>{"LOCAL_ONE"});

  // With both built-ins gone the global table still exists but is empty, which is what draws the
  // line about no parameters being defined.
  param_undef("P_AMB", nullptr);
  param_undef("DATE", nullptr);
  zinpipe_memory_clear(out);
  param_show(out, nullptr);
  EXPECT_STREQ(zinpipe_memory_text(out), "There are no globally defined parameters\n");
  zindestroy(out);
  param_show(nullptr, local);  // a null pipe takes nothing
  param_destroy(local);
}

// ---- Messages -------------------------------------------------------------------------------

void host_setter(Value*, int) {}
// Gives an integer whatever type the parameter was declared with, which lets the end of the next
// test show that reads are not held to that type.
void host_getter(Value* result, int) { value_assign_int(result, 99); }

TEST_F(Params, EachRefusalWritesItsMessageAndChangesNothing) {
  param_create_linked("HOST_LIST", 0, VALUE_LIST, host_setter, host_getter);
  param_create_linked("HOST_ID", 0, VALUE_IDENTIFIER, host_setter, host_getter);
  // A type code outside those of values is accepted when the parameter is made; it shows up only
  // when an assignment is refused, where the type is printed as unknown.
  param_create_linked("HOST_ODD", 0, 40, host_setter, host_getter);
  ParamTable local = param_init(1);
  struct Case {
    const char* label;
    std::function<void()> act;
    std::string history;
    // Nonzero for the case that first defines PLAIN as an ordinary parameter: the entry made on
    // purpose is counted, while the refused linked one must add nothing.
    int added = 0;  // entries the case itself defines
  } cases[] = {
      {"read-only", [] { set_int("DATE", 1); }, "!!! param_set: assignment to read-only parameter DATE\n"},
      {"required type", [] { set_int("HOST_LIST", 1); },
       "!!! param_set: assignment of a number value to a list parameter\n"},
      {"required type spelled as ever", [] { set_string("HOST_ID", "x"); },
       "!!! param_set: assignment of a string value to a identifer parameter\n"},
      {"a type code no value has", [] { set_int("HOST_ODD", 1); },
       "!!! param_set: assignment of a number value to a unknown parameter\n"},
      {"invalid new name", [] { set_int("lower", 1); }, invalid_set("lower")},
      {"leading digit", [] { set_int("9X", 1); }, invalid_set("9X")},
      {"empty name", [] { set_int("", 1); }, invalid_set("")},
      {"invalid local name", [local] { param_define_local("A-B", local, nullptr); }, invalid_set("A-B")},
      {"invalid name read",
       [] {
         Val v;
         param_read("_X", v.get(), nullptr, nullptr);
       },
       "!! param_read: invalid parameter name _X\n"},
      {"linked name exists",
       [] { param_create_linked("P_AMB", 1, VALUE_STRING, nullptr, host_getter); },
       "!!! param_create_linked: unable to add linked parameter P_AMB\n"
       "!!! param_create_linked: variable of that name already exists\n"},
      {"linked name exists as an ordinary parameter",
       [] {
         set_int("PLAIN", 3);
         param_create_linked("PLAIN", 0, 0, host_setter, host_getter);
       },
       "!!! param_create_linked: unable to add linked parameter PLAIN\n"
       "!!! param_create_linked: variable of that name already exists\n",
       1},
      {"linked name invalid", [] { param_create_linked("Bad", 0, 0, host_setter, host_getter); },
       cat({"!!! param_create_linked: Invalid parameter name Bad\n", kNameRule})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Counted afresh for each case, because the entry PLAIN made by one case stays for those after
    // it.
    int global_before = param_num_defined(nullptr);
    history.clear();
    c.act();
    EXPECT_EQ(history.text(), c.history);
    EXPECT_EQ(param_num_defined(nullptr), global_before + c.added);
    EXPECT_EQ(param_num_defined(local), 0);
  }
  // The entries that refused are as they were.
  EXPECT_EQ(param_linked("P_AMB", nullptr), 1);
  EXPECT_EQ(param_read_only("P_AMB", nullptr), 0);
  EXPECT_EQ(read_int("PLAIN"), 3);
  EXPECT_EQ(param_linked("PLAIN", nullptr), 0);
  // The required type guards assignments only: HOST_LIST is declared as a list, yet the integer
  // from its getter is read back as it is.
  EXPECT_EQ(read_int("HOST_LIST"), 99);
  EXPECT_EQ(ptab_ambient_pressure, 101325);
  param_destroy(local);
}

TEST_F(Params, MisuseDrawsItsAssertionLine) {
  struct Case {
    const char* label;
    std::function<void()> act;
    std::vector<Line> lines;
  } cases[] = {
      {"define locally without a table", [] { param_define_local("X", nullptr, nullptr); },
       {{"!!! param_create_local: NULL local_hash_table"}}},
      {"null result", [] { param_read("P_AMB", nullptr, nullptr, nullptr); },
       {{"param_read: bad value for result"}}},
      {"invalid result, name found",
       [] {
         Val v(Val::kClearInvalid);
         // A string type without a text makes the record invalid while DATE itself is found. The
         // read reports the bad result and still runs the getter, which is why lines from the
         // value functions follow.
         v->type = VALUE_STRING;  // no text
         param_read("DATE", v.get(), nullptr, nullptr);
       },
       {{"param_read: bad value for result"},
        {"!!! value_assign_string: bad value type", "zinvalue/zinvalue"},
        {"!!! value_destroy: bad value type", "zinvalue/zinvalue"}}},
      {"invalid result, name not found",
       [] {
         // With no entry to read, the result is still cleared after the reports, so the caller
         // ends up with an undefined value and not the bytes it passed in.
         Value v = zvtest::poisoned();
         param_read("NOT_THERE", &v, nullptr, nullptr);
         expect_value(&v, zvtest::kNothing);
       },
       {{"param_read: bad value for result"}, {"!!! value_destroy: bad value type", "zinvalue/zinvalue"}}},
      {"null value", [] { param_set("X", nullptr, nullptr, nullptr); }, {{"!!! param_set: NULL value pointer"}}},
      {"invalid value stored, then undefined",
       [] {
         // The bad value is stored in spite of its report: copying it draws one line and
         // undefining the entry draws the other. The table is back to two entries afterwards.
         Value v = zvtest::fresh();
         v.type = VALUE_STRING;  // no text: the copy has none either
         param_set("X", &v, nullptr, nullptr);
         param_undef("X", nullptr);
       },
       {{"!!! value_copy: src is bad value", "zinvalue/zinvalue"},
        {"!!! value_destroy: bad value type", "zinvalue/zinvalue"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    zvtest::StderrCapture err;
    c.act();
    EXPECT_TRUE(lines_are(err.text(), c.lines));
    EXPECT_EQ(param_num_defined(nullptr), 2);
  }
  EXPECT_EQ(history.text(), "");
}

// ---- Lifecycle ------------------------------------------------------------------------------

TEST_F(Params, InitTwiceReportsAndLeavesTheOldTableToItsHolder) {
  // Removes the fixture's table first, so that the next param_init is a proper first call and the
  // test holds the handle of the table that the second call will displace.
  param_destroy(nullptr);
  ParamTable first = param_init(0);
  set_int("OLD", 1);
  zvtest::StderrCapture err;
  ParamTable second = param_init(0);
  EXPECT_TRUE(lines_are(err.text(), {{"!!! param_init called twice"}}));
  EXPECT_NE(second, first);
  EXPECT_EQ(param_num_defined(nullptr), 2);
  EXPECT_EQ(param_defined("OLD", nullptr, nullptr), 0);
  // The two built-ins and OLD. The displaced table keeps its entries and can be read through its
  // handle, as a local table can.
  EXPECT_EQ(param_num_defined(first), 3);  // still a table, no longer global
  EXPECT_EQ(read_int("OLD", first), 1);
  // The displaced table belongs to the test now. Destroying it must not clear the global handle,
  // which by then refers to the second table.
  param_destroy(first);
  EXPECT_EQ(param_num_defined(nullptr), 2);
}

TEST_F(Params, WithoutAGlobalTableNothingIsFoundOrAdded) {
  param_destroy(nullptr);
  // The capture begins after the first destroy, which is a proper one; the second destroy is the
  // one that meets a null handle.
  zvtest::StderrCapture err;
  param_destroy(nullptr);
  set_int("X", 1);
  param_create_linked("HOST", 0, 0, host_setter, host_getter);
  EXPECT_TRUE(lines_are(err.text(), {{"!!! param_destroy: NULL param_hash_table"},
                                     {"!!! param_set: NULL param_hash_table"},
                                     {"!!! param_create_linked: NULL param_hash_table"}}));
  // Without a table the queries answer as they would for an empty one: no entries, nothing
  // defined, an undefined read and a walk without names.
  EXPECT_EQ(param_num_defined(nullptr), 0);
  EXPECT_EQ(param_defined("P_AMB", nullptr, nullptr), 0);
  EXPECT_EQ(read_int("X"), -1);
  EXPECT_EQ(names_of(nullptr), std::vector<std::string>{});
  // A local table still works on its own.
  ParamTable local = param_init(1);
  param_define_local("X", local, nullptr);
  set_int("X", 4, local);
  EXPECT_EQ(read_int("X", local), 4);
  param_destroy(local);
  EXPECT_EQ(history.text(), "");
}

TEST_F(Params, DestroyingTheGlobalTableByItsHandleEmptiesTheGlobalHandle) {
  param_destroy(nullptr);
  ParamTable global = param_init(0);
  param_destroy(global);
  EXPECT_EQ(param_num_defined(nullptr), 0);
  zvtest::StderrCapture err;
  // The global handle was cleared when its table was destroyed by address, so this call meets a
  // null handle and reports it. A stale handle would have the same table freed twice.
  param_destroy(nullptr);
  EXPECT_TRUE(lines_are(err.text(), {{"!!! param_destroy: NULL param_hash_table"}}));
}

TEST_F(Params, DestroyReleasesWhatEveryEntryOwns) {
  ParamTable local = param_init(1);
  // One value for each kind that holds something on the heap: a text, a pipe, a list with an
  // identifier inside it, and an enumeration.
  const zvtest::Make makers[] = {
      [](Value* v) { value_assign_string(v, strdup("text")); },
      [](Value* v) { value_assign_pipe(v, zinpipe_create_memory()); },
      [](Value* v) {
        zvtest::make_list(v, {[](Value* item) { value_assign_id(item, strdup("ID")); }});
      },
      [](Value* v) { zvtest::make_enum(v, {"OFF", "ON"}, 1); },
  };
  // Matched to the makers by position, so the two arrays must have the same length and order.
  const char* names[] = {"S", "P", "L", "E"};
  for (size_t i = 0; i < std::size(makers); ++i) {
    Val v;
    makers[i](v.get());
    // Defined locally before it is assigned, since param_set alone would make a new name global
    // and the local table would have nothing to release.
    param_define_local(names[i], local, nullptr);
    param_set(names[i], v.get(), local, nullptr);
  }
  EXPECT_EQ(param_num_defined(local), 4);
  param_destroy(local);  // leak checks see anything left
  EXPECT_EQ(param_num_defined(nullptr), 2);
}

// ---- Linked parameters ----------------------------------------------------------------------

class LinkContext : public EvalContext {
 public:
  int link_argument() override {
    ++asked;
    // Runs inside param_set or param_read, before the linked callback is called, so a test can use
    // it to remove the parameter halfway through the operation.
    if (on_link) on_link();
    return 42;
  }
  std::function<void()> on_link;
  int asked = 0;
};

struct Calls {
  // Keeps the record's address with the link argument, so a test can tell that a callback was
  // handed the caller's own record and not a copy.
  std::vector<std::pair<Value*, int>> set, got;
  std::function<void()> in_setter, in_getter;
};
// Shared by the whole program because the callbacks are plain functions whose arguments carry no
// pointer to the test.
Calls calls;

void recording_setter(Value* v, int link) {
  calls.set.emplace_back(v, link);
  if (calls.in_setter) calls.in_setter();
}
void recording_getter(Value* result, int link) {
  calls.got.emplace_back(result, link);
  // The result is filled in before the hook runs, so a hook that undefines the parameter can show
  // that the value already given survives.
  value_assign_int(result, 7);
  if (calls.in_getter) calls.in_getter();
}

class Linked : public Params {
 protected:
  void SetUp() override {
    // The object outlives each test, so old records and hooks are dropped here; a hook left from
    // an earlier test could refer to variables that are gone. HOST itself goes with the global
    // table when the base fixture tears down.
    calls = Calls{};
    param_create_linked("HOST", 0, 0, recording_setter, recording_getter);
  }
};

TEST_F(Linked, CallbacksGetTheValueAndTheContextsLinkArgument) {
  LinkContext context;
  Val v, result;
  value_assign_int(v.get(), 5);
  param_set("HOST", v.get(), nullptr, &context);
  param_set("HOST", v.get(), nullptr, nullptr);
  param_read("HOST", result.get(), nullptr, &context);
  param_read("HOST", result.get(), nullptr, nullptr);
  // The link argument is 42 when a context supplies it and 0 when there is none. The context is
  // asked once for each operation it is passed to, which makes two in all.
  EXPECT_EQ(calls.set, (std::vector<std::pair<Value*, int>>{{v.get(), 42}, {v.get(), 0}}));
  EXPECT_EQ(calls.got, (std::vector<std::pair<Value*, int>>{{result.get(), 42}, {result.get(), 0}}));
  EXPECT_EQ(context.asked, 2);
  expect_value(result.get(), zvtest::integer(7));
  expect_value(v.get(), zvtest::integer(5));  // left unchanged
  // Ordinary parameters never ask for the link argument.
  set_int("PLAIN", 1, nullptr, &context);
  param_read("PLAIN", result.get(), nullptr, &context);
  EXPECT_EQ(context.asked, 2);
  EXPECT_EQ(history.text(), "");
  // Nor does a refused assignment: the checks come first.
  param_create_linked("HOST_TYPED", 0, VALUE_STRING, recording_setter, recording_getter);
  set_int("DATE", 1, nullptr, &context);
  set_int("HOST_TYPED", 1, nullptr, &context);
  EXPECT_EQ(context.asked, 2);
  EXPECT_EQ(calls.set.size(), 2u);
  EXPECT_EQ(history.text(), "!!! param_set: assignment to read-only parameter DATE\n"
                            "!!! param_set: assignment of a number value to a string parameter\n");
}

TEST_F(Linked, MissingCallbacksIgnoreAssignmentsAndReadUndefined) {
  param_create_linked("NO_CALLS", 0, 0, nullptr, nullptr);
  set_int("NO_CALLS", 1);
  Val result;
  zvtest::used_result(result.get());
  param_read("NO_CALLS", result.get(), nullptr, nullptr);
  expect_value(result.get(), zvtest::kNothing);
  EXPECT_EQ(param_linked("NO_CALLS", nullptr), 1);
  // The low byte of 256 is zero, so the flag would be lost if it were narrowed to eight bits
  // before being tested.
  param_create_linked("RO", 256, 0, nullptr, recording_getter);  // any non-zero flag
  EXPECT_EQ(param_read_only("RO", nullptr), 1);
}

TEST_F(Linked, ASetterMayUndefineItselfAndGrowTheTable) {
  // Removes the entry whose setter is running and then adds enough names to make the table grow.
  // param_set must therefore not go back to the entry, or to a position in the table, once the
  // setter has been called.
  calls.in_setter = [] {
    param_undef("HOST", nullptr);
    for (int i = 0; i < 300; ++i) set_int(cat({"GROWN_", std::to_string(i)}).c_str(), i);
  };
  set_int("HOST", 1, nullptr, nullptr);
  EXPECT_EQ(calls.set.size(), 1u);
  EXPECT_EQ(param_defined("HOST", nullptr, nullptr), 0);
  // The two built-ins and the 300 new names; HOST is gone.
  EXPECT_EQ(param_num_defined(nullptr), 302);
  for (int i = 0; i < 300; i += 37) EXPECT_EQ(read_int(cat({"GROWN_", std::to_string(i)}).c_str()), i);
  EXPECT_EQ(history.text(), "");
}

TEST_F(Linked, AGetterMayReadSetAndUndefineParameters) {
  set_int("SOURCE", 11);
  // Reads, assigns and undefines from inside a read, so the table changes while param_read is
  // still at work. The outer result must still be the 7 written before this hook ran.
  calls.in_getter = [] {
    Val inner;
    param_read("SOURCE", inner.get(), nullptr, nullptr);
    param_set("COPY", inner.get(), nullptr, nullptr);
    param_undef("HOST", nullptr);
  };
  Val result;
  param_read("HOST", result.get(), nullptr, nullptr);
  expect_value(result.get(), zvtest::integer(7));
  EXPECT_EQ(read_int("COPY"), 11);
  EXPECT_EQ(param_defined("HOST", nullptr, nullptr), 0);
  // Two built-ins, SOURCE and COPY; HOST removed itself.
  EXPECT_EQ(param_num_defined(nullptr), 4);
}

TEST_F(Linked, AContextThatUndefinesTheParameterStillGetsItsCallbackCalledOnce) {
  LinkContext context;
  // Undefines the parameter after it was found but before its callback is called. The callback has
  // to be taken from the entry before the context is asked, since the entry is gone by the time it
  // is needed.
  context.on_link = [] { param_undef("HOST", nullptr); };
  set_int("HOST", 3, nullptr, &context);
  EXPECT_EQ(calls.set.size(), 1u);
  // The assignment above removed HOST, so it is made again for the same check on reading.
  param_create_linked("HOST", 0, 0, recording_setter, recording_getter);
  Val result;
  param_read("HOST", result.get(), nullptr, &context);
  EXPECT_EQ(calls.got.size(), 1u);
  expect_value(result.get(), zvtest::integer(7));
  EXPECT_EQ(param_defined("HOST", nullptr, nullptr), 0);
}

// ---- Iteration ------------------------------------------------------------------------------

struct Walk {
  std::vector<std::string> seen;
  // Decides what the callback returns, so a test can end the walk with a result of its choice;
  // when unset, the walk goes on to the end.
  std::function<int(const char*)> on_name;
};

int walk_callback(void* user_data, const char* name) {
  auto* walk = static_cast<Walk*>(user_data);
  // Recorded before the hook is called, so inside a hook seen.size() is the number of the current
  // visit, counted from 1.
  walk->seen.emplace_back(name);
  return walk->on_name ? walk->on_name(name) : 0;
}

// Makes a local table of undefined entries named prefix0, prefix1 and so on. The caller owns it
// and has to destroy it.
ParamTable local_with(int count, const char* prefix) {
  ParamTable local = param_init(1);
  for (int i = 0; i < count; ++i) param_define_local(cat({prefix, std::to_string(i)}).c_str(), local, nullptr);
  return local;
}

std::vector<std::string> numbered(int count, const char* prefix) {
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) names.push_back(cat({prefix, std::to_string(i)}));
  // Sorted as text, so OLD_10 comes before OLD_2, in the same order as the visited names once they
  // are sorted.
  return sorted(names);
}

TEST_F(Params, IterateReturnsTheLastResultAndStopsAtNonZero) {
  ParamTable local = local_with(10, "N");
  Walk all;
  EXPECT_EQ(param_iterate(&all, local, walk_callback), 0);
  EXPECT_EQ(sorted(all.seen), numbered(10, "N"));

  Walk stop;
  // The third visit gives 7. The walk has to stop there and hand the 7 back, leaving seven of the
  // ten names unvisited.
  stop.on_name = [&stop](const char*) { return stop.seen.size() == 3 ? 7 : 0; };
  EXPECT_EQ(param_iterate(&stop, local, walk_callback), 7);
  EXPECT_EQ(stop.seen.size(), 3u);

  ParamTable empty = param_init(1);
  Walk none;
  EXPECT_EQ(param_iterate(&none, empty, walk_callback), 0);
  EXPECT_TRUE(none.seen.empty());
  // A null callback is accepted: nothing is visited and the result is 0, although the table has
  // entries.
  EXPECT_EQ(param_iterate(&none, local, nullptr), 0);
  EXPECT_EQ(sorted(names_of(nullptr)), (std::vector<std::string>{"DATE", "P_AMB"}));  // never both
  param_destroy(empty);
  param_destroy(local);
}

TEST_F(Params, IterateWalksTheNamesItStartedWithWhateverTheCallbackDoes) {
  ParamTable local = local_with(20, "OLD_");
  Walk walk;
  int added = 0;
  walk.on_name = [&](const char* name) {
    // Copied first, so the text handed to the callback can be compared after the entry it names
    // has been removed.
    std::string copy = name;
    param_undef(name, local);  // the entry being visited
    EXPECT_EQ(name, copy);     // the walk's own text is still there
    // The order of the walk is not fixed, so OLD_4 may have been visited and removed already;
    // undefining it again is then ignored, and the names seen are the same either way.
    if (copy == "OLD_3") param_undef("OLD_4", local);  // one not visited yet
    // Twenty visits add ten names each, which makes the 200 expected below; the counter keeps
    // running across visits, so no name repeats.
    for (int i = 0; i < 10; ++i) param_define_local(cat({"NEW_", std::to_string(added++)}).c_str(), local, nullptr);
    return 0;
  };
  EXPECT_EQ(param_iterate(&walk, local, walk_callback), 0);
  EXPECT_EQ(sorted(walk.seen), numbered(20, "OLD_"));  // OLD_4 too; none of the new ones
  EXPECT_EQ(sorted(names_of(local)), numbered(200, "NEW_"));
  param_destroy(local);
}

TEST_F(Params, IterateOutlivesTheTableItWalks) {
  ParamTable local = local_with(5, "T");
  Walk walk;
  walk.on_name = [&](const char*) {
    // The table goes during the first visit, and the other four names must still arrive from the
    // walk's own copy. No destroy follows the walk, because this one has already released the
    // table.
    if (walk.seen.size() == 1) param_destroy(local);
    return 0;
  };
  EXPECT_EQ(param_iterate(&walk, local, walk_callback), 0);
  EXPECT_EQ(sorted(walk.seen), numbered(5, "T"));
}

bool address_space_limits_hold() {
#if defined(__SANITIZE_ADDRESS__)
  // AddressSanitizer reserves a very large range of addresses for its own bookkeeping, so a limit
  // close to the current size says nothing about the memory the test itself uses.
  return false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return false;
#endif
#endif
  // Valgrind preloads its own helper libraries into the program it runs, and they show up in this
  // variable.
  const char* preload = std::getenv("LD_PRELOAD");
  return preload == nullptr || std::strstr(preload, "vgpreload") == nullptr;  // not valgrind
}

// In a child process: 0 when a walk whose copy of the names does not fit calls nothing,
// returns 0 and leaves the table whole.
int iterate_beyond_the_address_space() {
  constexpr int kNames = 48;
  constexpr size_t kLength = size_t{1} << 20;  // 48 MiB of names
  ParamTable local = param_init(1);
  for (int i = 0; i < kNames; ++i) {
    std::string name(kLength, 'N');
    // The number at the end makes the names differ; without it all of them would be one entry.
    name += std::to_string(i);
    param_define_local(name.c_str(), local, nullptr);
  }
  // Each check returns a code of its own, which becomes the exit status of the child and tells
  // which step failed; 0 is kept for success.
  if (param_num_defined(local) != kNames) return 2;
  // Room for some slack (16 MiB), not for a second copy of the names.
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  // The first number in statm is the total virtual size in pages, the same quantity that RLIMIT_AS
  // bounds.
  unsigned long pages = 0;
  if (statm == nullptr || std::fscanf(statm, "%lu", &pages) != 1) return 3;
  std::fclose(statm);
  rlimit limit{};
  getrlimit(RLIMIT_AS, &limit);
  // The present size plus 16 MiB: enough for small allocations, but well short of the 48 MiB that
  // a copy of the names takes. The limit is set after the table is built, which would not fit
  // under it either.
  limit.rlim_cur = pages * static_cast<unsigned long>(sysconf(_SC_PAGESIZE)) + (size_t{16} << 20);
  if (setrlimit(RLIMIT_AS, &limit) != 0) return 4;
  int visits = 0;
  // The callback would return 5 and count its visit, so a result of 0 with no visits shows that it
  // was never called, not merely that it was stopped early.
  int result = param_iterate(&visits, local, [](void* user_data, const char*) {
    ++*static_cast<int*>(user_data);
    return 5;
  });
  if (result != 0 || visits != 0) return 5;
  return param_num_defined(local) == kNames ? 0 : 6;
}

TEST(ParamsDeathTest, IterateWhoseNamesDoNotFitCallsNothing) {
  if (!address_space_limits_hold()) GTEST_SKIP() << "address-space limits are not honoured under this tool";
  // In this style the child runs the test program afresh and does not simply carry on from a fork.
  // The lowered limit stays in the child either way.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // _Exit ends the child without running destructors or exit handlers, so nothing else has to work
  // under the lowered limit and the status is exactly the function's result.
  EXPECT_EXIT(std::_Exit(iterate_beyond_the_address_space()), ::testing::ExitedWithCode(0), "");
}

// ---- Bad input ------------------------------------------------------------------------------

TEST_F(Params, NullNamesAreRefusedAndFindNothing) {
  ParamTable local = param_init(1);
  Val v;
  value_assign_int(v.get(), 1);
  param_set(nullptr, v.get(), local, nullptr);
  param_define_local(nullptr, local, nullptr);
  param_create_linked(nullptr, 0, 0, host_setter, host_getter);
  Val result;
  zvtest::used_result(result.get());
  param_read(nullptr, result.get(), local, nullptr);
  expect_value(result.get(), zvtest::kNothing);
  // The messages come in the order of the calls and show a null name as (null). The first two are
  // alike because assigning and defining locally report an invalid name in the same words.
  EXPECT_EQ(history.text(), cat({invalid_set("(null)"), invalid_set("(null)"),
                                 "!!! param_create_linked: Invalid parameter name (null)\n", kNameRule,
                                 "!! param_read: invalid parameter name (null)\n"}));
  int in_local = -1;
  EXPECT_EQ(param_defined(nullptr, local, &in_local), 0);
  EXPECT_EQ(in_local, 0);
  EXPECT_EQ(param_linked(nullptr, local), 0);
  EXPECT_EQ(param_read_only(nullptr, local), 0);
  // Undefining a null name is ignored, as for an unknown one; the counts below show that both
  // tables are as they were.
  param_undef(nullptr, local);
  EXPECT_EQ(param_num_defined(local), 0);
  EXPECT_EQ(param_num_defined(nullptr), 2);
  param_destroy(local);
}

TEST_F(Params, NamesOfAnyLengthAndContent) {
  // Ten thousand bytes in all. The prefix read below is a single byte shorter, so a lookup that
  // cut long names would confuse the two.
  const std::string long_valid = cat({"L", std::string(9999, 'A')});
  set_int(long_valid.c_str(), 12);
  EXPECT_EQ(read_int(long_valid.c_str()), 12);
  EXPECT_EQ(read_int(long_valid.substr(0, 9999).c_str()), -1);  // a prefix is another name
  EXPECT_EQ(param_num_defined(nullptr), 3);
  EXPECT_EQ(history.text(), "");

  // The percent signs would change the message if the name were used as a format. The literal with
  // \x84 is split because a hexadecimal escape takes every hex digit after it, and B and C are
  // such digits.
  const std::string rejected[] = {
      cat({"L", std::string(9999, 'a')}), "A%sB%n", "\xC3\x84" "BC", "AB\xFF", "A B", "P_amb",
  };
  for (const std::string& name : rejected) {
    SCOPED_TRACE(name.substr(0, 20));
    history.clear();
    set_int(name.c_str(), 1);
    EXPECT_EQ(history.text(), invalid_set(name));
    history.clear();
    Val v;
    param_read(name.c_str(), v.get(), nullptr, nullptr);
    EXPECT_EQ(history.text(), cat({"!! param_read: invalid parameter name ", name, "\n"}));
    EXPECT_EQ(param_num_defined(nullptr), 3);
  }
  // Lookup is by the exact bytes: a name that differs in case is another (invalid) name.
  EXPECT_EQ(param_defined("p_amb", nullptr, nullptr), 0);
}

#ifdef ZV_SHARED_LIBRARY
// The shared library makes its global table when it is loaded and frees it when unloaded
// (leak checks see it if it does not).
TEST(ParamsSharedLibrary, LoadingMakesTheGlobalTableAndUnloadingFreesIt) {
  // RTLD_LOCAL keeps the library's symbols out of the global scope, so the functions are fetched
  // with dlsym from this handle and answer for the table of the library just loaded.
  void* library = dlopen(ZV_SHARED_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  auto num_defined = reinterpret_cast<int (*)(ParamTable)>(dlsym(library, "param_num_defined"));
  auto linked = reinterpret_cast<int (*)(const char*, ParamTable)>(dlsym(library, "param_linked"));
  ASSERT_NE(num_defined, nullptr);
  ASSERT_NE(linked, nullptr);
  EXPECT_EQ(num_defined(nullptr), 2);
  EXPECT_EQ(linked("P_AMB", nullptr), 1);
  EXPECT_EQ(linked("DATE", nullptr), 1);
  EXPECT_EQ(dlclose(library), 0);
}
#endif

}  // namespace
