/*
 * Exercises the calls that fill, select in and read an enumeration, and those that set a bounded
 * number or its bounds, by checking the Value record they leave and the lines they write to
 * stderr. Small builders return a record by plain struct copy, so the test that receives one also
 * holds any list inside it and has to release it. Many cases rest on the fields of different types
 * sharing the same bytes: a call on a record of the wrong type reports that and may still act on
 * those bytes, but must leave an owned pointer there intact. Table-driven tests run one call per
 * row, and the step-by-step ones carry a single record from row to row.
 */
#include "fastpath.h"
#include "internal.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "support/capture.h"
#include "support/values.h"

namespace {

using zvtest::bytes;
using zvtest::fresh;
using zvtest::lines_are;
using zvtest::poisoned;
using zvtest::strings;

// Copies the names out by walking the list with the list's own cursor, so a call moves that
// cursor. The record must hold an item list without null items, because a std::string cannot be
// built from a null pointer.
std::vector<std::string> items_of(const Value& v) {
  std::vector<std::string> out;
  for (ch_top(v.enumeration.items); !ch_end(v.enumeration.items); ch_next(v.enumeration.items))
    out.emplace_back(static_cast<const char*>(ch_get(v.enumeration.items)));
  return out;
}

// The list built here belongs to the returned record, and the struct copy shares its pointer. The
// caller must therefore release exactly one copy, by value_destroy, or by zv::release where the
// record fails the validity check.
Value enumeration(std::vector<const char*> names) {
  Value v = fresh();
  value_assign_enum(&v, strings(names));
  return v;
}

Value range(int low, int high) {
  Value v = fresh();
  value_assign_range(&v, low, high);
  return v;
}

// A logical is valid with 0 or 1, so 2 makes a record that fails the validity check. It owns
// nothing and needs no release.
Value bad_logical() {
  Value v = fresh();
  v.type = VALUE_LOGICAL;
  v.logical = 2;
  return v;
}

// ---- Enumerations ---------------------------------------------------------------------------

TEST(AssignEnum, TakesTheListOverOnAPoisonedRecord) {
  chain items = strings({"OFF", "ON", "AUTO"});
  Value v = poisoned();
  zvtest::StderrCapture err;
  value_assign_enum(&v, items);
  // The assignment checks the old record itself and then releases it through value_destroy, which
  // checks it again; garbage therefore gives two lines, in that order.
  EXPECT_TRUE(lines_are(err.text(), {"!!! value_assign_enum: bad value type", "!!! value_destroy: bad value type"}));
  // Built up from a fresh record and compared as raw bytes, so leftover poison outside the type,
  // items and count shows as a difference, and current must read 0.
  Value expect = fresh();
  expect.type = VALUE_ENUMERATION;
  expect.enumeration.items = items;
  expect.enumeration.count = 3;
  EXPECT_EQ(bytes(v), bytes(expect));

  // ch_get reads at the list's cursor, so the cursor has to be put on the first item before the
  // two pointers can be compared.
  ch_top(items);
  EXPECT_EQ(value_enum_getvalue_asString(&v), ch_get(items));  // owned by the value, not copied
  EXPECT_STREQ(value_enum_getvalue_asString(&v), "OFF");
  EXPECT_EQ(value_enum_getvalue_asInt(&v), 0);
  value_destroy(&v);
}

TEST(AssignEnum, NullListReportsAndLeavesAnInvalidEnumeration) {
  Value v = fresh();
  zvtest::StderrCapture err;
  value_assign_enum(&v, nullptr);
  EXPECT_TRUE(lines_are(err.text(), {"!!! value_assign_enum: NULL list pointer"}));
  // The type changes even though the list was refused, which leaves an enumeration with null items
  // and count 0. Callers cannot take the type alone as proof of a usable record.
  EXPECT_EQ(v.type, VALUE_ENUMERATION);
  EXPECT_EQ(v.enumeration.items, nullptr);
  EXPECT_EQ(v.enumeration.count, 0);
  EXPECT_EQ(value_okay(&v), 0);
  // value_destroy reports a record that fails the validity check, as this one does, so the
  // contents are let go through zv::release instead.
  zv::release(&v);
}

TEST(AssignEnum, EmptyListIsAnEnumerationThatFailsTheNextCheck) {
  Value v = enumeration({});
  EXPECT_EQ(v.enumeration.count, 0);
  EXPECT_EQ(v.enumeration.current, 0);
  zvtest::StderrCapture err;
  // The assignment accepts an empty list, but the next checked call reports the record and still
  // returns current, which is 0.
  EXPECT_EQ(value_enum_getvalue_asInt(&v), 0);
  EXPECT_TRUE(lines_are(err.text(), {"!!! value_enum_getvalue_asInt: bad value type"}));
  zv::release(&v);
}

TEST(SetValueAsString, CaseBlindFirstMatchWinsOthersChangeNothing) {
  struct Case {
    const char* name;
    int current;
  };
  // The whole name has to match, apart from case: "OF", "OFFF" and "on " select nothing. "auto"
  // gives 2, not 3, because the search stops at "AUTO" before it reaches the item with the exact
  // spelling.
  const Case cases[] = {{"on", 1},   {"OFF", 0},    {"auto", 2}, {"Auto", 2}, {"MANUAL", 3},
                        {"", 3},     {"OF", 3},     {"OFFF", 3}, {"on ", 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Value v = enumeration({"OFF", "ON", "AUTO", "auto"});
    // Starting at 3 makes a missed match visible. The item at 3 can never be selected by name,
    // since "AUTO" at 2 matches first, so a final 3 means that current was left alone.
    value_enum_setvalue_asInt(&v, 3);
    zvtest::StderrCapture err;
    value_enum_setvalue_asString(&v, c.name);
    EXPECT_EQ(value_enum_getvalue_asInt(&v), c.current);
    EXPECT_EQ(err.text(), "");
    value_destroy(&v);
  }
}

TEST(SetValueAsInt, OnlyIndicesWithinCountSelect) {
  struct Case {
    int index;
    int current;
  };
  // With three items the accepted indices are 0 to 2. An index equal to the count, 3, is refused
  // like a negative one: current stays at the 1 set below and nothing is reported.
  const Case cases[] = {{2, 2}, {0, 0}, {3, 1}, {-1, 1}, {INT_MIN, 1}, {INT_MAX, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    Value v = enumeration({"OFF", "ON", "AUTO"});
    value_enum_setvalue_asInt(&v, 1);
    zvtest::StderrCapture err;
    value_enum_setvalue_asInt(&v, c.index);
    EXPECT_EQ(v.enumeration.current, c.current);
    EXPECT_STREQ(value_enum_getvalue_asString(&v), items_of(v)[c.current].c_str());
    EXPECT_EQ(err.text(), "");
    value_destroy(&v);
  }
}

TEST(AssignEnumAsChar, CopiesCountNamesAndKeepsCurrent) {
  char first[] = "ALPHA";
  char second[] = "beta";
  const char* names[] = {first, second, "never read"};
  Value v = fresh();
  // The type has to be set before value_setenum_size, which otherwise reports the record as not
  // being an enumeration.
  v.type = VALUE_ENUMERATION;  // the host's enumeration record
  v.enumeration.current = 1;
  zvtest::StderrCapture err;
  // The array carries no length, so the count stored here tells the next call how many names to
  // read. With 2, the third entry is not reached.
  value_setenum_size(&v, 2);
  value_assign_enum_as_char(&v, names);
  EXPECT_EQ(err.text(), "");
  // Changing the source arrays after the call shows that the items are copies: a list that kept
  // the caller's pointers would now read "XLPHA" and "Xeta".
  first[0] = 'X';
  second[0] = 'X';
  EXPECT_EQ(items_of(v), (std::vector<std::string>{"ALPHA", "beta"}));
  EXPECT_EQ(v.enumeration.count, 2);
  EXPECT_EQ(v.enumeration.current, 1);
  EXPECT_EQ(value_okay(&v), 1);
  value_destroy(&v);
}

// On a cleared record the size check fails (it is not an enumeration yet) and the record,
// holding a count, then fails the validity test; both report and both still act.
TEST(AssignEnumAsChar, FromAClearedRecordReportsBothSteps) {
  const char* names[] = {"A", "B"};
  Value v = fresh();
  zvtest::StderrCapture err;
  value_setenum_size(&v, 2);
  EXPECT_EQ(v.enumeration.count, 2);
  value_assign_enum_as_char(&v, names);
  EXPECT_TRUE(lines_are(err.text(), {"!!! value_setenum_size: value not an enum_value",
                                     "!!! value_assign_enum_as_char: bad value type"}));
  EXPECT_EQ(v.type, VALUE_ENUMERATION);
  EXPECT_EQ(items_of(v), (std::vector<std::string>{"A", "B"}));
  value_destroy(&v);
}

// Refilling an enumeration: the item list it owned is released, not lost (the valgrind and
// sanitizer runs find a leak), and only after the copy, since the names may be its own.
TEST(AssignEnumAsChar, ReplacesTheItemListTheEnumerationOwns) {
  Value v = enumeration({"OLD"});
  // The first name points into the very list that the assignment replaces, so releasing that list
  // before copying would read freed memory.
  const char* names[] = {value_enum_getvalue_asString(&v), "NEW"};
  zvtest::StderrCapture err;
  value_setenum_size(&v, 2);
  value_assign_enum_as_char(&v, names);
  EXPECT_EQ(err.text(), "");
  EXPECT_EQ(items_of(v), (std::vector<std::string>{"OLD", "NEW"}));
  EXPECT_EQ(v.enumeration.count, 2);
  value_destroy(&v);
}

TEST(AssignEnumAsChar, NullNamesReportsAndLeavesAnEmptyItemList) {
  Value v = fresh();
  v.type = VALUE_ENUMERATION;
  value_setenum_size(&v, 3);
  zvtest::StderrCapture err;
  value_assign_enum_as_char(&v, nullptr);
  EXPECT_TRUE(lines_are(err.text(), {"!!! value_assign_enum_as_char: NULL names pointer"}));
  // A null array still gives the record a list, but an empty one, while the count stays 3. Count
  // and list length may therefore disagree, and the string getter returns null because there is no
  // item at current.
  ASSERT_NE(v.enumeration.items, nullptr);
  EXPECT_EQ(ch_length(v.enumeration.items), 0);
  EXPECT_EQ(v.enumeration.count, 3);
  EXPECT_EQ(value_enum_getvalue_asString(&v), nullptr);
  value_destroy(&v);
}

// A null in the array keeps its place as a null item; null names and null items match
// nothing, and the other items are still found.
TEST(Enumeration, NullNamesAndNullItemsMatchNothing) {
  const char* names[] = {"A", nullptr, "C"};
  Value v = fresh();
  v.type = VALUE_ENUMERATION;
  value_setenum_size(&v, 3);
  zvtest::StderrCapture err;
  value_assign_enum_as_char(&v, names);
  ASSERT_EQ(ch_length(v.enumeration.items), 3);
  // Selecting by index looks only at the count, so the null item can be selected, and reading it
  // gives a null pointer rather than an empty text.
  value_enum_setvalue_asInt(&v, 1);
  EXPECT_EQ(value_enum_getvalue_asString(&v), nullptr);
  value_enum_setvalue_asString(&v, nullptr);
  EXPECT_EQ(value_enum_getvalue_asInt(&v), 1);
  // The search has to step over the null item at 1 without comparing it in order to reach "C" at
  // 2.
  value_enum_setvalue_asString(&v, "c");
  EXPECT_EQ(value_enum_getvalue_asInt(&v), 2);
  EXPECT_STREQ(value_enum_getvalue_asString(&v), "C");
  EXPECT_EQ(err.text(), "");
  value_destroy(&v);
}

// A count beyond the items (set by value_setenum_size) never walks off the list.
TEST(Enumeration, CountBeyondTheItemsStopsAtTheEnd) {
  Value v = enumeration({"A"});
  value_setenum_size(&v, 3);
  // The index is tested against the count of 3, not against the single item in the list, so 2 is
  // accepted. The integer getter then returns 2, while the string getter runs out of items and
  // returns null.
  value_enum_setvalue_asInt(&v, 2);
  EXPECT_EQ(value_enum_getvalue_asInt(&v), 2);
  EXPECT_EQ(value_enum_getvalue_asString(&v), nullptr);
  value_enum_setvalue_asString(&v, "zzz");
  EXPECT_EQ(value_enum_getvalue_asInt(&v), 2);
  value_enum_setvalue_asString(&v, "a");
  EXPECT_EQ(value_enum_getvalue_asInt(&v), 0);
  value_destroy(&v);
}

// Wrong types are reported and the enumeration fields are used anyway: on a range, current
// is low and count is high.
TEST(Enumeration, WrongTypeReportsAndStillActsOnTheFields) {
  struct Case {
    const char* label;
    std::function<void(Value*)> run;
    const char* message;
    int low, high;
  };
  // Each row starts from range(1, 5), which reads as current 1 and count 5. Setting index 3 passes
  // because 3 is below 5, and so low becomes 3; setting the size to 9 changes high. The string
  // calls find no list to search in a range, so they change nothing and the getter returns null.
  const Case cases[] = {
      {"setenum_size", [](Value* v) { value_setenum_size(v, 9); },
       "!!! value_setenum_size: value not an enum_value", 1, 9},
      {"setvalue_asInt", [](Value* v) { value_enum_setvalue_asInt(v, 3); },
       "!!! value_enum_setvalue_asInt: value not an enum_value", 3, 5},
      {"setvalue_asString", [](Value* v) { value_enum_setvalue_asString(v, "X"); },
       "!!! value_enum_setvalue_asString: value not an enum_value", 1, 5},
      {"getvalue_asInt", [](Value* v) { EXPECT_EQ(value_enum_getvalue_asInt(v), 1); },
       "!!! value_enum_getvalue_asInt: value not an enum_value", 1, 5},
      {"getvalue_asString", [](Value* v) { EXPECT_EQ(value_enum_getvalue_asString(v), nullptr); },
       "!!! value_enum_getvalue_asString: value not an enum_value", 1, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Value v = range(1, 5);
    zvtest::StderrCapture err;
    c.run(&v);
    EXPECT_TRUE(lines_are(err.text(), {c.message}));
    EXPECT_EQ(v.type, VALUE_RANGE);
    EXPECT_EQ(v.range.low, c.low);
    EXPECT_EQ(v.range.high, c.high);
  }
}

// The setters' fields lie over the pointer of a text, list or item list: a record that owns
// one is reported and left whole, so it still releases cleanly (valgrind and the sanitizers
// see the forged pointer otherwise).
TEST(Setters, LeaveARecordThatOwnsAPointerWhole) {
  struct Case {
    const char* label;
    std::function<void(Value*)> run;
    const char* message;
  };
  const Case cases[] = {
      {"setenum_size", [](Value* v) { value_setenum_size(v, 7); },
       "!!! value_setenum_size: value not an enum_value"},
      {"setvalue_asInt", [](Value* v) { value_enum_setvalue_asInt(v, 0); },
       "!!! value_enum_setvalue_asInt: value not an enum_value"},
      {"SetValAsInt", [](Value* v) { boundednumSetValAsInt(v, 0); },
       "!!! boundednumSetValAsInt: value not an boundednumber_value"},
      {"SetValAsReal", [](Value* v) { boundednumSetValAsReal(v, 0.0); },
       "!!! boundednumSetValAsReal: value not an boundednumber_value"},
      {"SetLowerAsInt", [](Value* v) { boundednumSetLowerAsInt(v, 1 << 30); },
       "!!! boundednumSetLowerAsInt: value not an boundednumber_value"},
      {"SetLowerAsReal", [](Value* v) { boundednumSetLowerAsReal(v, 1e300); },
       "!!! boundednumSetLowerAsReal: value not an boundednumber_value"},
      {"SetUpperAsInt", [](Value* v) { boundednumSetUpperAsInt(v, -(1 << 30)); },
       "!!! boundednumSetUpperAsInt: value not an boundednumber_value"},
      {"SetUpperAsReal", [](Value* v) { boundednumSetUpperAsReal(v, -1e300); },
       "!!! boundednumSetUpperAsReal: value not an boundednumber_value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Value text = fresh();
    value_assign_string(&text, strdup("kept"));
    // The snapshot includes the text pointer itself, so a setter that wrote even one byte over it
    // would fail the comparison before value_destroy frees the text.
    const std::vector<unsigned char> before = bytes(text);
    zvtest::StderrCapture err;
    c.run(&text);
    EXPECT_TRUE(lines_are(err.text(), {c.message}));
    EXPECT_EQ(bytes(text), before);
    EXPECT_STREQ(text.text, "kept");
    value_destroy(&text);
  }
  // Bounded-number fields also lie over an enumeration's item list.
  Value e = enumeration({"A", "B"});
  zvtest::StderrCapture err;
  boundednumSetValAsReal(&e, 1.0);
  EXPECT_TRUE(lines_are(err.text(), {"!!! boundednumSetValAsReal: value not an boundednumber_value"}));
  EXPECT_EQ(items_of(e), (std::vector<std::string>{"A", "B"}));
  value_destroy(&e);
}

// A record that owns a text has no count to read: its text is released and it becomes an
// enumeration with no names, instead of reading half a pointer as the count.
TEST(AssignEnumAsChar, OverARecordThatOwnsATextGivesNoNames) {
  Value v = fresh();
  value_assign_string(&v, strdup("gone"));
  const char* names[] = {"A", "B"};
  zvtest::StderrCapture err;
  // No value_setenum_size comes first, since on a text record it would only report and change
  // nothing. The text is a valid record, so the switch to an enumeration is silent, and both names
  // are left unread.
  value_assign_enum_as_char(&v, names);
  EXPECT_EQ(err.text(), "");
  EXPECT_EQ(v.type, VALUE_ENUMERATION);
  EXPECT_TRUE(items_of(v).empty());
  value_destroy(&v);
}

// A real keeps its magnitude where an enumeration keeps its item list: it is never walked.
TEST(Enumeration, RealNumberIsNotWalkedAsAList) {
  Value v = fresh();
  value_assign_double(&v, 1.5, 0, 0);
  v.enumeration.count = 2;  // the alignment bytes after ival: a walk would be attempted
  zvtest::StderrCapture err;
  // Treating the bytes of 1.5 as a list pointer would follow a meaningless address. Both string
  // calls must stop after the type report, even with a count that invites a search.
  value_enum_setvalue_asString(&v, "X");
  EXPECT_EQ(value_enum_getvalue_asString(&v), nullptr);
  EXPECT_TRUE(lines_are(err.text(), {"!!! value_enum_setvalue_asString: value not an enum_value",
                                     "!!! value_enum_getvalue_asString: value not an enum_value"}));
  EXPECT_EQ(v.number.rval, 1.5);
}

TEST(Enumeration, InvalidRecordReportsValidityThenType) {
  Value v = bad_logical();
  zvtest::StderrCapture err;
  // A record can fail both checks, and the validity line comes before the type line.
  // value_setenum_size adds only the type line.
  value_enum_setvalue_asInt(&v, 0);
  value_setenum_size(&v, 0);  // makes no validity test
  EXPECT_TRUE(lines_are(err.text(), {"!!! value_enum_setvalue_asInt: bad value type",
                                     "!!! value_enum_setvalue_asInt: value not an enum_value",
                                     "!!! value_setenum_size: value not an enum_value"}));
}

// ---- Bounded numbers ------------------------------------------------------------------------

Number integer(int n) { return Number{n, 0.0, 20, 3, 1, 0}; }
Number real(double x) { return Number{0, x, 20, 3, 0, 0}; }

// Field by field, as the library stores numbers: the record is compared byte for byte.
using zv::put_number;

// Starts from a fresh record and fills the three numbers field by field, so two records built
// alike also agree in their padding. Nothing is checked here: the value may lie outside its
// bounds, or the lower bound above the upper.
Value bounded(const Number& value, const Number& lower, const Number& upper) {
  Value v = fresh();
  v.type = VALUE_BOUNDEDNUMBER;
  put_number(v.bounded.value, value);
  put_number(v.bounded.lower, lower);
  put_number(v.bounded.upper, upper);
  return v;
}

using IntOp = void (*)(Value*, int) noexcept;
using RealOp = void (*)(Value*, double) noexcept;

TEST(Bounded, IntegerStepByStep) {
  struct Step {
    const char* label;
    IntOp op;
    int n;
    int value, lower, upper;
  };
  // Each row starts from the record the previous row left, so the order matters. The two bounds
  // are not held in order against each other: upper 3 pulls the value from 10 to 3 while lower
  // stays 7, so 5 is then refused as below 7, and lower 8 lifts the value to 8 although upper is
  // 3.
  const Step steps[] = {
      {"value above upper ignored", boundednumSetValAsInt, 11, 5, 0, 10},
      {"value below lower ignored", boundednumSetValAsInt, -1, 5, 0, 10},
      {"lower bound inclusive", boundednumSetValAsInt, 0, 0, 0, 10},
      {"upper bound inclusive", boundednumSetValAsInt, 10, 10, 0, 10},
      {"lower below value", boundednumSetLowerAsInt, 7, 10, 7, 10},
      {"upper pulls value down", boundednumSetUpperAsInt, 3, 3, 7, 3},
      {"value below lower 7 ignored", boundednumSetValAsInt, 5, 3, 7, 3},
      {"lower pulls value up", boundednumSetLowerAsInt, 8, 8, 8, 3},
      {"lower INT_MIN", boundednumSetLowerAsInt, INT_MIN, 8, INT_MIN, 3},
      {"upper INT_MAX", boundednumSetUpperAsInt, INT_MAX, 8, INT_MIN, INT_MAX},
  };
  Value v = bounded(integer(5), integer(0), integer(10));
  zvtest::StderrCapture err;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.label);
    s.op(&v, s.n);
    EXPECT_EQ(v.bounded.value.ival, s.value);
    EXPECT_EQ(v.bounded.lower.ival, s.lower);
    EXPECT_EQ(v.bounded.upper.ival, s.upper);
  }
  EXPECT_EQ(err.text(), "");
}

TEST(Bounded, RealStepByStep) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Step {
    const char* label;
    RealOp op;
    double x;
    double value, lower, upper;
  };
  // These rows also build on each other. NaN compares false with everything, so it is kept out
  // only if a value must pass both range comparisons; a test for being outside the range would let
  // it in. At the end, raising upper to 4.0 leaves the value at 1.0, below lower 3.0: only the
  // bound being set can pull it.
  const Step steps[] = {
      {"lower bound accepted", boundednumSetValAsReal, 1.5, 1.5, 1.5, 2.5},
      {"upper bound accepted", boundednumSetValAsReal, 2.5, 2.5, 1.5, 2.5},
      {"above upper ignored", boundednumSetValAsReal, 2.6, 2.5, 1.5, 2.5},
      {"NaN ignored", boundednumSetValAsReal, nan, 2.5, 1.5, 2.5},
      {"lower pulls value up", boundednumSetLowerAsReal, 3.0, 3.0, 3.0, 2.5},
      {"upper pulls value down", boundednumSetUpperAsReal, 1.0, 1.0, 3.0, 1.0},
      {"upper above value", boundednumSetUpperAsReal, 4.0, 1.0, 3.0, 4.0},
  };
  Value v = bounded(real(2.0), real(1.5), real(2.5));
  zvtest::StderrCapture err;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.label);
    s.op(&v, s.x);
    EXPECT_EQ(v.bounded.value.rval, s.value);
    EXPECT_EQ(v.bounded.lower.rval, s.lower);
    EXPECT_EQ(v.bounded.upper.rval, s.upper);
  }
  EXPECT_EQ(err.text(), "");
}

// The set number takes the operation's form and loses a bad mark; ptype and uom stay.
TEST(Bounded, SetNumbersTakeTheirFormAndKeepTheirUnit) {
  Number bad_int = integer(0);
  bad_int.is_bad = 1;
  // The bounds start in real form and marked bad, yet the value is accepted: the form of the value
  // decides, and its ival is compared with theirs. 4 lies within -5 to 5, and the new bounds -4
  // and 6 do not move it.
  Value i = bounded(bad_int, Number{-5, 0.0, 20, 3, 0, 1}, Number{5, 0.0, 20, 3, 0, 1});
  boundednumSetValAsInt(&i, 4);
  boundednumSetLowerAsInt(&i, -4);
  boundednumSetUpperAsInt(&i, 6);
  for (const Number* n : {&i.bounded.value, &i.bounded.lower, &i.bounded.upper}) {
    EXPECT_EQ(n->is_integer, 1);
    EXPECT_EQ(n->is_bad, 0);
    EXPECT_EQ(n->ptype, 20);
    EXPECT_EQ(n->uom, 3);
  }
  Number bad_real = real(0.5);
  bad_real.is_bad = 1;
  // The mirror case: the value is real while the bounds are marked as integers, and the comparison
  // uses their rval, 0.0 and 1.0.
  Value r = bounded(bad_real, Number{0, 0.0, 20, 3, 1, 1}, Number{0, 1.0, 20, 3, 1, 1});
  boundednumSetValAsReal(&r, 0.25);
  boundednumSetLowerAsReal(&r, 0.125);
  boundednumSetUpperAsReal(&r, 0.75);
  for (const Number* n : {&r.bounded.value, &r.bounded.lower, &r.bounded.upper}) {
    EXPECT_EQ(n->is_integer, 0);
    EXPECT_EQ(n->is_bad, 0);
    EXPECT_EQ(n->ptype, 20);
    EXPECT_EQ(n->uom, 3);
  }
  EXPECT_EQ(r.bounded.value.rval, 0.25);
}

// Byte for byte: each operation writes exactly the fields it names and nothing else (a bound
// that pulls the value along moves only its magnitude, not its flags). On a record of
// another type the check reports and the same fields are written all the same.
TEST(Bounded, WritesOnlyTheNamedFields) {
  // The change function is applied to a copy of the record taken before the call, and the two are
  // then compared in full. A case must therefore spell out every field the call writes, including
  // the value that a bound pulls along.
  struct Case {
    const char* label;
    std::function<void(Value*)> call;
    std::function<void(Value&)> change;  // what the call must do to the record
    bool integer_form;
    ValueType type = VALUE_BOUNDEDNUMBER;
    const char* type_line = nullptr;  // the check's message on a record of another type
  };
  // The edit made to the number a call names directly: magnitude, form and a cleared bad mark. A
  // value that is merely pulled along does not get this edit.
  auto pulled_int = [](Number& n, int x) {
    n.ival = x;
    n.is_integer = 1;
    n.is_bad = 0;
  };
  auto pulled_real = [](Number& n, double x) {
    n.rval = x;
    n.is_integer = 0;
    n.is_bad = 0;
  };
  // The integer magnitudes start as value 5, lower -5 and upper 9, the real ones as 1.0, -3.0 and
  // 3.0. Lower 8 exceeds 5 and drags the value to 8, while a bound of exactly 5 leaves it. Real
  // upper -4.0 takes the value down to -4.0, even below the lower bound -3.0.
  const Case cases[] = {
      {"int value within", [](Value* v) { boundednumSetValAsInt(v, 7); },
       [&](Value& e) { pulled_int(e.bounded.value, 7); }, true},
      {"int lower, value pulled up", [](Value* v) { boundednumSetLowerAsInt(v, 8); },
       [&](Value& e) {
         pulled_int(e.bounded.lower, 8);
         // Only the magnitude follows the bound, so the value is still marked bad afterwards.
         e.bounded.value.ival = 8;
       },
       true},
      {"int lower at the value, not pulled", [](Value* v) { boundednumSetLowerAsInt(v, 5); },
       [&](Value& e) { pulled_int(e.bounded.lower, 5); }, true},
      {"int upper, value pulled down", [](Value* v) { boundednumSetUpperAsInt(v, -2); },
       [&](Value& e) {
         pulled_int(e.bounded.upper, -2);
         e.bounded.value.ival = -2;
       },
       true},
      {"int upper at the value, not pulled", [](Value* v) { boundednumSetUpperAsInt(v, 5); },
       [&](Value& e) { pulled_int(e.bounded.upper, 5); }, true},
      {"real value within", [](Value* v) { boundednumSetValAsReal(v, -0.5); },
       [&](Value& e) { pulled_real(e.bounded.value, -0.5); }, false},
      {"real lower, value pulled up", [](Value* v) { boundednumSetLowerAsReal(v, 4.0); },
       [&](Value& e) {
         pulled_real(e.bounded.lower, 4.0);
         e.bounded.value.rval = 4.0;
       },
       false},
      {"real upper, value pulled down", [](Value* v) { boundednumSetUpperAsReal(v, -4.0); },
       [&](Value& e) {
         pulled_real(e.bounded.upper, -4.0);
         e.bounded.value.rval = -4.0;
       },
       false},
      {"int lower on an integer number record", [](Value* v) { boundednumSetLowerAsInt(v, 8); },
       [&](Value& e) {
         // Neither a number nor a range owns a pointer, so the mismatch is reported and the write
         // goes ahead, unlike on a text record, which is left whole.
         pulled_int(e.bounded.lower, 8);
         e.bounded.value.ival = 8;
       },
       true, VALUE_NUMBER, "!!! boundednumSetLowerAsInt: value not an boundednumber_value"},
      {"real upper on a range record", [](Value* v) { boundednumSetUpperAsReal(v, -4.0); },
       [&](Value& e) {
         pulled_real(e.bounded.upper, -4.0);
         e.bounded.value.rval = -4.0;
       },
       false, VALUE_RANGE, "!!! boundednumSetUpperAsReal: value not an boundednumber_value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Marked bounds and a bad value, with the magnitudes of both forms in place, so that a
    // flag or magnitude written by mistake shows.
    const uint8_t form = c.integer_form ? 1 : 0;
    Number value{5, 1.0, 20, 3, form, 1};
    // The bounds begin in the opposite form, so the switch of is_integer shows, and each number
    // has its own ptype and uom, so mixing up two of them shows as well. The cast is needed
    // because 1 - form is an int, which braces do not narrow to uint8_t.
    Number lower{-5, -3.0, 21, 4, uint8_t(1 - form), 1};
    Number upper{9, 3.0, 22, 5, uint8_t(1 - form), 1};
    Value v = bounded(value, lower, upper);
    // The type is replaced after building, because bounded() marks the record as a bounded number.
    v.type = c.type;
    Value expect;
    // Copies the raw bytes, padding included, which a plain struct assignment need not preserve
    // and the byte comparison would notice.
    std::memcpy(static_cast<void*>(&expect), &v, sizeof v);
    c.change(expect);
    zvtest::StderrCapture err;
    c.call(&v);
    EXPECT_EQ(bytes(v), bytes(expect));
    if (c.type_line) {
      EXPECT_TRUE(lines_are(err.text(), {c.type_line}));
    } else {
      EXPECT_EQ(err.text(), "");
    }
  }
}

struct BoundedOp {
  const char* name;
  std::function<void(Value*)> call;  // with an argument that would change the record
  bool integer_form;
};

// One row per setter, shared by the two tests below. The names are used to build the expected
// messages, so they must match the text the library prints.
std::vector<BoundedOp> bounded_ops() {
  return {
      {"boundednumSetValAsInt", [](Value* v) { boundednumSetValAsInt(v, 1); }, true},
      {"boundednumSetLowerAsInt", [](Value* v) { boundednumSetLowerAsInt(v, 100); }, true},
      {"boundednumSetUpperAsInt", [](Value* v) { boundednumSetUpperAsInt(v, -100); }, true},
      {"boundednumSetValAsReal", [](Value* v) { boundednumSetValAsReal(v, 1.0); }, false},
      {"boundednumSetLowerAsReal", [](Value* v) { boundednumSetLowerAsReal(v, 100.0); }, false},
      {"boundednumSetUpperAsReal", [](Value* v) { boundednumSetUpperAsReal(v, -100.0); }, false},
  };
}

TEST(Bounded, OtherFormChangesNothing) {
  for (const BoundedOp& op : bounded_ops()) {
    SCOPED_TRACE(op.name);
    // Both fields of every number are in range, so only the form check stops the change.
    Number value{0, 0.0, 20, 3, 0, 0}, lower{-10, -10.0, 20, 3, 0, 0}, upper{10, 10.0, 20, 3, 0, 0};
    // Only the value is turned to the other form; the bounds stay as they are. For example, lower
    // 100 would drag the value 0 up to 100 if the form were ignored. A mismatch of form is silent,
    // unlike a mismatch of type.
    value.is_integer = op.integer_form ? 0 : 1;
    Value v = bounded(value, lower, upper);
    const auto before = bytes(v);
    zvtest::StderrCapture err;
    op.call(&v);
    EXPECT_EQ(bytes(v), before);
    EXPECT_EQ(err.text(), "");
  }
}

TEST(Bounded, ChecksReportWrongAndInvalidRecords) {
  for (const BoundedOp& op : bounded_ops()) {
    SCOPED_TRACE(op.name);
    const std::string bad = std::string("!!! ") + op.name + ": bad value type";
    const std::string wrong = std::string("!!! ") + op.name + ": value not an boundednumber_value";
    Value r = range(0, 0);
    {
      // The inner scope ends this capture before the next one opens, so that each holds only the
      // lines of its own call. A range is a valid record, so only the type line appears here,
      // while the bad logical below gives the validity line first.
      zvtest::StderrCapture err;
      op.call(&r);
      EXPECT_TRUE(lines_are(err.text(), {wrong.c_str()}));
    }
    Value v = bad_logical();
    zvtest::StderrCapture err;
    op.call(&v);
    EXPECT_TRUE(lines_are(err.text(), {bad.c_str(), wrong.c_str()}));
  }
}

}  // namespace
