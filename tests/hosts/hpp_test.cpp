// The C++ layer (zinvalue/zinvalue.hpp) against the shared libraries, as a host uses it.
#include <zinvalue/zinvalue.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace zv = zinvalue;

namespace {

// Every test leaves checked mode as it found it, even when an assertion fails midway.
class Hpp : public ::testing::Test {
 protected:
  // Checked mode is not tied to one object, so a test that left it on would make the deliberately
  // bad results of a later test throw instead of being compared.
  void TearDown() override { zv::Value::checked(false); }
};

// A row with printed text must parse and print so; a row with null must fail with the given cause
// and exact text. In the good rows cause is just value-initialized and is not compared.
TEST_F(Hpp, ParseGivesTheNumberOrTheCause) {
  struct Row {
    const char* text;
    const char* printed;  // null: an error
    zv::Cause cause;
    const char* what;
  };
  // Printing tells integers from reals: 25 stays bare, while 1.5D3, with D as the exponent letter,
  // is the real 1500 and prints with {NONE}. Unit names are read in either case and print in
  // capitals, so {kg} comes back as {KG}.
  const Row rows[] = {
      {"25 {C}", "25 {C}", {}, nullptr},
      {"2.5 {kg}", "2.5 {KG}", {}, nullptr},
      {"25", "25", {}, nullptr},
      {"-3", "-3", {}, nullptr},
      {"1.5D3", "1500 {NONE}", {}, nullptr},
      {"25 {NONE}", "25 {NONE}", {}, nullptr},
      {"25 {FURLONG}", nullptr, zv::Cause::UnknownUnit, "unknown unit: '25 {FURLONG}': no unit is named 'FURLONG'"},
      {"25 {}", nullptr, zv::Cause::UnknownUnit, "unknown unit: '25 {}': no unit is named ''"},
      {" 25 {C}", nullptr, zv::Cause::TextAroundNumber, "text around the number: ' 25 {C}' has blanks around the number"},
      {"25 {C}\t", nullptr, zv::Cause::TextAroundNumber, "text around the number: '25 {C}\t' has blanks around the number"},
      {"25 kg", nullptr, zv::Cause::TextAroundNumber, "text around the number: '25 kg' is more than a number"},
      {"25 {C", nullptr, zv::Cause::TextAroundNumber, "text around the number: '25 {C' is more than a number"},
      {"1e400", nullptr, zv::Cause::OutOfRange, "out of range: '1e400' is beyond the range of a number"},
      {"1e400 {KG}", nullptr, zv::Cause::OutOfRange, "out of range: '1e400 {KG}' is beyond the range of a number"},
      {"abc", nullptr, zv::Cause::NotANumber, "not a number: 'abc' is not a number"},
      {"", nullptr, zv::Cause::NotANumber, "not a number: '' is not a number"},
      {"   ", nullptr, zv::Cause::NotANumber, "not a number: '   ' is not a number"},
      {"{C}", nullptr, zv::Cause::NotANumber, "not a number: '{C}' is not a number"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    zv::Result<zv::Value> got = zv::parse(row.text);
    if (row.printed != nullptr) {
      // This must be an ASSERT, since the lines below dereference the result. It leaves the whole
      // test on failure, so later rows are not tried; the trace above names the row that stopped
      // it.
      ASSERT_TRUE(got.has_value()) << got.error().what();
      EXPECT_EQ(got->str(), row.printed);
      EXPECT_EQ(got.value().str(), row.printed);
    } else {
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error().cause(), row.cause);
      EXPECT_STREQ(got.error().what(), row.what);
      // A refused parse says everything in what(). The separate message() holds a line the library
      // wrote, and here there is none.
      EXPECT_EQ(got.error().message(), "");
      EXPECT_THROW(got.value(), zv::Error);
      // A failed result falls back to the given value, and the integer 7 prints without {NONE}.
      EXPECT_EQ(got.value_or(zv::Value(7)).str(), "7");
    }
  }
}

TEST_F(Hpp, ParseOfATextWithANulIsRefused) {
  // The length 6 counts the NUL: 2, 5, NUL, {, C, }. Without it the string would end at the NUL
  // and hold just 25, which parses well, and the test would no longer reach the case it names.
  const std::string text("25\0{C}", 6);
  zv::Result<zv::Value> got = zv::parse(text);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().cause(), zv::Cause::NotANumber);
}

// Each constructor is checked through the C record beneath it: its type tag, the library's own
// value_okay and its printed form. The text 100 %d must come back unchanged, so text must not be
// used as a format on the way to being printed.
TEST_F(Hpp, ConstructorsMakeTheRecordsTheCFunctionsMake) {
  struct Row {
    const char* label;
    zv::Value value;
    ValueType type;
    const char* printed;
  };
  const Row rows[] = {
      {"undefined", zv::Value(), VALUE_UNDEFINED, "!!!UNDEFINED!!!"},
      {"int", zv::Value(7), VALUE_NUMBER, "7"},
      {"double", zv::Value(2.5), VALUE_NUMBER, "2.5 {NONE}"},
      {"string", zv::Value(std::string_view("hello")), VALUE_STRING, "hello"},
      {"string with %", zv::Value("100 %d"), VALUE_STRING, "100 %d"},
      {"empty string", zv::Value(""), VALUE_STRING, ""},
      {"number in KG", zv::Value::number(2.5, "KG"), VALUE_NUMBER, "2.5 {KG}"},
      {"number in LB", zv::Value::number(2, "lb"), VALUE_NUMBER, "2 {LB}"},
      {"identifier", zv::Value::identifier("FEED.T"), VALUE_IDENTIFIER, "FEED.T"},
      {"logical", zv::Value::logical(true), VALUE_LOGICAL, "TRUE"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    EXPECT_EQ(row.value.type(), row.type);
    // value_okay takes a pointer to a non-const Value while record() of a const value gives a
    // const one, hence the cast.
    EXPECT_EQ(value_okay(const_cast<Value*>(row.value.record())), 1);
    EXPECT_EQ(row.value.str(), row.printed);
  }
  const zv::Value seven(7);
  // An integer keeps its value in ival under PTYPE_INTEGER, which is why it prints as 7 and not as
  // 7 {NONE}.
  EXPECT_EQ(seven.record()->number.ival, 7);
  EXPECT_EQ(seven.record()->number.ptype, PTYPE_INTEGER);
  // si() gives kilograms whatever the unit shown: 2 lb is 2 * 0.45359237 = 0.90718474.
  EXPECT_DOUBLE_EQ(zv::Value::number(2, "LB").si(), 2 * 0.45359237);
}

// Value::number has no Result to return, so an unknown unit comes out as an exception. Its text
// names the unit alone, whereas parse also quotes the whole input.
TEST_F(Hpp, NumberOfAnUnknownUnitThrows) {
  try {
    zv::Value::number(1, "FURLONG");
    FAIL() << "no exception";
  } catch (const zv::Error& e) {
    EXPECT_EQ(e.cause(), zv::Cause::UnknownUnit);
    EXPECT_STREQ(e.what(), "unknown unit: no unit is named 'FURLONG'");
  }
}

// Ownership is followed by comparing raw pointers: adopting and moving must keep the same chain or
// text buffer, copying must make a new one.
TEST_F(Hpp, CopiesShareNothingAndMovesLeaveTheSourceUndefined) {
  Value record;
  value_init(&record);
  chain items = ch_create();
  for (const char* text : {"a", "bc"}) {
    // malloc leaves the record's bytes indeterminate, so value_init has to come before any call
    // that looks at what the record holds.
    auto* item = static_cast<Value*>(std::malloc(sizeof(Value)));
    value_init(item);
    value_assign_string(item, strdup(text));
    ch_addtoend(items, item);
  }
  value_assign_list(&record, items);
  // adopt takes over the contents and resets the C record to undefined, so the record is not
  // destroyed here; list now owns the very chain built above.
  zv::Value list = zv::Value::adopt(record);
  EXPECT_EQ(record.type, VALUE_UNDEFINED);
  EXPECT_EQ(list.record()->list, items);
  zv::Value copy(list);
  EXPECT_NE(copy.record()->list, list.record()->list);
  // Overwriting the original drops its list. The copy must still print both items, which it could
  // not do reliably if it shared the chain or the item texts.
  list = zv::Value(1);
  EXPECT_EQ(copy.str(), "[ a , bc ]");

  zv::Value text("hello");
  // This address is compared after the move construction, the move assignment and the release
  // below; equality each time shows that the buffer was handed on and not duplicated.
  const char* held = text.record()->text;
  zv::Value moved(std::move(text));
  EXPECT_EQ(moved.record()->text, held);
  EXPECT_TRUE(text.is_undefined());  // NOLINT: the moved-from state is part of the contract
  zv::Value assigned;
  assigned = std::move(moved);
  EXPECT_EQ(assigned.record()->text, held);
  EXPECT_TRUE(moved.is_undefined());  // NOLINT

  // The alias names the same object, so the next two assignments are a self-copy and a self-move.
  // Either would lose the text if the target were cleared before the source was read.
  zv::Value& alias = assigned;
  assigned = alias;
  EXPECT_EQ(assigned.str(), "hello");
  assigned = std::move(alias);
  EXPECT_EQ(assigned.str(), "hello");

  // After release_record the wrapper is undefined and no longer frees the text; the caller owns
  // the raw record and has to pass it to value_destroy.
  Value raw = assigned.release_record();
  EXPECT_TRUE(assigned.is_undefined());
  EXPECT_EQ(raw.text, held);
  value_destroy(&raw);
}

// The operators do not throw here because checked mode is off: adding metres to seconds and
// dividing by zero give a bad number, and a word that is no number gives undefined.
TEST_F(Hpp, OperatorsAreTheLibrarysArithmetic) {
  struct Row {
    const char* label;
    zv::Value result;
    const char* printed;
  };
  const zv::Value kg = zv::Value::number(2.5, "KG"), g = zv::Value::number(500, "G");
  const zv::Value flow = zv::Value::number(2, "KG/S"), hour = zv::Value::number(1, "H");
  // Results take the unit of the left operand where kinds agree: 2.5 kg + 500 g is 3 {KG}. Across
  // kinds the units combine: 2 KG/S for 1 H is 2 * 3600 = 7200 {KG}. Integer division stays an
  // integer when it is exact (8 / 2 is 4) and turns real otherwise (7 / 2 is 3.5 {NONE}).
  const Row rows[] = {
      {"kg + g", kg + g, "3 {KG}"},
      {"kg - g", kg - g, "2 {KG}"},
      {"flow * hour", flow * hour, "7200 {KG}"},
      {"kg / 2", kg / 2, "1.25 {KG}"},
      {"7 / 2", zv::Value(7) / 2, "3.5 {NONE}"},
      {"8 / 2", zv::Value(8) / 2, "4"},
      {"2 ** 10", pow(zv::Value(2), zv::Value(10)), "1024"},
      {"-kg", -kg, "-2.5 {KG}"},
      {"text + 1", zv::Value("2") + 1, "3"},
      {"m + s", zv::Value::number(1, "M") + zv::Value::number(1, "S"), "!!!Bad Number!!!"},
      {"1 / 0", zv::Value(1) / 0, "!!!Bad Number!!!"},
      {"word + 1", zv::Value("word") + 1, "!!!UNDEFINED!!!"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    EXPECT_EQ(row.result.str(), row.printed);
  }
  // The running value in kilograms is 2.5, then 3, 2, 4 and finally 1. Starting from a copy leaves
  // kg itself unchanged, as it is const.
  zv::Value sum = kg;
  sum += g;
  sum -= zv::Value::number(1, "KG");
  sum *= 2;
  sum /= 4;
  EXPECT_EQ(sum.str(), "1 {KG}");
}

TEST_F(Hpp, ComparisonsAreFalseWhenTheLibraryCannotCompare) {
  struct Row {
    const char* label;
    zv::Value a, b;
    bool less, greater, equal;
  };
  // Two texts compare as text, so '10' is less than '9' by its first character; a text beside a
  // number compares as a number, so '10' is greater than 9.
  const Row rows[] = {
      {"1 kg, 500 g", zv::Value::number(1, "KG"), zv::Value::number(500, "G"), false, true, false},
      {"1000 g, 1 kg", zv::Value::number(1000, "G"), zv::Value::number(1, "KG"), false, false, true},
      {"2, 3", zv::Value(2), zv::Value(3), true, false, false},
      {"'10' and 9", zv::Value("10"), zv::Value(9), false, true, false},
      {"'10' and '9'", zv::Value("10"), zv::Value("9"), true, false, false},
      {"metre and second", zv::Value::number(1, "M"), zv::Value::number(1, "S"), false, false, false},
      {"undefined and 1", zv::Value(), zv::Value(1), false, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    EXPECT_EQ(row.a < row.b, row.less);
    EXPECT_EQ(row.a > row.b, row.greater);
    EXPECT_EQ(row.a == row.b, row.equal);
    // For operands that cannot be compared, such as a metre and a second, != is the one operator
    // that holds, being the plain negation of ==.
    EXPECT_EQ(row.a != row.b, !row.equal);
    // <= has to be built from less or equal, not from the negation of >. For a metre and a second
    // the negation would wrongly give true.
    EXPECT_EQ(row.a <= row.b, row.less || row.equal);
    EXPECT_EQ(row.a >= row.b, row.greater || row.equal);
  }
}

TEST_F(Hpp, UnitsAndMagnitudes) {
  struct Row {
    const char* label;
    zv::Value value;
    const char* unit;  // for in() and to()
    double si, magnitude, in;
    const char* ptype_name;
    const char* unit_name;
    const char* shown;  // to(unit).str()
  };
  // The expected figures follow from the unit definitions: 25 C is 25 + 273.15 = 298.15 K and 25 *
  // 1.8 + 32 = 77 F; 2.5 kg is 2.5 / 0.45359237 = 5.51156 lb. An integer has its own ptype name
  // but an empty unit name, unlike a plain real, whose unit is NONE.
  const Row rows[] = {
      {"25 C in F", *zv::parse("25 {C}"), "F", 298.15, 25, 77, "TEMPERATURE", "C", "77 {F}"},
      {"2.5 kg in lb", *zv::parse("2.5 {KG}"), "LB", 2.5, 2.5, 2.5 / 0.45359237, "MASS", "KG", "5.51156 {LB}"},
      {"1 bar in psi", *zv::parse("1 {BAR}"), "PSI", 1e5, 1, 14.503773773, "PRESSURE", "BAR", "14.5038 {PSI}"},
      {"plain 2.5", zv::Value(2.5), "NONE", 2.5, 2.5, 2.5, "UNTYPED", "NONE", "2.5 {NONE}"},
      {"integer 7", zv::Value(7), "NONE", 7, 7, 7, "INTEGER", "", "7"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    // The tolerances are relative, scaled by the expected value. A row expecting 0 would therefore
    // have a tolerance of 0 and demand an exact match.
    EXPECT_NEAR(row.value.si(), row.si, 1e-9 * std::fabs(row.si));
    EXPECT_NEAR(row.value.magnitude(), row.magnitude, 1e-9 * std::fabs(row.magnitude));
    EXPECT_NEAR(row.value.in(row.unit), row.in, 1e-6 * std::fabs(row.in));
    EXPECT_EQ(row.value.ptype_name(), row.ptype_name);
    EXPECT_EQ(row.value.unit_name(), row.unit_name);
    EXPECT_EQ(row.value.to(row.unit).str(), row.shown);
  }
  // as_untyped drops the unit but keeps the magnitude shown, so the result is 5.51156 and not the
  // 2.5 held in SI.
  EXPECT_EQ(zv::parse("2.5 {KG}")->to("LB").as_untyped().str(), "5.51156 {NONE}");
  // as gives a plain number a unit without converting what is shown: 2 becomes 2 {BAR}, and its SI
  // value becomes 2 * 1e5 = 2e5.
  EXPECT_EQ(zv::Value(2.0).as("BAR").str(), "2 {BAR}");
  EXPECT_DOUBLE_EQ(zv::Value(2.0).as("BAR").si(), 2e5);
  EXPECT_TRUE(zv::Value::number(1, "KG").is_typed());
  EXPECT_FALSE(zv::Value(1.0).is_typed());
  EXPECT_FALSE(zv::Value(1).is_typed());
}

// These readings return a bare double, which has no room for a failure, so they throw even though
// checked mode is off.
TEST_F(Hpp, ReadingsOfWhatIsNoGoodNumberThrow) {
  struct Row {
    const char* label;
    zv::Value value;
    zv::Cause cause;
    const char* what;  // of si()
  };
  const Row rows[] = {
      {"string", zv::Value("abc"), zv::Cause::NotANumber, "not a number: si of abc"},
      {"undefined", zv::Value(), zv::Cause::NotANumber, "not a number: si of !!!UNDEFINED!!!"},
      {"bad", zv::Value(1) / 0, zv::Cause::BadNumber, "bad number: si of a bad number"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    try {
      (void)row.value.si();
      ADD_FAILURE() << "no exception";
    } catch (const zv::Error& e) {
      EXPECT_EQ(e.cause(), row.cause);
      EXPECT_STREQ(e.what(), row.what);
    }
    EXPECT_THROW((void)row.value.magnitude(), zv::Error);
    EXPECT_THROW((void)row.value.in("KG"), zv::Error);
    // A bad number is still a number and has the ptype UNTYPED; a string or an undefined value has
    // no ptype, and the name is empty instead of an exception.
    EXPECT_EQ(row.value.ptype_name(), row.value.is_bad() ? "UNTYPED" : "");
  }
}

TEST_F(Hpp, InThrowsWhereToLeavesTheNumberAsItWas) {
  zv::Messages messages;  // the library's lines are caught here, not on standard error
  const zv::Value t = *zv::parse("25 {C}");
  // Outside checked mode a conversion to another kind hands back the number unchanged, and the
  // line written to the pipe is the only sign of failure.
  EXPECT_EQ(t.to("KG").str(), "25 {C}");
  EXPECT_EQ(messages.text(), "!! unable to change the UOM of 25 {C} to {KG}\n");
  // Emptied here so that the last check of the test sees just what in() writes.
  messages.clear();
  try {
    (void)t.in("KG");
    FAIL() << "no exception";
  } catch (const zv::Error& e) {
    EXPECT_EQ(e.cause(), zv::Cause::UnitChange);
    EXPECT_STREQ(e.what(), "unit not changed: 25 {C} # KG");
    // The message in the error is the same line that to() wrote, without its trailing newline.
    EXPECT_EQ(e.message(), "!! unable to change the UOM of 25 {C} to {KG}");
  }
  EXPECT_EQ(messages.text(), "") << "the error carries the line instead";
}

TEST_F(Hpp, CheckedThrowsTheReasonOfAnUndefinedOrBadResult) {
  struct Row {
    const char* label;
    zv::Value value;
    zv::Cause cause;
    const char* what;
  };
  // The rows are built while checked mode is off; with it on, the sum and the product would throw
  // here, before checked() was given anything to examine.
  const Row rows[] = {
      {"bad", zv::Value::number(1, "M") + zv::Value::number(1, "S"), zv::Cause::BadNumber, "bad number: the result is a bad number"},
      {"undefined", zv::Value("word") * 2, zv::Cause::Undefined, "undefined result: the result is undefined"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    try {
      zv::checked(row.value);
      ADD_FAILURE() << "no exception";
    } catch (const zv::Error& e) {
      EXPECT_EQ(e.cause(), row.cause);
      EXPECT_STREQ(e.what(), row.what);
    }
  }
  EXPECT_EQ(zv::checked(zv::Value(1) + 2).str(), "3");
  EXPECT_EQ(zv::Value::checked(zv::Value(1) + "2").str(), "3");
  EXPECT_THROW(zv::Value::checked(zv::Value(1) / 0), zv::Error);
  EXPECT_FALSE(zv::Value::checked()) << "checking one value sets no mode";
}

TEST_F(Hpp, CheckedModeThrowsFromEachOperationWithTheLibrarysLine) {
  struct Row {
    const char* label;
    // Held as a function and not as a finished value, so that the same operation can run once in
    // checked mode and once outside it.
    std::function<zv::Value()> operation;
    zv::Cause cause;
    const char* what;
    const char* message;
  };
  const zv::Value kg = zv::Value::number(2.5, "KG");
  // The cause depends on why the unit was refused: FURLONG names no unit, so it is UnknownUnit,
  // while M is a known unit of another kind, so it is UnitChange. The message stays empty where
  // the library wrote no line, as for 1 / 0.
  const Row rows[] = {
      {"bad sum", [] { return zv::Value::number(1, "M") + zv::Value::number(1, "S"); }, zv::Cause::BadNumber,
       "bad number: 1 {M} + 1 {S}", ""},
      {"undefined product", [] { return zv::Value("word") * 2; }, zv::Cause::Undefined,
       "undefined result: word * 2", ""},
      {"division by zero", [] { return zv::Value(1) / 0; }, zv::Cause::BadNumber, "bad number: 1 / 0", ""},
      {"unknown unit", [&] { return kg.to("FURLONG"); }, zv::Cause::UnknownUnit, "unknown unit: 2.5 {KG} # FURLONG",
       "!! unknown UOM FURLONG unable to coerce 2.5 {KG} to {FURLONG}"},
      {"other kind", [&] { return kg.to("M"); }, zv::Cause::UnitChange, "unit not changed: 2.5 {KG} # M",
       "!! unable to change the UOM of 2.5 {KG} to {M}"},
      {"## both typed", [&] { return kg.as("LB"); }, zv::Cause::Undefined, "undefined result: 2.5 {KG} ## LB",
       "Bad ## expression: both sides are typed."},
      {"## unknown", [&] { return kg.as("FURLONG"); }, zv::Cause::UnknownUnit, "unknown unit: 2.5 {KG} ## FURLONG",
       "!! unknown UOM FURLONG unable to coerce 2.5 {KG} to {FURLONG}"},
      {"negation", [] { return -zv::Value("word"); }, zv::Cause::Undefined, "undefined result: negation of word", ""},
  };
  // Catches the lines that the unchecked repeats below write to the history pipe; in checked mode
  // the line travels in the exception.
  zv::Messages outer;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    zv::Value::checked(true);
    try {
      row.operation();
      ADD_FAILURE() << "no exception";
    } catch (const zv::Error& e) {
      EXPECT_EQ(e.cause(), row.cause);
      EXPECT_STREQ(e.what(), row.what);
      EXPECT_EQ(e.message(), row.message);
    }
    // Switched off before the repeat, which must leave its bad, undefined or unchanged result
    // without throwing.
    zv::Value::checked(false);
    EXPECT_NO_THROW(row.operation()) << "unchecked, the same operation only leaves its result";
  }
  {
    // The scope switches checked mode on and its end switches it off again, as the check after the
    // block shows. Successful operations return their results as usual.
    zv::CheckedScope scope;
    EXPECT_EQ((kg + kg).str(), "5 {KG}");
    EXPECT_EQ(kg.to("LB").str(), "5.51156 {LB}");
    EXPECT_TRUE(zv::Value::checked());
  }
  EXPECT_FALSE(zv::Value::checked());
}

TEST_F(Hpp, MessagesCatchTheHistoryPipeAndPutItBack) {
  // zinHisDev is the library's global pipe for messages. Each Messages object replaces it and must
  // restore the one it found, so nested objects have to end in the reverse order of their
  // creation.
  zinpipe before = zinHisDev;
  const zv::Value kg = zv::Value::number(1, "KG");
  {
    zv::Messages outer;
    EXPECT_NE(zinHisDev, before);
    kg.to("FURLONG");
    {
      zv::Messages inner;
      EXPECT_TRUE(inner.empty());
      kg.to("YARD");
      EXPECT_EQ(inner.text(), "!! unknown UOM YARD unable to coerce 1 {KG} to {YARD}\n");
    }
    // The YARD line went to the inner object alone and was not passed outwards when that object
    // ended.
    EXPECT_EQ(outer.text(), "!! unknown UOM FURLONG unable to coerce 1 {KG} to {FURLONG}\n");
    outer.clear();
    EXPECT_TRUE(outer.empty());
    {
      zv::CheckedScope scope;
      (kg + kg).to("G");  // a checked success hands nothing on, since nothing was written
    }
    EXPECT_EQ(outer.text(), "");
  }
  EXPECT_EQ(zinHisDev, before);
}

TEST_F(Hpp, LocalParamsHideGlobalOnesForTheirLifetime) {
  // The null table makes this a global parameter.
  param_set("HPP_X", zv::Value(1).record(), nullptr, nullptr);
  {
    zv::LocalParams local;
    EXPECT_FALSE(local.contains("HPP_X"));
    EXPECT_EQ(local.get("HPP_X").str(), "1") << "a global one is found through the local table";
    local.set("HPP_X", zv::Value(2));
    EXPECT_TRUE(local.contains("HPP_X"));
    EXPECT_EQ(local.size(), 1);
    EXPECT_EQ(local.get("HPP_X").str(), "2");
    // Read with a null table, the global parameter must still be 1 while the local one of the same
    // name is 2.
    zv::Value global;
    param_read("HPP_X", global.record(), nullptr, nullptr);
    EXPECT_EQ(global.str(), "1") << "the global parameter is untouched";
    local.erase("HPP_X");
    EXPECT_EQ(local.size(), 0);
    // HPP_Y is still set when the block ends, so finding it undefined afterwards shows that the
    // entries went with the local table and did not leak into the global one.
    local.set("HPP_Y", zv::Value("y"));
  }
  EXPECT_EQ(param_defined("HPP_Y", nullptr, nullptr), 0);
  // Global parameters outlive the test, so this one is removed by hand.
  param_undef("HPP_X", nullptr);
}

// The C functions call these slots through the context. A slot that throws must not let the
// exception pass through C code: it is turned into a neutral answer and one line naming the slot.
TEST_F(Hpp, ContextSlotsAreFunctionsAndExceptionsStopAtTheBoundary) {
  zv::Context plant;
  plant.resolve = [](std::string_view name) -> zv::Value {
    if (name == "FEED") return zv::Value::number(2, "KG/S");
    if (name == "BROKEN") throw std::runtime_error("no such stream");
    return {};
  };
  plant.defined = [](std::string_view name) -> bool {
    // An int is no std::exception and has no what(), so the line reported for it reads "unknown
    // exception".
    if (name == "BROKEN") throw 42;
    return name == "FEED";
  };
  plant.reference = [](std::string_view name) -> zv::Value {
    if (name == "N") return zv::Value(3);
    return {};
  };
  plant.active_groups = [](NameVector& names) {
    names = {"G1", "G2"};
    return true;
  };
  plant.inactive_groups = [](NameVector& names) -> bool {
    // A name is added before the throw, and the expected result is still an empty list: a partly
    // filled answer is discarded.
    names.push_back("HALF");
    throw std::runtime_error("lost the model");
  };

  zv::Messages messages;
  zv::Value feed = zv::Value::identifier("FEED"), out;
  value_mult(feed.record(), zv::Value::number(1, "H").record(), out.record(), &plant);
  EXPECT_EQ(out.str(), "7200 {KG}");

  zv::Value broken = zv::Value::identifier("BROKEN");
  // out still holds 7200 {KG} from the product above, so this also shows that a failed resolve
  // does not leave the old result standing.
  value_add(broken.record(), zv::Value(1).record(), out.record(), &plant);
  EXPECT_TRUE(out.is_undefined());
  EXPECT_EQ(messages.text(), "!! context: resolve_identifier: no such stream\n");
  messages.clear();

  // value_defined writes its answer over its argument, so broken stops being an identifier here
  // and becomes the logical FALSE.
  value_defined(broken.record(), &plant);
  EXPECT_EQ(broken.str(), "FALSE");
  EXPECT_EQ(messages.text(), "!! context: is_defined: unknown exception\n");
  messages.clear();

  // The reference runs from & to the dot: &N becomes 3, giving TRAY3.T. The caller owns the
  // returned text and releases it with free.
  char* expanded = zinidex_expand_params("TRAY&N.T", &plant);
  ASSERT_NE(expanded, nullptr);
  EXPECT_STREQ(expanded, "TRAY3.T");
  std::free(expanded);

  zv::Value groups;
  value_active_specgroups(groups.record(), &plant);
  EXPECT_EQ(groups.str(), "[ G1 , G2 ]");
  value_inactive_specgroups(groups.record(), &plant);
  EXPECT_EQ(groups.str(), "[ ]");
  EXPECT_EQ(messages.text(), "!! context: inactive_specgroups: lost the model\n");
  messages.clear();

  zv::Context empty;  // every slot neutral
  value_active_specgroups(groups.record(), &empty);
  EXPECT_EQ(groups.str(), "[ ]");
  zv::Value unknown = zv::Value::identifier("FEED"), sum;
  value_add(unknown.record(), zv::Value(1).record(), sum.record(), &empty);
  EXPECT_TRUE(sum.is_undefined());
  EXPECT_EQ(messages.text(), "");
}

TEST_F(Hpp, ContextTypeOfKeepsIdentifierUnlessItAnswers) {
  zv::Context ctx;
  zv::Value v = zv::Value::identifier("FEED");
  value_typeof(v.record(), &ctx);
  EXPECT_EQ(v.str(), "IDENTIFIER");
  ctx.type_of = [](std::string_view name) { return name == "FEED" ? zv::Value::identifier("STREAM") : zv::Value(); };
  // value_typeof overwrites its argument with the type, so v can no longer serve as an identifier
  // and fresh ones are made. An undefined answer from type_of, as for OTHER, keeps the default
  // IDENTIFIER.
  zv::Value feed = zv::Value::identifier("FEED"), other = zv::Value::identifier("OTHER");
  value_typeof(feed.record(), &ctx);
  value_typeof(other.record(), &ctx);
  EXPECT_EQ(feed.str(), "STREAM");
  EXPECT_EQ(other.str(), "IDENTIFIER");
}

}  // namespace

namespace {

// Each three-argument form must give what its operator gives, also when the result is one or both
// of the operands. Writing the result before both operands were read would break those cases.
TEST_F(Hpp, ResultsIntoAKeptValueMatchTheOperators) {
  struct Row {
    const char* label;
    void (*into)(const zv::Value&, const zv::Value&, zv::Value&);
    zv::Value (*op)(const zv::Value&, const zv::Value&);
  };
  const Row rows[] = {
      {"add", [](const zv::Value& a, const zv::Value& b, zv::Value& o) { zv::add(a, b, o); },
       [](const zv::Value& a, const zv::Value& b) { return a + b; }},
      {"subtract", [](const zv::Value& a, const zv::Value& b, zv::Value& o) { subtract(a, b, o); },
       [](const zv::Value& a, const zv::Value& b) { return a - b; }},
      {"multiply", [](const zv::Value& a, const zv::Value& b, zv::Value& o) { multiply(a, b, o); },
       [](const zv::Value& a, const zv::Value& b) { return a * b; }},
      {"divide", [](const zv::Value& a, const zv::Value& b, zv::Value& o) { divide(a, b, o); },
       [](const zv::Value& a, const zv::Value& b) { return a / b; }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    const zv::Value a = zv::Value::number(3, "KG"), b = zv::Value::number(2, "KG");
    // Starts with a string so that the result has to replace contents of another type.
    zv::Value out("a string it held before");
    row.into(a, b, out);
    EXPECT_EQ(out.str(), row.op(a, b).str());
    zv::Value self = a;
    row.into(self, b, self);  // the result is one of the operands
    EXPECT_EQ(self.str(), row.op(a, b).str());
    zv::Value both = b;
    row.into(both, both, both);
    EXPECT_EQ(both.str(), row.op(b, b).str());
    zv::Value::checked(true);
    EXPECT_THROW(row.into(zv::Value("word"), b, out), zv::Error);
    zv::Value::checked(false);
  }
}

// A context callback runs in the middle of a library operation and may itself run a checked one.
// The line of the inner failure must end up in its own exception and not in the surrounding
// Messages.
TEST_F(Hpp, ACheckedOperationInsideAContextCallbackCatchesItsOwnLine) {
  zv::Messages messages;
  zv::Context ctx;
  std::string inner_message;
  ctx.resolve = [&](std::string_view) {
    // Caught inside the callback, so the slot still answers with 2 KG and the outer sum goes on.
    try {
      zv::Value::number(1, "KG").to("FURLONG");
    } catch (const zv::Error& e) {
      inner_message = e.message();
    }
    return zv::Value::number(2, "KG");
  };
  // Set before value_add runs the callback, so the conversion inside it throws; unchecked it would
  // just return 1 {KG}.
  zv::CheckedScope scope;
  zv::Value out = zv::Value::number(1, "KG").to("LB");  // the thread's capture pipe is free again
  zv::Value id = zv::Value::identifier("X"), sum;
  value_add(id.record(), zv::Value(1).record(), sum.record(), &ctx);
  EXPECT_EQ(inner_message, "!! unknown UOM FURLONG unable to coerce 1 {KG} to {FURLONG}");
  EXPECT_EQ(sum.str(), "3 {KG}") << "a plain 1 beside 2 kg is a kilogram";
  EXPECT_EQ(out.str(), "2.20462 {LB}");
  EXPECT_EQ(messages.text(), "");
}

}  // namespace

namespace {

// The parameter bridge of docs/host-guide.md, as it stands there.
struct Scope final : EvalContext {
  ParamTable local = nullptr;  // the block's table from param_init(1), or none
  // param_read of a name that is no parameter name (FEED.T) would write a message: ask first.
  bool is_defined(const char* name) override { return param_defined(name, local, nullptr) != 0; }
  void resolve_identifier(const char* name, Value* result) override {
    if (is_defined(name)) param_read(name, result, local, this);  // else: left undefined
  }
  // Unlike result above, value may still hold the answer to the previous reference, so an unknown
  // name has to clear it. In T&N&NOTHING.X, N gives 3; without the clearing NOTHING would repeat
  // it and the text would become T33.X instead of T3.X.
  void expand_reference(const char* name, Value* value) override {
    if (is_defined(name)) param_read(name, value, local, this);  // releases the old answer
    else value_destroy(value);  // the previous reference's answer must not stand for this one
  }
};

TEST_F(Hpp, TheGuidesParameterBridgeResolvesParameters) {
  zv::Messages messages;
  zv::LocalParams block;
  Scope scope;
  // The scope borrows the table that block owns, so block has to live as long as the scope is in
  // use.
  scope.local = block.table();
  // GUIDE_G is global and N is local to the block; the bridge passes the local table and must find
  // both.
  param_set("GUIDE_G", zv::Value::number(2, "KG").record(), nullptr, nullptr);
  block.set("N", zv::Value(3));

  zv::Value g = zv::Value::identifier("GUIDE_G"), sum;
  value_add(g.record(), zv::Value::number(500, "G").record(), sum.record(), &scope);
  EXPECT_EQ(sum.str(), "2.5 {KG}");
  // FEED.T is no parameter name, so the bridge must skip param_read: the sum is undefined and no
  // message may appear, as the last check on messages confirms.
  zv::Value model = zv::Value::identifier("FEED.T");
  value_add(model.record(), zv::Value(1).record(), sum.record(), &scope);
  EXPECT_TRUE(sum.is_undefined());
  value_defined(g.record(), &scope);
  EXPECT_EQ(g.str(), "TRUE");

  char* expanded = zinidex_expand_params("T&N&NOTHING.X", &scope);
  ASSERT_NE(expanded, nullptr);
  EXPECT_STREQ(expanded, "T3.X");
  std::free(expanded);
  EXPECT_EQ(messages.text(), "");
  param_undef("GUIDE_G", nullptr);
}

}  // namespace
