/*
 * Checks the string functions length, tolower, toupper, substr, index, insertstr and removestr
 * through two calling forms. The consuming form takes one record, either a bare operand or a list
 * of arguments, and that same record becomes the result; the reading form takes an array of
 * records and a separate result. Small makers fill the argument records on demand, so a table row
 * can describe its input and be built when it runs. The tests build the arguments, open the
 * captures of history and stderr, make the call, and then compare the output and the record left
 * behind. The reading forms are tested last, first against the consuming ones over the same items,
 * then for aliasing and missing arguments.
 */
#include <zinvalue/zinvalue.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support/capture.h"
#include "support/context_double.h"
#include "support/values.h"

namespace {

using zvtest::lines_are;
using zvtest::Make;
using zvtest::make_list;
using zvtest::Val;

using Builtin = void (*)(Value*, EvalContext*) noexcept;

// The maker owns its text and calls strdup each time it runs, so one maker can fill several
// records, and each gets a heap copy of its own to hand over. The text passes through c_str, so a
// zero byte inside it would end it early.
Make str(std::string text) {
  return [text](Value* v) { value_assign_string(v, strdup(text.c_str())); };
}
Make num(int n) {
  return [n](Value* v) { value_assign_int(v, n); };
}
// With both trailing arguments zero, 2.5 is expected to read as "2.5 {NONE}" in string form. As a
// position such a value is refused even when it is whole, as the rows with 2.0 and 1.0 show.
Make real(double x) {
  return [x](Value* v) { value_assign_double(v, x, 0, 0); };
}
// Captures the pointer and not the characters, so the text must outlive the maker; the callers
// pass literals. The copy for the record is made when the maker runs.
Make ident(const char* text) {
  return [text](Value* v) { value_assign_id(v, strdup(text)); };
}
// The number 2 would be a usable position in the texts it is paired with, so a refusal can come
// only from the bad flag. The flag is set after the assignment so that the assignment cannot
// overwrite it.
const Make kBadInt = [](Value* v) {
  value_assign_int(v, 2);
  v->number.is_bad = 1;
};
const Make kLogical = [](Value* v) { value_assign_logical(v, 1); };
const Make kEmptyList = [](Value* v) { value_assign_list(v, ch_create()); };
// Does nothing, so a row that uses it depends on the record being undefined when it reaches the
// maker.
const Make kUndefined = [](Value*) {};
// Invalid: converting it writes coercion's assertion line, so it shows whether it was read.
const Make kNullText = [](Value* v) { v->type = VALUE_STRING; };

// Keeps the makers and runs them only when the list is built. An empty vector still gives a list,
// one with no items, which is a different input from a record that is no list at all.
Make args(std::vector<Make> items) {
  return [items](Value* v) { make_list(v, items); };
}

// What the record must hold afterwards: a string of exactly these bytes, an integer, or
// nothing (every byte zero).
struct Outcome {
  // Selects which of the fields below counts: text for kText, n for kInt, neither for kCleared.
  enum Kind { kText, kInt, kCleared } kind;
  std::string text;
  int n = 0;
};
Outcome text(std::string t) { return {Outcome::kText, std::move(t)}; }
Outcome integer(int n) { return {Outcome::kInt, "", n}; }
const Outcome kNothing{Outcome::kCleared, ""};

// The fatal checks come first because the later ones rely on them: building a std::string from a
// null text would be undefined behaviour. A fatal failure returns from this function only, so a
// caller that loops over rows goes on to the next one.
void expect_outcome(const Value& v, const Outcome& want) {
  switch (want.kind) {
    case Outcome::kText:
      ASSERT_EQ(v.type, VALUE_STRING);
      ASSERT_NE(v.text, nullptr);
      EXPECT_EQ(std::string(v.text), want.text);
      return;
    case Outcome::kInt: {
      ASSERT_EQ(v.type, VALUE_NUMBER);
      // Compared on its own for a readable message; the byte comparison that follows also catches
      // leftovers elsewhere in the record, such as a bad flag still set or remains of the argument
      // list.
      EXPECT_EQ(v.number.ival, want.n);
      Value assigned = zvtest::fresh();  // every byte as value_assign_int leaves it
      value_assign_int(&assigned, want.n);
      EXPECT_EQ(zvtest::bytes(v), zvtest::bytes(assigned));
      return;
    }
    // Checking the type alone would miss a stale pointer left in a record already marked
    // undefined, so the whole record is compared with a fresh one.
    case Outcome::kCleared:
      EXPECT_EQ(zvtest::bytes(v), zvtest::bytes(zvtest::fresh()));
      return;
  }
}

struct Call {
  const char* label;
  Builtin builtin;
  // Builds the whole input record: a list for the functions of several arguments, the bare operand
  // for length, tolower and toupper.
  Make argument;
  Outcome want;
  const char* history;  // exactly what the history pipe receives
};

// Runs one row with no context. Silence on stderr is part of what each row demands, so a case that
// is expected to write assertion lines needs its own loop, as the tests further down have.
void run(const Call& c) {
  SCOPED_TRACE(c.label);
  Val v;
  c.argument(v.get());
  // Both captures open after the argument is built, so they hold only what the call itself writes.
  zvtest::HistoryCapture history;
  zvtest::StderrCapture err;
  c.builtin(v.get(), nullptr);
  EXPECT_EQ(history.text(), c.history);
  EXPECT_EQ(err.text(), "");
  expect_outcome(*v, c.want);
}

// Holds "needle" twice, at positions 100001 and 150007 of its 150013 bytes. A search for the last
// match must give the size less 6, which is 150007, and position -7 with length 6 must cut out the
// second "needle" without the "!".
const std::string kLong = std::string(100000, 'a') + "needle" + std::string(50000, 'b') + "needle!";

// Positions count from 1, and negative ones count from the end: -3 in "hello" is the first "l", so
// two bytes from there are "ll". For substr, insertstr and removestr a position before the start
// becomes the start, and one past the end becomes the end. That is why substr(hello,-9,2) gives
// "he", insertstr at 99 appends, and removestr at 9 changes nothing.
TEST(ListArgumentFunctions, ResultsByPositionRules) {
  // The index rows follow rules of their own. The last match at or after pos wins, so "bc" in
  // "abcabc" is found at 5 and, from 6 on, not at all, which gives 0. An empty substr matches at
  // pos itself, not at the end: 3 from position 3 of "abc", 1 with no pos, 0 past the end or in an
  // empty str. Position 0 reads as 1 here, while the other functions refuse it. The INT32_MIN rows
  // matter because that value has no positive counterpart in an int.
  const Call calls[] = {
      {"substr(hello,2)", value_substr, args({str("hello"), num(2)}), text("ello"), ""},
      {"substr(hello,-3,2)", value_substr, args({str("hello"), num(-3), num(2)}), text("ll"), ""},
      {"substr(hello,9)", value_substr, args({str("hello"), num(9)}), text(""), ""},
      {"substr(hello,-9,2)", value_substr, args({str("hello"), num(-9), num(2)}), text("he"), ""},
      {"substr(hello,2,0)", value_substr, args({str("hello"), num(2), num(0)}), text(""), ""},
      {"substr(hello,5)", value_substr, args({str("hello"), num(5)}), text("o"), ""},
      {"substr(hello,6): the end", value_substr, args({str("hello"), num(6)}), text(""), ""},
      {"substr(hello,-5)", value_substr, args({str("hello"), num(-5)}), text("hello"), ""},
      {"substr(hello,-1)", value_substr, args({str("hello"), num(-1)}), text("o"), ""},
      {"substr(empty,1)", value_substr, args({str(""), num(1)}), text(""), ""},
      {"substr: len beyond the end", value_substr, args({str("hello"), num(4), num(99)}), text("lo"), ""},
      {"substr: INT32_MIN is the start", value_substr, args({str("hello"), num(INT32_MIN), num(INT32_MAX)}),
       text("hello"), ""},
      {"substr: INT32_MAX is the end", value_substr, args({str("hello"), num(INT32_MAX)}), text(""), ""},
      {"substr: digits as text", value_substr, args({str("hello"), str("2"), str("3")}), text("ell"), ""},
      {"substr: number as str", value_substr, args({num(12345), num(2), num(2)}), text("23"), ""},
      {"substr: identifier as str, its own name", value_substr, args({ident("FEED.T"), num(-1)}), text("T"), ""},
      {"substr: bytes above 127", value_substr, args({str("h\xC3\xA9llo\xFF"), num(2), num(2)}), text("\xC3\xA9"),
       ""},
      {"substr: 150 kB text", value_substr, args({str(kLong), num(-7), num(6)}), text("needle"), ""},

      {"index(abcabc,bc): last", value_index, args({str("abcabc"), str("bc")}), integer(5), ""},
      {"index(abcabc,bc,3)", value_index, args({str("abcabc"), str("bc"), num(3)}), integer(5), ""},
      {"index(abcabc,bc,5)", value_index, args({str("abcabc"), str("bc"), num(5)}), integer(5), ""},
      {"index(abcabc,bc,6)", value_index, args({str("abcabc"), str("bc"), num(6)}), integer(0), ""},
      {"index(abc,x)", value_index, args({str("abc"), str("x")}), integer(0), ""},
      {"index(abc,empty,3)", value_index, args({str("abc"), str(""), num(3)}), integer(3), ""},
      {"index(abc,empty,4)", value_index, args({str("abc"), str(""), num(4)}), integer(0), ""},
      {"index(empty,empty)", value_index, args({str(""), str("")}), integer(0), ""},
      {"index(abc,empty)", value_index, args({str("abc"), str("")}), integer(1), ""},
      {"index(abc,a,0): 0 reads as 1", value_index, args({str("abc"), str("a"), num(0)}), integer(1), ""},
      {"index(abc,abc)", value_index, args({str("abc"), str("abc")}), integer(1), ""},
      {"index(ab,abc): longer than str", value_index, args({str("ab"), str("abc")}), integer(0), ""},
      {"index(aaaa,aa): overlapping, last", value_index, args({str("aaaa"), str("aa")}), integer(3), ""},
      {"index: case matters", value_index, args({str("ABCabc"), str("BC")}), integer(2), ""},
      {"index: INT32_MAX start", value_index, args({str("abc"), str("c"), num(INT32_MAX)}), integer(0), ""},
      {"index: bytes above 127", value_index, args({str("\xE9x\xE9x"), str("\xE9")}), integer(3), ""},
      {"index: 150 kB text", value_index, args({str(kLong), str("needle"), num(2)}),
       integer(static_cast<int>(kLong.size()) - 6), ""},
      {"index: substr identifier, its own name", value_index, args({str("a.B.c"), ident("B")}), integer(3), ""},

      {"insertstr(abc,X,1)", value_insertstr, args({str("abc"), str("X"), num(1)}), text("Xabc"), ""},
      {"insertstr(abc,X,3)", value_insertstr, args({str("abc"), str("X"), num(3)}), text("abXc"), ""},
      {"insertstr(abc,X,4)", value_insertstr, args({str("abc"), str("X"), num(4)}), text("abcX"), ""},
      {"insertstr(abc,X,99)", value_insertstr, args({str("abc"), str("X"), num(99)}), text("abcX"), ""},
      {"insertstr(abc,X,-1)", value_insertstr, args({str("abc"), str("X"), num(-1)}), text("abXc"), ""},
      {"insertstr(abc,X,-3)", value_insertstr, args({str("abc"), str("X"), num(-3)}), text("Xabc"), ""},
      {"insertstr(abc,X,-9)", value_insertstr, args({str("abc"), str("X"), num(-9)}), text("Xabc"), ""},
      {"insertstr(abc,empty,2)", value_insertstr, args({str("abc"), str(""), num(2)}), text("abc"), ""},
      {"insertstr(empty,XY,1)", value_insertstr, args({str(""), str("XY"), num(1)}), text("XY"), ""},
      {"insertstr: INT32_MIN", value_insertstr, args({str("abc"), str("X"), num(INT32_MIN)}), text("Xabc"), ""},
      {"insertstr: INT32_MAX", value_insertstr, args({str("abc"), str("X"), num(INT32_MAX)}), text("abcX"), ""},
      {"insertstr: sstr a number", value_insertstr, args({str("ab"), num(7), num(2)}), text("a7b"), ""},

      {"removestr(hello,2,3)", value_removestr, args({str("hello"), num(2), num(3)}), text("ho"), ""},
      {"removestr(hello,-2,5)", value_removestr, args({str("hello"), num(-2), num(5)}), text("hel"), ""},
      {"removestr(hello,9,1)", value_removestr, args({str("hello"), num(9), num(1)}), text("hello"), ""},
      {"removestr(hello,1,0)", value_removestr, args({str("hello"), num(1), num(0)}), text("hello"), ""},
      {"removestr(hello,1,99)", value_removestr, args({str("hello"), num(1), num(99)}), text(""), ""},
      {"removestr(hello,5,1)", value_removestr, args({str("hello"), num(5), num(1)}), text("hell"), ""},
      {"removestr: INT32_MIN, INT32_MAX", value_removestr, args({str("hello"), num(INT32_MIN), num(INT32_MAX)}),
       text(""), ""},
      {"removestr: bytes above 127", value_removestr, args({str("a\xC3\xA9z"), num(2), num(2)}), text("az"), ""},
  };
  // Each row gets a fresh record, so the result of one cannot affect the next.
  for (const Call& c : calls) run(c);
}

// The expected messages quote the usage in different shapes: for substr the count, str and pos
// messages show the optional "[,len]", while the len message shows "pos,len"; index does the same
// with its pos. The texts are compared exactly, so the difference has to be kept. Types are judged
// strictly too: the real 2.0 and a logical are refused as integers, although the text "2" is
// accepted in the results test.
TEST(ListArgumentFunctions, EachRefusalWritesItsMessageAndLeavesNothing) {
  // The count is judged first, and a record that is no list fails it as well: a plain "hello"
  // given to substr and the number 3 given to index both draw the argument count message. Unlike
  // the other functions, index refuses a negative pos.
  const Call calls[] = {
      {"substr of a plain string", value_substr, str("hello"), kNothing,
       "Invalid number of arguments to substr(str,pos[,len])\n"},
      {"substr of one item", value_substr, args({str("hello")}), kNothing,
       "Invalid number of arguments to substr(str,pos[,len])\n"},
      {"substr of four items", value_substr, args({str("hello"), num(1), num(1), num(1)}), kNothing,
       "Invalid number of arguments to substr(str,pos[,len])\n"},
      {"substr: str a list", value_substr, args({kEmptyList, num(1)}), kNothing,
       "The str argument to substr(str,pos[,len]) is not a string\n"},
      {"substr: str undefined", value_substr, args({kUndefined, num(1)}), kNothing,
       "The str argument to substr(str,pos[,len]) is not a string\n"},
      {"substr(hello,0)", value_substr, args({str("hello"), num(0)}), kNothing,
       "The pos argument to substr(str,pos[,len]) is not valid\n"},
      {"substr: pos a whole real", value_substr, args({str("hello"), real(2.0)}), kNothing,
       "The pos argument to substr(str,pos[,len]) is not valid\n"},
      {"substr: pos a bad integer", value_substr, args({str("hello"), kBadInt}), kNothing,
       "The pos argument to substr(str,pos[,len]) is not valid\n"},
      {"substr: pos not a number", value_substr, args({str("hello"), str("two")}), kNothing,
       "The pos argument to substr(str,pos[,len]) is not valid\n"},
      {"substr: pos an identifier (no context)", value_substr, args({str("hello"), ident("TWO")}), kNothing,
       "The pos argument to substr(str,pos[,len]) is not valid\n"},
      {"substr(hello,2,-1)", value_substr, args({str("hello"), num(2), num(-1)}), kNothing,
       "The len argument to substr(str,pos,len) is not valid\n"},
      {"substr: len INT32_MIN", value_substr, args({str("hello"), num(2), num(INT32_MIN)}), kNothing,
       "The len argument to substr(str,pos,len) is not valid\n"},
      {"substr: len a logical", value_substr, args({str("hello"), num(2), kLogical}), kNothing,
       "The len argument to substr(str,pos,len) is not valid\n"},

      {"index of a number", value_index, num(3), kNothing,
       "Invalid number of arguments to index(str,substr[,pos])\n"},
      {"index of an empty list", value_index, args({}), kNothing,
       "Invalid number of arguments to index(str,substr[,pos])\n"},
      {"index: str a list", value_index, args({kEmptyList, str("a")}), kNothing,
       "The str argument to index(str,substr[,pos]) is not a string\n"},
      {"index: substr a list", value_index, args({str("abc"), kEmptyList}), kNothing,
       "The substr argument to index(str,substr[,pos]) is not valid\n"},
      {"index(abc,a,-1)", value_index, args({str("abc"), str("a"), num(-1)}), kNothing,
       "The pos argument to index(str,substr,pos) is not valid\n"},
      {"index: pos a real", value_index, args({str("abc"), str("a"), real(1.0)}), kNothing,
       "The pos argument to index(str,substr,pos) is not valid\n"},

      {"insertstr of two items", value_insertstr, args({str("abc"), str("X")}), kNothing,
       "Invalid number of arguments to insertstr(str,sstr,pos)\n"},
      {"insertstr: str a list", value_insertstr, args({kEmptyList, str("X"), num(1)}), kNothing,
       "The str argument to insertstr(str,sstr,pos) is not a string\n"},
      {"insertstr: sstr undefined", value_insertstr, args({str("abc"), kUndefined, num(1)}), kNothing,
       "The sstr argument to insertstr(str,sstr,pos) is not valid\n"},
      {"insertstr: pos 0", value_insertstr, args({str("abc"), str("X"), num(0)}), kNothing,
       "The pos argument to insertstr(str,sstr,pos) is not valid\n"},

      {"removestr of two items", value_removestr, args({str("abc"), num(1)}), kNothing,
       "Invalid number of arguments to removestr(str,pos,len)\n"},
      {"removestr: str a list", value_removestr, args({kEmptyList, num(1), num(1)}), kNothing,
       "The str argument to removestr(str,pos,len) is not a string\n"},
      {"removestr: pos 0", value_removestr, args({str("abc"), num(0), num(1)}), kNothing,
       "The pos argument to removestr(str,pos,len) is not valid\n"},
      {"removestr: len -1", value_removestr, args({str("abc"), num(1), num(-1)}), kNothing,
       "The len argument to removestr(str,pos,len) is not valid\n"},
  };
  // As run also requires an empty stderr, these rows show that a refusal of valid records is told
  // to the history alone.
  for (const Call& c : calls) run(c);
}

// The first refusal ends the call: an invalid later item is never converted, so coercion
// never reports it (only the release of the argument list does, once for the list and once
// for the item). One that is reached is reported by the conversion too, and refused; its
// converted copy is as invalid as the item, and destroying that temporary reports it last.
TEST(ListArgumentFunctions, LaterItemsAreNotConvertedAfterARefusal) {
  // There is no expected outcome here because each row must end in a cleared record; what differs
  // is the list of stderr lines.
  struct Case {
    const char* label;
    Builtin builtin;
    Make argument;
    const char* history;
    std::vector<std::string> lines;
  };
  const std::string kDestroy = "!!! value_destroy: bad value type";
  // The number of destroy lines tells how far the call got. Two mean that only the list and its
  // invalid item were released. In the last row the item was reached, so the conversion and the
  // copy each add a line first, and a third destroy line comes from the temporary.
  const Case cases[] = {
      {"refused pos, invalid len never read", value_substr, args({str("abc"), num(0), kNullText}),
       "The pos argument to substr(str,pos[,len]) is not valid\n", {kDestroy, kDestroy}},
      {"refused str, invalid substr never read", value_index, args({kEmptyList, kNullText}),
       "The str argument to index(str,substr[,pos]) is not a string\n", {kDestroy, kDestroy}},
      {"invalid sstr reached", value_insertstr, args({str("abc"), kNullText, num(1)}),
       "The sstr argument to insertstr(str,sstr,pos) is not valid\n",
       {"!!! value_coerce: arg is a bad value", "!!! value_copy: src is bad value", kDestroy, kDestroy, kDestroy}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Val v;
    {
      // Keeps whatever is written while the invalid list is being built out of the count. The
      // inner scope ends this capture before the one for the call begins.
      zvtest::StderrCapture quiet;
      c.argument(v.get());
    }
    zvtest::HistoryCapture history;
    zvtest::StderrCapture err;
    c.builtin(v.get(), nullptr);
    EXPECT_EQ(history.text(), c.history);
    // Compares whole lines in order, so an additional report fails the test just as a missing one
    // does.
    EXPECT_TRUE(lines_are(err.text(), c.lines));
    expect_outcome(*v, kNothing);
  }
}

// A failure here is silent: a list or an undefined operand clears the record and writes nothing to
// the history, unlike a refusal by the list functions. A list of one string is not unwrapped, so
// length gives nothing for it. Other operands are measured or changed in their string form: -123
// has length 4, and toupper of the number 42 leaves the string "42".
TEST(SingleOperandFunctions, StringFormsAndSilentFailures) {
  const Call calls[] = {
      {"length(hello)", value_length, str("hello"), integer(5), ""},
      {"length(empty)", value_length, str(""), integer(0), ""},
      {"length counts bytes", value_length, str("h\xC3\xA9"), integer(3), ""},
      {"length(-123)", value_length, num(-123), integer(4), ""},
      {"length(TRUE)", value_length, kLogical, integer(4), ""},
      {"length of an identifier: its name", value_length, ident("FEED.T"), integer(6), ""},
      {"length(150 kB)", value_length, str(kLong), integer(static_cast<int>(kLong.size())), ""},
      {"length of a list", value_length, args({str("a")}), kNothing, ""},
      {"length of undefined", value_length, kUndefined, kNothing, ""},

      {"toupper", value_toupper, str("MiXed 1_z"), text("MIXED 1_Z"), ""},
      {"toupper leaves bytes above 127", value_toupper, str("\xE9t\xC3\xA9"), text("\xE9T\xC3\xA9"), ""},
      {"toupper of a number", value_toupper, num(42), text("42"), ""},
      {"toupper of a logical", value_toupper, kLogical, text("TRUE"), ""},
      {"toupper of an identifier", value_toupper, ident("ab"), text("AB"), ""},
      {"toupper of a list", value_toupper, kEmptyList, kNothing, ""},
      {"toupper of an untyped real", value_toupper, real(2.5), text("2.5 {NONE}"), ""},

      {"tolower", value_tolower, str("MiXed 1_Z"), text("mixed 1_z"), ""},
      {"tolower of a logical", value_tolower, kLogical, text("true"), ""},
      {"tolower of an identifier", value_tolower, ident("FEED.T"), text("feed.t"), ""},
      {"tolower of undefined", value_tolower, kUndefined, kNothing, ""},
  };
  for (const Call& c : calls) run(c);
}

// An invalid item that still converts (a logical holding 2 reads as "TRUE") gives a result,
// and the argument list it sits in is reported when the result replaces it: by the
// assignment, by the release of the list and by the release of the item.
TEST(ListArgumentFunctions, InvalidItemThatConvertsIsReportedWhenTheListIsReplaced) {
  // Assigns a proper logical first so that the type is set, then overwrites the field with a value
  // other than 0 and 1. The record is therefore invalid but can still be read as true.
  const Make kLogicalTwo = [](Value* v) {
    value_assign_logical(v, 1);
    v->logical = 2;
  };
  const std::string kCoerce = "!!! value_coerce: arg is a bad value";
  const std::string kDestroy = "!!! value_destroy: bad value type";
  struct Case {
    const char* label;
    Builtin builtin;
    Make argument;
    Outcome want;
    std::vector<std::string> lines;
  };
  // The converted item is the text "TRUE": two bytes from position 2 give "RU", it starts at 3 in
  // "a TRUE", and put at 2 into "ab" it makes "aTRUEb". That temporary is a valid string, so its
  // release adds no line, and two destroy lines are expected where an invalid text reached by the
  // conversion draws three.
  const Case cases[] = {
      {"substr", value_substr, args({kLogicalTwo, num(2), num(2)}), text("RU"),
       {kCoerce, "!!! value_assign_string: bad value type", kDestroy, kDestroy}},
      {"index", value_index, args({str("a TRUE"), kLogicalTwo}), integer(3),
       {kCoerce, "!!! value_assign_int: bad value type", kDestroy, kDestroy}},
      {"insertstr", value_insertstr, args({str("ab"), kLogicalTwo, num(2)}), text("aTRUEb"),
       {kCoerce, "!!! value_assign_string: bad value type", kDestroy, kDestroy}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Val v;
    {
      zvtest::StderrCapture quiet;
      c.argument(v.get());
    }
    zvtest::HistoryCapture history;
    zvtest::StderrCapture err;
    c.builtin(v.get(), nullptr);
    EXPECT_TRUE(lines_are(err.text(), c.lines));
    EXPECT_EQ(history.text(), "");
    // The reports do not stop the call: the result must be complete, and for index the record must
    // match a plain integer byte for byte.
    expect_outcome(*v, c.want);
  }
}

// Only the first item is converted with the caller's context; an identifier among the
// others is never resolved, even when the context knows it, and is refused as an integer.
TEST(ListArgumentFunctions, OnlyTheFirstItemSeesTheContext) {
  struct Case {
    const char* label;
    Builtin builtin;
    Make argument;
    const char* history;
  };
  // In each row the last item is the identifier P, and the items before it are acceptable, so the
  // message must name the argument that P stands for.
  const Case cases[] = {
      {"substr pos", value_substr, args({ident("S"), ident("P")}),
       "The pos argument to substr(str,pos[,len]) is not valid\n"},
      {"substr len", value_substr, args({ident("S"), num(1), ident("P")}),
       "The len argument to substr(str,pos,len) is not valid\n"},
      {"index pos", value_index, args({ident("S"), str("S"), ident("P")}),
       "The pos argument to index(str,substr,pos) is not valid\n"},
      {"insertstr pos", value_insertstr, args({ident("S"), str("X"), ident("P")}),
       "The pos argument to insertstr(str,sstr,pos) is not valid\n"},
      {"removestr len", value_removestr, args({ident("S"), num(1), ident("P")}),
       "The len argument to removestr(str,pos,len) is not valid\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    zvtest::ContextDouble context;
    // 2 would be accepted in each place where P is used. If P were resolved the call would
    // succeed, and the missing message would show it.
    context.define_int("P", 2);
    context.define_string("S", "resolved");
    Val v;
    c.argument(v.get());
    zvtest::HistoryCapture history;
    c.builtin(v.get(), &context);
    EXPECT_EQ(history.text(), c.history);
    expect_outcome(*v, kNothing);
    // Even S, the item that is converted with the context, is not looked up, because its string
    // form is its own name.
    EXPECT_TRUE(context.resolved.empty());
  }
}

// The operand's converted copy is destroyed after the operand: an invalid string (no text)
// is reported by the conversion, by the copy it makes, by the operand's release and by the
// release of the copy, and leaves the record undefined.
TEST(SingleOperandFunctions, InvalidOperandIsReportedByEachRecordThatHoldsIt) {
  const std::string kDestroy = "!!! value_destroy: bad value type";
  // The three functions must write the same four lines, so a change in the order in which one of
  // them releases its records shows here.
  for (Builtin builtin : {value_length, value_tolower, value_toupper}) {
    Val v(Val::kClearInvalid);
    // Only the type is set and the text stays null, which is what makes the string invalid.
    v->type = VALUE_STRING;
    zvtest::HistoryCapture history;
    zvtest::StderrCapture err;
    builtin(v.get(), nullptr);
    EXPECT_TRUE(lines_are(err.text(),
                          {"!!! value_coerce: arg is a bad value", "!!! value_copy: src is bad value", kDestroy, kDestroy}));
    EXPECT_EQ(history.text(), "");
    expect_outcome(*v, kNothing);
  }
}

// An identifier operand is converted to its own name: the context is never asked.
TEST(SingleOperandFunctions, IdentifierIsNotResolved) {
  zvtest::ContextDouble context;
  context.define_int("ABC", 12345);
  Val v;
  value_assign_id(v.get(), strdup("ABC"));
  value_length(v.get(), &context);
  // The name "ABC" has 3 bytes; had it been resolved to 12345, the length would be 5.
  expect_outcome(*v, integer(3));
  EXPECT_TRUE(context.resolved.empty());
}

// A null record draws what an invalid record in its place draws, and nothing else happens.
TEST(AllStringFunctions, NullRecordDrawsTheLinesOfAnInvalidOne) {
  const std::string kCoerce = "!!! value_coerce: arg is a bad value";
  const std::string kDestroy = "!!! value_destroy: bad value type";
  struct Case {
    const char* label;
    Builtin builtin;
    std::vector<std::string> lines;
    const char* history;
  };
  // The single-operand functions convert before they release, which gives two lines. The list
  // functions fail at the argument count before converting anything, so only the release is
  // reported, along with the message in the history.
  const Case cases[] = {
      {"length", value_length, {kCoerce, kDestroy}, ""},
      {"tolower", value_tolower, {kCoerce, kDestroy}, ""},
      {"toupper", value_toupper, {kCoerce, kDestroy}, ""},
      {"substr", value_substr, {kDestroy}, "Invalid number of arguments to substr(str,pos[,len])\n"},
      {"index", value_index, {kDestroy}, "Invalid number of arguments to index(str,substr[,pos])\n"},
      {"insertstr", value_insertstr, {kDestroy}, "Invalid number of arguments to insertstr(str,sstr,pos)\n"},
      {"removestr", value_removestr, {kDestroy}, "Invalid number of arguments to removestr(str,pos,len)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    for (bool null_record : {true, false}) {
      // A plain Value built anew for each pass, because the call may change it. The pass with a
      // null record leaves it unused.
      Value poisoned = zvtest::poisoned();
      zvtest::HistoryCapture history;
      zvtest::StderrCapture err;
      c.builtin(null_record ? nullptr : &poisoned, nullptr);
      EXPECT_TRUE(lines_are(err.text(), c.lines)) << (null_record ? "null" : "poisoned");
      EXPECT_EQ(history.text(), c.history);
    }
  }
}

}  // namespace

// ---- The reading forms ----------------------------------------------------------------------

using Reading = void (*)(Value* const*, int, Value*, EvalContext*) noexcept;

// Gives value_length_of, which takes a single operand, the array signature of the other reading
// forms so that one table can hold them all. The count is ignored and the first entry is read
// without a check, so the array must have at least one.
void length_reading(Value* const* args, int, Value* result, EvalContext* context) noexcept {
  value_length_of(args[0], result, context);
}

// A function's two forms, which must agree.
struct Forms {
  Builtin consuming;
  Reading reading;
};
// Length goes through the adapter above; the other pairs name their reading form directly.
const Forms kLength{value_length, length_reading};
const Forms kSubstr{value_substr, value_substr_of};
const Forms kIndex{value_index, value_index_of};
const Forms kInsertstr{value_insertstr, value_insertstr_of};
const Forms kRemovestr{value_removestr, value_removestr_of};

// What a record holds, by content rather than by address, so that a text copied elsewhere
// or freed and rebuilt shows.
std::string held(const Value& v) {
  std::string out = std::to_string(v.type) + ":";
  if ((v.type == VALUE_STRING || v.type == VALUE_IDENTIFIER) && v.text != nullptr) return out + v.text;
  if (v.type == VALUE_NUMBER) {
    // Moves the number into a fresh record, so bytes of the source that lie outside the number
    // cannot make equal numbers look different.
    Value copy = zvtest::fresh();
    copy.type = VALUE_NUMBER;
    copy.number = v.number;
    const auto b = zvtest::bytes(copy);
    return out + std::string(b.begin(), b.end());
  }
  if (v.type == VALUE_UNDEFINED) {
    // Takes the whole record, so an undefined one that still carries old bytes differs from a
    // cleared one.
    const auto b = zvtest::bytes(v);
    return out + std::string(b.begin(), b.end());
  }
  return out + "?";
}

// The exact bytes, pointers included. It complements held, which would not notice a text replaced
// by an equal copy at another address.
std::string raw(const Value& v) {
  const auto b = zvtest::bytes(v);
  return std::string(b.begin(), b.end());
}

struct Seen {
  std::string history, err, result;
};

// The consuming form on a list of items, whose record becomes the result.
Seen consumed(Builtin f, const std::vector<Make>& items) {
  Val v;
  // A single item is passed bare and not as a list of one. For length that is the operand itself;
  // for index with too few arguments it is a record that is no list, which must draw the same
  // message as a count of 1 in the reading form.
  if (items.size() == 1)
    items[0](v.get());
  else
    make_list(v.get(), items);
  zvtest::HistoryCapture history;
  Seen seen;
  {
    zvtest::StderrCapture err;
    f(v.get(), nullptr);
    seen.err = err.text();
  }
  seen.history = history.text();
  seen.result = held(*v);
  return seen;
}

// The reading form on the same items, each its own record, into a result that held a text;
// the items must come out as they went in.
Seen read_in_place(Reading f, const std::vector<Make>& items) {
  // Sized once and not grown afterwards, so the addresses collected below stay valid.
  std::vector<Val> records(items.size());
  std::vector<Value*> pointers;
  std::vector<std::string> before;
  for (size_t i = 0; i < items.size(); ++i) {
    items[i](records[i].get());
    pointers.push_back(records[i].get());
    // Joins content and raw bytes: the first shows a text changed in place, the second a pointer,
    // flag or logical that changed.
    before.push_back(held(*records[i]) + raw(*records[i]));
  }
  Val result;
  // The result starts out holding a text, so the call has to replace it. A call that forgot to
  // write its result would leave "held before" and differ from the consuming form.
  value_assign_string(result.get(), strdup("held before"));
  zvtest::HistoryCapture history;
  Seen seen;
  {
    zvtest::StderrCapture err;
    f(pointers.data(), static_cast<int>(pointers.size()), result.get(), nullptr);
    seen.err = err.text();
  }
  seen.history = history.text();
  seen.result = held(*result);
  // Checked after refusals as well as successes, since an argument must not be released or
  // rewritten in either case.
  for (size_t i = 0; i < items.size(); ++i)
    EXPECT_EQ(held(*records[i]) + raw(*records[i]), before[i]) << "argument " << i + 1;
  return seen;
}

// Every result and every refusal of the consuming calls, given by the reading ones byte for
// byte from the same arguments left where they are.
TEST(ReadingForms, GiveTheConsumingCallsResultsAndLines) {
  struct Case {
    const char* label;
    Forms forms;
    // Makers and not finished records, because each form needs its own set: the consuming call
    // destroys what it is given.
    std::vector<Make> items;
  };
  const Case cases[] = {
      {"length of a text", kLength, {str("pump")}},
      {"length of an empty text", kLength, {str("")}},
      {"length of a number", kLength, {real(2.5)}},
      {"length of an identifier, its name", kLength, {ident("FEED.T")}},
      {"length of a list: none", kLength, {kEmptyList}},
      {"length of nothing", kLength, {kUndefined}},
      {"substr(hello,2)", kSubstr, {str("hello"), num(2)}},
      {"substr(hello,-3,2)", kSubstr, {str("hello"), num(-3), num(2)}},
      {"substr of a long text", kSubstr, {str(kLong), num(-7), num(6)}},
      {"substr: digits as text", kSubstr, {str("hello"), str("2"), str("3")}},
      {"substr: number as str", kSubstr, {num(12345), num(2), num(2)}},
      {"substr: pos 0", kSubstr, {str("hello"), num(0)}},
      {"substr: a real pos", kSubstr, {str("hello"), real(2.0)}},
      {"substr: negative len", kSubstr, {str("hello"), num(1), num(-1)}},
      {"substr: a logical str", kSubstr, {kLogical, num(1)}},
      {"substr: a list as str", kSubstr, {kEmptyList, num(1)}},
      {"substr: a bad pos", kSubstr, {str("hello"), kBadInt}},
      {"substr: too many", kSubstr, {str("hello"), num(1), num(1), num(1)}},
      {"index(abcabc,bc)", kIndex, {str("abcabc"), str("bc")}},
      {"index(abcabc,bc,6)", kIndex, {str("abcabc"), str("bc"), num(6)}},
      {"index(abc,empty,3)", kIndex, {str("abc"), str(""), num(3)}},
      {"index: negative pos", kIndex, {str("abc"), str("a"), num(-1)}},
      {"index: undefined substr", kIndex, {str("abc"), kUndefined}},
      {"index: too few", kIndex, {str("abc")}},
      {"index: pos 0", kIndex, {str("abcabc"), str("bc"), num(0)}},
      {"index: a real pos", kIndex, {str("abcabc"), str("a"), real(1.0)}},
      {"index: a bad pos", kIndex, {str("abc"), str("a"), kBadInt}},
      {"index: a text pos", kIndex, {str("abcabc"), str("a"), str("2")}},
      {"index: a number as substr", kIndex, {str("a12"), num(12)}},
      {"index: an identifier as str", kIndex, {ident("FEED.T"), str(".")}},
      {"index: too many", kIndex, {str("abc"), str("a"), num(1), num(1)}},
      {"substr: len 0", kSubstr, {str("hello"), num(2), num(0)}},
      {"insertstr: a number as sstr", kInsertstr, {str("E101"), num(7), num(2)}},
      {"removestr: pos 0", kRemovestr, {str("E-101"), num(0), num(1)}},
      {"insertstr(E101,-,2)", kInsertstr, {str("E101"), str("-"), num(2)}},
      {"insertstr beyond the end", kInsertstr, {str("E101"), str("!"), num(99)}},
      {"insertstr: pos 0", kInsertstr, {str("E101"), str("-"), num(0)}},
      {"insertstr: too few", kInsertstr, {str("E101"), str("-")}},
      {"removestr(E-101,2,1)", kRemovestr, {str("E-101"), num(2), num(1)}},
      {"removestr: all from -2", kRemovestr, {str("E-101"), num(-2), num(9)}},
      {"removestr: identifier len", kRemovestr, {str("E-101"), num(2), ident("N")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The consuming form is the reference, so this test shows that the two agree and not that the
    // value is right. The expected values themselves are spelled out in the tables of the earlier
    // tests.
    const Seen want = consumed(c.forms.consuming, c.items);
    const Seen got = read_in_place(c.forms.reading, c.items);
    EXPECT_EQ(got.history, want.history);
    EXPECT_EQ(got.err, want.err);
    EXPECT_EQ(got.result, want.result);
  }
}

// The result may be one of the arguments: it is released only once they have been read.
TEST(ReadingForms, ResultInPlaceOfAnArgument) {
  {
    Val s, pos;
    value_assign_string(s.get(), strdup("hello"));
    value_assign_int(pos.get(), 2);
    Value* args[] = {s.get(), pos.get()};
    // The record s is both str and result. Storing the result before "hello" has been read would
    // lose the text that "ello" is cut from.
    value_substr_of(args, 2, s.get(), nullptr);
    expect_outcome(*s, text("ello"));
  }
  {
    Val s, sub;
    value_assign_string(s.get(), strdup("abcabc"));
    value_assign_string(sub.get(), strdup("ca"));
    Value* args[] = {s.get(), sub.get()};
    // Here the second argument is overwritten: "ca" starts at 3 in "abcabc", and the record that
    // held the text must end as a clean integer.
    value_index_of(args, 2, sub.get(), nullptr);
    expect_outcome(*sub, integer(3));
  }
  {
    Val s;
    value_assign_string(s.get(), strdup("pump"));
    value_length_of(s.get(), s.get(), nullptr);
    expect_outcome(*s, integer(4));
  }
  {
    Val s;
    value_assign_string(s.get(), strdup("E101"));
    Value* args[] = {s.get(), s.get(), s.get()};  // "E101" as pos is refused, s cleared after
    zvtest::HistoryCapture history;
    value_insertstr_of(args, 3, s.get(), nullptr);
    EXPECT_EQ(history.text(), "The pos argument to insertstr(str,sstr,pos) is not valid\n");
    expect_outcome(*s, kNothing);
  }
}

// The edges only the reading forms have: no array, a negative count, a null item, a null or
// invalid result.
TEST(ReadingForms, MissingArgumentsAndResults) {
  const std::string kCoerce = "!!! value_coerce: arg is a bad value";
  const std::string kDestroy = "!!! value_destroy: bad value type";
  // Shared by the rows through the lambdas and the arrays below, which is sound because the
  // reading forms leave their arguments alone. Both are checked again after each row.
  Val s, pos;
  value_assign_string(s.get(), strdup("hello"));
  value_assign_int(pos.get(), 2);
  Value* good[] = {s.get(), pos.get()};
  Value* holes[] = {nullptr, pos.get()};
  // A null pos that is counted is not the same as a pos left out: with a count of 3 it is
  // converted, reported and refused, while a count of 2 would search from the start.
  Value* no_pos[] = {s.get(), s.get(), nullptr};
  struct Case {
    const char* label;
    std::function<void(Value* result)> call;
    // Marks the rows whose lambda ignores the result it is handed and passes null, so the record
    // in the loop must come through untouched.
    bool null_result;
    std::vector<std::string> lines;
    const char* history;
  };
  // A missing array with a count of 2 and a count of -1 are both refused as a wrong number of
  // arguments, with no conversion and so no line on stderr. A null item does reach the conversion,
  // which reports it. With a null result the work is still done, and the single line comes from
  // releasing the result.
  const Case cases[] = {
      {"no array", [](Value* r) { value_substr_of(nullptr, 2, r, nullptr); }, false, {},
       "Invalid number of arguments to substr(str,pos[,len])\n"},
      {"negative count", [&](Value* r) { value_index_of(good, -1, r, nullptr); }, false, {},
       "Invalid number of arguments to index(str,substr[,pos])\n"},
      {"null item", [&](Value* r) { value_substr_of(holes, 2, r, nullptr); }, false, {kCoerce},
       "The str argument to substr(str,pos[,len]) is not a string\n"},
      {"null pos of index", [&](Value* r) { value_index_of(no_pos, 3, r, nullptr); }, false, {kCoerce},
       "The pos argument to index(str,substr,pos) is not valid\n"},
      {"null operand of length", [](Value* r) { value_length_of(nullptr, r, nullptr); }, false,
       {kCoerce}, ""},
      {"null result", [&](Value*) { value_substr_of(good, 2, nullptr, nullptr); }, true, {kDestroy}, ""},
      {"null result of a refusal", [&](Value*) { value_index_of(good, 1, nullptr, nullptr); }, true,
       {kDestroy}, "Invalid number of arguments to index(str,substr[,pos])\n"},
      {"null result of length", [&](Value*) { value_length_of(s.get(), nullptr, nullptr); }, true,
       {kDestroy}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Val result;
    value_assign_string(result.get(), strdup("held before"));
    zvtest::HistoryCapture history;
    std::string err;
    {
      // The lines are copied out and the capture ends before the checks run.
      zvtest::StderrCapture capture;
      c.call(result.get());
      err = capture.text();
    }
    EXPECT_TRUE(lines_are(err, c.lines));
    EXPECT_EQ(history.text(), c.history);
    // A failed call must clear the text the result held before, and a call given a null result
    // must leave this unrelated record as it was.
    expect_outcome(*result, c.null_result ? text("held before") : kNothing);
    expect_outcome(*s, text("hello"));
    expect_outcome(*pos, integer(2));
  }
  // An invalid result is reported by its release and receives the result all the same.
  Val bad(Val::kClearInvalid);
  // Same invalid string as before, a type without a text, but now in the place of the result.
  bad->type = VALUE_STRING;
  zvtest::StderrCapture err;
  value_substr_of(good, 2, bad.get(), nullptr);
  // One line only: the arguments are valid, so nothing but the release of the old result is
  // reported, and "ello" is stored afterwards.
  EXPECT_TRUE(lines_are(err.text(), {kDestroy}));
  expect_outcome(*bad, text("ello"));
}
