// A null record pointer handed to any exported value function: the lines an invalid record
// in that place draws, no crash, every other record left byte for byte as it was, the neutral
// result, and what the call was given to take over released (the leak checkers see that).
#include <zinvalue/zinvalue.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support/capture.h"
#include "support/values.h"

namespace {

using zvtest::bytes;
using zvtest::lines_are;
using zvtest::Val;

// What one call draws when the record in one position is null.
struct Outcome {
  // Compared through lines_are as a whole list, so an empty list means the call must print no
  // messages at all.
  std::vector<std::string> lines;  // assertion messages on standard error, in order
  // Empty in every row except the two unit operators. It is compared as one exact string, so an
  // expected text keeps its closing newline.
  std::string history;             // text on the history pipe
};

// r holds the call's records in argument order; the one under test is null.
using Call = std::function<void(Value** r)>;

// One call and what it draws for each place a null can take. The table is plain data: the first
// test supplies the records, picks the null position and does the comparing.
struct Row {
  // Shown in the failure trace. The unary and binary helpers also build the expected messages from
  // it, so there it must be the exact function name; rows made with one() may use a free
  // description.
  std::string name;
  Call call;
  // The size decides how often the row runs: entry i is the outcome with r[i] null. A row with one
  // entry runs only with r[0] null, one with three entries runs three times.
  std::vector<Outcome> by_position;  // one entry per record argument
};

constexpr int kMass = 5, kUnitKg = 1;

// Valid records for the positions that are not null: a mass, a unit name and a result that
// already holds something of its own.
void fill(Value* r[3]) {
  // Needs all three pointers valid, so it runs before the tested position is set to null.
  value_assign_double(r[0], 2.5, kMass, kUnitKg);
  value_assign_string(r[1], strdup("LB"));
  // The result starts out non-empty so that a rejected call which cleared or overwrote it would
  // show up in the byte comparison.
  value_assign_string(r[2], strdup("old contents"));
}

// Builds the table from three local helpers, one for a single record argument, one for in-place
// operators and one for left, right and result. Calls that fit none of these shapes are pushed
// directly, with outcomes in the order of their arguments.
std::vector<Row> rows() {
  std::vector<Row> table;
  // Wraps the messages into a single outcome with empty history text, so each row made here also
  // asserts that nothing reaches the history pipe.
  auto one = [&](const std::string& name, Call call, std::vector<std::string> lines) {
    table.push_back({name, std::move(call), {{std::move(lines), ""}}});
  };
  // For operators that take one record and the context. The message follows from the name:
  // "value_abs" expects "!!! value_abs: bad argument".
  auto unary = [&](const std::string& name, void (*fn)(Value*, EvalContext*)) {
    one(name, [fn](Value** r) { fn(r[0], nullptr); }, {"!!! " + name + ": bad argument"});
  };
  using Binary = void (*)(Value*, Value*, Value*, EvalContext*);
  // The three texts are message endings, passed in because the operators word them differently:
  // "bad left hand side" for arithmetic, "left hand side is a bad value" for comparison, logic and
  // concatenation. Each ends up in the outcome for its own position, so swapping two of them fails
  // both positions.
  auto binary = [&](const std::string& name, Binary fn, const char* left, const char* right,
                    const char* result) {
    Call call = [fn](Value** r) { fn(r[0], r[1], r[2], nullptr); };
    table.push_back({name,
                     call,
                     {{{"!!! " + name + ": " + left}, ""},
                      {{"!!! " + name + ": " + right}, ""},
                      {{"!!! " + name + ": " + result}, ""}}});
  };

  // Lifecycle and assignment. What an assignment takes over is released instead.
  one("value_init", [](Value** r) { value_init(r[0]); }, {});
  // Asking whether a null record is valid is a legitimate question: the answer is 0 and no message
  // is drawn.
  one("value_okay", [](Value** r) { EXPECT_EQ(value_okay(r[0]), 0); }, {});
  one("value_destroy", [](Value** r) { value_destroy(r[0]); },
      {"!!! value_destroy: bad value type"});
  // The copy is made inside the call expression and no pointer to it is kept, so only
  // value_assign_string can free it. No expectation here would notice a leak; that takes a run
  // under a leak checker.
  one("value_assign_string", [](Value** r) { value_assign_string(r[0], strdup("taken")); },
      {"!!! value_assign_string: bad value type"});
  one("value_assign_id", [](Value** r) { value_assign_id(r[0], strdup("TAKEN")); },
      {"!!! value_assign_id: bad value type"});
  one("value_assign_regexp", [](Value** r) { value_assign_regexp(r[0], strdup("^a$")); },
      {"!!! value_assign_regexp: bad value type"});
  one("value_assign_glob", [](Value** r) { value_assign_glob(r[0], strdup("*.txt")); },
      {"!!! value_assign_glob: bad value type"});
  one("value_assign_number",
      [](Value** r) {
        // The number stays on the stack and is passed by address, so unlike the strings above
        // nothing changes hands.
        Number n{0, 1.5, 0, 0, 0, 0};
        value_assign_number(r[0], &n);
      },
      {"!!! value_assign_number: bad value type"});
  one("value_assign_double", [](Value** r) { value_assign_double(r[0], 1.5, kMass, kUnitKg); },
      {"!!! value_assign_double: bad value type"});
  one("value_assign_int", [](Value** r) { value_assign_int(r[0], 7); },
      {"!!! value_assign_int: bad value type"});
  one("value_assign_logical", [](Value** r) { value_assign_logical(r[0], 1); },
      {"!!! value_assign_logical: bad value type"});
  // This message spells value_type with an underscore, unlike its neighbours, and the expected
  // text has to match it.
  one("value_assign_pipe", [](Value** r) { value_assign_pipe(r[0], zinpipe_create_memory()); },
      {"!!! value_assign_pipe: bad value_type"});
  one("value_assign_list",
      [](Value** r) {
        // The item is on the heap because the list is handed over together with what it holds;
        // releasing the list has to release the item too.
        Value* item = zvtest::heap_value();
        value_assign_string(item, strdup("item"));
        chain list = ch_create();
        ch_addtoend(list, item);
        value_assign_list(r[0], list);
      },
      {"!!! value_assign_list: bad value type"});
  // Both arguments are checked even though the first has already failed, hence two lines, the
  // record's before the list's.
  one("value_assign_list with a null list too",
      [](Value** r) { value_assign_list(r[0], nullptr); },
      {"!!! value_assign_list: bad value type", "!!! value_assign_list: NULL list pointer"});
  one("value_assign_range", [](Value** r) { value_assign_range(r[0], 1, 5); },
      {"!!! value_assign_range: bad value type"});
  // The source comes first and the destination second, so position 1 expects the src message and
  // position 2 the dest message.
  table.push_back({"value_copy",
                   [](Value** r) { value_copy(r[0], r[1]); },
                   {{{"!!! value_copy: src is bad value"}, ""},
                    {{"!!! value_copy: dest is bad value"}, ""}}});

  // Enumerations and bounded numbers: the validity line alone, as a null has no type.
  one("value_assign_enum", [](Value** r) { value_assign_enum(r[0], zvtest::strings({"A", "B"})); },
      {"!!! value_assign_enum: bad value type"});
  one("value_setenum_size", [](Value** r) { value_setenum_size(r[0], 2); },
      {"!!! value_setenum_size: value not an enum_value"});
  one("value_assign_enum_as_char",
      [](Value** r) {
        // The names are literals in a local array, so the call has nothing to take over and must
        // not free them.
        const char* names[] = {"A", "B"};
        value_assign_enum_as_char(r[0], names);
      },
      {"!!! value_assign_enum_as_char: bad value type"});
  one("value_enum_setvalue_asInt", [](Value** r) { value_enum_setvalue_asInt(r[0], 1); },
      {"!!! value_enum_setvalue_asInt: bad value type"});
  one("value_enum_setvalue_asString", [](Value** r) { value_enum_setvalue_asString(r[0], "A"); },
      {"!!! value_enum_setvalue_asString: bad value type"});
  // The neutral result of a getter depends on its return type: 0 here, a null pointer for the
  // string form below.
  one("value_enum_getvalue_asInt", [](Value** r) { EXPECT_EQ(value_enum_getvalue_asInt(r[0]), 0); },
      {"!!! value_enum_getvalue_asInt: bad value type"});
  one("value_enum_getvalue_asString",
      [](Value** r) { EXPECT_EQ(value_enum_getvalue_asString(r[0]), nullptr); },
      {"!!! value_enum_getvalue_asString: bad value type"});
  one("boundednumSetValAsInt", [](Value** r) { boundednumSetValAsInt(r[0], 1); },
      {"!!! boundednumSetValAsInt: bad value type"});
  one("boundednumSetValAsReal", [](Value** r) { boundednumSetValAsReal(r[0], 1.5); },
      {"!!! boundednumSetValAsReal: bad value type"});
  one("boundednumSetLowerAsInt", [](Value** r) { boundednumSetLowerAsInt(r[0], 1); },
      {"!!! boundednumSetLowerAsInt: bad value type"});
  one("boundednumSetLowerAsReal", [](Value** r) { boundednumSetLowerAsReal(r[0], 1.5); },
      {"!!! boundednumSetLowerAsReal: bad value type"});
  one("boundednumSetUpperAsInt", [](Value** r) { boundednumSetUpperAsInt(r[0], 1); },
      {"!!! boundednumSetUpperAsInt: bad value type"});
  one("boundednumSetUpperAsReal", [](Value** r) { boundednumSetUpperAsReal(r[0], 1.5); },
      {"!!! boundednumSetUpperAsReal: bad value type"});

  // Coercion and printing. typeof and int validate nothing themselves: the calls they go
  // through report the record.
  one("value_deref", [](Value** r) { value_deref(r[0], nullptr); }, {"!!! value_deref: bad argument"});
  table.push_back({"value_coerce",
                   [](Value** r) { value_coerce(r[0], r[1], VALUE_STRING, nullptr); },
                   {{{"!!! value_coerce: arg is a bad value"}, ""},
                    {{"!!! value_coerce: result is a bad value"}, ""}}});
  one("value_print",
      [](Value** r) {
        zinpipe out = zinpipe_create_memory();
        value_print(out, r[0]);
        // The complaint belongs on standard error; the output pipe must receive nothing, not even
        // a placeholder for the null.
        EXPECT_EQ(zinpipe_memory_size(out), 0u);
        zindestroy(out);
      },
      {"!!! value_print: bad value type"});
  one("value_typeof", [](Value** r) { value_typeof(r[0], nullptr); },
      {"!!! value_assign_id: bad value type"});
  // The null is reported twice, first as the argument of the coercion and then when the same
  // record is destroyed. No "result is a bad value" line appears, so the coercion writes to a
  // valid record other than r[0].
  one("value_int", [](Value** r) { value_int(r[0], nullptr); },
      {"!!! value_coerce: arg is a bad value", "!!! value_destroy: bad value type"});

  // Operators.
  binary("value_add", value_add, "bad left hand side", "bad right hand side", "bad result");
  binary("value_subtract", value_subtract, "bad left hand side", "bad right hand side",
         "bad result");
  binary("value_mult", value_mult, "bad left hand side", "bad right hand side", "bad result");
  binary("value_divide", value_divide, "bad left hand side", "bad right hand side", "bad result");
  binary("value_power", value_power, "bad left hand side", "bad right hand side", "bad result");
  unary("value_negate", value_negate);
  unary("value_abs", value_abs);
  unary("value_log", value_log);
  unary("value_log10", value_log10);
  unary("value_cos", value_cos);
  unary("value_sin", value_sin);
  unary("value_tan", value_tan);
  unary("value_sqrt", value_sqrt);
  unary("value_exp", value_exp);
  // Argument and result are separate records here, so the in-place unary helper does not fit.
  table.push_back({"value_not",
                   [](Value** r) { value_not(r[0], r[1], nullptr); },
                   {{{"!!! value_not: argument is a bad value"}, ""},
                    {{"!!! value_not: result is a bad value"}, ""}}});
  for (auto [name, fn] : std::vector<std::pair<std::string, Binary>>{{"value_and", value_and},
                                                                     {"value_or", value_or},
                                                                     {"value_less", value_less},
                                                                     {"value_greater", value_greater},
                                                                     {"value_equal", value_equal},
                                                                     {"value_concat", value_concat}})
    binary(name, fn, "left hand side is a bad value", "right hand side is a bad value",
           "result is a bad value");

  // The unit operators report a null operand as one that does not convert.
  table.push_back(
      {"value_change_uom",
       [](Value** r) { value_change_uom(r[0], r[1], r[2], nullptr); },
       {{{"!!! value_coerce: arg is a bad value"},
         "!! bad # expression: left hand side undefined or wrong type\n"},
        {{"!!! value_coerce: arg is a bad value"},
         "!! bad # expression: right hand side undefined or not UOM\n"},
        {{"!!! value_destroy: bad value type"}, ""}}});
  // The three positions report differently: a null left operand draws a message and history text,
  // a null right operand only history text, and a null result only the line from value_destroy. In
  // value_change_uom the right operand goes through value_coerce as well, so it draws a message
  // there.
  table.push_back(
      {"value_coerce_uom",
       [](Value** r) { value_coerce_uom(r[0], r[1], r[2], nullptr); },
       {{{"!!! value_coerce: arg is a bad value"},
         "!! bad ## expression: left hand side undefined or wrong type\n"},
        {{}, "!! bad ## expression: right hand side undefined or wrong type\n"},
        {{"!!! value_destroy: bad value type"}, ""}}});
  return table;
}

TEST(NullRecord, DrawsTheLinesOfAnInvalidRecordAndChangesNothing) {
  for (const Row& row : rows()) {
    for (size_t position = 0; position < row.by_position.size(); ++position) {
      SCOPED_TRACE(row.name + ", null record in position " + std::to_string(position + 1));
      // Fresh records for each position, so nothing one call did can affect the next comparison.
      Val a, b, c;
      Value* records[3] = {a.get(), b.get(), c.get()};
      fill(records);
      std::vector<std::vector<unsigned char>> before;
      // The snapshot dereferences every record, so it must come after fill and before one pointer
      // is set to null.
      for (Value* v : records) before.push_back(bytes(*v));
      // Only the array slot becomes null; a, b or c still owns the record that was there.
      records[position] = nullptr;

      zvtest::HistoryCapture history;
      std::string err;
      {
        // The inner block ends the capture before the expectations run; the text is copied to err
        // first because the capture does not outlive the block.
        zvtest::StderrCapture capture;
        row.call(records);
        err = capture.text();
      }
      const Outcome& expected = row.by_position[position];
      EXPECT_TRUE(lines_are(err, expected.lines));
      EXPECT_EQ(history.text(), expected.history);
      // Taken again from the owners, since records now has a null in it and was also passed to the
      // call.
      Value* kept[3] = {a.get(), b.get(), c.get()};
      for (size_t i = 0; i < 3; ++i) {
        if (i == position) continue;
        // Records the call never used are compared too: for a one-argument call, the second and
        // third must still match their snapshots.
        EXPECT_EQ(bytes(*kept[i]), before[i]) << "record " << i + 1;
      }
    }
  }
}

// Every record null at once: each check draws its line, in order.
TEST(NullRecord, EveryRecordNullDrawsEveryCheck) {
  struct Case {
    const char* name;
    std::function<void()> call;
    std::vector<std::string> lines;
  };
  // These show that a failed check does not end the checking: value_subtract with three nulls
  // draws three lines, left, right, then result.
  const Case cases[] = {
      {"value_copy", [] { value_copy(nullptr, nullptr); },
       {"!!! value_copy: src is bad value", "!!! value_copy: dest is bad value"}},
      {"value_subtract", [] { value_subtract(nullptr, nullptr, nullptr, nullptr); },
       {"!!! value_subtract: bad left hand side", "!!! value_subtract: bad right hand side",
        "!!! value_subtract: bad result"}},
      {"value_coerce", [] { value_coerce(nullptr, nullptr, VALUE_NUMBER, nullptr); },
       {"!!! value_coerce: arg is a bad value", "!!! value_coerce: result is a bad value"}},
      {"value_equal", [] { value_equal(nullptr, nullptr, nullptr, nullptr); },
       {"!!! value_equal: left hand side is a bad value",
        "!!! value_equal: right hand side is a bad value", "!!! value_equal: result is a bad value"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zvtest::StderrCapture capture;
    c.call();
    EXPECT_TRUE(lines_are(capture.text(), c.lines));
  }
}

// Not a record, but the same fault: no Number to copy leaves the record as it was.
TEST(NullRecord, NullNumberLeavesTheRecordAsItWas) {
  Val v;
  value_assign_int(v.get(), 4);
  std::vector<unsigned char> before = bytes(*v);
  zvtest::StderrCapture capture;
  // Unlike a null record, a null number is ignored silently: no message, and the record still
  // holds 4.
  value_assign_number(v.get(), nullptr);
  EXPECT_EQ(capture.text(), "");
  EXPECT_EQ(bytes(*v), before);
}

// An invalid list may hold null items: comparing it still answers, and unequal, instead of
// taking the last pair's answer for the null one.
TEST(NullRecord, ListWithANullItemIsNotEqual) {
  Val right, result;
  // A plain Value instead of a Val, so that the test itself decides when it is destroyed.
  Value left = zvtest::fresh();
  chain with_null = ch_create();
  Value* item = zvtest::heap_value();
  value_assign_int(item, 1);
  ch_addtoend(with_null, item);
  // The null comes second so that a pair with a real answer precedes it: 1 against 1 is equal,
  // then null against 2. Carrying the first answer over would give 1 instead of 0.
  ch_addtoend(with_null, nullptr);
  value_assign_list(&left, with_null);
  zvtest::make_list(right.get(), {[](Value* v) { value_assign_int(v, 1); },
                                  [](Value* v) { value_assign_int(v, 2); }});
  // Starts after the setup, so only lines from the comparison and from destroying the left list
  // are matched.
  zvtest::StderrCapture capture;
  value_equal(&left, right.get(), result.get(), nullptr);
  // The left side is reported as bad, yet the comparison goes on and writes a logical result,
  // whereas a null operand leaves the result record untouched.
  EXPECT_EQ(result->type, VALUE_LOGICAL);
  EXPECT_EQ(result->logical, 0);
  // Destroyed while the capture is still running, so any line drawn for the null item counts
  // towards the expected list.
  value_destroy(&left);
  EXPECT_TRUE(lines_are(capture.text(), {"!!! value_equal: left hand side is a bad value",
                                         "!!! value_copy: src is bad value",
                                         "!!! value_deref: bad argument",
                                         "!!! value_destroy: bad value type"}));
}

}  // namespace
