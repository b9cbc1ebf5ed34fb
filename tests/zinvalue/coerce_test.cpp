/*
 * Builds typed values, converts them with value_coerce or resolves them with value_deref, and
 * checks the outcome, the messages written and whether the source was left alone. Expected and
 * actual results meet as text: the describe functions flatten a Value into one string, and helpers
 * such as int_text and unit_real write the same format for the expected side. The Coerce fixture
 * captures standard error and the history pipe for a test, and its coerce helpers convert into a
 * record that already holds something. Identifiers are resolved through a context double that logs
 * the names it was asked for. Some tests call the number reader text_to_number directly, either to
 * give it expressions that fail to compile or to get an answer that kept readings cannot
 * influence.
 */
#include <zinvalue/zinvalue.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "support/capture.h"
#include "support/context_double.h"
#include "support/values.h"

// The library's internal reader, reached here so that the report of an expression that will
// not compile is tested with a real compile failure (the built-in expressions always
// compile). The declarations are those of zinvalue/coerce.cpp.
namespace zv {
// The tests fill this struct by position, as in {broken, good.real, good.with_unit}, so the order
// of the members matters. It must also stay the same as in the library, because kNumberExpressions
// is defined there and read here through this layout.
struct NumberExpressions {
  const char* integer;
  const char* real;
  const char* with_unit;
};
extern const NumberExpressions kNumberExpressions;
// The expressions are tried in the order integer, real, number with unit, and the first that
// matches decides. With all three broken, CompileFailureWritesTwoHistoryLinesAndGoesOn expects the
// reports in that same order.
void text_to_number(const char* text, Value* result, const NumberExpressions& expressions) noexcept;
// The text returned is on the heap and belongs to the caller, who releases it with std::free.
char* heap_printf(const char* format, ...) noexcept;
}  // namespace zv

namespace {

using ::testing::ContainsRegex;
using zvtest::lines_are;
using zvtest::make_enum;
using zvtest::make_list;
using zvtest::unit_name_or_empty;
using zvtest::Val;

// Declared ahead because describe and describe_list call each other: a list may hold lists.
std::string describe(const Value& v);

// The walk moves the cursor that the list itself carries, so a caller in the middle of its own
// walk over the same list would lose its place. Nested lists have their own cursors, which is why
// the recursion does not disturb the outer walk.
std::string describe_list(chain list) {
  std::string out = "[";
  // The separator is empty until one item has been written, so two items give "[a, b]" and an
  // empty list gives "[]".
  const char* separator = "";
  for (ch_top(list); !ch_end(list); ch_next(list)) {
    out += separator + describe(*static_cast<Value*>(ch_get(list)));
    separator = ", ";
  }
  return out + "]";
}

// The bad mark is tested first and hides everything else, so a comparison with "bad" says nothing
// about the unit or the stored value. OverflowingRealTextIsABadNumber reads those fields directly
// for that reason.
std::string describe_number(const Number& n) {
  char buffer[160];
  if (n.is_bad) return "bad";
  if (n.is_integer) {
    std::snprintf(buffer, sizeof buffer, "int %d ptype %d uom %d", n.ival, n.ptype, n.uom);
  } else {
    // Seventeen significant digits are enough to tell any two different finite doubles apart, so
    // equal text means equal value: 0.1 appears as 0.10000000000000001. With fewer digits a small
    // rounding difference in a conversion would pass unnoticed.
    std::snprintf(buffer, sizeof buffer, "real %.17g ptype %d uom %d", n.rval, n.ptype, n.uom);
  }
  return buffer;
}

// Every field a test may care about, so that one string comparison checks a whole result.
std::string describe(const Value& v) {
  // A null text is shown as "(null)", since building a std::string from a null pointer is
  // undefined behaviour.
  auto text = [&v](const char* kind) { return std::string(kind) + " " + (v.text ? v.text : "(null)"); };
  switch (v.type) {
    case VALUE_UNDEFINED: return "undefined";
    case VALUE_NUMBER: return describe_number(v.number);
    case VALUE_STRING: return text("string");
    case VALUE_IDENTIFIER: return text("identifier");
    case VALUE_REGEXP: return text("regexp");
    case VALUE_GLOB: return text("glob");
    // The stored number is printed as it is, not reduced to true or false, so a logical holding
    // anything but 0 or 1 would show up in a comparison.
    case VALUE_LOGICAL: return "logical " + std::to_string(v.logical);
    // Only the presence of a pipe is shown. Its address differs from run to run and could not be
    // part of an expected text.
    case VALUE_PIPE: return v.pipe ? "pipe" : "pipe (null)";
    case VALUE_LIST: return "list " + describe_list(v.list);
    case VALUE_RANGE:
      return "range " + std::to_string(v.range.low) + " " + std::to_string(v.range.high);
    case VALUE_ENUMERATION: {
      std::string out = "enumeration [";
      const char* separator = "";
      // Although v is const, this moves the cursor inside the item list. The names in it are plain
      // C strings, not Value records as in a VALUE_LIST.
      for (ch_top(v.enumeration.items); !ch_end(v.enumeration.items); ch_next(v.enumeration.items)) {
        out += separator;
        out += static_cast<const char*>(ch_get(v.enumeration.items));
        separator = ", ";
      }
      return out + "] current " + std::to_string(v.enumeration.current) + " count " +
             std::to_string(v.enumeration.count);
    }
    case VALUE_BOUNDEDNUMBER:
      return "bounded value " + describe_number(v.bounded.value) + ", lower " +
             describe_number(v.bounded.lower) + ", upper " + describe_number(v.bounded.upper);
    // An unexpected type code is printed as a number, so a corrupt result fails the comparison
    // with a readable message.
    default: return "type " + std::to_string(v.type);
  }
}

// Must give the same characters as the integer branch of describe_number: int_text(7) is "int 7
// ptype 44 uom 0". A change to one format has to be made in the other.
std::string int_text(int n) { return "int " + std::to_string(n) + " ptype 44 uom 0"; }
// The counterpart of the real branch of describe_number, with the same format and the same
// seventeen digits. The double passed in must therefore equal the stored one exactly, not just
// nearly.
std::string real_text(double x, int ptype = 0, int uom = 0) {
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "real %.17g ptype %d uom %d", x, ptype, uom);
  return buffer;
}
// What a number with unit text reads as, by the unit service's own answers.
std::string unit_real(double number, const char* unit_text) {
  // Both codes start at -1 so that a lookup which leaves them unset does not pass for type 0 and
  // unit 0. The unit text goes to the service unchanged, so callers pass the upper-case form that
  // the reader is expected to look up, "KG" for "{kg}".
  int ptype = -1;
  int uom = -1;
  zinuom_locate(unit_text, &ptype, &uom);
  return real_text(zinuom_pair2si(number, ptype, uom), ptype, uom);
}
// The expected pattern comes from the library's own translation, so the tests check that a glob
// conversion uses that translation and not what the pattern looks like. The returned text is
// copied and then freed here.
std::string glob_regexp(const char* glob) {
  char* pattern = sx_glob_to_regexp(glob);
  std::string out = pattern ? pattern : "(null)";
  std::free(pattern);
  return out;
}
// Sets rval in the three numbers and relies on value_init having cleared is_integer and is_bad;
// otherwise describe_number would print them as integers or as bad. The casts are there because
// ptype and uom are stored in 16 bits.
void make_bounded_real(Value* v, double value, double lower, double upper, int ptype = 0, int uom = 0) {
  value_init(v);
  v->type = VALUE_BOUNDEDNUMBER;
  for (Number* n : {&v->bounded.value, &v->bounded.lower, &v->bounded.upper}) {
    n->ptype = static_cast<int16_t>(ptype);
    n->uom = static_cast<int16_t>(uom);
  }
  v->bounded.value.rval = value;
  v->bounded.lower.rval = lower;
  v->bounded.upper.rval = upper;
}
// Both rval (2.5) and ival (1) are nonzero and usable on purpose. If a conversion overlooked
// is_bad, the number would read as true or produce text, and the Truth and NumberText rows would
// fail.
void make_bad(Value* v, bool integer) {
  value_assign_double(v, 2.5, 0, 0);
  v->number.is_integer = integer ? 1 : 0;
  v->number.ival = 1;
  v->number.is_bad = 1;
}

// Each test checks what reached standard error and the history pipe.
class Coerce : public ::testing::Test {
 protected:
  // Fixture members are created anew for each test, so the captures begin empty and output from
  // one test cannot leak into the next. Within one test they accumulate unless cleared.
  zvtest::StderrCapture err;
  zvtest::HistoryCapture history;

  // The conversion's result, into a record that held something else before.
  std::string coerce(Value* source, int target, EvalContext* context = nullptr) {
    Val result;
    // The old content makes an untouched result visible: a conversion that simply returned would
    // give "string stale" where "undefined" is expected.
    value_assign_string(result.get(), strdup("stale"));
    value_coerce(source, result.get(), target, context);
    return describe(*result);
  }
  // Takes a std::string so that long generated texts can be passed, but the copy ends at the first
  // zero byte, as any C string does. No context is given, and none is needed for a string source.
  std::string coerce_text(const std::string& text, int target = VALUE_NUMBER) {
    Val source;
    value_assign_string(source.get(), strdup(text.c_str()));
    return coerce(source.get(), target);
  }
  // Called at the end of tests whose conversions should succeed or fail without a word. Text that
  // is not a number, for example, must give undefined and write nothing to either place.
  void expect_quiet() {
    EXPECT_EQ(err.text(), "");
    EXPECT_EQ(history.text(), "");
  }
};

// ---- The matrix: every source type to every target type ---------------------------------

struct MatrixRow {
  const char* label;
  // Called once for every target, each time on a fresh source, so it must be repeatable and must
  // not hand the same heap text or pipe to two values.
  std::function<void(Value*)> make;
  bool with_context;
  std::map<int, std::string> converts;  // every target not named here gives undefined
};

// Twenty sources against twelve targets make 240 conversions. A row lists only the targets that
// succeed, so the test also pins down every refusal, such as a logical to a number. A new source
// type needs a row here, and a new target type falls inside the loop only if its code lies between
// the two bounds.
TEST_F(Coerce, MatrixEverySourceToEveryTarget) {
  // One pipe serves the whole test: the pipe row stores a clone of it in each source. The original
  // has to outlive the loop, because the lambda holds the handle and clones from it on each call.
  zinpipe memory = zinpipe_create_memory();
  // An identifier with a context converts as the value it resolves to, except to string or
  // identifier, where the name itself is used. "A" resolves to 5 and so gives the integer 5 and
  // logical 1, yet its string is still "A". Without a context only the two name conversions
  // remain.
  const std::vector<MatrixRow> rows = {
      {"undefined", [](Value*) {}, false, {{VALUE_LOGICAL, "logical 0"}}},
      {"integer", [](Value* v) { value_assign_int(v, 7); }, false,
       {{VALUE_NUMBER, int_text(7)}, {VALUE_STRING, "string 7"}, {VALUE_LOGICAL, "logical 1"}}},
      {"real with SI marker", [](Value* v) { value_assign_double(v, 2.5, PTYPE_SI, 0); }, false,
       {{VALUE_NUMBER, real_text(2.5, PTYPE_SI)},
        {VALUE_STRING, "string 2.5 {SI}"},
        {VALUE_LOGICAL, "logical 1"}}},
      {"string", [](Value* v) { value_assign_string(v, strdup("12")); }, false,
       {{VALUE_NUMBER, int_text(12)}, {VALUE_STRING, "string 12"}, {VALUE_LOGICAL, "logical 1"}}},
      {"identifier without context", [](Value* v) { value_assign_id(v, strdup("A")); }, false,
       {{VALUE_STRING, "string A"}, {VALUE_IDENTIFIER, "identifier A"}}},
      {"identifier resolving to an integer", [](Value* v) { value_assign_id(v, strdup("A")); }, true,
       {{VALUE_NUMBER, int_text(5)},
        {VALUE_STRING, "string A"},
        {VALUE_IDENTIFIER, "identifier A"},
        {VALUE_LOGICAL, "logical 1"}}},
      {"identifier resolving to a glob", [](Value* v) { value_assign_id(v, strdup("G")); }, true,
       {{VALUE_STRING, "string G"},
        {VALUE_IDENTIFIER, "identifier G"},
        {VALUE_REGEXP, "regexp " + glob_regexp("a*")},
        {VALUE_GLOB, "glob a*"}}},
      {"identifier resolving to a range", [](Value* v) { value_assign_id(v, strdup("R")); }, true,
       {{VALUE_STRING, "string R"},
        {VALUE_IDENTIFIER, "identifier R"},
        {VALUE_LOGICAL, "logical 1"},
        {VALUE_RANGE, "range 1 4"}}},
      {"identifier resolving to an identifier", [](Value* v) { value_assign_id(v, strdup("I")); },
       true, {{VALUE_STRING, "string I"}, {VALUE_IDENTIFIER, "identifier I"}}},
      {"identifier resolving to nothing", [](Value* v) { value_assign_id(v, strdup("NOWHERE")); },
       true, {{VALUE_STRING, "string NOWHERE"}, {VALUE_IDENTIFIER, "identifier NOWHERE"}}},
      {"qualified identifier resolving to nothing", [](Value* v) { value_assign_id(v, strdup("E1.T")); },
       true,
       {{VALUE_STRING, "string E1.T"}, {VALUE_IDENTIFIER, "identifier E1.T"}, {VALUE_LOGICAL, "logical 0"}}},
      {"regular expression", [](Value* v) { value_assign_regexp(v, strdup("^a$")); }, false,
       {{VALUE_REGEXP, "regexp ^a$"}}},
      {"glob", [](Value* v) { value_assign_glob(v, strdup("a*")); }, false,
       {{VALUE_GLOB, "glob a*"}, {VALUE_REGEXP, "regexp " + glob_regexp("a*")}}},
      {"logical true", [](Value* v) { value_assign_logical(v, 1); }, false,
       {{VALUE_STRING, "string TRUE"}, {VALUE_LOGICAL, "logical 1"}}},
      {"logical false", [](Value* v) { value_assign_logical(v, 0); }, false,
       {{VALUE_STRING, "string FALSE"}, {VALUE_LOGICAL, "logical 0"}}},
      {"pipe", [memory](Value* v) { value_assign_pipe(v, clonePipe(memory)); }, false,
       {{VALUE_PIPE, "pipe"}}},
      {"list",
       [](Value* v) {
         // Each function in the braces fills one list item, and the order of the functions is the
         // order of the items.
         make_list(v, {[](Value* i) { value_assign_int(i, 1); },
                       [](Value* i) { value_assign_string(i, strdup("x")); }});
       },
       false, {{VALUE_LIST, "list [" + int_text(1) + ", string x]"}, {VALUE_LOGICAL, "logical 1"}}},
      {"range", [](Value* v) { value_assign_range(v, 0, 3); }, false,
       {{VALUE_RANGE, "range 0 3"}, {VALUE_LOGICAL, "logical 1"}}},
      {"enumeration", [](Value* v) { make_enum(v, {"OFF", "ON"}, 1); }, false,
       {{VALUE_ENUMERATION, "enumeration [OFF, ON] current 1 count 2"}}},
      {"bounded number", [](Value* v) { make_bounded_real(v, 2, 1, 3); }, false,
       {{VALUE_BOUNDEDNUMBER,
         "bounded value real 2 ptype 0 uom 0, lower real 1 ptype 0 uom 0, upper real 3 ptype 0 uom 0"}}},
  };
  for (const MatrixRow& row : rows) {
    // The loop counts through the type codes and uses them to index value_type_names, so it
    // depends on the codes being consecutive and on the names being in the same order.
    for (int target = VALUE_UNDEFINED; target <= VALUE_BOUNDEDNUMBER; ++target) {
      SCOPED_TRACE(std::string(row.label) + " to " + value_type_names[target]);
      zvtest::ContextDouble context;
      context.define_int("A", 5);
      Value glob;
      value_init(&glob);
      value_assign_glob(&glob, strdup("a*"));
      context.define("G", &glob);
      Value range;
      value_init(&range);
      value_assign_range(&range, 1, 4);
      context.define("R", &range);
      context.define_id("I", "B");
      Val source;
      row.make(source.get());
      // Taken before the conversion and compared afterwards, so a conversion that resolved or
      // altered the source in place would be caught even when its result is right.
      const std::string before = describe(*source);
      auto found = row.converts.find(target);
      const std::string expected = found == row.converts.end() ? "undefined" : found->second;
      EXPECT_EQ(coerce(source.get(), target, row.with_context ? &context : nullptr), expected);
      EXPECT_EQ(describe(*source), before) << "the source is read only";
    }
  }
  // Destroyed before the final check, so that a message written while the pipe is torn down also
  // counts as noise.
  zindestroy(memory);
  expect_quiet();
}

// A shared list handle or text pointer would look right in describe, so the pointers are compared
// as well. The nested list makes sure that the copying goes below the first level.
TEST_F(Coerce, SameTypeIsAnIndependentDeepCopy) {
  Val source;
  make_list(source.get(), {[](Value* i) { value_assign_string(i, strdup("ab")); },
                           [](Value* i) {
                             make_list(i, {[](Value* j) { value_assign_int(j, 2); }});
                           }});
  Val copy;
  value_coerce(source.get(), copy.get(), VALUE_LIST, nullptr);
  ASSERT_EQ(copy->type, VALUE_LIST);
  EXPECT_NE(copy->list, source->list);
  // ch_get returns the item at the cursor, so both lists are set to their first item before the
  // items are compared.
  ch_top(source->list);
  ch_top(copy->list);
  auto* source_item = static_cast<Value*>(ch_get(source->list));
  auto* copy_item = static_cast<Value*>(ch_get(copy->list));
  EXPECT_NE(copy_item, source_item);
  EXPECT_NE(copy_item->text, source_item->text);
  // The source is destroyed before the copy is read. A copy that still shared a list, an item or a
  // text with it would now be reading released memory.
  value_destroy(source.get());
  EXPECT_EQ(describe(*copy), "list [string ab, list [" + int_text(2) + "]]");
  expect_quiet();
}

// The source is a plain valid integer, so the refusal can come only from the target code.
TEST_F(Coerce, TargetUndefinedOrUnknownGivesNothing) {
  for (int target : {0, 12, -1}) {  // undefined, and two codes that name no type
    SCOPED_TRACE(target);
    Val source;
    value_assign_int(source.get(), 3);
    EXPECT_EQ(coerce(source.get(), target), "undefined");
  }
  expect_quiet();
}

// ---- Text to number -----------------------------------------------------------------------

struct TextCase {
  // The label goes to SCOPED_TRACE, which names the failing row without printing texts that may be
  // 100 kB long.
  const char* label;
  std::string text;
  std::string expected;
};

TEST_F(Coerce, NumberLiterals) {
  // Integers are kept up to the 32-bit limits; one step further the same digits read as a real,
  // and 2147483648 is still exact as a double. "-0" matches the integer expression, so its sign is
  // lost. "1." is refused because the real expression wants digits after the point or an exponent,
  // while "1.E+2" has the exponent and gives 100.
  const std::vector<TextCase> cases = {
      {"negative integer", "-12", int_text(-12)},
      {"integer", "42", int_text(42)},
      {"zero", "0", int_text(0)},
      {"negative zero is the integer 0", "-0", int_text(0)},
      {"leading zeros", "007", int_text(7)},
      {"largest integer", "2147483647", int_text(INT32_MAX)},
      {"smallest integer", "-2147483648", int_text(INT32_MIN)},
      {"just past the largest integer reads as a real", "2147483648", real_text(2147483648.0)},
      {"just past the smallest integer reads as a real", "-2147483649", real_text(-2147483649.0)},
      {"twenty digits read as a real", "12345678901234567890", real_text(12345678901234567890.0)},
      {"d exponent", "1d3", real_text(1000)},
      {"D exponent, negative", "1.5D-2", real_text(0.015)},
      {"e exponent", "2e3", real_text(2000)},
      {"E exponent with point", "1.E+2", real_text(100)},
      {"point first", ".5", real_text(0.5)},
      {"negative point first with exponent", "-.5e1", real_text(-5)},
      {"real", "2.5", real_text(2.5)},
      {"negative real", "-2.25", real_text(-2.25)},
      {"trailing point", "1.", "undefined"},
      {"plus sign", "+5", "undefined"},
      {"leading blank", " 5", "undefined"},
      {"trailing blank", "5 ", "undefined"},
      {"empty", "", "undefined"},
      {"word", "abc", "undefined"},
      {"two points", "1.2.3", "undefined"},
      {"exponent without digits", "1e", "undefined"},
      {"lone point", ".", "undefined"},
      {"lone minus", "-", "undefined"},
      {"unit without number", "{KG}", "undefined"},
      {"unit with trailing blank", "2.5 {KG} ", "undefined"},
      {"closing brace inside the unit", "2.5 {K}G}", "undefined"},
      {"unclosed unit", "2.5 {KG", "undefined"},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(coerce_text(c.text), c.expected);
  }
  expect_quiet();
}

TEST_F(Coerce, NumbersWithUnits) {
  // MASS is ptype 5 with KG its unit 1 and G its unit 2, as the unit table fixes them.
  EXPECT_EQ(coerce_text("2.5 {KG}"), real_text(2.5, 5, 1));
  // The stored value is in SI while uom remembers the unit that was read: 2500 G becomes 2.5 with
  // unit 2, which a later conversion to text shows in G again.
  EXPECT_EQ(coerce_text("2500 {G}"), real_text(2.5, 5, 2));
  // "1. {KG}" is accepted although "1." alone is not, because the expression with a unit lets the
  // digits after the point be missing. In "1d2 {kmol/d}" the d of the number is an exponent,
  // giving 100, while the d in the braces must survive as part of the unit name.
  const std::vector<TextCase> cases = {
      {"lower-case unit text is upper-cased", "2.5 {kg}", unit_real(2.5, "KG")},
      {"no blank before the brace", "3{C}", unit_real(3, "C")},
      {"several blanks before the brace", "3   {C}", unit_real(3, "C")},
      {"blanks inside the braces reach the unit service", "5 { KG }", unit_real(5, " KG ")},
      {"empty unit text", "5 {}", unit_real(5, "")},
      {"whole number with unit is a real", "5 {KG}", unit_real(5, "KG")},
      {"trailing point with unit", "1. {KG}", unit_real(1, "KG")},
      {"point first with unit", ".5 {KG}", unit_real(0.5, "KG")},
      {"negative with unit", "-4 {KG}", unit_real(-4, "KG")},
      {"d exponent with unit", "1.5d3 {G}", unit_real(1500, "G")},
      {"D exponent with unit", "2D-1 {KG}", unit_real(0.2, "KG")},
      {"percent sign in the unit", "50 {%}", unit_real(50, "%")},
      {"unit the service does not know", "5 {FURLONG}", unit_real(5, "FURLONG")},
      {"lower-case d in unit text is not an exponent", "1d2 {kmol/d}", unit_real(100, "KMOL/D")},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(coerce_text(c.text), c.expected);
  }
  expect_quiet();
}

// A magnitude beyond the double range has no usable value: the reading is a bad number
// (keeping the unit it was read in), so its text form is nothing and it prints as bad. The
// edges of the range read as they are.
TEST_F(Coerce, OverflowingRealTextIsABadNumber) {
  struct Case {
    const char* label;
    const char* text;
    bool bad;
    int ptype, uom;
    const char* printed;
  };
  // The KM row needs a check after the unit conversion as well as after reading: 1e308 is still
  // finite, but a thousand times that is beyond the largest double, about 1.8e308. Underflow goes
  // the other way and gives an ordinary zero.
  const Case cases[] = {
      {"exponent past the range", "1e400", true, 0, 0, "!!!Bad Number!!!"},
      {"negative", "-1e400", true, 0, 0, "!!!Bad Number!!!"},
      {"d exponent", "1d400", true, 0, 0, "!!!Bad Number!!!"},
      {"with a unit", "1e400 {KG}", true, 5, 1, "!!!Bad Number!!!"},
      {"a finite reading that overflows in SI", "1e308 {KM}", true, 1, 4, "!!!Bad Number!!!"},
      {"the largest double reads as itself", "1.7976931348623157e308", false, 0, 0,
       "1.79769e+308 {NONE}"},
      {"underflow is no overflow: zero", "1e-400", false, 0, 0, "0 {NONE}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Val source;
    value_assign_string(source.get(), strdup(c.text));
    Val number;
    value_coerce(source.get(), number.get(), VALUE_NUMBER, nullptr);
    ASSERT_EQ(number->type, VALUE_NUMBER);
    EXPECT_EQ(number->number.is_bad, c.bad ? 1 : 0);
    EXPECT_EQ(number->number.is_integer, 0);
    EXPECT_EQ(number->number.ptype, c.ptype);
    EXPECT_EQ(number->number.uom, c.uom);
    // Holds for the bad rows too: an overflow is marked by is_bad and leaves no infinity in rval
    // for later arithmetic to pick up.
    EXPECT_TRUE(std::isfinite(number->number.rval));
    Val text;
    value_coerce(number.get(), text.get(), VALUE_STRING, nullptr);
    // The bad number is refused as text but can still be printed, so the two outputs are checked
    // separately.
    EXPECT_EQ(text->type, c.bad ? VALUE_UNDEFINED : VALUE_STRING);
    EXPECT_EQ(zvtest::printed(number.get()), c.printed);
  }
  expect_quiet();
}

TEST_F(Coerce, UnknownUnitIsUnitZeroAndSilent) {
  int ptype = -1;
  int uom = -1;
  zinuom_locate("FURLONG", &ptype, &uom);
  // Guards the premise of the test. If the service came to know this name, the next check would
  // fail for a reason that has nothing to do with the reader.
  ASSERT_EQ(uom, 0) << "the unit service knows FURLONG; pick another unknown name";
  EXPECT_EQ(coerce_text("5 {FURLONG}"), real_text(zinuom_pair2si(5, ptype, 0), ptype, 0));
  expect_quiet();
}

TEST_F(Coerce, LongAndBinaryTexts) {
  const std::string digits(100000, '9');
  const std::string zeros(100000, '0');
  std::string binary;
  // The bytes run from 0x80 to 0xff and start over, so none of them is zero and the whole text
  // survives the copy as a C string.
  for (int i = 0; i < 100000; ++i) binary += static_cast<char>(0x80 + i % 128);
  // Length alone must not decide overflow: 100000 zeros before "42" still give the integer 42,
  // while 100000 nines are a bad number. A hundred thousand fives after "0." equal 5/9 to the
  // precision of a double. Digits followed by a letter are undefined and not bad, since the text
  // matches no expression at all.
  const std::vector<TextCase> cases = {
      {"100 kB of digits overflow: a bad number", digits, "bad"},
      {"negative 100 kB of digits", "-" + digits, "bad"},
      {"100 kB of leading zeros before an integer", zeros + "42", int_text(42)},
      {"100 kB of decimals", "0." + std::string(100000, '5'), real_text(5.0 / 9.0)},
      {"100 kB of digits with a unit", digits + " {KG}", "bad"},
      {"100 kB of zeros with an exponent", zeros + "1d2", real_text(100)},
      {"100 kB unit text", "1 {" + std::string(100000, 'K') + "}", unit_real(1, std::string(100000, 'K').c_str())},
      {"100 kB of bytes above 127", binary, "undefined"},
      {"digits then a byte above 127", "12\xff", "undefined"},
      {"a byte above 127 alone", "\xb5", "undefined"},
      {"bytes above 127 as unit text", "5 {\xc3\xa9}", unit_real(5, "\xc3\xa9")},
      {"100 kB of blanks before the brace", "5" + std::string(100000, ' ') + "{KG}", unit_real(5, "KG")},
      {"100 kB of digits then a letter", digits + "x", "undefined"},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(coerce_text(c.text), c.expected);
  }
  expect_quiet();
}

// ---- Readings kept between calls -------------------------------------------------------------

// The answer the expressions themselves give, through a copy of them at another address,
// which is never answered from the readings kept.
std::string read_by_expressions(const char* text) {
  // Only the three pointers are copied, so the same expression texts are used and nothing but the
  // address of the struct differs. Passing kNumberExpressions itself would defeat the purpose of
  // this helper.
  const zv::NumberExpressions copy = zv::kNumberExpressions;
  Val result;
  zv::text_to_number(text, result.get(), copy);
  return describe(*result);
}

// A text the host rewrites where it stands is read as it now is, by value_coerce and by the
// arithmetic alike: the readings are keyed by the bytes, never by the text's address.
TEST_F(Coerce, TextRewrittenInPlaceReadsAnew) {
  struct Case {
    const char* label;
    const char* before;
    const char* after;
  };
  // The rows change the outcome in kind as well as in value: number to number, number to nothing,
  // nothing to number, integer to real, and one unit to another. Remembered refusals must
  // therefore be dropped just as remembered numbers are.
  const Case cases[] = {
      {"one digit changed", "2.5", "7.5"},
      {"a number becomes no number", "2.5", "2.x"},
      {"no number becomes a number", "2.x", "2.5"},
      {"integer becomes real", "125", "1.5"},
      {"the unit changed", "2 {KG}", "2 {LB}"},
      {"a byte past the first ones", "2.5 {KG} 1234567890123", "2.5 {KG} 1234567890124"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Equal lengths let the memcpy below overwrite the bytes in place, keep the terminating zero
    // and stay within the allocated block.
    ASSERT_EQ(std::strlen(c.before), std::strlen(c.after));
    Val source;
    value_assign_string(source.get(), strdup(c.before));
    char* const text = source->text;
    // This first conversion gives the library a chance to remember the old text, without which the
    // second one would prove nothing.
    EXPECT_EQ(coerce(source.get(), VALUE_NUMBER), read_by_expressions(c.before));
    std::memcpy(text, c.after, std::strlen(c.after));
    // Confirms that the source still uses the same block, so the new bytes really stand at the
    // address that was read before.
    ASSERT_EQ(source->text, text);
    EXPECT_EQ(coerce(source.get(), VALUE_NUMBER), read_by_expressions(c.after));
    Val three;
    value_assign_int(three.get(), 3);
    Val sum;
    // The sum takes the string itself and must read it again. The expected sum starts from a
    // number already read from the new text, so for "7.5" both sides add 7.5 and 3.
    value_add(source.get(), three.get(), sum.get(), nullptr);
    Val expected_operand;
    zv::text_to_number(c.after, expected_operand.get(), zv::kNumberExpressions);
    Val expected;
    value_add(expected_operand.get(), three.get(), expected.get(), nullptr);
    EXPECT_EQ(describe(*sum), describe(*expected));
  }
  expect_quiet();
}

// A gauge reading counts from the ambient pressure as it stands at each reading, however the
// pressure was changed: through P_AMB, the unit service's call or its variable itself.
TEST_F(Coerce, GaugeReadingFollowsTheAmbientPressure) {
  // The ambient pressure is a global that other tests share, so it is saved here and put back at
  // the end.
  const double before = ptab_ambient_pressure;
  struct Case {
    const char* label;
    std::function<void(double)> set;
    // Defaults to false, so only the row that goes through P_AMB has to set it.
    bool set_through_parameter = false;
  };
  const Case cases[] = {
      {"param_set of P_AMB",
       [](double pa) {
         Val v;
         value_assign_double(v.get(), pa, PTYPE_PRESSURE, 1);
         param_set("P_AMB", v.get(), nullptr, nullptr);
       },
       true},
      {"zinuom_modify_p_amb", [](double pa) { zinuom_modify_p_amb(pa); }},
      {"the variable written directly", [](double pa) { ptab_ambient_pressure = pa; }},
  };
  int ptype = -1;
  int uom = -1;
  // The codes found here are used in the expected texts below, so the test cannot go on without
  // them.
  ASSERT_EQ(zinuom_locate("BARG", &ptype, &uom), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // 0.0 and -0.0 compare equal but differ in their bits, and the first pressure returns at the
    // end after others were used. At 101325 the text "1 {BARG}" must read 100000 + 101325 =
    // 201325, and at 2e5 it must read 300000.
    for (double pa : {101325.0, 2e5, 0.0, -0.0, 101325.0}) {
      // P_AMB takes only a positive pressure; the service and the variable take any.
      if (pa <= 0 && c.set_through_parameter) continue;
      SCOPED_TRACE(pa);
      c.set(pa);
      ASSERT_EQ(ptab_ambient_pressure, pa);
      // The first pass reads under a pressure just set, and the second repeats it with nothing
      // changed, when a kept reading may answer. The plain "1.5" must stay 1.5 at any pressure.
      for (int reading = 0; reading < 2; ++reading) {
        EXPECT_EQ(coerce_text("1 {BARG}"), real_text(1e5 + pa, ptype, uom));
        EXPECT_EQ(coerce_text("1.5"), real_text(1.5));
      }
    }
  }
  zinuom_modify_p_amb(before);
  expect_quiet();
}

// More texts than readings are kept, read in turns, each against the expressions: texts that
// share a length, no numbers, bad numbers, and the lengths about the longest text kept.
TEST_F(Coerce, ReadingsKeptAgreeWithTheExpressions) {
  std::vector<std::string> texts = {"1e400", "2.x", "-", "1.", "{KG}", "5 {}", "1d3", "-.5e1", "2 {BARG}"};
  // Mixes the kinds evenly: i = 0 gives "0 {KG}", i = 1 gives "7.5", i = 3 gives "21" and i = 5
  // gives "35.5 {KG}". With the nine fixed texts and the 33 added below there are 342 in all.
  for (int i = 0; i < 300; ++i) texts.push_back(std::to_string(i * 7) + (i % 3 ? ".5" : "") + (i % 5 ? "" : " {KG}"));
  // Each of the three texts comes out exactly as long as length: the "1." takes 2 characters, and
  // the "1 {" with its closing brace takes 4. Integers, reals and unit texts thus all cross the
  // longest kept length.
  for (size_t length = 20; length <= 30; ++length) {
    texts.push_back(std::string(length, '7'));
    texts.push_back("1." + std::string(length - 2, '5'));
    texts.push_back("1 {" + std::string(length - 4, 'K') + "}");
  }
  // The first round meets the texts new. In the later rounds a text may be answered from a kept
  // reading or may have been displaced by others, and the answer must be the same either way.
  for (int round = 0; round < 3; ++round) {
    for (const std::string& text : texts) {
      SCOPED_TRACE(text);
      ASSERT_EQ(coerce_text(text), read_by_expressions(text.c_str()));
    }
  }
  expect_quiet();
}

// ---- Expressions that cannot be compiled ---------------------------------------------------

TEST_F(Coerce, NumberExpressionsAreTheDocumentedTexts) {
  // Changing an expression changes which texts count as numbers, so the exact texts are pinned
  // here and have to be updated together with the library.
  EXPECT_STREQ(zv::kNumberExpressions.integer, "^\\-?[0-9]+$");
  EXPECT_STREQ(zv::kNumberExpressions.real,
               "^\\-?(([0-9]+\\.?[dDeE][+-]?[0-9]+)|([0-9]*\\.[0-9]+([dDeE][+-]?[0-9]+)?))$");
  // The class [^}]* ends the unit at the first closing brace, and $ allows nothing after it, so
  // "{K}G}" and a trailing blank are refused. Counting opening parentheses, the number is group 1
  // and the unit text is group 4; adding a group in front shifts those numbers.
  EXPECT_STREQ(zv::kNumberExpressions.with_unit,
               "^(\\-?([0-9]+\\.?[0-9]*|\\.[0-9]+)([dDeE][+-]?[0-9]+)?) *{([^}]*)}$");
}

TEST_F(Coerce, CompileFailureWritesTwoHistoryLinesAndGoesOn) {
  const char* broken = "(";
  // The test needs an expression that really fails to compile, so this is confirmed first. The
  // reason is then taken from the library, which keeps the expected lines independent of the
  // wording of its messages.
  ASSERT_EQ(pat_regcomp(broken), nullptr);
  const std::string reason = pat_get_regerr();
  ASSERT_NE(reason, "");
  const std::string why = "!!! value_coerce: " + reason + "\n";
  const std::string no_integer = "!!! value_coerce: Unable to make regular expression for integer\n" + why;
  const std::string no_real = "!!! value_coerce: Unable to make regular expression for real\n" + why;
  const std::string no_unit = "!!! value_coerce: Unable to make regular expression for real with UOM\n" + why;
  const zv::NumberExpressions& good = zv::kNumberExpressions;
  struct Case {
    const char* label;
    zv::NumberExpressions expressions;
    const char* text;
    std::string expected;
    std::string lines;
  };
  // A broken expression is reported only when the reading gets as far as needing it, and then the
  // next one is tried. With the integer broken, "12" fits neither of the others, having no point,
  // exponent or braces, and so ends undefined. In the last row ".*" matches the whole text, but
  // the conversion stops at the d and gives -12.
  const std::vector<Case> cases = {
      {"integer broken: the real is still read", {broken, good.real, good.with_unit}, "2.5", real_text(2.5),
       no_integer},
      {"integer broken: integer text reaches the later expressions", {broken, good.real, good.with_unit}, "12",
       "undefined", no_integer},
      {"real broken: the unit is still read", {good.integer, broken, good.with_unit}, "2.5 {KG}",
       unit_real(2.5, "KG"), no_real},
      {"real broken: an integer never needs it", {good.integer, broken, good.with_unit}, "-12", int_text(-12), ""},
      {"unit broken: stops with nothing", {good.integer, good.real, broken}, "2.5 {KG}", "undefined", no_unit},
      {"unit broken: a real never needs it", {good.integer, good.real, broken}, "2.5", real_text(2.5), ""},
      {"all broken", {broken, broken, broken}, "5", "undefined", no_integer + no_real + no_unit},
      {"integer read as atol reads: up to the first non-digit", {".*", good.real, good.with_unit}, "-12d3x",
       int_text(-12), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The history is cleared for each case because the lines are compared exactly. Standard error
    // is left to accumulate and is checked once after the loop, where it must be empty.
    history.clear();
    Val result;
    zv::text_to_number(c.text, result.get(), c.expressions);
    EXPECT_EQ(describe(*result), c.expected);
    EXPECT_EQ(history.text(), c.lines);
  }
  EXPECT_EQ(err.text(), "");
}

// ---- Number text --------------------------------------------------------------------------

TEST_F(Coerce, NumberText) {
  struct Case {
    const char* label;
    std::function<void(Value*)> make;
    std::string expected;
  };
  // Reals are stored in SI and shown in their own unit: 0.0025 in unit G is written as 2.5, and
  // 300 shown in C is 300 - 273.15 = 26.85. With the SI and SSI markers the value is written
  // unconverted. A unit without a name leaves empty braces and does not make the conversion fail.
  const std::vector<Case> cases = {
      {"integer", [](Value* v) { value_assign_int(v, 42); }, "string 42"},
      {"smallest integer", [](Value* v) { value_assign_int(v, INT32_MIN); }, "string -2147483648"},
      {"bad integer", [](Value* v) { make_bad(v, true); }, "undefined"},
      {"bad real", [](Value* v) { make_bad(v, false); }, "undefined"},
      {"SI marker", [](Value* v) { value_assign_double(v, 1.5, PTYPE_SI, 0); }, "string 1.5 {SI}"},
      {"SSI marker", [](Value* v) { value_assign_double(v, 2, PTYPE_SSI, 3); }, "string 2 {SSI}"},
      {"fifteen significant digits", [](Value* v) { value_assign_double(v, 1.0 / 3, PTYPE_SI, 0); },
       "string 0.333333333333333 {SI}"},
      {"large marker real", [](Value* v) { value_assign_double(v, 1e300, PTYPE_SSI, 0); }, "string 1e+300 {SSI}"},
      {"in its display unit", [](Value* v) { value_assign_double(v, 0.0025, 5, 2); }, "string 2.5 {G}"},
      {"temperature shown in C", [](Value* v) { value_assign_double(v, 300, 7, 2); }, "string 26.85 {C}"},
      {"untyped real", [](Value* v) { value_assign_double(v, 2.5, 0, 0); },
       std::string("string 2.5 {") + unit_name_or_empty(0, 0) + "}"},
      {"a unit the service does not name", [](Value* v) { value_assign_double(v, 2.5, 99, 3); },
       "string 2.5 {}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Val source;
    c.make(source.get());
    EXPECT_EQ(coerce(source.get(), VALUE_STRING), c.expected);
  }
  expect_quiet();
}

TEST_F(Coerce, NumberTextReadsBackAsTheSameNumber) {
  struct Case {
    double rval;
    int ptype, uom;
  };
  // The temperature covers a unit with an offset as well as a factor, and -1/3 has no exact text
  // in fifteen digits.
  for (const Case& c : {Case{0.0025, 5, 2}, Case{2.5, 0, 0}, Case{373.15, 7, 2}, Case{-1.0 / 3, 5, 1}}) {
    SCOPED_TRACE(c.rval);
    Val source;
    value_assign_double(source.get(), c.rval, c.ptype, c.uom);
    Val text;
    value_coerce(source.get(), text.get(), VALUE_STRING, nullptr);
    Val back;
    value_coerce(text.get(), back.get(), VALUE_NUMBER, nullptr);
    ASSERT_EQ(back->type, VALUE_NUMBER) << describe(*text);
    EXPECT_EQ(back->number.is_integer, 0);
    EXPECT_EQ(back->number.ptype, c.ptype);
    // Fifteen significant digits can be off by up to 5e-15 of the value, and the conversion to the
    // unit and back adds rounding of its own. The relative tolerance of 1e-13 leaves room for
    // both.
    EXPECT_NEAR(back->number.rval, c.rval, 1e-13 * std::fabs(c.rval));
    Val again;  // unit 0 may come back as the unit its name stands for: the same text
    value_coerce(back.get(), again.get(), VALUE_STRING, nullptr);
    EXPECT_EQ(describe(*again), describe(*text));
  }
  expect_quiet();
}

// Unit names are short, so the long path is checked on the formatter itself: the text is
// whole at, around and far past the 128-character buffer.
TEST_F(Coerce, NumberTextIsNeverCutShort) {
  // The text is six characters longer than the name: "2.5 {" and "}". The lengths 120 to 123 thus
  // give 126 to 129 characters, and 127 is the longest that fits a 128-character buffer together
  // with its terminating zero.
  for (size_t name_length : {120u, 121u, 122u, 123u, 300u, 100000u}) {
    SCOPED_TRACE(name_length);
    const std::string name(name_length, 'U');
    char* text = zv::heap_printf("%.15g {%s}", 2.5, name.c_str());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text), "2.5 {" + name + "}");
    std::free(text);
  }
}

// ---- Truth -----------------------------------------------------------------------------------

TEST_F(Coerce, Truth) {
  struct Case {
    const char* label;
    std::function<void(Value*)> make;
    int truth;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // NaN counts as false here, although a plain comparison with zero would call it true, while the
  // tiniest real is true because there is no tolerance. A string is judged by whether it is empty,
  // so "FALSE" and "0" are true. The ranges fit one rule, that some integer in them is nonzero:
  // 1..0 holds none, 0..0 holds only 0, and -2..0 holds -2.
  const std::vector<Case> cases = {
      {"integer 0", [](Value* v) { value_assign_int(v, 0); }, 0},
      {"integer 3", [](Value* v) { value_assign_int(v, 3); }, 1},
      {"integer -1", [](Value* v) { value_assign_int(v, -1); }, 1},
      {"real 0.0", [](Value* v) { value_assign_double(v, 0.0, 0, 0); }, 0},
      {"real -0.0", [](Value* v) { value_assign_double(v, -0.0, 0, 0); }, 0},
      {"real NaN", [nan](Value* v) { value_assign_double(v, nan, 0, 0); }, 0},
      {"real -NaN", [nan](Value* v) { value_assign_double(v, -nan, 0, 0); }, 0},
      {"real infinity", [](Value* v) { value_assign_double(v, HUGE_VAL, 0, 0); }, 1},
      {"tiny real", [](Value* v) { value_assign_double(v, 4.9e-324, 0, 0); }, 1},
      {"negative real", [](Value* v) { value_assign_double(v, -2.5, 5, 1); }, 1},
      {"bad integer 1", [](Value* v) { make_bad(v, true); }, 0},
      {"bad real 2.5", [](Value* v) { make_bad(v, false); }, 0},
      {"real whose ival is set", [](Value* v) { value_assign_double(v, 0.0, 0, 0); v->number.ival = 1; }, 0},
      {"range 0..0", [](Value* v) { value_assign_range(v, 0, 0); }, 0},
      {"range 1..0", [](Value* v) { value_assign_range(v, 1, 0); }, 0},
      {"range 0..3", [](Value* v) { value_assign_range(v, 0, 3); }, 1},
      {"range -2..0", [](Value* v) { value_assign_range(v, -2, 0); }, 1},
      {"range 5..5", [](Value* v) { value_assign_range(v, 5, 5); }, 1},
      {"empty string", [](Value* v) { value_assign_string(v, strdup("")); }, 0},
      {"string FALSE", [](Value* v) { value_assign_string(v, strdup("FALSE")); }, 1},
      {"string 0", [](Value* v) { value_assign_string(v, strdup("0")); }, 1},
      {"empty list", [](Value* v) { make_list(v, {}); }, 0},
      {"list of one empty list", [](Value* v) { make_list(v, {[](Value* i) { make_list(i, {}); }}); }, 1},
      {"undefined", [](Value*) {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Val source;
    c.make(source.get());
    EXPECT_EQ(coerce(source.get(), VALUE_LOGICAL), "logical " + std::to_string(c.truth));
  }
  expect_quiet();
}

// ---- Resolution ----------------------------------------------------------------------------

TEST_F(Coerce, DerefWithoutContextChangesNothing) {
  Val v;
  value_assign_id(v.get(), strdup("A"));
  // With a null context there is nobody to ask, so the identifier must stay as it is and no
  // message may be written.
  value_deref(v.get(), nullptr);
  EXPECT_EQ(describe(*v), "identifier A");
  expect_quiet();
}

TEST_F(Coerce, DerefOfOtherTypesNeverAsksTheContext) {
  zvtest::ContextDouble context;
  context.define_int("A", 1);
  Val s;
  // The string has the same letters as a name the context knows, so a lookup that ignored the type
  // would turn it into 1.
  value_assign_string(s.get(), strdup("A"));
  value_deref(s.get(), &context);
  Val n;
  value_assign_int(n.get(), 4);
  value_deref(n.get(), &context);
  EXPECT_EQ(describe(*s), "string A");
  EXPECT_EQ(describe(*n), int_text(4));
  EXPECT_TRUE(context.resolved.empty());
  expect_quiet();
}

TEST_F(Coerce, DerefReplacesOrKeepsTheIdentifier) {
  struct Case {
    const char* name;
    std::string expected;
  };
  // An unknown plain name stays an identifier, but an unknown qualified name such as E1.T becomes
  // undefined. E1.P shows that a qualified name which is defined resolves like any other.
  const std::vector<Case> cases = {
      {"A", int_text(5)},
      {"S", "string 2.5 {KG}"},
      {"I", "identifier B"},  // one step only: B is not resolved in turn
      {"NOWHERE", "identifier NOWHERE"},
      {"E1.T", "undefined"},
      {"E1.P", "real 3 ptype 0 uom 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zvtest::ContextDouble context;
    context.define_int("A", 5);
    context.define_string("S", "2.5 {KG}");
    context.define_id("I", "B");
    context.define_id("B", "C");
    context.define_real("E1.P", 3);
    Val v;
    value_assign_id(v.get(), strdup(c.name));
    value_deref(v.get(), &context);
    EXPECT_EQ(describe(*v), c.expected);
    // The log must hold exactly the one name. For "I" this shows that B was not looked up,
    // although the context defines it.
    EXPECT_EQ(context.resolved, std::vector<std::string>{c.name});
  }
  expect_quiet();
}

// The record that resolve_identifier fills arrives cleared, every byte, and what the context
// stores there is copied out: the context's own value is left to it.
class ArrivalContext : public zvtest::ContextDouble {
 public:
  std::vector<bool> arrived_cleared;
  void resolve_identifier(const char* name, Value* result) override {
    Value cleared;
    std::memset(static_cast<void*>(&cleared), 0, sizeof cleared);
    // Compared before the base class runs, since that call fills the record. memcmp looks at the
    // padding too, so clearing the fields one by one would not be enough to satisfy it.
    arrived_cleared.push_back(std::memcmp(result, &cleared, sizeof cleared) == 0);
    ContextDouble::resolve_identifier(name, result);
  }
};

TEST_F(Coerce, ResolutionHandsTheContextAClearedRecord) {
  ArrivalContext context;
  context.define_string("S", "7");
  Val v;
  value_assign_id(v.get(), strdup("S"));
  value_deref(v.get(), &context);
  EXPECT_EQ(describe(*v), "string 7");
  // The first value_deref turned v into the string it resolved to, so the identifier is set again
  // to take the other route, resolution inside value_coerce.
  value_assign_id(v.get(), strdup("S"));
  EXPECT_EQ(coerce(v.get(), VALUE_NUMBER, &context), int_text(7));
  // One entry for value_deref and one for value_coerce: both routes must clear the record and ask
  // exactly once.
  EXPECT_EQ(context.arrived_cleared, (std::vector<bool>{true, true}));
  Val again;  // the context still holds its own value
  value_assign_id(again.get(), strdup("S"));
  value_deref(again.get(), &context);
  EXPECT_EQ(describe(*again), "string 7");
  expect_quiet();
}

TEST_F(Coerce, IdentifierToStringNeverResolves) {
  zvtest::ContextDouble context;
  context.define_int("A", 5);
  Val id;
  value_assign_id(id.get(), strdup("A"));
  // The context is supplied and knows A, so "string A" instead of a 5 shows that the name was used
  // without a lookup, and the empty log confirms it.
  EXPECT_EQ(coerce(id.get(), VALUE_STRING, &context), "string A");
  EXPECT_TRUE(context.resolved.empty());
  expect_quiet();
}

TEST_F(Coerce, ResolvedValueIsConvertedInTurn) {
  zvtest::ContextDouble context;
  context.define_string("S", "2.5 {KG}");
  context.define_string("EMPTY", "");
  context.define_logical("FLAG", true);
  Val id;
  value_assign_id(id.get(), strdup("S"));
  // Two steps in one call: S resolves to a string, and that string is then read as a number with a
  // unit.
  EXPECT_EQ(coerce(id.get(), VALUE_NUMBER, &context), unit_real(2.5, "KG"));
  value_assign_id(id.get(), strdup("EMPTY"));
  EXPECT_EQ(coerce(id.get(), VALUE_LOGICAL, &context), "logical 0");
  value_assign_id(id.get(), strdup("FLAG"));
  // Resolution succeeds here, but a logical has no conversion to a number, so the result is
  // undefined just as for a logical given directly.
  EXPECT_EQ(coerce(id.get(), VALUE_NUMBER, &context), "undefined");
  EXPECT_EQ(context.resolved, (std::vector<std::string>{"S", "EMPTY", "FLAG"}));
  expect_quiet();
}

// ---- Argument checks ---------------------------------------------------------------------

TEST_F(Coerce, BadSourceIsReportedAndConversionGoesOn) {
  Val source;
  value_assign_logical(source.get(), 1);
  // Written straight into the field, since the test needs a state that the validity check rejects.
  // Any nonzero logical is still written as TRUE.
  source->logical = 2;  // not a valid logical, and still converted by what it says
  Val result;
  value_coerce(source.get(), result.get(), VALUE_STRING, nullptr);
  EXPECT_TRUE(lines_are(err.text(), {"!!! value_coerce: arg is a bad value"}));
  EXPECT_EQ(describe(*result), "string TRUE");
  // value_destroy writes a line for a logical holding 2, as BadResultDrawsTwoLines shows, so the
  // value is made valid again before the test ends.
  source->logical = 1;
}

TEST_F(Coerce, BadResultDrawsTwoLines) {
  Val source;
  value_assign_int(source.get(), 3);
  Val result;
  value_assign_logical(result.get(), 1);
  result->logical = 2;
  // The old result is first checked and then destroyed before the new one is stored, and each step
  // reports the bad logical. The lines are expected in that order, and the conversion still has to
  // deliver "3".
  value_coerce(source.get(), result.get(), VALUE_STRING, nullptr);
  EXPECT_TRUE(lines_are(err.text(), {"!!! value_coerce: result is a bad value",
                                     "!!! value_destroy: bad value type"}));
  EXPECT_EQ(describe(*result), "string 3");
}

TEST_F(Coerce, TextlessSourceGivesNothingWithoutCrashing) {
  for (int type : {VALUE_STRING, VALUE_IDENTIFIER, VALUE_GLOB}) {
    for (int target : {VALUE_NUMBER, VALUE_STRING, VALUE_REGEXP}) {
      SCOPED_TRACE(std::to_string(type) + " to " + std::to_string(target));
      zvtest::ContextDouble context;
      if (type == target) continue;  // a deep copy, not this file's
      // The type is set by hand on a cleared value, giving a text type whose text is null. Three
      // types and three targets, less string to string, leave eight combinations.
      Value textless;
      value_init(&textless);
      textless.type = static_cast<ValueType>(type);  // text stays null: invalid
      EXPECT_EQ(coerce(&textless, target, &context), "undefined");
      EXPECT_THAT(err.text(), ContainsRegex("!!! value_coerce: arg is a bad value' failed"));
      // The context is there to be asked, so an identifier with null text must be turned away
      // before its name reaches resolve_identifier.
      EXPECT_TRUE(context.resolved.empty());
    }
  }
}

TEST_F(Coerce, DerefOfBadValueIsReported) {
  zvtest::ContextDouble context;
  Value textless;
  value_init(&textless);
  textless.type = VALUE_IDENTIFIER;  // null text
  value_deref(&textless, &context);
  EXPECT_TRUE(lines_are(err.text(), {"!!! value_deref: bad argument"}));
  // Unlike an unknown qualified name, which becomes undefined, a bad argument is reported and left
  // as it was.
  EXPECT_EQ(textless.type, VALUE_IDENTIFIER);
  EXPECT_TRUE(context.resolved.empty());
}

}  // namespace
