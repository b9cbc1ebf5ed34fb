// The two unit operators. # re-expresses a number in another unit of the same physical
// magnitude; ## moves a number between untyped and typed. Every failure is one line on the
// history pipe that ends with the left operand in its printed form, as the script wrote it.
#include <cstdlib>
#include <cstring>

#include "internal.h"

namespace {

// The operand as the caller passed it, for the messages. When the left operand is also the
// result record its contents are gone by the time a message is written, so they are copied
// first; otherwise the operand itself is printed. An invalid operand never converts to a
// number and so is never printed: it is not copied, which would only report it once more.
class PrintedOperand {
 public:
  PrintedOperand(Value* operand, Value* result) noexcept : operand_(operand) {
    if (operand == result && value_okay(operand)) {
      value_copy(operand, saved_.get());
      operand_ = saved_.get();
    }
  }
  void print() noexcept { value_print(zinHisDev, operand_); }

 private:
  Value* operand_;
  zv::TempValue saved_;
};

// "<head><left printed><tail>" with the unit text in both halves where they name it.
void unknown_uom_line(const char* unit, PrintedOperand& left) {
  zv::history("!! unknown UOM %s unable to coerce ", unit);
  left.print();
  zv::history(" to {%s}\n", unit);
}

void unable_to_change_line(const char* unit, PrintedOperand& left) {
  zv::history("!! unable to change the UOM of ");
  left.print();
  zv::history(" to {%s}\n", unit);
}

void bad_expression_line(const char* head, bool left_bad, bool right_bad,
                         const char* right_reason) {
  zv::history("%s", head);
  if (left_bad) zv::history(" left hand side undefined or wrong type");
  if (right_bad) zv::history("%s", right_reason);
  zv::history_write("\n", 1);
}

bool same_name(const char* service_name, const char* text) {
  return service_name != nullptr && std::strcmp(service_name, text) == 0;
}

// The unit of ptype whose name is exactly text (case counts), or 0. The located unit lu is
// tried first, then every unit in order.
int unit_named(int ptype, int lu, const char* text) {
  int index = ptype < 0 ? -ptype : ptype;
  int count = index < static_cast<int>(sizeof ptab_num_units / sizeof ptab_num_units[0])
                  ? ptab_num_units[index]
                  : 0;
  if (lu <= count && same_name(zinuom_uom_name(ptype, lu), text)) return lu;
  for (int unit = 1; unit <= count; ++unit)
    if (same_name(zinuom_uom_name(ptype, unit), text)) return unit;
  return 0;
}

// The number service keeps the dimension of a PTYPE_SI real in its ival (0, or anything that
// does not decode, when it is unknown). A number of known dimension may only be relabelled to
// a ptype of that same dimension, and the service tells which through comparisons: numbers of
// different dimensions are never equal, and unknown dimensions equal only each other.
// Untyped is a pure number here, so only a dimensionless number may drop to it (the probe for
// untyped is a fraction, which has that dimension).
// A PTYPE_SI number read from text (3 {KG/M2}) carries its dimension in its unit rather than
// its ival; the service reads it from there, so the same probes serve, and a unit of PTYPE_SI
// itself (KG/M2 shown as LB/FT2) is probed with that unit.
bool dimension_fits(const Number& num, int ptype, int uom = 1) {
  if (num.ptype != PTYPE_SI || num.is_integer) return true;
  Number kept = num;
  kept.rval = 1.0;
  kept.is_bad = 0;
  const Number unknown{0, 1.0, static_cast<int16_t>(PTYPE_SSI), 0, 0, 0};
  if (qtEqual(&kept, &unknown)) return true;
  const int probe_ptype = ptype == PTYPE_UNTYPED ? PTYPE_FRACTION : ptype;
  const Number probe{0, 1.0, static_cast<int16_t>(probe_ptype), static_cast<int16_t>(uom), 0, 0};
  return qtEqual(&kept, &probe) != 0;
}

// A null record is reported as an invalid one is (a null operand converts to nothing, a null
// result fails value_destroy's test) and no record is written: with a null operand the result
// is left as it was.
bool releases_result(const Value* left, const Value* right, const Value* result) {
  return result == nullptr || (left != nullptr && right != nullptr);
}

// #: both operands are converted before the result is destroyed, so the result may be
// either of them. After the number is copied in, a failure leaves it unchanged.
void change_uom(Value* left, Value* right, Value* result, EvalContext* context) {
  PrintedOperand printed(left, result);
  zv::TempValue a;
  zv::TempValue b;
  value_coerce(left, a.get(), VALUE_NUMBER, context);
  // A valid string or identifier converts to a copy of its own text (an identifier gives its
  // name), so it is read where it stands instead; not the result, which is released below.
  const bool unit_in_place = right != nullptr && right != result &&
                             (right->type == VALUE_STRING || right->type == VALUE_IDENTIFIER) &&
                             right->text != nullptr;
  if (!unit_in_place) value_coerce(right, b.get(), VALUE_STRING, context);
  const Value* unit = unit_in_place ? right : b.get();
  if (releases_result(left, right, result)) value_destroy(result);
  bool left_bad = a->type == VALUE_UNDEFINED;
  // An invalid string without a text copies as one: it names no unit either.
  bool right_bad = unit->type == VALUE_UNDEFINED || unit->text == nullptr;
  if (left_bad || right_bad) {
    bad_expression_line("!! bad # expression:", left_bad, right_bad,
                        " right hand side undefined or not UOM");
    return;
  }
  if (result == nullptr) return;
  if (a->type == VALUE_NUMBER) {  // moved into the released result: the scratch record needs it no more
    std::memcpy(static_cast<void*>(result), a.get(), sizeof(Value));
    std::memset(static_cast<void*>(a.get()), 0, sizeof(Value));
  } else {
    value_copy(a.get(), result);
  }
  const char* text = unit->text;
  int lp = 0;
  int lu = 0;
  zinuom_locate(text, &lp, &lu);  // in the case the script wrote it
  Number& num = result->number;
  if (lu == 0) {
    unknown_uom_line(text, printed);
  } else if (num.ptype == lp) {
    if (dimension_fits(num, lp, lu))
      num.uom = static_cast<int16_t>(lu);
    else
      unable_to_change_line(text, printed);
  } else if (zinuom_ptype_equal(num.ptype, lp)) {
    int named = unit_named(num.ptype, lu, text);
    if (named != 0)
      num.uom = static_cast<int16_t>(named);
    else
      unable_to_change_line(text, printed);
  } else if (zinuom_coercion_allowed(num.ptype, lp) && dimension_fits(num, lp)) {
    num.ptype = static_cast<int16_t>(lp);  // relabelled: the SI magnitude stays
    num.uom = static_cast<int16_t>(lu);
  } else {
    unable_to_change_line(text, printed);
  }
}

// ##: the result is destroyed before the right operand is looked at, so a right operand that
// is the result record counts as missing. Every failure leaves the result undefined.
void coerce_uom(Value* left, Value* right, Value* result, EvalContext* context) {
  PrintedOperand printed(left, result);
  zv::TempValue n;
  value_coerce(left, n.get(), VALUE_NUMBER, context);
  if (releases_result(left, right, result)) value_destroy(result);
  bool left_bad = n->type == VALUE_UNDEFINED;
  // Neither converted nor resolved; an invalid string without a text has no unit to name.
  bool right_bad = right == nullptr || right->type != VALUE_STRING || right->text == nullptr;
  if (left_bad || right_bad) {
    bad_expression_line("!! bad ## expression:", left_bad, right_bad,
                        " right hand side undefined or wrong type");
    return;
  }
  if (result == nullptr) return;
  const char* text = right->text;
  int lp = 0;
  int lu = 0;
  zinuom_locate(text, &lp, &lu);
  if (lu == 0) {
    unknown_uom_line(text, printed);
    return;
  }
  const Number& num = n->number;
  double x = num.is_integer ? static_cast<double>(num.ival) : num.rval;
  if (num.ptype == 0) {
    if (lp == 0)
      zv::history("Bad ## expression: both sides are untyped.\n");
    else
      value_assign_double(result, zinuom_pair2si(x, lp, lu), lp, lu);
  } else {
    if (lp != 0)
      zv::history("Bad ## expression: both sides are typed.\n");
    else
      value_assign_double(result, zinuom_si2pair(x, num.ptype, num.uom), 0, 1);
  }
  // A bad number stays bad whichever way it is relabelled.
  if (num.is_bad && result->type == VALUE_NUMBER) result->number.is_bad = 1;
}

}  // namespace

extern "C" {

// Neither operator validates its records: what is wrong with an operand shows as a
// bad-expression line.
// An operand that is an item inside the result's list is moved out of it first, since the
// left operand is printed and the right one read after the result is released.
void value_change_uom(Value* left, Value* right, Value* result, EvalContext* context) noexcept {
  zv::Detached l(left, result);
  zv::Detached r(right == left ? l.get() : right, result);
  change_uom(l.get(), r.get(), result, context);
}

void value_coerce_uom(Value* left, Value* right, Value* result, EvalContext* context) noexcept {
  zv::Detached l(left, result);
  zv::Detached r(right == left ? l.get() : right, result);
  coerce_uom(l.get(), r.get(), result, context);
}

}  // extern "C"
