/*
 * Checks the text a value prints as, and the type name it turns into when asked for its type.
 * Tables pair a label with a builder; a loop runs the builder on a new record, calls the library
 * and compares the complete string. Records that the library regards as invalid have tests of
 * their own, because they also send lines to stderr, which the fixture captures. Type questions
 * about identifiers are passed to a context, so small context classes record the question or
 * choose the answer.
 */
#include <zinvalue/zinvalue.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "support/capture.h"
#include "support/context_double.h"
#include "support/values.h"

namespace {

using zvtest::lines_are;
using zvtest::Make;
using zvtest::make_enum;
using zvtest::make_list;
using zvtest::printed;
using zvtest::unit_name_or_empty;
using zvtest::Val;

// Bounded numbers are built by the host: there is no assign operation for them.
void make_bounded(Value* v, Number value, double lower, double upper) {
  // The record is initialised first and its fields are then written directly, so the caller must
  // pass one that owns nothing yet.
  value_init(v);
  v->type = VALUE_BOUNDEDNUMBER;
  v->bounded.value = value;
  // Both bounds start as copies of the value, so they share its type, unit and integer flag. For
  // real(300, 7, 2) a lower bound of 273.15 is therefore also a temperature in unit 2, and prints
  // as 0.
  v->bounded.lower = value;
  v->bounded.upper = value;
  // Replaces just the real part. For an integer value the ival of both bounds is still the value's
  // own, and the caller has to set it afterwards.
  v->bounded.lower.rval = lower;
  v->bounded.upper.rval = upper;
}
// Defaults of 0 for type and unit give the untyped real. The empty braces clear the integer and
// bad flags, so the number is a good real unless changed later.
Number real(double x, int ptype = 0, int uom = 0) {
  Number n{};
  n.rval = x;
  n.ptype = static_cast<int16_t>(ptype);
  n.uom = static_cast<int16_t>(uom);
  return n;
}
// rval stays 0 here, so a printer that read the real part of an integer would show 0 instead of n.
Number integer(int n) {
  Number out{};
  out.ival = n;
  out.is_integer = 1;
  out.ptype = PTYPE_INTEGER;
  return out;
}
// Works on its own copy and changes one flag, so the same helper marks both integers and reals as
// bad.
Number bad(Number n) {
  n.is_bad = 1;
  return n;
}

// Both captures are members, so they are in place before a test body starts and last until it has
// ended.
class Print : public ::testing::Test {
 protected:
  zvtest::StderrCapture err;
  zvtest::HistoryCapture history;
};

// The expected text is a std::string because some rows build it at run time from what other
// library functions return.
struct PrintCase {
  const char* label;
  Make make;
  std::string expected;
};

TEST_F(Print, EveryType) {
  // The expected texts for a pipe, an identifier and an untyped unit are fetched from the library
  // or its helpers, so those rows test that printing agrees with them and not a fixed spelling.
  zinpipe described = zinpipe_create_memory();
  const std::string description = zindesc(described);
  zinpipe id_form = zinpipe_create_memory();
  sx_write_id(id_form, "FEED.T");
  // The text is copied into a string before the pipe that holds it is destroyed.
  const std::string feed_t = zinpipe_memory_text(id_form);
  zindestroy(id_form);
  const std::string untyped = std::string(" {") + unit_name_or_empty(0, 0) + "}";

  // Numbers are stored in SI and converted for display: 0.0025 of type 5 in unit 2 shows as 2.5
  // {G}, a factor of 1000, and 300 of type 7 in unit 2 shows as 26.85 {C}, which is 300 - 273.15.
  // Texts with % in them must come out unchanged, which would fail if they were used as a format.
  const std::vector<PrintCase> cases = {
      {"undefined", [](Value*) {}, "!!!UNDEFINED!!!"},
      {"integer", [](Value* v) { value_assign_int(v, 42); }, "42"},
      {"negative integer", [](Value* v) { value_assign_int(v, INT_MIN); }, "-2147483648"},
      {"bad integer", [](Value* v) { v->type = VALUE_NUMBER; v->number = bad(integer(3)); }, "!!!Bad Number!!!"},
      {"bad real", [](Value* v) { v->type = VALUE_NUMBER; v->number = bad(real(3)); }, "!!!Bad Number!!!"},
      {"SI marker", [](Value* v) { value_assign_double(v, 1.5, PTYPE_SI, 0); }, "1.5 {si}"},
      {"SSI marker", [](Value* v) { value_assign_double(v, 2, PTYPE_SSI, 0); }, "2 {ssi}"},
      {"six significant digits", [](Value* v) { value_assign_double(v, 1.0 / 3, PTYPE_SI, 0); },
       "0.333333 {si}"},
      {"mass shown in grams", [](Value* v) { value_assign_double(v, 0.0025, 5, 2); }, "2.5 {G}"},
      {"mass in its SI unit", [](Value* v) { value_assign_double(v, 2.5, 5, 1); }, "2.5 {KG}"},
      {"temperature shown in C", [](Value* v) { value_assign_double(v, 300, 7, 2); }, "26.85 {C}"},
      {"untyped real", [](Value* v) { value_assign_double(v, 2.5, 0, 0); }, "2.5" + untyped},
      {"a unit the service does not name", [](Value* v) { value_assign_double(v, 2.5, 99, 3); }, "2.5 {}"},
      {"string with a conversion in it", [](Value* v) { value_assign_string(v, strdup("a%db%s")); }, "a%db%s"},
      {"empty string", [](Value* v) { value_assign_string(v, strdup("")); }, ""},
      {"string with quotes", [](Value* v) { value_assign_string(v, strdup("say \"hi\"")); }, "say \"hi\""},
      {"regular expression", [](Value* v) { value_assign_regexp(v, strdup("^a.*%$")); }, "^a.*%$"},
      {"glob", [](Value* v) { value_assign_glob(v, strdup("*.txt")); }, "*.txt"},
      {"identifier", [](Value* v) { value_assign_id(v, strdup("FEED.T")); }, feed_t},
      {"logical true", [](Value* v) { value_assign_logical(v, 1); }, "TRUE"},
      {"logical false", [](Value* v) { value_assign_logical(v, 0); }, "FALSE"},
      {"pipe", [described](Value* v) { value_assign_pipe(v, clonePipe(described)); }, description},
      {"empty list", [](Value* v) { make_list(v, {}); }, "[ ]"},
      {"list of one", [](Value* v) { make_list(v, {[](Value* i) { value_assign_string(i, strdup("x")); }}); },
       "[ x ]"},
      {"list of an integer, a string and an empty list",
       [](Value* v) {
         // Items are joined by " , " inside "[ " and " ]". The empty list has no items to join and
         // shows as "[ ]", also when it is nested.
         make_list(v, {[](Value* i) { value_assign_int(i, 1); },
                       [](Value* i) { value_assign_string(i, strdup("ab")); },
                       [](Value* i) { make_list(i, {}); }});
       },
       "[ 1 , ab , [ ] ]"},
      {"nested lists",
       [](Value* v) {
         // The second item has a builder that does nothing, so it stays undefined and shows how
         // such an item prints inside a list.
         make_list(v, {[](Value* i) {
                         make_list(i, {[](Value* j) { value_assign_logical(j, 1); },
                                       [](Value* j) { value_assign_range(j, 1, 2); }});
                       },
                       [](Value*) {}});
       },
       "[ [ TRUE , 1 : 2 ] , !!!UNDEFINED!!! ]"},
      {"range", [](Value* v) { value_assign_range(v, 3, 7); }, "3 : 7"},
      {"range with negative and reversed ends", [](Value* v) { value_assign_range(v, 0, -2); }, "0 : -2"},
      {"widest range", [](Value* v) { value_assign_range(v, INT_MIN, INT_MAX); }, "-2147483648 : 2147483647"},
      {"enumeration", [](Value* v) { make_enum(v, {"OFF", "ON"}, 1); }, "[ OFF , ON ] The Current Element is ON"},
      {"enumeration of one", [](Value* v) { make_enum(v, {"AUTO"}, 0); }, "[ AUTO ] The Current Element is AUTO"},
      {"enumeration items are raw", [](Value* v) { make_enum(v, {"5%", "%s"}, 0); },
       "[ 5% , %s ] The Current Element is 5%"},
      {"real bounded number", [](Value* v) { make_bounded(v, real(2), 1.5, 2.5); },
       "2" + untyped + " Lowerbound = 1.5 : Upperbound= 2.5"},
      {"bounded temperature shown in C", [](Value* v) { make_bounded(v, real(300, 7, 2), 273.15, 373.15); },
       "26.85 {C} Lowerbound = 0 : Upperbound= 100"},
      {"bounded mass shown in grams", [](Value* v) { make_bounded(v, real(0.002, 5, 2), 0.001, 0.004); },
       "2 {G} Lowerbound = 1 : Upperbound= 4"},
      {"bounded SI marker", [](Value* v) { make_bounded(v, real(1.5, PTYPE_SI), 1, 2); },
       "1.5 {si} Lowerbound = 1 : Upperbound= 2"},
      {"integer bounded number shows its integer bounds",
       [](Value* v) {
         // Both real bounds are 0.5 so that reading the wrong field would show. The integer bounds
         // are set after the call because make_bounded has just copied the 5 into them.
         make_bounded(v, integer(5), 0.5, 0.5);
         v->bounded.lower.ival = 0;
         v->bounded.upper.ival = 10;
       },
       "5 Lowerbound = 0 : Upperbound= 10"},
      {"bad bounded number", [](Value* v) { make_bounded(v, bad(real(2)), 1, 3); }, "!!!Bad Number!!!"},
  };
  for (const PrintCase& c : cases) {
    SCOPED_TRACE(c.label);
    Val v;
    // Each row fills a record of its own, so nothing is carried over from the row before.
    c.make(v.get());
    EXPECT_EQ(printed(v.get()), c.expected);
  }
  // Has to wait until the loop is done, since the pipe row clones this pipe when its builder runs.
  zindestroy(described);
  // Covers the whole table: undefined values and bad numbers print a marker but are not reported
  // as invalid.
  EXPECT_EQ(err.text(), "");
  EXPECT_EQ(history.text(), "");
}

const char* const kBadValue = "!!! value_print: bad value type";

TEST_F(Print, BadValueIsReportedAndPrintedAnyway) {
  // A logical of 2 is invalid, yet it prints as TRUE: the report does not stop the printing.
  Val logical;
  value_assign_logical(logical.get(), 1);
  logical->logical = 2;
  EXPECT_EQ(printed(logical.get()), "TRUE");
  EXPECT_TRUE(lines_are(err.text(), {kBadValue}));
  // Makes the record valid again before it goes out of scope.
  logical->logical = 1;
}

TEST_F(Print, UnknownTypeCodePrintsNothing) {
  for (int code : {12, -1}) {
    SCOPED_TRACE(code);
    // An inner capture for each code, so that the single expected line is counted per code and not
    // summed over the loop.
    zvtest::StderrCapture lines;
    // A plain record is enough and is not destroyed: after value_init only its type code is
    // changed, so it owns nothing.
    Value v;
    value_init(&v);
    v.type = static_cast<ValueType>(code);
    EXPECT_EQ(printed(&v), "");
    EXPECT_TRUE(lines_are(lines.text(), {kBadValue}));
  }
}

TEST_F(Print, BadItemIsReportedByTheListAndByItself) {
  Val v;
  make_list(v.get(), {[](Value* i) { value_assign_int(i, 1); },
                      [](Value* i) { i->type = VALUE_STRING; }});  // null text
  // The null text adds no characters, which leaves the two separators side by side: one space
  // after the comma and one before the bracket.
  EXPECT_EQ(printed(v.get()), "[ 1 ,  ]");
  // The first line comes from the check of the list, which fails because of its item; the second
  // comes from printing that item.
  EXPECT_TRUE(lines_are(err.text(), {kBadValue, kBadValue}));
  // Steps the list's own cursor to the second item and makes it undefined, so that the list is
  // valid when it is released.
  ch_top(v->list);
  ch_next(v->list);
  static_cast<Value*>(ch_get(v->list))->type = VALUE_UNDEFINED;
}

// A null item can only be in a list a host built by hand; the list fails the validity test
// and the item shows as an undefined value would. The list is released by hand: its own
// release would report it once more.
TEST_F(Print, NullItemIsReportedByTheListAndPrintedAsUndefined) {
  chain items = zvtest::list_of({[](Value* i) { value_assign_int(i, 1); }});
  // The null stands between two real items, so the expected text also shows that printing goes on
  // after it.
  ch_addtoend(items, nullptr);
  chain inner = ch_create();
  ch_addtoend(inner, nullptr);
  Value* nested = zvtest::heap_value();
  value_assign_list(nested, inner);
  ch_addtoend(items, nested);
  Value v = zvtest::fresh();
  value_assign_list(&v, items);
  EXPECT_EQ(printed(&v), "[ 1 , !!!UNDEFINED!!! , [ !!!UNDEFINED!!! ] ]");
  EXPECT_TRUE(lines_are(err.text(), {kBadValue, kBadValue}));  // the list, then the inner list
  ch_destroy(items, value_destroy_list_item);
}

// ---- Type names ---------------------------------------------------------------------------

struct TypeCase {
  const char* label;
  Make make;
  const char* name;
};

// Identifiers are left out of this table because they alone are passed to the context. A number
// has three possible names, and the bad flag wins: a bad integer gives BAD_NUMBER, not INTEGER.
TEST_F(Print, TypeofNamesEveryType) {
  zinpipe memory = zinpipe_create_memory();
  const std::vector<TypeCase> cases = {
      {"undefined", [](Value*) {}, "UNDEFINED"},
      {"integer", [](Value* v) { value_assign_int(v, 3); }, "INTEGER"},
      {"real", [](Value* v) { value_assign_double(v, 2.5, 5, 1); }, "REAL"},
      {"bad integer", [](Value* v) { v->type = VALUE_NUMBER; v->number = bad(integer(3)); }, "BAD_NUMBER"},
      {"bad real", [](Value* v) { v->type = VALUE_NUMBER; v->number = bad(real(3)); }, "BAD_NUMBER"},
      {"string", [](Value* v) { value_assign_string(v, strdup("x")); }, "STRING"},
      {"regular expression", [](Value* v) { value_assign_regexp(v, strdup("^x")); }, "REGEXP"},
      {"glob", [](Value* v) { value_assign_glob(v, strdup("x*")); }, "GLOB"},
      {"logical", [](Value* v) { value_assign_logical(v, 0); }, "BOOLEAN"},
      {"pipe", [memory](Value* v) { value_assign_pipe(v, clonePipe(memory)); }, "PIPE"},
      {"list", [](Value* v) { make_list(v, {[](Value* i) { value_assign_int(i, 1); }}); }, "LIST"},
      {"range", [](Value* v) { value_assign_range(v, 1, 2); }, "RANGE"},
      {"enumeration", [](Value* v) { make_enum(v, {"A", "B"}, 0); }, "ENUMERATION"},
      {"bounded number", [](Value* v) { make_bounded(v, real(2), 1, 3); }, "BOUNDEDNUMBER"},
  };
  for (const TypeCase& c : cases) {
    SCOPED_TRACE(c.label);
    zvtest::ContextDouble context;
    Val v;
    c.make(v.get());
    // The record is both question and answer: its content is replaced by an identifier whose text
    // is the type name.
    value_typeof(v.get(), &context);
    ASSERT_EQ(v->type, VALUE_IDENTIFIER);
    EXPECT_STREQ(v->text, c.name);
    // No row may have asked the context.
    EXPECT_TRUE(context.typed.empty());
  }
  zindestroy(memory);
  EXPECT_EQ(err.text(), "");
}

TEST_F(Print, TypeofOfAnUnknownCodeIsUndefined) {
  Value v;
  value_init(&v);
  v.type = static_cast<ValueType>(12);
  // A null context is accepted here because an unknown code is answered without asking anyone.
  value_typeof(&v, nullptr);
  ASSERT_EQ(v.type, VALUE_IDENTIFIER);
  EXPECT_STREQ(v.text, "UNDEFINED");
  value_destroy(&v);
}

// A context whose identifier_type answers with a value of any type.
class AnsweringContext : public zvtest::ContextDouble {
 public:
  // The name is recorded here because the base version, which is not called, would otherwise do
  // it. The integer answer shows that the result need not be an identifier.
  void identifier_type(const char* name, Value* type) override {
    typed.emplace_back(name);
    value_assign_int(type, 3);
  }
};

// Records what identifier_type is handed: an identifier holding "IDENTIFIER", in a record
// of its own.
class QuestionContext : public zvtest::ContextDouble {
 public:
  std::vector<std::string> arrived;
  // Kept for comparing addresses and not to be followed, since the record it points to may be gone
  // once the call has returned.
  const Value* asked_about = nullptr;
  void identifier_type(const char* name, Value* type) override {
    // Falls back to a fixed text, as building a string from a null pointer is undefined behaviour.
    arrived.push_back(type->type == VALUE_IDENTIFIER && type->text ? type->text : "not an identifier");
    asked_about = type;
    // Hands over to the base class so that types set with define_type are still answered.
    ContextDouble::identifier_type(name, type);
  }
};

TEST_F(Print, TypeofHandsTheContextAnIdentifierQuestion) {
  QuestionContext context;
  context.define_type("FEED", "STREAM");
  Val v;
  value_assign_id(v.get(), strdup("FEED"));
  value_typeof(v.get(), &context);
  EXPECT_EQ(context.arrived, std::vector<std::string>{"IDENTIFIER"});
  // The question is in a different record from the one asked about, so the answer can be written
  // without touching the identifier while its name is in use.
  EXPECT_NE(context.asked_about, v.get());
  ASSERT_EQ(v->type, VALUE_IDENTIFIER);
  EXPECT_STREQ(v->text, "STREAM");
  EXPECT_EQ(err.text(), "");
}

// An identifier with no text has no name to ask about; the question stands as the answer,
// and copying it over the invalid record reports that record.
TEST_F(Print, TypeofOfATextlessIdentifierAsksNothing) {
  zvtest::ContextDouble context;
  Value v;
  value_init(&v);
  v.type = VALUE_IDENTIFIER;
  value_typeof(&v, &context);
  EXPECT_TRUE(context.typed.empty());
  ASSERT_EQ(v.type, VALUE_IDENTIFIER);
  EXPECT_STREQ(v.text, "IDENTIFIER");
  EXPECT_TRUE(lines_are(err.text(), {"!!! value_copy: dest is bad value", "!!! value_destroy: bad value type"}));
  // The copy has left a valid identifier with text of its own, which is released here.
  value_destroy(&v);
}

// Four situations in turn: a context that does not know the name, one that does, one that answers
// with a number, and no context at all. The first and last both leave IDENTIFIER, the text the
// question already held.
TEST_F(Print, TypeofOfAnIdentifierAsksTheContext) {
  {
    zvtest::ContextDouble context;
    Val v;
    value_assign_id(v.get(), strdup("X"));
    value_typeof(v.get(), &context);
    EXPECT_EQ(context.typed, std::vector<std::string>{"X"});
    ASSERT_EQ(v->type, VALUE_IDENTIFIER);
    EXPECT_STREQ(v->text, "IDENTIFIER");
  }
  {
    zvtest::ContextDouble context;
    context.define_type("FEED.T", "VARIABLE");
    Val v;
    value_assign_id(v.get(), strdup("FEED.T"));
    value_typeof(v.get(), &context);
    ASSERT_EQ(v->type, VALUE_IDENTIFIER);
    EXPECT_STREQ(v->text, "VARIABLE");
  }
  {
    AnsweringContext context;
    Val v;
    value_assign_id(v.get(), strdup("N"));
    value_typeof(v.get(), &context);
    EXPECT_EQ(context.typed, std::vector<std::string>{"N"});
    ASSERT_EQ(v->type, VALUE_NUMBER);
    EXPECT_EQ(v->number.ival, 3);
  }
  {
    Val v;
    value_assign_id(v.get(), strdup("X"));
    value_typeof(v.get(), nullptr);
    ASSERT_EQ(v->type, VALUE_IDENTIFIER);
    EXPECT_STREQ(v->text, "IDENTIFIER");
  }
  EXPECT_EQ(err.text(), "");
}

}  // namespace
