// Operations that take several records, called with one record in two or more roles: an
// operand that is also the result, both operands the same record, an operand that is an
// item of the result's own list. Each shared call must give what the rule for those roles
// says: the same as the call on separate copies, or, where the result is released before
// the operands are read, the call with that operand undefined. The sanitizer and valgrind
// runs of this suite find any record read after its release.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/capture.h"
#include "support/values.h"

namespace {

using zvtest::Make;
using zvtest::Val;

using Binary = void (*)(Value*, Value*, Value*, EvalContext*) noexcept;

// Everything a call shows: the result's type and printed form, and what it wrote on
// standard error and on the history pipe.
struct Seen {
  int type;
  std::string printed, err, history;
  bool operator==(const Seen&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Seen& s) {
  return out << "type " << s.type << " '" << s.printed << "' err '" << s.err << "' history '" << s.history
             << "'";
}

template <typename Call>
Seen observe(Value* result, Call call) {
  zvtest::HistoryCapture history;
  std::string err;
  {
    zvtest::StderrCapture capture;
    call();
    err = capture.text();
  }
  return {result->type, zvtest::printed(result), err, history.text()};
}

void undefined(Value*) {}
void text_kg(Value* v) { value_assign_string(v, strdup("2.5 {KG}")); }
void int_three(Value* v) { value_assign_int(v, 3); }
void real_half(Value* v) { value_assign_double(v, 0.5, 0, 0); }
void truth(Value* v) { value_assign_logical(v, 1); }
void text_ab(Value* v) { value_assign_string(v, strdup("ab")); }
void list_12(Value* v) { zvtest::make_list(v, {int_three, text_ab}); }
void unit_g(Value* v) { value_assign_string(v, strdup("G")); }
void untyped_five(Value* v) { value_assign_string(v, strdup("5 {KG}")); }
void unit_none(Value* v) { value_assign_string(v, strdup("NONE")); }

// How the operator treats a result record that is also an operand.
enum class Released {
  kFirst,      // the result goes before either operand is read: that operand is undefined
  kAfterBoth,  // # converts both operands first: the result may be either
  kAfterLeft,  // ## converts the left operand, then releases the result, then reads the right
};

struct Operator {
  const char* name;
  Binary f;
  Make left, right;  // operands for which the operator gives a defined result
  Released released = Released::kFirst;
};

const Operator kOperators[] = {
    {"value_add", value_add, text_kg, text_kg},
    {"value_subtract", value_subtract, int_three, real_half},
    {"value_mult", value_mult, text_kg, int_three},
    {"value_divide", value_divide, int_three, real_half},
    {"value_power", value_power, real_half, int_three},
    {"value_and", value_and, truth, truth},
    {"value_or", value_or, undefined, truth},
    {"value_less", value_less, int_three, text_kg},
    {"value_greater", value_greater, text_ab, text_ab},
    {"value_equal", value_equal, list_12, list_12},
    {"value_concat", value_concat, list_12, list_12},
    {"value_change_uom", value_change_uom, text_kg, unit_g, Released::kAfterBoth},
    {"value_coerce_uom", value_coerce_uom, untyped_five, unit_none, Released::kAfterLeft},
};

// The reference: the operator on records of their own, an operand given as a maker.
Seen separate(const Operator& op, const Make& left, const Make& right) {
  Val l, r, result;
  left(l.get());
  right(r.get());
  zvtest::used_result(result.get());
  return observe(result.get(), [&] { op.f(l.get(), r.get(), result.get(), nullptr); });
}

TEST(Sharing, OperandsAndResultInEveryCombinationOfRoles) {
  for (const Operator& op : kOperators) {
    SCOPED_TRACE(op.name);
    ASSERT_NE(separate(op, op.left, op.right).type, VALUE_UNDEFINED) << "the operands must give a result";
    const bool left_survives = op.released != Released::kFirst;
    const bool right_survives = op.released == Released::kAfterBoth;
    {
      SCOPED_TRACE("left and right the same record");
      Val both;
      op.left(both.get());
      Val result;
      zvtest::used_result(result.get());
      EXPECT_EQ(observe(result.get(), [&] { op.f(both.get(), both.get(), result.get(), nullptr); }),
                separate(op, op.left, op.left));
    }
    {
      SCOPED_TRACE("left is the result");
      Val shared, r;
      op.left(shared.get());
      op.right(r.get());
      EXPECT_EQ(observe(shared.get(), [&] { op.f(shared.get(), r.get(), shared.get(), nullptr); }),
                separate(op, left_survives ? op.left : undefined, op.right));
    }
    {
      SCOPED_TRACE("right is the result");
      Val l, shared;
      op.left(l.get());
      op.right(shared.get());
      EXPECT_EQ(observe(shared.get(), [&] { op.f(l.get(), shared.get(), shared.get(), nullptr); }),
                separate(op, op.left, right_survives ? op.right : undefined));
    }
    {
      SCOPED_TRACE("left, right and result the same record");
      Val shared;
      op.left(shared.get());
      EXPECT_EQ(observe(shared.get(), [&] { op.f(shared.get(), shared.get(), shared.get(), nullptr); }),
                separate(op, left_survives ? op.left : undefined, right_survives ? op.left : undefined));
    }
    // An operand that is an item of the result's list is read as it was before the result
    // is released, whichever operand it is and however deep the item lies.
    for (int role = 0; role < 3; ++role) {
      SCOPED_TRACE(role == 0   ? "left is an item of the result"
                   : role == 1 ? "right is an item of the result"
                               : "both are an item nested in the result");
      const Make& item_maker = role == 1 ? op.right : op.left;
      Val result;
      zvtest::make_list(result.get(), {int_three, [&](Value* v) { zvtest::make_list(v, {item_maker}); }});
      ch_top(result->list);
      ch_next(result->list);
      Value* inner = static_cast<Value*>(ch_get(result->list));
      ch_top(inner->list);
      Value* item = static_cast<Value*>(ch_get(inner->list));
      Val other;
      (role == 1 ? op.left : op.right)(other.get());
      Value* l = role == 1 ? other.get() : item;
      Value* r = role == 0 ? other.get() : item;
      EXPECT_EQ(observe(result.get(), [&] { op.f(l, r, result.get(), nullptr); }),
                separate(op, role == 1 ? op.left : item_maker, role == 0 ? op.right : item_maker));
    }
  }
}

// The string built-ins that read their arguments in place release the result only after
// every argument is read: the result may be any argument, or hold one as an item of its
// list, and gives what separate records give.
TEST(Sharing, ReadingStringBuiltinsTakeAnyArgumentAsTheirResult) {
  using Reading = void (*)(Value* const*, int, Value*, EvalContext*) noexcept;
  struct Case {
    const char* name;
    Reading f;
    std::vector<Make> args;
  };
  const Case cases[] = {
      {"value_substr_of", value_substr_of, {text_kg, int_three}},
      {"value_index_of", value_index_of, {text_kg, text_kg}},
      {"value_insertstr_of", value_insertstr_of, {text_kg, text_ab, int_three}},
      {"value_removestr_of", value_removestr_of, {text_kg, int_three, int_three}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int n = static_cast<int>(c.args.size());
    // Fresh argument records for one call, and the array of them the call reads.
    auto build = [&](std::vector<Val>& records) {
      std::vector<Value*> pointers;
      for (size_t i = 0; i < c.args.size(); ++i) {
        c.args[i](records[i].get());
        pointers.push_back(records[i].get());
      }
      return pointers;
    };
    auto separate_call = [&] {
      std::vector<Val> records(c.args.size());
      std::vector<Value*> pointers = build(records);
      Val result;
      zvtest::used_result(result.get());
      return observe(result.get(), [&] { c.f(pointers.data(), n, result.get(), nullptr); });
    };
    const Seen want = separate_call();
    ASSERT_NE(want.type, VALUE_UNDEFINED) << "the arguments must give a result";
    for (int role = 0; role < n; ++role) {
      SCOPED_TRACE("argument " + std::to_string(role + 1) + " is the result");
      std::vector<Val> records(c.args.size());
      std::vector<Value*> pointers = build(records);
      Value* shared = records[role].get();
      EXPECT_EQ(observe(shared, [&] { c.f(pointers.data(), n, shared, nullptr); }), want);
    }
    for (int role = 0; role < n; ++role) {
      SCOPED_TRACE("argument " + std::to_string(role + 1) + " is an item of the result");
      std::vector<Val> records(c.args.size());
      std::vector<Value*> pointers = build(records);
      Val result;
      zvtest::make_list(result.get(), {int_three, c.args[role]});
      ch_top(result->list);
      ch_next(result->list);
      pointers[role] = static_cast<Value*>(ch_get(result->list));
      EXPECT_EQ(observe(result.get(), [&] { c.f(pointers.data(), n, result.get(), nullptr); }), want);
    }
  }
  {
    SCOPED_TRACE("value_length_of");
    Val v, result;
    text_kg(v.get());
    const Seen want = observe(result.get(), [&] { value_length_of(v.get(), result.get(), nullptr); });
    EXPECT_EQ(observe(v.get(), [&] { value_length_of(v.get(), v.get(), nullptr); }), want);
  }
}

// Not: the result is released first. The one-record copy and coercion: a record copied
// onto itself stays as it is; a record converted into itself is released first, so it is
// read as undefined; a list and one of its items as source and destination.
TEST(Sharing, NotCopyAndCoercion) {
  {
    Val v, separate_arg, separate_result;
    truth(v.get());
    EXPECT_EQ(observe(v.get(), [&] { value_not(v.get(), v.get(), nullptr); }),
              observe(separate_result.get(),
                      [&] { value_not(separate_arg.get(), separate_result.get(), nullptr); }))
        << "not of a record that is its own result is not of undefined: TRUE";
    EXPECT_EQ(zvtest::printed(v.get()), "TRUE");
  }
  {
    Val v;
    list_12(v.get());
    value_copy(v.get(), v.get());
    EXPECT_EQ(zvtest::printed(v.get()), "[ 3 , ab ]");
  }
  for (int target : {VALUE_NUMBER, VALUE_STRING, VALUE_LOGICAL, VALUE_LIST}) {
    SCOPED_TRACE(target);
    Val v, undefined_source, expected;
    list_12(v.get());
    value_coerce(undefined_source.get(), expected.get(), target, nullptr);
    value_coerce(v.get(), v.get(), target, nullptr);
    EXPECT_EQ(zvtest::printed(v.get()), zvtest::printed(expected.get()));
  }
  {
    SCOPED_TRACE("an item copied over its own list");
    Val list;
    zvtest::make_list(list.get(), {text_ab, list_12});
    ch_top(list->list);
    ch_next(list->list);
    value_copy(static_cast<Value*>(ch_get(list->list)), list.get());
    EXPECT_EQ(zvtest::printed(list.get()), "[ 3 , ab ]");
  }
  {
    SCOPED_TRACE("an item converted into its own list");
    Val list;
    zvtest::make_list(list.get(), {int_three, text_kg});
    ch_top(list->list);
    ch_next(list->list);
    value_coerce(static_cast<Value*>(ch_get(list->list)), list.get(), VALUE_NUMBER, nullptr);
    EXPECT_EQ(zvtest::printed(list.get()), "2.5 {KG}");
  }
  {
    SCOPED_TRACE("a list copied into one of its own items");
    Val list;
    zvtest::make_list(list.get(), {text_ab, int_three});
    ch_top(list->list);
    Value* first = static_cast<Value*>(ch_get(list->list));
    value_copy(list.get(), first);
    // The item is released before the list is read, so the copy holds that item as it was
    // while being filled: itself a list.
    ASSERT_EQ(first->type, VALUE_LIST);
    EXPECT_EQ(ch_length(first->list), 2);
    EXPECT_TRUE(value_okay(list.get()));
  }
}

}  // namespace
