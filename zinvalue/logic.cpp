// not, and, or, the comparisons and concatenation. Truth comes from coercion to logical;
// comparisons resolve identifiers first and leave numbers to the number service; joining
// works item by item for two lists and as text for everything else.
#include <cstdlib>
#include <cstring>

#include "internal.h"
#include "fastpath.h"
#include "chain_nodes.h"
#include "quant_kind.h"
#include "walk.h"

namespace {

constexpr const char* kModule = zv::kValueModule;

struct Checks {
  const char* bad_left;
  const char* bad_right;
  const char* bad_result;
};

// True when all three records passed.
bool check_operands(const Checks& texts, Value* left, Value* right, Value* result) {
  const bool left_ok = zv::okay(left);
  ZV_CHECK(left_ok, texts.bad_left);
  const bool right_ok = zv::okay(right);
  ZV_CHECK(right_ok, texts.bad_right);
  const bool result_ok = zv::okay(result);
  ZV_CHECK(result_ok, texts.bad_result);
  return left_ok && right_ok && result_ok;
}

// A null record has been reported by the checks; the operation then touches nothing.
bool all_present(const Value* left, const Value* right, const Value* result) {
  return left != nullptr && right != nullptr && result != nullptr;
}

// Runs an operation on operands that outlive the release of the result: an operand that is
// an item inside the result's list is moved out of it first (zv::Detached).
template <typename Operation>
void with_operands(Value* left, Value* right, Value* result, Operation operation) {
  zv::Detached l(left, result);
  zv::Detached r(right == left ? l.get() : right, result);
  operation(l.get(), r.get());
}

// ---- and, or -------------------------------------------------------------------------------

// The operand value that decides on its own: FALSE for and, TRUE for or. A decided left
// operand keeps the right one unconverted, so none of its identifiers is resolved.
void short_circuit(uint8_t decisive, Value* left, Value* right, Value* result,
                   EvalContext* context) {
  zv::TempValue t;
  value_destroy(result);
  value_coerce(left, t.get(), VALUE_LOGICAL, context);
  if (t->type != VALUE_LOGICAL) return;
  if (t->logical == decisive) {
    value_assign_logical(result, decisive);
    return;
  }
  value_coerce(right, t.get(), VALUE_LOGICAL, context);
  if (t->type == VALUE_LOGICAL) value_assign_logical(result, t->logical);
}

// ---- less, greater ---------------------------------------------------------------------------

enum class Order { kLess, kGreater };

bool text_order(Order order, const char* left, const char* right) {
  int c = std::strcmp(left, right);  // compares as unsigned char
  return order == Order::kLess ? c < 0 : c > 0;
}

bool number_order(Order order, const Number& left, const Number& right) {
  return (order == Order::kLess ? qtLess(&left, &right) : qtGreater(&left, &right)) != 0;
}

// An invalid record (reported on entry, then carried on with) may hold a null text: it has
// no text to compare or join, so it fits no operator.
bool has_text(const Value& v) { return v.text != nullptr; }

bool comparable(const Value& v) {
  return v.type == VALUE_NUMBER || (v.type == VALUE_STRING && has_text(v));
}

// A number beside a string: the string side is converted into scratch and the two numbers
// come back in operand order. False when the string is no number.
bool as_numbers(Value* l, Value* r, Value* scratch, EvalContext* context, const Number** a,
                const Number** b) {
  Value* string_side = l->type == VALUE_STRING ? l : r;
  value_coerce(string_side, scratch, VALUE_NUMBER, context);
  if (scratch->type != VALUE_NUMBER) return false;
  *a = string_side == l ? &scratch->number : &l->number;
  *b = string_side == r ? &scratch->number : &r->number;
  return true;
}

// A string beside a number is compared as a number; the operands keep their sides.
void compare_order(Order order, Value* left, Value* right, Value* result, EvalContext* context) {
  value_destroy(result);
  if (left->type == VALUE_UNDEFINED || right->type == VALUE_UNDEFINED) return;
  zv::TempValue l;
  zv::TempValue r;
  value_copy(left, l.get());
  value_copy(right, r.get());
  value_deref(l.get(), context);
  value_deref(r.get(), context);
  if (!comparable(*l.get()) || !comparable(*r.get())) return;
  if (l->type == VALUE_STRING && r->type == VALUE_STRING) {
    value_assign_logical(result, text_order(order, l->text, r->text));
    return;
  }
  if (l->type == VALUE_NUMBER && r->type == VALUE_NUMBER) {
    value_assign_logical(result, number_order(order, l->number, r->number));
    return;
  }
  zv::TempValue t;
  const Number* a = nullptr;
  const Number* b = nullptr;
  if (as_numbers(l.get(), r.get(), t.get(), context, &a, &b))
    value_assign_logical(result, number_order(order, *a, *b));
}

// ---- equal -------------------------------------------------------------------------------------

// Lists of the same length are equal when every pair of items is; a pair that compares as
// anything but TRUE (FALSE or undefined) decides. A null item (only in an invalid list) is
// equal to nothing, not even to another null item.
bool lists_equal(chain a, chain b, EvalContext* context) {
  if (ch_length(a) != ch_length(b)) return false;
  ch_top(a);
  ch_top(b);
  for (; !ch_end(a); ch_next(a), ch_next(b)) {
    auto* left = static_cast<Value*>(ch_get(a));
    auto* right = static_cast<Value*>(ch_get(b));
    if (left == nullptr || right == nullptr) return false;
    zv::TempValue pair;
    value_equal(left, right, pair.get(), context);
    if (pair->type != VALUE_LOGICAL || !pair->logical) return false;
  }
  return true;
}

// The record has just been released: this is what value_assign_logical stores in it.
void store_truth(Value* result, bool flag) { zv::set_logical(result, flag); }

// qtEqual's answer; pairs that need no unit decoded are compared here, without the call.
bool numbers_equal(const Number& a, const Number& b) {
  double x, y;
  if (zv::same_kind(&a, &b, &x, &y)) return x == y;
  return qtEqual(&a, &b) != 0;
}

// What each type's equality says of two records of that type, read as they stand.
enum class Sameness {
  kDifferent,
  kSame,
  kUnanswered,  // a text type with a null text (an invalid record): no answer at all
  kLists,       // two lists: compared item by item, the caller's own way
  kNoEquality,  // undefined (both resolved to nothing), pipe, enumeration, bounded number
};

// The one equality per type. Identifiers compare by their texts here; resolving them first is
// the caller's. Inlined into every loop over pairs: as a call it costs a tenth of the
// comparison of two lists of numbers and strings.
[[gnu::always_inline]] inline Sameness sameness(const Value& l, const Value& r) {
  switch (l.type) {
    case VALUE_NUMBER:
      return numbers_equal(l.number, r.number) ? Sameness::kSame : Sameness::kDifferent;
    case VALUE_STRING:
    case VALUE_IDENTIFIER:
    case VALUE_REGEXP:
    case VALUE_GLOB:
      if (!has_text(l) || !has_text(r)) return Sameness::kUnanswered;
      return std::strcmp(l.text, r.text) == 0 ? Sameness::kSame : Sameness::kDifferent;
    case VALUE_LOGICAL:
      return (l.logical != 0) == (r.logical != 0) ? Sameness::kSame : Sameness::kDifferent;
    case VALUE_RANGE:
      return l.range.low == r.range.low && l.range.high == r.range.high ? Sameness::kSame : Sameness::kDifferent;
    case VALUE_LIST:
      return Sameness::kLists;
    default:
      return Sameness::kNoEquality;
  }
}

// Same-type comparison of two resolved operands. Writes the result, or reports the types
// that have no equality and leaves it undefined.
void equal_same_type(Value* l, Value* r, Value* result, EvalContext* context) {
  switch (sameness(*l, *r)) {
    case Sameness::kDifferent:
      store_truth(result, false);
      return;
    case Sameness::kSame:
      store_truth(result, true);
      return;
    case Sameness::kUnanswered:
      return;
    case Sameness::kLists:
      store_truth(result, lists_equal(l->list, r->list, context));
      return;
    case Sameness::kNoEquality:
      zv::error_line("!! value_equal: Unexpected value type\n");
      return;
  }
}

void equal(Value* left, Value* right, Value* result, EvalContext* context) {
  value_destroy(result);
  if (left->type == VALUE_UNDEFINED || right->type == VALUE_UNDEFINED) return;
  if (left->type == VALUE_IDENTIFIER && right->type == VALUE_IDENTIFIER && has_text(*left) &&
      has_text(*right) && std::strcmp(left->text, right->text) == 0) {
    value_assign_logical(result, 1);
    return;
  }
  zv::TempValue l;
  zv::TempValue r;
  value_copy(left, l.get());
  value_copy(right, r.get());
  if (l->type != left->type || r->type != right->type) return;  // the heap gave out: no answer
  value_deref(l.get(), context);
  value_deref(r.get(), context);
  if (l->type == r->type) {
    equal_same_type(l.get(), r.get(), result, context);
    return;
  }
  bool number_and_string = (l->type == VALUE_NUMBER && r->type == VALUE_STRING) ||
                           (l->type == VALUE_STRING && r->type == VALUE_NUMBER);
  if (!number_and_string) return;
  zv::TempValue t;
  const Number* a = nullptr;
  const Number* b = nullptr;
  if (as_numbers(l.get(), r.get(), t.get(), context, &a, &b))
    value_assign_logical(result, qtEqual(a, b) != 0);
}

// ---- Valid operands read in place ----------------------------------------------------------
// With all three records valid and no identifier to resolve, the copies that equal and concat
// make of their operands are exact copies that resolution leaves alone, and none of the checks
// inside copying, resolving or coercing them could report: the operands are read where they
// stand instead. Identifiers, invalid records and a result that is also an operand take the
// whole way. Every walk over an operand's list still runs to its end, as the copy's did.

bool equal_valid(Value* left, Value* right, Value* result, EvalContext* context);

bool lists_equal_valid(chain a, chain b, EvalContext* context);
bool lists_equal_valid_recursive(chain a, chain b, EvalContext* context);

// equal_valid's answer for a pair of valid items of one type that has an equality, found
// without a result record; false, deciding nothing, for every other pair: identifiers (which
// are resolved first), two lists (the callers' to compare, each its own way) and the types
// with no equality (whose report equal_same_type makes).
[[gnu::always_inline]] inline bool same_type_pair(const Value& l, const Value& r, bool* same) {
  if (l.type != r.type || l.type == VALUE_IDENTIFIER) return false;
  switch (sameness(l, r)) {
    case Sameness::kSame:
      *same = true;
      return true;
    case Sameness::kDifferent:
    case Sameness::kUnanswered:
      *same = false;
      return true;
    case Sameness::kLists:
    case Sameness::kNoEquality:
      return false;
  }
  return false;
}

// Items of valid lists are valid: each pair is compared without the checks of value_equal.
// A pair of two lists (two handles) is compared level after level with a stack of its own,
// not a frame of the machine stack per level, so lists nest to any depth. Every list
// compared leaves its cursor past its end, also when a pair inside it decided.
bool lists_equal_nested(chain a, chain b, zin_chain::Node* na, zin_chain::Node* nb, EvalContext* context);

// One pair of valid items that is no pair of lists of two handles; false when it differs.
bool pair_equal_valid(Value* left, Value* right, EvalContext* context) {
  bool same = true;
  if (same_type_pair(*left, *right, &same)) return same;
  Value pair;
  value_init(&pair);
  if (!equal_valid(left, right, &pair, context)) equal(left, right, &pair, context);
  same = pair.type == VALUE_LOGICAL && pair.logical;
  zv::release_quick(&pair);
  return same;
}

// Out of line, as the loop is tightest in a function of its own.
[[gnu::noinline]] bool lists_equal_valid(chain a, chain b, EvalContext* context) {
  if (a->length != b->length) return false;
  // Most lists hold no list: a plain loop, without the stack.
  bool same = true;
  zin_chain::Node* na = zin_chain::first(a);
  zin_chain::Node* nb = zin_chain::first(b);
  for (; na != nullptr && same; na = na->next, nb = nb->next) {
    auto* left = static_cast<Value*>(na->item);
    auto* right = static_cast<Value*>(nb->item);
    if (same_type_pair(*left, *right, &same)) continue;
    if (left->type == VALUE_LIST && right->type == VALUE_LIST && left->list != right->list)
      return lists_equal_nested(a, b, na, nb, context);
    Value pair;
    value_init(&pair);
    if (!equal_valid(left, right, &pair, context)) equal(left, right, &pair, context);
    same = pair.type == VALUE_LOGICAL && pair.logical;
    zv::release_quick(&pair);
  }
  zin_chain::leave_cursor_at_end(a);
  zin_chain::leave_cursor_at_end(b);
  return same;
}

// From the pair of lists at na and nb on, with a stack of the levels. Kept out of line: the
// loop over flat lists that calls it stays small.
[[gnu::noinline]] bool lists_equal_nested(chain a, chain b, zin_chain::Node* start_a, zin_chain::Node* start_b, EvalContext* context) {
  struct Frame {
    chain a, b;
    zin_chain::Node* na;
    zin_chain::Node* nb;
  };
  zv::FrameStack<Frame> stack;
  stack.push({a, b, start_a, start_b});
  bool same = true;
  while (!stack.empty()) {
    // The pairs of one level are compared in registers; the frame is written back only to
    // enter a pair of lists.
    Frame& frame = stack.top();
    zin_chain::Node* na = frame.na;
    zin_chain::Node* nb = frame.nb;
    bool enter = false;
    for (; na != nullptr && same; na = na->next, nb = nb->next) {
      auto* left = static_cast<Value*>(na->item);
      auto* right = static_cast<Value*>(nb->item);
      if (left->type == VALUE_LIST && right->type == VALUE_LIST && left->list != right->list) {
        if (left->list->length != right->list->length) {
          same = false;
          break;
        }
        enter = true;
        break;
      }
      same = pair_equal_valid(left, right, context);
    }
    frame.na = na;
    frame.nb = nb;
    if (enter) {
      const chain left = static_cast<Value*>(na->item)->list;
      const chain right = static_cast<Value*>(nb->item)->list;
      if (stack.push({left, right, zin_chain::first(left), zin_chain::first(right)})) continue;
      same = lists_equal_valid_recursive(left, right, context);
      Frame& same_frame = stack.top();
      same_frame.na = same_frame.na->next;
      same_frame.nb = same_frame.nb->next;
      continue;
    }
    // The level is done, or a pair decided: every list on the way leaves its cursor past its
    // end, as each level's own walk would.
    zin_chain::leave_cursor_at_end(frame.a);
    zin_chain::leave_cursor_at_end(frame.b);
    stack.pop();
    if (!stack.empty()) {
      Frame& parent = stack.top();
      parent.na = parent.na->next;
      parent.nb = parent.nb->next;
    }
  }
  return same;
}

// The same, a level of the machine stack per level of the lists: for when the heap cannot
// hold another level of the walk above.
[[gnu::noinline]] bool lists_equal_valid_recursive(chain a, chain b, EvalContext* context) {
  if (a->length != b->length) return false;
  bool same = true;
  zin_chain::Node* na = zin_chain::first(a);
  zin_chain::Node* nb = zin_chain::first(b);
  for (; na != nullptr && same; na = na->next, nb = nb->next) {
    auto* left = static_cast<Value*>(na->item);
    auto* right = static_cast<Value*>(nb->item);
    if (same_type_pair(*left, *right, &same)) continue;
    if (left->type == VALUE_LIST && right->type == VALUE_LIST && left->list != right->list) {
      same = lists_equal_valid_recursive(left->list, right->list, context);
      continue;
    }
    Value pair;
    value_init(&pair);
    if (!equal_valid(left, right, &pair, context)) equal(left, right, &pair, context);
    same = pair.type == VALUE_LOGICAL && pair.logical;
    zv::release_quick(&pair);
  }
  zin_chain::leave_cursor_at_end(a);
  zin_chain::leave_cursor_at_end(b);
  return same;
}

// False, having touched nothing, when the operands need the whole way. A list compared with
// itself (one cursor for both sides) needs it too.
bool equal_valid(Value* left, Value* right, Value* result, EvalContext* context) {
  if (left == result || right == result) return false;
  if (left->type == VALUE_IDENTIFIER || right->type == VALUE_IDENTIFIER) return false;
  if (left->type == VALUE_LIST && right->type == VALUE_LIST && left->list == right->list) return false;
  zv::release_quick(result);
  if (left->type == VALUE_UNDEFINED || right->type == VALUE_UNDEFINED) return true;
  if (left->type == right->type) {
    if (left->type == VALUE_LIST) {
      store_truth(result, lists_equal_valid(left->list, right->list, context));
    } else {
      equal_same_type(left, right, result, context);
    }
    return true;
  }
  bool number_and_string = (left->type == VALUE_NUMBER && right->type == VALUE_STRING) ||
                           (left->type == VALUE_STRING && right->type == VALUE_NUMBER);
  if (!number_and_string) return true;
  zv::TempValue t;
  const Number* a = nullptr;
  const Number* b = nullptr;
  if (as_numbers(left, right, t.get(), context, &a, &b)) store_truth(result, qtEqual(a, b) != 0);
  return true;
}

// Two strings are joined straight from their texts.
bool concat_valid(Value* left, Value* right, Value* result) {
  if (left == result || right == result) return false;
  if (left->type != VALUE_STRING || right->type != VALUE_STRING) return false;
  zv::release_quick(result);
  const size_t left_len = std::strlen(left->text);
  const size_t right_len = std::strlen(right->text);
  auto* joined = static_cast<char*>(std::malloc(left_len + right_len + 1));
  ZV_CHECK(joined != nullptr, "!!! value_concat: string concat failed in malloc");
  if (joined == nullptr) return true;
  std::memcpy(joined, left->text, left_len);
  std::memcpy(joined + left_len, right->text, right_len + 1);
  zv::set_text(result, VALUE_STRING, joined);  // cleared: what value_assign_string stores
  return true;
}

// ---- concatenation -----------------------------------------------------------------------------

// Appends a deep copy of every item of source to target. False when an item record could not
// be had; target then holds the items copied so far. A null item (only in an invalid list)
// stays a null item, as value_copy keeps it.
bool append_copies(chain source, chain target) {
  ch_top(source);
  for (; !ch_end(source); ch_next(source)) {
    if (!zv::append_copy(target, static_cast<Value*>(ch_get(source)))) return false;
  }
  return true;
}

void concat(Value* left, Value* right, Value* result, EvalContext* context) {
  value_destroy(result);
  if (left->type == VALUE_LIST && right->type == VALUE_LIST) {
    value_copy(left, result);
    // A join that lost items is no join: the result is left undefined rather than short.
    if (result->type != VALUE_LIST || !append_copies(right->list, result->list)) value_destroy(result);
    return;
  }
  zv::TempValue a;
  zv::TempValue b;
  value_coerce(left, a.get(), VALUE_STRING, context);
  value_coerce(right, b.get(), VALUE_STRING, context);
  if (a->type != VALUE_STRING || b->type != VALUE_STRING || !has_text(*a.get()) || !has_text(*b.get()))
    return;
  size_t left_len = std::strlen(a->text);
  size_t right_len = std::strlen(b->text);
  auto* joined = static_cast<char*>(std::malloc(left_len + right_len + 1));
  ZV_CHECK(joined != nullptr, "!!! value_concat: string concat failed in malloc");
  if (joined == nullptr) return;
  std::memcpy(joined, a->text, left_len);
  std::memcpy(joined + left_len, b->text, right_len + 1);
  value_assign_string(result, joined);  // the result owns the joined text
}

}  // namespace

extern "C" {

void value_not(Value* argument, Value* result, EvalContext* context) noexcept {
  ZV_CHECK(value_okay(argument), "!!! value_not: argument is a bad value");
  ZV_CHECK(value_okay(result), "!!! value_not: result is a bad value");
  if (argument == nullptr || result == nullptr) return;
  zv::Detached a(argument, result);  // an item of the result's own list
  zv::TempValue t;
  value_destroy(result);
  value_coerce(a.get(), t.get(), VALUE_LOGICAL, context);
  if (t->type == VALUE_LOGICAL) value_assign_logical(result, !t->logical);
}

void value_and(Value* left, Value* right, Value* result, EvalContext* context) noexcept {
  check_operands({"!!! value_and: left hand side is a bad value",
                  "!!! value_and: right hand side is a bad value",
                  "!!! value_and: result is a bad value"},
                 left, right, result);
  if (!all_present(left, right, result)) return;
  with_operands(left, right, result, [&](Value* l, Value* r) { short_circuit(0, l, r, result, context); });
}

void value_or(Value* left, Value* right, Value* result, EvalContext* context) noexcept {
  check_operands({"!!! value_or: left hand side is a bad value",
                  "!!! value_or: right hand side is a bad value",
                  "!!! value_or: result is a bad value"},
                 left, right, result);
  if (!all_present(left, right, result)) return;
  with_operands(left, right, result, [&](Value* l, Value* r) { short_circuit(1, l, r, result, context); });
}

void value_less(Value* left, Value* right, Value* result, EvalContext* context) noexcept {
  check_operands({"!!! value_less: left hand side is a bad value",
                  "!!! value_less: right hand side is a bad value",
                  "!!! value_less: result is a bad value"},
                 left, right, result);
  if (!all_present(left, right, result)) return;
  with_operands(left, right, result, [&](Value* l, Value* r) { compare_order(Order::kLess, l, r, result, context); });
}

void value_greater(Value* left, Value* right, Value* result, EvalContext* context) noexcept {
  check_operands({"!!! value_greater: left hand side is a bad value",
                  "!!! value_greater: right hand side is a bad value",
                  "!!! value_greater: result is a bad value"},
                 left, right, result);
  if (!all_present(left, right, result)) return;
  with_operands(left, right, result, [&](Value* l, Value* r) { compare_order(Order::kGreater, l, r, result, context); });
}

void value_equal(Value* left, Value* right, Value* result, EvalContext* context) noexcept {
  const bool valid = check_operands({"!!! value_equal: left hand side is a bad value",
                  "!!! value_equal: right hand side is a bad value",
                  "!!! value_equal: result is a bad value"},
                 left, right, result);
  if (!all_present(left, right, result)) return;
  with_operands(left, right, result, [&](Value* l, Value* r) {
    if (valid && equal_valid(l, r, result, context)) return;
    equal(l, r, result, context);
  });
}

void value_concat(Value* left, Value* right, Value* result, EvalContext* context) noexcept {
  const bool valid = check_operands({"!!! value_concat: left hand side is a bad value",
                  "!!! value_concat: right hand side is a bad value",
                  "!!! value_concat: result is a bad value"},
                 left, right, result);
  if (!all_present(left, right, result)) return;
  with_operands(left, right, result, [&](Value* l, Value* r) {
    if (valid && concat_valid(l, r, result)) return;
    concat(l, r, result, context);
  });
}

}  // extern "C"
