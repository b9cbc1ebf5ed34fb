#include <zinvalue/zinvalue.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "support/capture.h"
#include "support/values.h"

namespace {

using zvtest::lines_are;
using zvtest::Make;
using zvtest::make_list;
using zvtest::Val;

using Builtin = void (*)(Value*) noexcept;

Make str(const char* text) {
  return [text](Value* v) { value_assign_string(v, strdup(text)); };
}
Make num(int n) {
  return [n](Value* v) { value_assign_int(v, n); };
}
Make real(double x) {
  return [x](Value* v) { value_assign_double(v, x, 0, 0); };
}
Make ident(const char* text) {
  return [text](Value* v) { value_assign_id(v, strdup(text)); };
}
Make list(std::vector<Make> items) {
  return [items](Value* v) { make_list(v, items); };
}
const Make kUndefined = [](Value*) {};

// The content of a value in a form that tells types apart: s'..', i.., r.., id'..', [a b ],
// "undefined" for a cleared record (every byte zero) and "not cleared" otherwise.
std::string describe(const Value& v) {
  std::ostringstream out;
  switch (v.type) {
    case VALUE_UNDEFINED:
      return zvtest::bytes(v) == zvtest::bytes(zvtest::fresh()) ? "undefined" : "not cleared";
    case VALUE_STRING: out << "s'" << v.text << "'"; break;
    case VALUE_IDENTIFIER: out << "id'" << v.text << "'"; break;
    case VALUE_NUMBER:
      if (v.number.is_integer)
        out << "i" << v.number.ival;
      else
        out << "r" << v.number.rval;
      break;
    case VALUE_LIST:
      out << "[";
      for (ch_top(v.list); !ch_end(v.list); ch_next(v.list)) out << describe(*static_cast<Value*>(ch_get(v.list))) << " ";
      out << "]";
      break;
    default: out << "type " << v.type; break;
  }
  return out.str();
}

struct Call {
  const char* label;
  Builtin builtin;
  Make argument;
  const char* want;
};

// Nothing is ever written, on the history pipe or as an assertion line.
void run(const Call& c) {
  SCOPED_TRACE(c.label);
  Val v;
  c.argument(v.get());
  zvtest::HistoryCapture history;
  zvtest::StderrCapture err;
  c.builtin(v.get());
  EXPECT_EQ(history.text(), "");
  EXPECT_EQ(err.text(), "");
  EXPECT_EQ(describe(*v), c.want);
}

const Make kABC = list({str("a"), num(2), list({str("x"), str("y")})});

TEST(ListFunctions, HeadTailListNum) {
  const Call calls[] = {
      {"head", value_head, kABC, "s'a'"},
      {"head of a list whose first item is a list", value_head, list({list({num(1)}), num(2)}), "[i1 ]"},
      {"head of an empty list", value_head, list({}), "undefined"},
      {"head of a string", value_head, str("abc"), "undefined"},
      {"head of undefined", value_head, kUndefined, "undefined"},
      {"tail", value_tail, kABC, "[i2 [s'x' s'y' ] ]"},
      {"tail of one item", value_tail, list({num(1)}), "[]"},
      {"tail of an empty list", value_tail, list({}), "[]"},
      {"tail of a number", value_tail, num(3), "undefined"},
      {"list_num", value_list_num, kABC, "i3"},
      {"list_num of an empty list", value_list_num, list({}), "i0"},
      {"list_num of a string", value_list_num, str("abc"), "undefined"},
  };
  for (const Call& c : calls) run(c);
}

// A tail is a list like any other: its length counts what it holds, its cursor stands past
// the end as a new list's does, and what is appended comes after the items it kept. The
// cursor of the list handed in may stand anywhere.
TEST(ListFunctions, TailGoesOnAsAList) {
  struct Case {
    const char* label;
    Make argument;
    int cursor_steps;  // where the argument's cursor was left before the call
    const char* want;  // after one more item is appended
  };
  const Case cases[] = {
      {"three items, cursor on the first", kABC, 0, "[i2 [s'x' s'y' ] i9 ]"},
      {"three items, cursor on the last", kABC, 2, "[i2 [s'x' s'y' ] i9 ]"},
      {"three items, cursor past the end", kABC, 3, "[i2 [s'x' s'y' ] i9 ]"},
      {"one item", list({str("only")}), 0, "[i9 ]"},
      {"no item", list({}), 0, "[i9 ]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Val v;
    c.argument(v.get());
    const int before = ch_length(v->list);
    ch_top(v->list);
    for (int i = 0; i < c.cursor_steps; ++i) ch_next(v->list);
    value_tail(v.get());
    ASSERT_EQ(v->type, VALUE_LIST);
    EXPECT_EQ(ch_length(v->list), before > 0 ? before - 1 : 0);
    EXPECT_NE(ch_end(v->list), 0) << "the cursor stands past the end";
    EXPECT_EQ(ch_get(v->list), nullptr);
    EXPECT_TRUE(value_okay(v.get()));
    Value* nine = zvtest::heap_value();
    value_assign_int(nine, 9);
    ch_addtoend(v->list, nine);
    EXPECT_EQ(describe(*v), c.want);
  }
}

TEST(ListFunctions, ElemAndReplElem) {
  const Call calls[] = {
      {"elem(l,1)", value_elem, list({kABC, num(1)}), "s'a'"},
      {"elem(l,3): a nested list", value_elem, list({kABC, num(3)}), "[s'x' s'y' ]"},
      {"elem: index as digits", value_elem, list({kABC, str("2")}), "i2"},
      {"elem(l,0)", value_elem, list({kABC, num(0)}), "undefined"},
      {"elem(l,length+1)", value_elem, list({kABC, num(4)}), "undefined"},
      {"elem(l,-1)", value_elem, list({kABC, num(-1)}), "undefined"},
      {"elem: INT32_MIN", value_elem, list({kABC, num(INT32_MIN)}), "undefined"},
      {"elem: INT32_MAX", value_elem, list({kABC, num(INT32_MAX)}), "undefined"},
      {"elem: whole real index", value_elem, list({kABC, real(1.0)}), "undefined"},
      {"elem of an empty list", value_elem, list({list({}), num(1)}), "undefined"},
      {"elem: three arguments", value_elem, list({kABC, num(1), num(1)}), "undefined"},
      {"elem: first not a list", value_elem, list({str("abc"), num(1)}), "undefined"},
      {"elem: an identifier is not resolved", value_elem, list({ident("L"), num(1)}), "undefined"},
      {"elem of a plain list", value_elem, kABC, "undefined"},
      {"elem of a number", value_elem, num(1), "undefined"},

      {"repl_elem(l,1,v)", value_repl_elem, list({kABC, num(1), str("new")}), "[s'new' i2 [s'x' s'y' ] ]"},
      {"repl_elem(l,3,v)", value_repl_elem, list({kABC, num(3), num(9)}), "[s'a' i2 i9 ]"},
      {"repl_elem: a list as the new item", value_repl_elem, list({kABC, num(2), list({num(7)})}),
       "[s'a' [i7 ] [s'x' s'y' ] ]"},
      {"repl_elem: index as digits", value_repl_elem, list({kABC, str("2"), kUndefined}),
       "[s'a' undefined [s'x' s'y' ] ]"},
      {"repl_elem(l,0,v)", value_repl_elem, list({kABC, num(0), str("new")}), "undefined"},
      {"repl_elem(l,4,v)", value_repl_elem, list({kABC, num(4), str("new")}), "undefined"},
      {"repl_elem: real index", value_repl_elem, list({kABC, real(2.0), str("new")}), "undefined"},
      {"repl_elem: two arguments", value_repl_elem, list({kABC, num(1)}), "undefined"},
      {"repl_elem: first not a list", value_repl_elem, list({num(5), num(1), num(2)}), "undefined"},
  };
  for (const Call& c : calls) run(c);
}

// The result is item 1's own list, changed in place, and it holds item 3's own record.
TEST(ListFunctions, ReplElemMovesTheNewItemWithoutACopy) {
  Val args;
  make_list(args.get(), {list({num(1), num(2), num(3)}), num(2), str("moved")});
  ch_top(args->list);
  const chain target = static_cast<Value*>(ch_get(args->list))->list;
  ch_next(args->list);
  ch_next(args->list);
  const Value* new_item = static_cast<Value*>(ch_get(args->list));
  const char* new_text = new_item->text;

  value_repl_elem(args.get());
  ASSERT_EQ(args->type, VALUE_LIST);
  EXPECT_EQ(args->list, target);
  ch_top(args->list);
  ch_next(args->list);
  const auto* placed = static_cast<Value*>(ch_get(args->list));
  EXPECT_EQ(placed, new_item);
  EXPECT_EQ(placed->text, new_text);
  EXPECT_EQ(describe(*args), "[i1 s'moved' i3 ]");
}

// The argument list is gone by the time the result is read: a result that shared a text or
// an inner list with it would be reading freed memory (the sanitizer and valgrind runs).
TEST(ListFunctions, ElemAndHeadGiveDeepCopies) {
  const Call calls[] = {
      {"elem of a list inside a list", value_elem, list({list({list({str("deep")})}), num(1)}), "[s'deep' ]"},
      {"head of a list inside a list", value_head, list({list({str("deep")}), num(1)}), "[s'deep' ]"},
  };
  for (const Call& c : calls) run(c);
}

// elem copies the chosen item through a temporary that is destroyed last: an invalid item
// (a string without its text) is reported by both copies and by every release, the
// temporary's included.
TEST(ListFunctions, ElemReportsAnInvalidItemInEachRecordThatHoldsIt) {
  const std::string kCopySource = "!!! value_copy: src is bad value";
  const std::string kDestroy = "!!! value_destroy: bad value type";
  Val args(Val::kClearInvalid);
  {
    zvtest::StderrCapture quiet;
    make_list(args.get(), {list({kUndefined}), num(1)});
  }
  ch_top(args->list);
  Value* inner = static_cast<Value*>(ch_get(args->list));
  ch_top(inner->list);
  static_cast<Value*>(ch_get(inner->list))->type = VALUE_STRING;  // no text
  zvtest::StderrCapture err;
  value_elem(args.get());
  EXPECT_TRUE(lines_are(err.text(), {kCopySource,                          // item into the temporary
                                     kCopySource, "!!! value_copy: dest is bad value",  // into args
                                     kDestroy, kDestroy, kDestroy,         // args, inner list, item
                                     kDestroy}));                          // the temporary
  EXPECT_EQ(args->type, VALUE_STRING);
  EXPECT_EQ(args->text, nullptr);
}

// A null record draws what a record that is no list draws: the release's line.
TEST(ListFunctions, NullRecordDrawsTheLineOfAnInvalidOne) {
  for (Builtin builtin : {value_head, value_tail, value_list_num, value_elem, value_repl_elem}) {
    for (bool null_record : {true, false}) {
      Value poisoned = zvtest::poisoned();
      zvtest::StderrCapture err;
      builtin(null_record ? nullptr : &poisoned);
      EXPECT_TRUE(lines_are(err.text(), {"!!! value_destroy: bad value type"}));
    }
  }
}

// A host list with a hole (a null item) is invalid; no function dereferences the hole.
TEST(ListFunctions, NullItemsAreNeverRead) {
  struct Case {
    const char* label;
    Builtin builtin;
    int hole_at;  // 1-based position in the argument list
    std::vector<Make> items;
    const char* want;
  };
  const Case cases[] = {
      {"tail keeps a hole as a hole", value_tail, 2, {num(1), num(2)}, "[no item i2 ]"},
      {"head of a hole", value_head, 1, {num(1)}, "undefined"},
      {"elem: hole for the list", value_elem, 1, {num(1)}, "undefined"},
      {"elem: hole for the index", value_elem, 2, {list({num(1)})}, "undefined"},
      {"repl_elem: hole for the new value", value_repl_elem, 3, {list({num(1)}), num(1)}, "undefined"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Val v(Val::kClearInvalid);
    chain items = ch_create();
    int at = 1;
    for (const Make& make : c.items) {
      if (at++ == c.hole_at) ch_addtoend(items, nullptr);
      Value* item = zvtest::heap_value();
      make(item);
      ch_addtoend(items, item);
    }
    if (at == c.hole_at) ch_addtoend(items, nullptr);
    zvtest::StderrCapture quiet;  // the invalid list reports as it is released
    value_assign_list(v.get(), items);
    c.builtin(v.get());
    if (v->type == VALUE_LIST) {
      std::string shown = "[";
      for (ch_top(v->list); !ch_end(v->list); ch_next(v->list)) {
        auto* item = static_cast<Value*>(ch_get(v->list));
        shown += (item ? describe(*item) : std::string("no item")) + " ";
      }
      EXPECT_EQ(shown + "]", c.want);
      ch_top(v->list);
      ch_unlinkcur(v->list);  // the hole; the rest is released with the record
    } else {
      EXPECT_EQ(describe(*v), c.want);
    }
  }
}

}  // namespace
