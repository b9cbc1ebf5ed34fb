// The arithmetic operators, the one-argument mathematical functions and rounding. None of
// them computes anything itself: operands become numbers through coercion, and the number
// service does the arithmetic, units and mixed integer/real operands included. Whatever
// does not convert leaves the result undefined, silently.
#include <cmath>
#include <cstdint>

#include "internal.h"
#include "numtext.h"
#include "fastpath.h"

namespace {

constexpr const char* kModule = zv::kValueModule;

using BinaryService = int (*)(const Number*, const Number*, Number*) noexcept;
using UnaryService = int (*)(Number*) noexcept;

enum BinaryOp { kAdd, kSubtract, kMult, kDivide, kPower, kBinaryCount };

// One row per operator: the service that computes it and the texts of its three checks.
struct BinaryOperator {
  BinaryOp op;
  BinaryService compute;
  const char* bad_left;
  const char* bad_right;
  const char* bad_result;
};

constexpr BinaryOperator kBinary[] = {
    {kAdd, qtAdd, "!!! value_add: bad left hand side", "!!! value_add: bad right hand side",
     "!!! value_add: bad result"},
    {kSubtract, qtSub, "!!! value_subtract: bad left hand side",
     "!!! value_subtract: bad right hand side", "!!! value_subtract: bad result"},
    {kMult, qtMult, "!!! value_mult: bad left hand side", "!!! value_mult: bad right hand side",
     "!!! value_mult: bad result"},
    {kDivide, qtDiv, "!!! value_divide: bad left hand side",
     "!!! value_divide: bad right hand side", "!!! value_divide: bad result"},
    {kPower, qtPow, "!!! value_power: bad left hand side", "!!! value_power: bad right hand side",
     "!!! value_power: bad result"},
};

static_assert(zv::rows_in_order<&BinaryOperator::op>(kBinary, kBinaryCount), "kBinary rows must follow BinaryOp");

enum UnaryOp { kNegate, kAbs, kLog, kLog10, kCos, kSin, kTan, kSqrt, kExp, kUnaryCount };

struct UnaryFunction {
  UnaryOp op;
  UnaryService compute;
  const char* bad_argument;
};

constexpr UnaryFunction kUnary[] = {
    {kNegate, qtUminus, "!!! value_negate: bad argument"},
    {kAbs, qtAbs, "!!! value_abs: bad argument"},
    {kLog, qtLog, "!!! value_log: bad argument"},
    {kLog10, qtLog10, "!!! value_log10: bad argument"},
    {kCos, qtCos, "!!! value_cos: bad argument"},
    {kSin, qtSin, "!!! value_sin: bad argument"},
    {kTan, qtTan, "!!! value_tan: bad argument"},
    {kSqrt, qtSqrt, "!!! value_sqrt: bad argument"},
    {kExp, qtExp, "!!! value_exp: bad argument"},
};

static_assert(zv::rows_in_order<&UnaryFunction::op>(kUnary, kUnaryCount), "kUnary rows must follow UnaryOp");

// Numbers and text are read where they stand, without the coercion's temporaries: a number
// converts to a copy of itself and text is read as the coercion reads it, and with all three
// records valid none of the coercion's own checks could report. Identifiers (resolved through
// the context), other types and invalid records go the whole way below.
bool readable_in_place(const Value* v) { return v->type == VALUE_NUMBER || v->type == VALUE_STRING; }

// The operand as value_coerce to a number gives it; false when it gives nothing (also for the
// result record itself, undefined by now).
bool operand_number(const Value* v, Number* out) {
  if (v->type == VALUE_NUMBER) {
    *out = v->number;
    return true;
  }
  return v->type == VALUE_STRING && zv::read_number_text(v->text, out);
}

void binary_in_place(const BinaryOperator& row, Value* left, Value* right, Value* result) {
  zv::release_quick(result);  // valid, so value_destroy would report nothing
  Number x;
  Number y;
  if (!operand_number(left, &x) || !operand_number(right, &y)) return;
  Number out{};
  row.compute(&x, &y, &out);
  zv::set_number(result, out);  // cleared: what value_assign_number stores
}

// The result is destroyed before the operands are read: an operand that is also the result
// record is undefined by the time it is converted.
void binary(const BinaryOperator& row, Value* left, Value* right, Value* result,
            EvalContext* context) {
  const bool left_ok = zv::okay(left);
  ZV_CHECK(left_ok, row.bad_left);
  const bool right_ok = zv::okay(right);
  ZV_CHECK(right_ok, row.bad_right);
  const bool result_ok = zv::okay(result);
  ZV_CHECK(result_ok, row.bad_result);
  // A result holding a list may hold an operand too, which releasing it first would free.
  if (left_ok && right_ok && result_ok && result->type != VALUE_LIST && readable_in_place(left) &&
      readable_in_place(right)) {
    binary_in_place(row, left, right, result);
    return;
  }
  if (!left || !right || !result) return;
  zv::Detached l(left, result);  // operands inside the result's list outlive its release
  zv::Detached r(right == left ? l.get() : right, result);
  zv::TempValue a;
  zv::TempValue b;
  value_destroy(result);
  value_coerce(l.get(), a.get(), VALUE_NUMBER, context);
  value_coerce(r.get(), b.get(), VALUE_NUMBER, context);
  if (a->type != VALUE_NUMBER || b->type != VALUE_NUMBER) return;
  Number out{};
  row.compute(&a->number, &b->number, &out);
  value_assign_number(result, &out);
}

// In place: the argument is left undefined when it does not convert, not unchanged.
void unary(const UnaryFunction& row, Value* v, EvalContext* context) {
  ZV_CHECK(value_okay(v), row.bad_argument);
  if (v == nullptr) return;
  zv::TempValue t;
  value_coerce(v, t.get(), VALUE_NUMBER, context);
  value_destroy(v);
  if (t->type != VALUE_NUMBER) return;
  row.compute(&t->number);
  value_copy(t.get(), v);
}

// Halves round away from zero, in the number's own display unit. A magnitude with no 32-bit
// integer near it (NaN, an infinity, beyond INT32_MIN..INT32_MAX) gives a bad integer whose
// ival is 0: the script gets a number that prints and tests as bad instead of a value that
// merely looks plausible.
struct Rounded {
  int32_t n;
  bool fits;
};

Rounded round_half_away(double x) {
  // std::round is that rule exactly; adding 0.5 and truncating would turn the double just
  // below one half into 1.
  double r = std::round(x);
  if (!(r >= INT32_MIN && r <= INT32_MAX)) return {0, false};
  return {static_cast<int32_t>(r), true};
}

void round_to_int(Value* v, EvalContext* context) {
  zv::TempValue t;
  value_coerce(v, t.get(), VALUE_NUMBER, context);
  if (t->type != VALUE_NUMBER) {
    value_destroy(v);
    return;
  }
  const Number& num = t->number;
  Rounded rounded{num.ival, true};
  if (!num.is_integer) rounded = round_half_away(zinuom_si2pair(num.rval, num.ptype, num.uom));
  value_assign_int(v, rounded.n);
  if (num.is_bad || !rounded.fits) v->number.is_bad = 1;
}

}  // namespace

extern "C" {

void value_add(Value* left, Value* right, Value* result, EvalContext* context) noexcept {
  binary(kBinary[kAdd], left, right, result, context);
}
void value_subtract(Value* left, Value* right, Value* result, EvalContext* context) noexcept {
  binary(kBinary[kSubtract], left, right, result, context);
}
void value_mult(Value* left, Value* right, Value* result, EvalContext* context) noexcept {
  binary(kBinary[kMult], left, right, result, context);
}
void value_divide(Value* left, Value* right, Value* result, EvalContext* context) noexcept {
  binary(kBinary[kDivide], left, right, result, context);
}
void value_power(Value* left, Value* right, Value* result, EvalContext* context) noexcept {
  binary(kBinary[kPower], left, right, result, context);
}

void value_negate(Value* v, EvalContext* context) noexcept { unary(kUnary[kNegate], v, context); }
void value_abs(Value* v, EvalContext* context) noexcept { unary(kUnary[kAbs], v, context); }
void value_log(Value* v, EvalContext* context) noexcept { unary(kUnary[kLog], v, context); }
void value_log10(Value* v, EvalContext* context) noexcept { unary(kUnary[kLog10], v, context); }
void value_cos(Value* v, EvalContext* context) noexcept { unary(kUnary[kCos], v, context); }
void value_sin(Value* v, EvalContext* context) noexcept { unary(kUnary[kSin], v, context); }
void value_tan(Value* v, EvalContext* context) noexcept { unary(kUnary[kTan], v, context); }
void value_sqrt(Value* v, EvalContext* context) noexcept { unary(kUnary[kSqrt], v, context); }
void value_exp(Value* v, EvalContext* context) noexcept { unary(kUnary[kExp], v, context); }

// No validation of its own: a bad record is reported by the coercion and assignment it
// goes through; a null one, by the coercion and the release, which then do nothing.
void value_int(Value* v, EvalContext* context) noexcept { round_to_int(v, context); }

}  // extern "C"
