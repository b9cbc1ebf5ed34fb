/*
 * Exercises the operations on Value records (validity check, assignment, destruction, silent
 * release and copy) together with the lines they write to stderr. Builders such as heap_list, raw
 * and take produce a valid or deliberately broken record, an operation runs under a StderrCapture,
 * and the result is compared byte for byte through bytes() or by content through describe().
 * Ownership matters throughout: items given to heap_list belong to that list, take moves a record
 * off the heap, and a test releases what it still holds so that leak checkers stay useful. Invalid
 * records write lines when released, so their final release happens under a capture as well.
 */
#include "internal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/capture.h"
#include "support/values.h"

namespace {

using zvtest::bytes;
using zvtest::fresh;
using zvtest::heap_value;
using zvtest::lines_are;
using zvtest::poisoned;
using zvtest::strings;

// The line value_destroy writes for an invalid record. Expected output is compared in order, so
// where an operation complains about its destination first, this line has to follow that
// complaint.
constexpr const char* kDestroyLine = "!!! value_destroy: bad value type";

// The record keeps the very pointer strdup returns, so the text is freed with the record and the
// caller's literal is never touched. The record itself is a separate heap block, which take() or a
// list's item releaser has to free.
Value* heap_string(const char* s) {
  Value* v = heap_value();
  value_assign_string(v, strdup(s));
  return v;
}

// Gives the record that describe() renders as "type 1 (7,0x0p+0,44,0,1,0)" for n = 7. The expected
// texts further down depend on this exact form.
Value* heap_int(int n) {
  Value* v = heap_value();
  value_assign_int(v, n);
  return v;
}

// Takes ownership of the item pointers, which must be heap records because releasing the list
// frees each one. Type and handle are written directly instead of through value_assign_list, so a
// broken item can be planted without that operation taking part in the setup.
Value* heap_list(std::vector<Value*> items) {
  chain list = ch_create();
  for (Value* item : items) ch_addtoend(list, item);
  Value* v = heap_value();
  v->type = VALUE_LIST;
  v->list = list;
  return v;
}

// A record built without the assign operations, so validity is tested on its own.
Value raw(ValueType type) {
  // Only the type is set on top of a fresh record, so a text or handle stays null until the caller
  // fills it in. For the pointer types this alone gives an invalid record.
  Value v = fresh();
  v.type = type;
  return v;
}

// Moves a heap record's contents into a local record and frees the heap record.
Value take(Value* heap) {
  // The copy is shallow: text, list and pipe handles now belong to the local record and only the
  // outer block is freed. The heap pointer must not be used afterwards, and the returned record
  // still needs a release.
  Value v = *heap;
  std::free(heap);
  return v;
}

// The whole observable content of a value, lists and enumerations included.
std::string describe(const Value& v) {
  // Two values count as equal when these strings match, and several tests hold the string
  // literally, so a change of format breaks them. An undefined value gives just "type 0 ", with
  // the trailing space.
  std::ostringstream out;
  // Hex floats print a double exactly and keep the sign of zero, so 0.0 appears as 0x0p+0 and -0.0
  // as -0x0p+0. Decimal output at default precision could hide a small difference.
  out << std::hexfloat;
  auto number = [&out](const Number& n) {
    // The flags are cast to int so that they print as digits; a character-sized field would
    // otherwise go out as a raw character.
    out << "(" << n.ival << "," << n.rval << "," << n.ptype << "," << n.uom << ","
        << int(n.is_integer) << "," << int(n.is_bad) << ")";
  };
  out << "type " << v.type << " ";
  switch (v.type) {
    case VALUE_NUMBER: number(v.number); break;
    case VALUE_STRING: case VALUE_IDENTIFIER: case VALUE_REGEXP: case VALUE_GLOB:
      if (v.text)
        out << "'" << v.text << "'";
      else
        out << "null";
      break;
    case VALUE_LOGICAL: out << int(v.logical); break;
    // Tells only whether a handle is present. Two different pipes read the same here, so a test
    // that cares which pipe it has must compare bytes or look at the pipe's contents.
    case VALUE_PIPE: out << (v.pipe ? "pipe" : "null"); break;
    case VALUE_LIST:
      if (!v.list) { out << "null"; break; }
      out << "[";
      // The walk uses the cursor stored in the list, so describing a value leaves its list past
      // the last item even though the record is const. A nested list has its own cursor, which is
      // why the recursion does not disturb the outer walk.
      for (ch_top(v.list); !ch_end(v.list); ch_next(v.list)) {
        const auto* item = static_cast<const Value*>(ch_get(v.list));
        out << (item ? describe(*item) : std::string("no item")) << ";";
      }
      out << "]";
      break;
    case VALUE_RANGE: out << v.range.low << ".." << v.range.high; break;
    case VALUE_ENUMERATION:
      // The order is current, then count: three items with the third selected begin with "2/3{". A
      // missing item list shows as "null{", which sets it apart from a list that exists but is
      // empty.
      out << v.enumeration.current << "/" << v.enumeration.count << (v.enumeration.items ? "{" : "null{");
      for (ch_top(v.enumeration.items); !ch_end(v.enumeration.items); ch_next(v.enumeration.items))
        out << static_cast<const char*>(ch_get(v.enumeration.items)) << ";";
      out << "}";
      break;
    case VALUE_BOUNDEDNUMBER:
      number(v.bounded.value);
      number(v.bounded.lower);
      number(v.bounded.upper);
      break;
    default: break;
  }
  return out.str();
}

// Every heap block and list a value owns (pipes are shared by design and left out).
void owned(const Value& v, std::set<const void*>& out) {
  // Gathers addresses, not contents. For a list that means the chain, the item records and,
  // through recursion, whatever those items own. Number, range, logical and bounded types hold no
  // pointers and add nothing.
  switch (v.type) {
    case VALUE_STRING: case VALUE_IDENTIFIER: case VALUE_REGEXP: case VALUE_GLOB:
      if (v.text) out.insert(v.text);
      break;
    case VALUE_LIST:
      out.insert(v.list);
      for (ch_top(v.list); !ch_end(v.list); ch_next(v.list)) {
        out.insert(ch_get(v.list));
        if (ch_get(v.list)) owned(*static_cast<Value*>(ch_get(v.list)), out);
      }
      break;
    case VALUE_ENUMERATION:
      out.insert(v.enumeration.items);
      for (ch_top(v.enumeration.items); !ch_end(v.enumeration.items); ch_next(v.enumeration.items))
        out.insert(ch_get(v.enumeration.items));
      break;
    default: break;
  }
  // Null texts, handles and items were inserted like the others. Without this step two records
  // that both hold a null would seem to share a block.
  out.erase(nullptr);
}

// Both values must still be alive when this runs: after one is freed, the allocator may hand the
// same address to the other, and the comparison would mean nothing.
bool shares_nothing(const Value& a, const Value& b) {
  std::set<const void*> pa, pb;
  owned(a, pa);
  owned(b, pb);
  for (const void* p : pa) {
    if (pb.count(p)) return false;
  }
  return true;
}

// The array index is the type code, so this pins the order of the names as well as their exact
// spelling.
TEST(TypeNames, ExactTextsByCode) {
  const char* const expected[12] = {"undefined", "number", "string", "identifer", "regular expression",
                                    "glob regular expression", "logical", "pipe", "list", "range",
                                    "enumeration", "boundednumber"};
  for (int code = 0; code < 12; ++code) {
    SCOPED_TRACE(code);
    EXPECT_STREQ(value_type_names[code], expected[code]);
  }
}

// Starting from a poisoned record makes a skipped byte visible, padding included. Clearing padding
// matters because an undefined record with a stray byte anywhere counts as invalid.
TEST(Init, ClearsEveryByteAndGivesAValidUndefined) {
  Value v = poisoned();
  value_init(&v);
  EXPECT_EQ(bytes(v), std::vector<unsigned char>(sizeof(Value), 0));
  EXPECT_EQ(value_okay(&v), 1);
}

TEST(Okay, ValidityByType) {
  struct Case {
    const char* label;
    std::function<Value()> build;
    int valid;
  };
  // The offsets used with this builder depend on the record's layout: payload in bytes 0 to 71,
  // then the type, then alignment bytes up to 79. If the layout changes, 71 and 79 have to change
  // with it.
  auto undefined_with_byte = [](size_t at) {
    return [at] {
      Value v = fresh();
      reinterpret_cast<unsigned char*>(&v)[at] = 1;
      return v;
    };
  };
  // A non-null text is duplicated because the release at the end of the case frees it; a literal
  // could not be stored here.
  auto text_of = [](ValueType type, const char* text) {
    return [type, text] {
      Value v = raw(type);
      v.text = text ? strdup(text) : nullptr;
      return v;
    };
  };
  auto logical = [](uint8_t byte) {
    return [byte] {
      Value v = raw(VALUE_LOGICAL);
      v.logical = byte;
      return v;
    };
  };
  // Validity depends on the count alone: 0 is invalid even with an item list, while 2 without
  // items and -1 both pass.
  auto enumeration = [](int32_t count, bool with_items) {
    return [count, with_items] {
      Value v = raw(VALUE_ENUMERATION);
      v.enumeration.count = count;
      v.enumeration.items = with_items ? ch_create() : nullptr;
      return v;
    };
  };
  // Casts an arbitrary integer to the type, which the range check needs: 12 is the first code
  // above the known ones and -1 the first below.
  auto code = [](int32_t c) {
    return [c] {
      Value v = fresh();
      v.type = static_cast<ValueType>(c);
      return v;
    };
  };
  const Case cases[] = {
      {"fresh record", fresh, 1},
      {"undefined, first payload byte set", undefined_with_byte(0), 0},
      {"undefined, last payload byte set", undefined_with_byte(71), 0},
      {"undefined, alignment byte after the type set", undefined_with_byte(79), 0},
      {"number with odd flags",
       [] {
         // Neither flag is held to 0 or 1 in a number, in contrast to the logical type, where 2 is
         // already invalid.
         Value v = raw(VALUE_NUMBER);
         v.number.is_integer = 7;
         v.number.is_bad = 9;
         return v;
       },
       1},
      {"string", text_of(VALUE_STRING, ""), 1},
      {"string, null text", text_of(VALUE_STRING, nullptr), 0},
      {"identifier, null text", text_of(VALUE_IDENTIFIER, nullptr), 0},
      {"regexp, null text", text_of(VALUE_REGEXP, nullptr), 0},
      {"glob, null text", text_of(VALUE_GLOB, nullptr), 0},
      {"glob", text_of(VALUE_GLOB, "*.txt"), 1},
      {"logical 0", logical(0), 1},
      {"logical 1", logical(1), 1},
      {"logical 2", logical(2), 0},
      {"logical 255", logical(255), 0},
      {"pipe, null handle", [] { return raw(VALUE_PIPE); }, 0},
      {"pipe",
       [] {
         Value v = raw(VALUE_PIPE);
         v.pipe = zinpipe_create_memory();
         return v;
       },
       1},
      {"list, null handle", [] { return raw(VALUE_LIST); }, 0},
      {"empty list", [] { return take(heap_list({})); }, 1},
      {"list holding a number, a string and a list",
       [] { return take(heap_list({heap_int(1), heap_string("s"), heap_list({heap_string("x")})})); }, 1},
      {"invalid string three lists deep",
       [] {
         // The bad record has its type set but no text. The check has to pass 1, descend through
         // two lists and step over "ok" before it meets it, so a check that stops at the first
         // nested level would wrongly answer 1.
         Value* bad = heap_value();
         bad->type = VALUE_STRING;
         return take(heap_list({heap_int(1), heap_list({heap_list({heap_string("ok"), bad})})}));
       },
       0},
      {"null item after a valid one",
       [] {
         Value v = take(heap_list({heap_int(1)}));
         // The chain stores the null as an item of its own, so the list has two items and the
         // second one makes it invalid.
         ch_addtoend(v.list, nullptr);
         return v;
       },
       0},
      {"invalid first item, cursor left past the end",
       [] {
         Value* bad = heap_value();
         bad->type = VALUE_LOGICAL;
         bad->logical = 3;
         Value v = take(heap_list({bad, heap_int(2)}));
         // Runs the cursor off the end beforehand. A check that started from the current position
         // instead of rewinding would see no items and accept the list.
         for (ch_top(v.list); !ch_end(v.list);) ch_next(v.list);
         return v;
       },
       0},
      {"range reversed at the limits",
       [] {
         // Low above high is still valid, so code that uses a range cannot take low <= high for
         // granted.
         Value v = raw(VALUE_RANGE);
         v.range.low = INT32_MAX;
         v.range.high = INT32_MIN;
         return v;
       },
       1},
      {"enumeration, count 0, empty items", enumeration(0, true), 0},
      {"enumeration, count 0, no items", enumeration(0, false), 0},
      {"enumeration, count 2, items not examined", enumeration(2, false), 1},
      {"enumeration, count -1", enumeration(-1, false), 1},
      {"bounded number", [] { return raw(VALUE_BOUNDEDNUMBER); }, 1},
      {"code 12", code(12), 0},
      {"code -1", code(-1), 0},
      {"code INT32_MIN", code(INT32_MIN), 0},
      {"code INT32_MAX", code(INT32_MAX), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Value v = c.build();
    {
      // The inner scope ends this capture before the next one starts, so the text compared belongs
      // to value_okay alone. The check has to stay silent, because reporting is left to the
      // operations that call it.
      zvtest::StderrCapture err;
      EXPECT_EQ(value_okay(&v), c.valid);
      EXPECT_EQ(err.text(), "");
    }
    zvtest::StderrCapture quiet;  // invalid items inside lists report while released
    zv::release(&v);
  }
}

// The test walks the list with its own cursor: a full walk leaves it past the last item, a
// failed one on the first invalid item (a later invalid item is never reached), where a host
// can take that item out of the list.
TEST(Okay, ListWalkLeavesTheListsCursorWhereItStopped) {
  Value* first_bad = heap_value();
  first_bad->type = VALUE_PIPE;
  Value* second_bad = heap_value();
  second_bad->type = VALUE_STRING;
  Value* one = heap_int(1);
  Value* two = heap_int(2);
  Value invalid = take(heap_list({one, first_bad, two, second_bad}));
  ch_top(invalid.list);
  EXPECT_EQ(value_okay(&invalid), 0);
  // The cursor rests on the pipe record with the null handle, not on 1 before it or on the bad
  // string two places later.
  EXPECT_EQ(ch_get(invalid.list), first_bad);
  // Unlinking returns the item and moves the cursor on to the next one, here the record holding 2.
  // From now on the test owns first_bad and must release both its contents and its block.
  EXPECT_EQ(ch_unlinkcur(invalid.list), first_bad);
  EXPECT_EQ(ch_get(invalid.list), two);
  std::vector<void*> left;
  for (ch_top(invalid.list); !ch_end(invalid.list); ch_next(invalid.list)) left.push_back(ch_get(invalid.list));
  EXPECT_EQ(left, (std::vector<void*>{one, two, second_bad}));
  zv::release(first_bad);
  std::free(first_bad);

  Value valid = take(heap_list({heap_int(1), heap_string("s")}));
  ch_top(valid.list);
  EXPECT_EQ(value_okay(&valid), 1);
  EXPECT_NE(ch_end(valid.list), 0);
  // The first list still contains second_bad, so releasing it writes a line that is of no interest
  // here.
  zvtest::StderrCapture quiet;
  zv::release(&invalid);
  zv::release(&valid);
}

// Each case assigns to `v` and describes the record it must leave in `expect`.
struct AssignCase {
  const char* label;
  const char* check;                 // the operation's own bad-destination message
  const char* extra;                 // a second check of the operation that fails, or null
  // Performs the assignment on v and fills in expect, which starts as a fresh record. Texts, pipes
  // and lists are allocated inside the call, so one case can run against several destinations
  // without reusing memory that has been freed.
  std::function<void(Value* v, Value& expect)> run;
};

std::vector<AssignCase> assign_cases() {
  auto text_case = [](const char* label, const char* check, void (*assign)(Value*, char*),
                      ValueType type) {
    return AssignCase{label, check, nullptr, [assign, type](Value* v, Value& e) {
                        // The expected record holds the same pointer, so a byte comparison proves
                        // that the operation takes over the caller's text and does not duplicate
                        // it.
                        char* text = strdup("abc");
                        assign(v, text);
                        e.type = type;
                        e.text = text;
                      }};
  };
  auto number_case = [](const char* label, const char* check, std::function<void(Value*)> assign,
                        Number n) {
    return AssignCase{label, check, nullptr, [assign, n](Value* v, Value& e) {
                        assign(v);
                        e.type = VALUE_NUMBER;
                        // Fields are set one by one so that padding inside expect keeps its zero
                        // bytes. Assigning the whole Number could bring in padding of unknown
                        // content and upset the byte comparison.
                        e.number.ival = n.ival;
                        e.number.rval = n.rval;
                        e.number.ptype = n.ptype;
                        e.number.uom = n.uom;
                        e.number.is_integer = n.is_integer;
                        e.number.is_bad = n.is_bad;
                      }};
  };
  // The stored byte is 1 for any non-zero flag. The case 256 shows why: its low byte is 0, so
  // merely narrowing the argument to eight bits would store false.
  auto logical_case = [](const char* label, int flag, uint8_t stored) {
    return AssignCase{label, "!!! value_assign_logical: bad value type", nullptr,
                      [flag, stored](Value* v, Value& e) {
                        value_assign_logical(v, flag);
                        e.type = VALUE_LOGICAL;
                        e.logical = stored;
                      }};
  };
  // NaN never compares equal to itself, so the case works only because records are compared as
  // bytes.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const char* kDouble = "!!! value_assign_double: bad value type";
  const char* kInt = "!!! value_assign_int: bad value type";
  return {
      text_case("string", "!!! value_assign_string: bad value type", value_assign_string, VALUE_STRING),
      text_case("identifier", "!!! value_assign_id: bad value type", value_assign_id, VALUE_IDENTIFIER),
      text_case("regexp", "!!! value_assign_regexp: bad value type", value_assign_regexp, VALUE_REGEXP),
      text_case("glob", "!!! value_assign_glob: bad value type", value_assign_glob, VALUE_GLOB),
      number_case("number, every field copied", "!!! value_assign_number: bad value type",
                  [](Value* v) {
                    Number n{-3, -0.0, PTYPE_SI, 7, 0, 1};
                    value_assign_number(v, &n);
                    n.ival = 99;  // the caller keeps its Number
                  },
                  Number{-3, -0.0, PTYPE_SI, 7, 0, 1}),
      number_case("double 2.5 ptype 20", kDouble, [](Value* v) { value_assign_double(v, 2.5, 20, 0); },
                  Number{0, 2.5, 20, 0, 0, 0}),
      number_case("double -0.0 keeps its sign", kDouble,
                  [](Value* v) { value_assign_double(v, -0.0, PTYPE_SSI, 3); },
                  Number{0, -0.0, PTYPE_SSI, 3, 0, 0}),
      number_case("double NaN", kDouble, [nan](Value* v) { value_assign_double(v, nan, 0, 0); },
                  Number{0, nan, 0, 0, 0, 0}),
      number_case("double, ptype and uom stored as 16-bit", kDouble,
                  [](Value* v) { value_assign_double(v, 1.0, 70000, -70000); },
                  Number{0, 1.0, static_cast<int16_t>(70000), static_cast<int16_t>(-70000), 0, 0}),
      number_case("int 7", kInt, [](Value* v) { value_assign_int(v, 7); }, Number{7, 0.0, 44, 0, 1, 0}),
      number_case("int INT32_MIN", kInt, [](Value* v) { value_assign_int(v, INT32_MIN); },
                  Number{INT32_MIN, 0.0, 44, 0, 1, 0}),
      number_case("int INT32_MAX", kInt, [](Value* v) { value_assign_int(v, INT32_MAX); },
                  Number{INT32_MAX, 0.0, 44, 0, 1, 0}),
      logical_case("logical 5", 5, 1),
      logical_case("logical 0", 0, 0),
      logical_case("logical -1", -1, 1),
      logical_case("logical 256", 256, 1),
      {"pipe", "!!! value_assign_pipe: bad value_type", nullptr,
       [](Value* v, Value& e) {
         zinpipe pipe = zinpipe_create_memory();
         // The handle is stored as given, and releasing v also releases the pipe, so this code
         // does not close it itself.
         value_assign_pipe(v, pipe);
         e.type = VALUE_PIPE;
         e.pipe = pipe;
       }},
      {"list", "!!! value_assign_list: bad value type", nullptr,
       [](Value* v, Value& e) {
         chain list = ch_create();
         ch_addtoend(list, heap_string("item"));
         // The list and its item pass to the record as they are; equal bytes mean the same chain
         // handle, not a rebuilt list.
         value_assign_list(v, list);
         e.type = VALUE_LIST;
         e.list = list;
       }},
      {"list, null handle", "!!! value_assign_list: bad value type", "!!! value_assign_list: NULL list pointer",
       [](Value* v, Value& e) {
         // A null list is reported but still stored, which leaves a list record that value_okay
         // rejects.
         value_assign_list(v, nullptr);
         e.type = VALUE_LIST;
       }},
      {"range at the limits, in argument order", "!!! value_assign_range: bad value type", nullptr,
       [](Value* v, Value& e) {
         value_assign_range(v, INT32_MAX, INT32_MIN);
         e.type = VALUE_RANGE;
         e.range.low = INT32_MAX;
         e.range.high = INT32_MIN;
       }},
  };
}

// The destination is checked twice, once by the operation and once by the value_destroy it calls,
// hence two lines, or three when the argument fails a check too.
TEST(Assign, PoisonedDestinationReportsTwiceAndIsFullyWritten) {
  for (const AssignCase& c : assign_cases()) {
    SCOPED_TRACE(c.label);
    Value v = poisoned();
    Value expect = fresh();
    zvtest::StderrCapture err;
    c.run(&v, expect);
    // Compares the full record, so poison left in unused payload or alignment bytes fails the test
    // even when the assigned fields are right.
    EXPECT_EQ(bytes(v), bytes(expect));
    // The order is part of the contract: the operation's checks come first, its argument check
    // included, and the release reports last.
    std::vector<std::string> want{c.check};
    if (c.extra) want.push_back(c.extra);
    want.push_back(kDestroyLine);
    EXPECT_TRUE(lines_are(err.text(), want));
    zv::release(&v);
  }
}

// The old contents (a list holding a string and a nested list) are released first; the
// memory checkers see any leak.
TEST(Assign, ValidDestinationHoldingAListIsReleasedQuietly) {
  for (const AssignCase& c : assign_cases()) {
    SCOPED_TRACE(c.label);
    Value v = take(heap_list({heap_string("old"), heap_list({heap_string("a"), heap_string("b")})}));
    Value expect = fresh();
    zvtest::StderrCapture err;
    // No destroy line may appear here, because the old list and its nested list are valid when
    // they are released.
    c.run(&v, expect);
    EXPECT_EQ(bytes(v), bytes(expect));
    if (c.extra) {
      EXPECT_TRUE(lines_are(err.text(), {c.extra}));
      EXPECT_EQ(value_okay(&v), 0);
    } else {
      EXPECT_EQ(err.text(), "");
      EXPECT_EQ(value_okay(&v), 1);
    }
    zv::release(&v);
  }
}

// The Number handed over may lie inside the destination, which the release clears.
TEST(Assign, NumberFromInsideTheDestinationSurvivesTheRelease) {
  // value_assign_number has to read its argument before it clears the destination; otherwise the
  // 2.5 would already be zero when stored. The upper bound of 9.0 must vanish with the rest of the
  // old payload.
  Value v = fresh();
  v.type = VALUE_BOUNDEDNUMBER;
  v.bounded.value = Number{0, 2.5, 20, 3, 0, 0};
  v.bounded.upper = Number{0, 9.0, 20, 3, 0, 0};
  value_assign_number(&v, &v.bounded.value);
  Value expect = fresh();
  expect.type = VALUE_NUMBER;
  expect.number.rval = 2.5;
  expect.number.ptype = 20;
  expect.number.uom = 3;
  EXPECT_EQ(bytes(v), bytes(expect));

  // The source is now the very field being written. The same early read keeps the value, and a
  // second pass must leave the bytes as they were.
  value_assign_number(&v, &v.number);
  EXPECT_EQ(bytes(v), bytes(expect));
}

TEST(Destroy, UndefinedChangesNothingAndWritesNothing) {
  Value v = fresh();
  zvtest::StderrCapture err;
  value_destroy(&v);
  EXPECT_EQ(bytes(v), bytes(fresh()));
  EXPECT_EQ(err.text(), "");
}

TEST(Destroy, ValidValuesReleaseQuietly) {
  Value values[] = {take(heap_string("s")), take(heap_list({heap_list({heap_string("x")})})), fresh()};
  values[2].type = VALUE_PIPE;
  values[2].pipe = zinpipe_create_memory();
  for (Value& v : values) {
    SCOPED_TRACE(v.type);
    zvtest::StderrCapture err;
    value_destroy(&v);
    EXPECT_EQ(err.text(), "");
    // A destroyed record is a valid undefined one again, so it can be reused or destroyed once
    // more without a report.
    EXPECT_EQ(bytes(v), bytes(fresh()));
  }
}

// Null texts and handles in invalid records release as no-ops; the record ends cleared.
TEST(Destroy, InvalidRecordsReportOnceAndEndCleared) {
  struct Case {
    const char* label;
    std::function<Value()> build;
  };
  const Case cases[] = {
      {"string, null text", [] { return raw(VALUE_STRING); }},
      {"identifier, null text", [] { return raw(VALUE_IDENTIFIER); }},
      {"regexp, null text", [] { return raw(VALUE_REGEXP); }},
      {"glob, null text", [] { return raw(VALUE_GLOB); }},
      {"pipe, null handle", [] { return raw(VALUE_PIPE); }},
      {"list, null handle", [] { return raw(VALUE_LIST); }},
      {"enumeration, count 0, no items", [] { return raw(VALUE_ENUMERATION); }},
      {"enumeration, count 0, items owned",
       [] {
         // An invalid count does not stop the release from freeing the items: the list and both
         // strings still have to go, or a leak checker will show them.
         Value v = raw(VALUE_ENUMERATION);
         v.enumeration.items = strings({"A", "B"});
         return v;
       }},
      {"logical 2",
       [] {
         Value v = raw(VALUE_LOGICAL);
         v.logical = 2;
         return v;
       }},
      {"undefined with a stray byte",
       [] {
         Value v = fresh();
         // Any payload field would do here; an undefined record tolerates no non-zero byte in its
         // payload.
         v.range.high = 1;
         return v;
       }},
      {"code 12", [] { return raw(static_cast<ValueType>(12)); }},
      {"code -1", [] { return raw(static_cast<ValueType>(-1)); }},
      {"poisoned", poisoned},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Value v = c.build();
    zvtest::StderrCapture err;
    value_destroy(&v);
    EXPECT_TRUE(lines_are(err.text(), {kDestroyLine}));
    EXPECT_EQ(bytes(v), bytes(fresh()));
  }
}

// Items are released through value_destroy_list_item, which validates each item in turn.
TEST(Destroy, InvalidItemReportsAtEveryLevel) {
  // One missing text makes its list invalid, and the list around that one too. The release
  // therefore reports the outer list, the inner list and the string, three lines in all, while
  // "fine" adds none.
  Value* bad = heap_value();
  bad->type = VALUE_STRING;
  Value v = take(heap_list({heap_string("fine"), heap_list({bad})}));
  zvtest::StderrCapture err;
  value_destroy(&v);
  EXPECT_TRUE(lines_are(err.text(), {kDestroyLine, kDestroyLine, kDestroyLine}));
  EXPECT_EQ(bytes(v), bytes(fresh()));
}

TEST(Destroy, ItemReleasersAcceptNullAndFreeWhatTheyGet) {
  zvtest::StderrCapture err;
  value_destroy_list_item(nullptr);
  value_destroy_enum_item(nullptr);
  // The list releaser frees the item's contents and then its block, so it must be given a heap
  // record. The enumeration releaser takes a plain malloc'd string instead.
  value_destroy_list_item(heap_list({heap_string("nested")}));
  value_destroy_enum_item(strdup("item"));
  EXPECT_EQ(err.text(), "");
}

// zv::release clears a record just as value_destroy does but leaves out the complaint about the
// record itself. Invalid items inside a list would still report, which is why none of these
// records holds a list.
TEST(Release, ClearsInvalidRecordsWithoutAssertionLines) {
  Value records[] = {raw(VALUE_STRING), raw(VALUE_LOGICAL), poisoned(), take(heap_string("owned"))};
  records[1].logical = 2;
  for (Value& v : records) {
    SCOPED_TRACE(v.type);
    zvtest::StderrCapture err;
    zv::release(&v);
    EXPECT_EQ(err.text(), "");
    EXPECT_EQ(bytes(v), bytes(fresh()));
  }
}

struct CopyCase {
  const char* label;
  std::function<Value()> build;
  // Null in the usual case, where the copy reads exactly like its source. A case that sets it also
  // says that the copy is invalid, since the deep-copy test derives the expected value_okay result
  // from it.
  const char* expect;  // the copy's description when it differs from the source's
};

std::vector<CopyCase> copy_cases() {
  // Each call of the returned builder duplicates the text again, because both the source and its
  // copy are freed within a test.
  auto text = [](ValueType type) {
    return [type] {
      Value v = raw(type);
      v.text = strdup("T.1 ");
      return v;
    };
  };
  return {
      {"undefined", fresh, nullptr},
      {"number, every field",
       [] {
         Value v = raw(VALUE_NUMBER);
         v.number = Number{9, -0.0, PTYPE_SSI, 2, 0, 1};
         return v;
       },
       nullptr},
      {"string", text(VALUE_STRING), nullptr},
      {"empty string",
       [] { return take(heap_string("")); }, nullptr},
      {"identifier", text(VALUE_IDENTIFIER), nullptr},
      {"regexp", text(VALUE_REGEXP), nullptr},
      {"glob", text(VALUE_GLOB), nullptr},
      {"logical",
       [] {
         Value v = raw(VALUE_LOGICAL);
         v.logical = 1;
         return v;
       },
       nullptr},
      {"empty list", [] { return take(heap_list({})); }, nullptr},
      {"list of a number, a string and a list of two strings",
       [] {
         return take(heap_list({heap_int(1), heap_string("s"),
                                heap_list({heap_string("x"), heap_string("y")})}));
       },
       nullptr},
      {"list of lists three deep",
       [] { return take(heap_list({heap_list({heap_list({heap_string("deep")}), heap_int(2)})})); },
       nullptr},
      {"range",
       [] {
         Value v = raw(VALUE_RANGE);
         v.range.low = INT32_MIN;
         v.range.high = INT32_MAX;
         return v;
       },
       nullptr},
      {"enumeration of three, current 2",
       [] {
         Value v = raw(VALUE_ENUMERATION);
         v.enumeration.items = strings({"OFF", "ON", "AUTO"});
         v.enumeration.count = 3;
         v.enumeration.current = 2;
         return v;
       },
       nullptr},
      {"enumeration whose item list is empty",
       [] {
         // The source passes as valid since its count is 3 and its items are not examined. The
         // copy finds no items and ends with count and current at 0, which value_okay rejects.
         Value v = raw(VALUE_ENUMERATION);
         v.enumeration.items = ch_create();
         v.enumeration.count = 3;
         v.enumeration.current = 1;
         return v;
       },
       "type 10 0/0{}"},
      {"bounded number",
       [] {
         Value v = raw(VALUE_BOUNDEDNUMBER);
         v.bounded.value = Number{5, 0.5, 44, 1, 1, 0};
         v.bounded.lower = Number{-1, -2.5, 3, 2, 1, 1};
         v.bounded.upper = Number{10, 1e300, -3, 4, 0, 0};
         return v;
       },
       nullptr},
  };
}

// Copy, release the source, then read the copy: nothing may be shared.
TEST(Copy, DeepCopySurvivesTheSource) {
  for (const CopyCase& c : copy_cases()) {
    SCOPED_TRACE(c.label);
    Value source = c.build();
    // Taken before the source is destroyed, because the copy is read only after that.
    const std::string want = c.expect ? c.expect : describe(source);
    Value copy = fresh();
    {
      zvtest::StderrCapture err;
      value_copy(&source, &copy);
      EXPECT_EQ(err.text(), "");
    }
    // Must come before the source is destroyed, while the addresses of both records are still
    // distinct live blocks.
    EXPECT_TRUE(shares_nothing(source, copy));
    value_destroy(&source);
    EXPECT_EQ(describe(copy), want);
    EXPECT_EQ(value_okay(&copy), c.expect ? 0 : 1);
    zvtest::StderrCapture quiet;  // the copied empty enumeration is invalid by its count
    value_destroy(&copy);
  }
}

TEST(Copy, PoisonedDestinationReportsTwiceAndIsFullyWritten) {
  for (const CopyCase& c : copy_cases()) {
    SCOPED_TRACE(c.label);
    Value source = c.build();
    Value copy = poisoned();
    {
      zvtest::StderrCapture err;
      value_copy(&source, &copy);
      // The copy reports the bad destination itself and then value_destroy reports it again. The
      // sources are valid, so no source line appears.
      EXPECT_TRUE(lines_are(err.text(), {"!!! value_copy: dest is bad value", kDestroyLine}));
    }
    EXPECT_EQ(describe(copy), c.expect ? c.expect : describe(source));
    // An undefined value is described by its type alone, so only a byte comparison can show that
    // the poison is gone from the payload.
    if (source.type == VALUE_UNDEFINED) {
      EXPECT_EQ(bytes(copy), bytes(fresh()));
    }
    zvtest::StderrCapture quiet;
    zv::release(&source);
    zv::release(&copy);
  }
}

TEST(Copy, PipeCopyIsASecondHandleOnTheSamePipe) {
  Value source = fresh();
  // Pipes are the one type whose copy is not deep, which is why they are tested here and not among
  // the copy cases.
  value_assign_pipe(&source, zinpipe_create_memory());
  zinwrite(source.pipe, "a", 1);
  Value copy = fresh();
  value_copy(&source, &copy);
  // Releasing the source must not close the pipe, since the copy goes on writing to it. The text
  // "ab" proves that both writes reached the same memory.
  value_destroy(&source);
  // An assertion rather than an expectation: if the type were wrong, the following lines would
  // read some other payload as a pipe handle.
  ASSERT_EQ(copy.type, VALUE_PIPE);
  zinwrite(copy.pipe, "b", 1);
  EXPECT_STREQ(zinpipe_memory_text(copy.pipe), "ab");
  value_destroy(&copy);
}

// Invalid sources with a null text or handle are reported and copied without a crash: the
// null stays null, except that a list always gets a new (empty) list of its own.
TEST(Copy, InvalidSourceWithNullTextOrHandleReportsAndCopies) {
  struct Case {
    const char* label;
    ValueType type;
    const char* expect;
  };
  const Case cases[] = {
      {"identifier, null text", VALUE_IDENTIFIER, "type 3 null"},
      {"regexp, null text", VALUE_REGEXP, "type 4 null"},
      {"pipe, null handle", VALUE_PIPE, "type 7 null"},
      {"list, null handle", VALUE_LIST, "type 8 []"},
      {"enumeration, count 0, no item list", VALUE_ENUMERATION, "type 10 0/0{}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Holds no text or handle, so it owns nothing and needs no release at the end.
    Value source = raw(c.type);
    Value copy = poisoned();
    zvtest::StderrCapture err;
    value_copy(&source, &copy);
    EXPECT_TRUE(lines_are(err.text(), {"!!! value_copy: src is bad value", "!!! value_copy: dest is bad value",
                                       kDestroyLine}));
    EXPECT_EQ(describe(copy), c.expect);
    // With nothing to allocate, the copy equals its source down to the byte. Lists and
    // enumerations are left out because the copy gets an item list of its own where the source has
    // null.
    if (c.type != VALUE_LIST && c.type != VALUE_ENUMERATION) {
      EXPECT_EQ(bytes(copy), bytes(source));
    }
    zv::release(&copy);
  }
}

// Items are copied through value_copy, which checks each of them as a source.
TEST(Copy, InvalidNestedItemReportsAtEveryLevel) {
  Value* bad = heap_value();
  bad->type = VALUE_STRING;
  Value source = take(heap_list({heap_list({bad})}));
  Value copy = fresh();
  zvtest::StderrCapture err;
  value_copy(&source, &copy);
  // The same line is expected three times, from the outer list, the inner list and the string. The
  // items of the new list start as valid destinations, so no destination line is mixed in.
  const char* kSrc = "!!! value_copy: src is bad value";
  EXPECT_TRUE(lines_are(err.text(), {kSrc, kSrc, kSrc}));
  EXPECT_EQ(describe(copy), "type 8 [type 8 [type 2 null;];]");
  EXPECT_TRUE(shares_nothing(source, copy));
  // Releasing these records writes further lines into err, which does no harm because its text has
  // already been compared.
  zv::release(&source);
  zv::release(&copy);
}

// A null item (never valid) is reported with the list and copied as a null item.
TEST(Copy, NullItemOfAnInvalidListStaysANullItem) {
  Value source = take(heap_list({heap_string("a")}));
  ch_addtoend(source.list, nullptr);
  ch_addtoend(source.list, heap_int(2));
  Value copy = fresh();
  zvtest::StderrCapture err;
  value_copy(&source, &copy);
  // Only the list itself is reported. The null item is passed through without a value_copy call
  // that could complain about it.
  EXPECT_TRUE(lines_are(err.text(), {"!!! value_copy: src is bad value"}));
  EXPECT_EQ(describe(copy), "type 8 [type 2 'a';no item;type 1 (2,0x0p+0,44,0,1,0);]");
  EXPECT_TRUE(shares_nothing(source, copy));
  value_destroy(&source);
  value_destroy(&copy);
  // The capture accumulates, so the copy's line is expected again ahead of the two new ones. Each
  // list is invalid through its null item and reports once; the null item adds no line of its own.
  EXPECT_TRUE(lines_are(err.text(), {"!!! value_copy: src is bad value", kDestroyLine, kDestroyLine}));
}

// The destination is released before the source is read: value_destroy's line comes before
// the line of the item copy.
TEST(Copy, DestinationIsReleasedBeforeTheItemsAreCopied) {
  Value* bad = heap_value();
  bad->type = VALUE_GLOB;
  Value source = take(heap_list({heap_int(4), bad}));
  Value copy = poisoned();
  zvtest::StderrCapture err;
  value_copy(&source, &copy);
  const char* kSrc = "!!! value_copy: src is bad value";
  // Reading the lines in order gives the sequence: source checked, destination checked,
  // destination released, then the glob without text checked as an item. The record holding 4 is
  // valid and leaves no trace.
  EXPECT_TRUE(lines_are(err.text(), {kSrc, "!!! value_copy: dest is bad value", kDestroyLine, kSrc}));
  EXPECT_EQ(describe(copy), describe(source));
  zv::release(&source);
  zv::release(&copy);
}

TEST(Copy, OntoItselfLeavesTheRecordAsItWas) {
  Value values[] = {take(heap_string("same")), take(heap_list({heap_list({heap_string("x")}), heap_int(3)})),
                    raw(VALUE_ENUMERATION), raw(VALUE_PIPE)};
  values[2].enumeration.items = strings({"A", "B"});
  values[2].enumeration.count = 2;
  values[3].pipe = zinpipe_create_memory();
  for (Value& v : values) {
    SCOPED_TRACE(v.type);
    // The bytes include the text, list and pipe pointers, so an unchanged record proves that
    // nothing was freed and rebuilt, which a comparison of contents alone would miss.
    const auto before = bytes(v);
    const std::string described = describe(v);
    zvtest::StderrCapture err;
    value_copy(&v, &v);
    EXPECT_EQ(err.text(), "");
    EXPECT_EQ(bytes(v), before);
    EXPECT_EQ(describe(v), described);
    value_destroy(&v);
  }
}

// Both checks run before the copy notices that source and destination are the same record. There
// is no destroy line, because a self-copy must not release anything.
TEST(Copy, InvalidRecordOntoItselfReportsBothChecksAndStays) {
  Value v = raw(VALUE_LOGICAL);
  v.logical = 2;
  const auto before = bytes(v);
  zvtest::StderrCapture err;
  value_copy(&v, &v);
  EXPECT_TRUE(lines_are(err.text(), {"!!! value_copy: src is bad value", "!!! value_copy: dest is bad value"}));
  EXPECT_EQ(bytes(v), before);
}

TEST(Copy, DestinationHoldingAListIsReleasedFirst) {
  Value source = take(heap_string("new"));
  Value copy = take(heap_list({heap_list({heap_string("old")})}));
  // Created once the records are built and still active during the later destroys, though only the
  // copy's output is compared.
  zvtest::StderrCapture err;
  value_copy(&source, &copy);
  EXPECT_EQ(err.text(), "");
  EXPECT_EQ(describe(copy), "type 2 'new'");
  value_destroy(&source);
  value_destroy(&copy);
}

}  // namespace

namespace {

// A list's own item copied onto the record that holds the list: the item (at any depth) is
// copied before the list is released, so nothing freed is read (the sanitizer and valgrind
// runs check that) and the record ends holding exactly the item's contents.
TEST(Copy, SourceInsideTheDestinationIsCopiedBeforeTheRelease) {
  struct Case {
    const char* label;
    std::vector<int> path;  // 0-based positions from the outer list down to the source
    const char* expect;
  };
  // The outer list is "a", then [1, "b"], then [["deep"]]. Path {2, 0, 0} takes the third item,
  // then its only list, then that list's only string, ending at "deep".
  const Case cases[] = {
      {"first item", {0}, "type 2 'a'"},
      {"an inner list", {1}, "type 8 [type 1 (1,0x0p+0,44,0,1,0);type 2 'b';]"},
      {"an item of the inner list", {1, 1}, "type 2 'b'"},
      {"an item two lists down", {2, 0, 0}, "type 2 'deep'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Value v = take(heap_list({heap_string("a"), heap_list({heap_int(1), heap_string("b")}),
                              heap_list({heap_list({heap_string("deep")})})}));
    Value* source = &v;
    for (int at : c.path) {
      // Rewind first, then step `at` times, so position 0 is the first item. The positions must
      // exist, since nothing here checks for the end.
      ch_top(source->list);
      for (int i = 0; i < at; ++i) ch_next(source->list);
      source = static_cast<Value*>(ch_get(source->list));
    }
    zvtest::StderrCapture err;
    // The source pointer refers to memory that the release of v frees, so it must not be used
    // after this call.
    value_copy(source, &v);
    EXPECT_EQ(err.text(), "");
    EXPECT_EQ(describe(v), c.expect);
    value_destroy(&v);
  }
}

}  // namespace

namespace {

// A list copied into a record that holds a list already, of every shape against every
// other: shorter, longer, empty, texts that grow, shrink or keep their length, numbers over
// texts and texts over numbers, lists over plain items and plain items over lists. The
// copy must hold exactly the source's items, share nothing with it, survive its release,
// report nothing, and leave both cursors past the end as a fresh copy does.
TEST(Copy, ListOverAListHoldsExactlyTheNewItems) {
  using Build = std::function<Value*()>;
  // The builders run again for each pairing, because value_copy replaces the old list and the test
  // destroys the new one. Eight shapes give 64 pairings, including each shape over its own kind.
  struct Shape {
    const char* label;
    Build build;
  };
  const Shape shapes[] = {
      {"empty", [] { return heap_list({}); }},
      {"one number", [] { return heap_list({heap_int(7)}); }},
      {"three short texts", [] { return heap_list({heap_string("ab"), heap_string("cd"), heap_string("ef")}); }},
      {"three long texts",
       [] {
         return heap_list({heap_string("a text of forty bytes or so, long enough"), heap_string("x"),
                           heap_string("another text that no short one fits in at all")});
       }},
      {"texts of other types",
       [] {
         Value* id = heap_value();
         value_assign_id(id, strdup("NAME"));
         Value* glob = heap_value();
         value_assign_glob(glob, strdup("A*"));
         return heap_list({id, glob, heap_string("")});
       }},
      {"mixed, with a nested list",
       [] {
         return heap_list({heap_string("first"), heap_list({heap_int(1), heap_string("inner")}), heap_int(3),
                           heap_string("last")});
       }},
      {"six numbers",
       [] { return heap_list({heap_int(1), heap_int(2), heap_int(3), heap_int(4), heap_int(5), heap_int(6)}); }},
      {"ten texts",
       [] {
         std::vector<Value*> items;
         // Lengths run from 0 to 9, so against the other shapes a position may have to grow,
         // shrink or take an empty text.
         for (int i = 0; i < 10; ++i) items.push_back(heap_string(std::string(static_cast<size_t>(i), 'q').c_str()));
         return heap_list(items);
       }},
  };
  for (const Shape& old_shape : shapes) {
    for (const Shape& new_shape : shapes) {
      SCOPED_TRACE(std::string(new_shape.label) + " over " + old_shape.label);
      Value source = take(new_shape.build());
      Value copy = take(old_shape.build());
      Value expected = fresh();
      // Serves as the reference: a destination without an old list cannot be influenced by
      // leftovers, so any difference from it must come from what the destination held before.
      value_copy(&source, &expected);  // a copy into a fresh record, the way it always went
      zvtest::StderrCapture err;
      value_copy(&source, &copy);
      EXPECT_EQ(err.text(), "");
      EXPECT_EQ(describe(copy), describe(expected));
      // Catches surplus items when the new list is shorter than the old one, for example one
      // number copied over ten texts.
      EXPECT_EQ(ch_length(copy.list), ch_length(source.list));
      EXPECT_TRUE(shares_nothing(copy, source));
      EXPECT_TRUE(ch_end(source.list)) << "the source's cursor is left past the end";
      EXPECT_TRUE(ch_end(copy.list)) << "the copy's cursor is past the end, as a new list's";
      const std::string seen = describe(copy);
      // The copy is read once more after this; a text or item still borrowed from the source would
      // then be freed memory.
      value_destroy(&source);
      EXPECT_EQ(describe(copy), seen);
      // The copy goes on as any list: items added at its end come after the copied ones.
      ch_addtoend(copy.list, heap_int(99));
      // The new item must really have been appended: if the chain's end were wrong after its
      // contents were replaced, the length or the validity check below would show it.
      EXPECT_EQ(ch_length(copy.list), ch_length(expected.list) + 1);
      EXPECT_TRUE(value_okay(&copy));
      value_destroy(&copy);
      value_destroy(&expected);
    }
  }
}

// A list copied into one of its own items that is itself a list: the item is released before
// the list is read, as for any destination inside the source.
TEST(Copy, ListIntoAListItemOfItself) {
  Value list = take(heap_list({heap_list({heap_string("old"), heap_int(2)}), heap_int(3)}));
  ch_top(list.list);
  // Points at the record inside the list. The copy changes its contents but not its place, so the
  // outer list still owns it and the final destroy frees both.
  auto* first = static_cast<Value*>(ch_get(list.list));
  zvtest::StderrCapture err;
  value_copy(&list, first);
  EXPECT_EQ(err.text(), "");
  ASSERT_EQ(first->type, VALUE_LIST);
  // The outer list has two items, so the new inner list has two as well, in place of "old" and 2.
  // What the first of them contains is deliberately left open here.
  EXPECT_EQ(ch_length(first->list), 2);
  // The check descends through the nested lists, so it also shows that the new inner list does not
  // contain the outer one in a cycle.
  EXPECT_TRUE(value_okay(&list));
  value_destroy(&list);
}

}  // namespace

namespace {

// An undefined record with any one byte set, payload, type or alignment bytes, is invalid
// to every operation that tests its record: the release, an assignment and a copy into it
// each report it (the latter two twice: their own line, then the release's) and end with the
// record holding what they were to write.
TEST(Destroy, UndefinedWithAnyOneByteSetReportsEverywhere) {
  struct Operation {
    const char* label;
    std::function<void(Value*)> run;
    std::vector<std::string> lines;
    std::string holds;  // describe() of the record afterwards
  };
  const Operation operations[] = {
      {"value_destroy", [](Value* v) { value_destroy(v); }, {kDestroyLine}, "type 0 "},
      {"value_assign_int", [](Value* v) { value_assign_int(v, 5); },
       {"!!! value_assign_int: bad value type", kDestroyLine}, "type 1 (5,0x0p+0,44,0,1,0)"},
      {"value_copy of a text",
       [](Value* v) {
         // Released inside the operation itself, so the text found in the record afterwards has to
         // be the record's own copy.
         Value source = take(heap_string("copied"));
         value_copy(&source, v);
         value_destroy(&source);
       },
       {"!!! value_copy: dest is bad value", kDestroyLine}, "type 2 'copied'"},
  };
  for (const Operation& op : operations) {
    for (size_t at = 0; at < sizeof(Value); ++at) {
      // Setting a byte of the type would change the code, so the record would no longer be an
      // undefined one with a stray byte.
      if (at >= offsetof(Value, type) && at < offsetof(Value, type) + sizeof(int32_t)) continue;  // a type
      SCOPED_TRACE(std::string(op.label) + ", byte " + std::to_string(at));
      Value v = fresh();
      // One high bit is enough: the check must look at whole bytes across the record, alignment
      // included, and not only at particular fields.
      reinterpret_cast<unsigned char*>(&v)[at] = 0x80;
      zvtest::StderrCapture err;
      op.run(&v);
      EXPECT_TRUE(lines_are(err.text(), op.lines)) << err.text();
      EXPECT_EQ(describe(v), op.holds);
      // The record is valid at this point, undefined after value_destroy or holding 5 or "copied"
      // otherwise, so this release only frees the text, if there is one.
      value_destroy(&v);
    }
  }
}

}  // namespace
