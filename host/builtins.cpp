/*
 * Supplies the functions behind the language's built-ins, the table that describes them, and the
 * lookups and wording built on that table. A row's call gets one record holding the argument or a
 * list of arguments, and leaves its result in that same record. Thin adapters give library
 * functions this shape; the other functions check and convert the arguments themselves, destroy
 * the record when they have no value to give, and may say why. Argument pointers lead into the
 * record's own list, so operands are first copied or converted into separate records and the
 * incoming one is overwritten last. Failing early therefore means releasing the record and
 * returning.
 */
#include "builtins.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "describe.h"
#include "lexer.h"
#include "value_slot.h"

namespace zinsh {
namespace {

// ---- Adapters for the library's shapes --------------------------------------------------

// The library's functions, which say nothing to the shell beyond their result.
template <void (*F)(Value*, EvalContext*) noexcept>
void lib(Value* v, EvalContext* context, std::string&) {
  // F is a template argument, so each library function gets an instance with an address of its
  // own. The table can store that address as a plain pointer, and reading_call can recognise a row
  // by it.
  F(v, context);
}

// For library functions that take the record alone; the context and the reason string are accepted
// only to fit the type of Builtin::call.
template <void (*F)(Value*) noexcept>
void without_context(Value* v, EvalContext*, std::string&) {
  F(v);
}

template <ValueType kTarget>
void coerce_to(Value* v, EvalContext* context, std::string&) {
  // The conversion writes to a separate record because v is still being read as its source.
  // Whatever type the conversion leaves is copied back without a check, so a failed conversion
  // shows in the result itself.
  Slot result;
  value_coerce(v, result.get(), kTarget, context);
  value_copy(result.get(), v);
}

// The items of an argument list, in order; empty for a value that is no list.
std::vector<Value*> items_of(Value* v) {
  // The pointers are borrowed from the list inside v. They hold only as long as v keeps that list,
  // so a caller must finish reading them before it assigns to v or destroys it.
  std::vector<Value*> out;
  if (v->type != VALUE_LIST) return out;
  // The walk moves the list's own current position. Collecting the pointers first lets callers
  // index the items, or open a list inside the list, without depending on that position.
  for (ch_top(v->list); !ch_end(v->list); ch_next(v->list)) {
    out.push_back(static_cast<Value*>(ch_get(v->list)));
  }
  return out;
}

// A pattern made from the text of a string: regexp('a+b') and glob('*.T').
template <void (*Assign)(Value*, char*) noexcept>
void pattern_from_text(Value* v, EvalContext* context, std::string&) {
  // The text is converted into its own record so that v, the source, can be released or
  // overwritten afterwards.
  Slot text;
  value_coerce(v, text.get(), VALUE_STRING, context);
  if (text->type != VALUE_STRING) {
    value_destroy(v);
    return;
  }
  // The pattern gets a heap copy of its own, so it does not share the characters held by the local
  // record.
  Assign(v, strdup(text->text));
}

// regexp() of a glob pattern is the library's translation; of text, the text itself.
void make_regexp(Value* v, EvalContext* context, std::string& why) {
  if (v->type == VALUE_GLOB) {
    coerce_to<VALUE_REGEXP>(v, context, why);
  } else {
    pattern_from_text<value_assign_regexp>(v, context, why);
  }
}

// ---- Enumerations and bounded numbers: records the host builds ------------------------------

// enum('OFF', 'ON', ...) from the names as strings; enum(L) from a list of strings.
void make_enum(Value* v, EvalContext* context, std::string&) {
  // enum('OFF') arrives as the string itself and enum('OFF', 'ON') as a list of two, so both are
  // brought to one vector. A list whose only item is another list is opened one level further.
  std::vector<Value*> args = v->type == VALUE_LIST ? items_of(v) : std::vector<Value*>{v};
  bool one_list = args.size() == 1 && args[0]->type == VALUE_LIST;
  std::vector<Value*> names = one_list ? items_of(args[0]) : args;
  // One record for each name, kept until the function returns: the names may lie inside v, and the
  // array built below points at these texts. The loop converts them before v is touched, and a
  // single name that gives no string abandons the whole enumeration.
  std::vector<Slot> texts(names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    value_coerce(names[i], texts[i].get(), VALUE_STRING, context);
    if (texts[i]->type != VALUE_STRING) {
      value_destroy(v);
      return;
    }
  }
  // An empty list of names passes the loop above without failing, so it has to be turned away
  // here: an enumeration needs at least one element.
  if (names.empty()) {
    value_destroy(v);
    return;
  }
  if (one_list) {
    // The chain and its strings are handed over to the enumeration, hence a copy of each text
    // rather than the pointer held in texts.
    chain strings = ch_create();
    for (Slot& t : texts) ch_addtoend(strings, strdup(t->text));
    value_assign_enum(v, strings);
    return;
  }
  // These pointers are borrowed from texts and not from v, which is what allows v to be destroyed
  // before the names are assigned.
  std::vector<const char*> array;
  for (Slot& t : texts) array.push_back(t->text);
  // The record is built as an empty enumeration that then takes its size and its names.
  value_destroy(v);
  // The type goes in only after the old content has been released under its old type. The array is
  // later passed with neither a count nor an end mark, so the size must be set before the names.
  v->type = VALUE_ENUMERATION;
  value_setenum_size(v, static_cast<int>(array.size()));
  value_assign_enum_as_char(v, array.data());
}

// enum_set(E, 2) selects by 0-based index, enum_set(E, 'ON') by name (any case).
void enum_set(Value* v, EvalContext* context, std::string&) {
  // A value that is no list gives an empty vector and so fails the size test, which also guards
  // the reads of args[0] and args[1].
  std::vector<Value*> args = items_of(v);
  if (args.size() != 2 || args[0]->type != VALUE_ENUMERATION) {
    value_destroy(v);
    return;
  }
  Slot e, choice;
  // The change is made on a copy because args[0] lies inside v, and v is replaced only at the end.
  value_copy(args[0], e.get());
  // The reading as a number is tried first, so a text that converts to a whole number counts as an
  // index. A real number such as 1.5 is not rounded to an index; it goes on to the lookup by name.
  value_coerce(args[1], choice.get(), VALUE_NUMBER, context);
  if (choice->type == VALUE_NUMBER && choice->number.is_integer) {
    value_enum_setvalue_asInt(e.get(), choice->number.ival);
  } else {
    value_coerce(args[1], choice.get(), VALUE_STRING, context);
    // When the choice gives no string either, nothing is selected and the enumeration comes back
    // with the element it had.
    if (choice->type == VALUE_STRING) value_enum_setvalue_asString(e.get(), choice->text);
  }
  value_copy(e.get(), v);
}

void enum_index(Value* v, EvalContext*, std::string&) {
  if (v->type != VALUE_ENUMERATION) {
    value_destroy(v);
    return;
  }
  // The index is read out while v is still the enumeration; the assignment then replaces it in the
  // same record. No conversion is tried, so a string or a number gives no value.
  value_assign_int(v, value_enum_getvalue_asInt(v));
}

void enum_name(Value* v, EvalContext*, std::string&) {
  if (v->type != VALUE_ENUMERATION) {
    value_destroy(v);
    return;
  }
  // The name is duplicated before v is assigned, since the pointer comes from the enumeration that
  // the assignment replaces. A null name becomes an empty string.
  const char* name = value_enum_getvalue_asString(v);
  value_assign_string(v, strdup(name ? name : ""));
}

// The number a bounded-number argument gives: false when it is none.
bool number_arg(Value* arg, Slot& n, EvalContext* context) {
  // Stricter than number_of: a bad number is refused as well, and no reason is given. The slot is
  // written in either case, so its content counts only when the answer is true.
  value_coerce(arg, n.get(), VALUE_NUMBER, context);
  return n->type == VALUE_NUMBER && !n->number.is_bad;
}

using IntSetter = void (*)(Value*, int) noexcept;
using RealSetter = void (*)(Value*, double) noexcept;

// Hands a number to the setter of the bounded number's form: its integer for an integer
// bounded number (a real is rounded by value_int), its SI magnitude for a real one.
void set_bound(Value* b, Value* arg, IntSetter as_int, RealSetter as_real, EvalContext* context) {
  Slot n;
  // An argument that is no usable number leaves b as it was, and the caller is not told.
  if (!number_arg(arg, n, context)) return;
  // The form of b decides, not that of the argument. With an integer b, a bound of 2.5 is rounded
  // to 3 first; with a real b, an integer 2 is passed as 2.0.
  if (b->bounded.value.is_integer) {
    if (!n->number.is_integer) value_int(n.get(), context);
    as_int(b, n->number.ival);
  } else {
    as_real(b, n->number.is_integer ? n->number.ival : n->number.rval);
  }
}

// bounded(x, low, high): a bounded number of x's form, unit and type.
void make_bounded(Value* v, EvalContext* context, std::string&) {
  std::vector<Value*> args = items_of(v);
  Slot x;
  if (args.size() != 3 || !number_arg(args[0], x, context)) {
    value_destroy(v);
    return;
  }
  Value b;
  value_init(&b);
  // Starting value and both bounds from x gives them the same form, unit and property type, which
  // set_bound then relies on to choose a setter. For bounded(5, 0, 10) the record goes from 5, 5,
  // 5 to a lower bound of 0 and then an upper bound of 10.
  b.bounded.value = b.bounded.lower = b.bounded.upper = x->number;
  b.type = VALUE_BOUNDEDNUMBER;
  set_bound(&b, args[1], boundednumSetLowerAsInt, boundednumSetLowerAsReal, context);
  set_bound(&b, args[2], boundednumSetUpperAsInt, boundednumSetUpperAsReal, context);
  // The bounds were still being read from v's list until here, so v can be replaced only now.
  value_copy(&b, v);
}

// One body serves bounded_set, bounded_lower and bounded_upper. The table picks the pair of
// setters, and set_bound uses the one that fits the form of the number.
template <IntSetter AsInt, RealSetter AsReal>
void bounded_change(Value* v, EvalContext* context, std::string&) {
  std::vector<Value*> args = items_of(v);
  if (args.size() != 2 || args[0]->type != VALUE_BOUNDEDNUMBER) {
    value_destroy(v);
    return;
  }
  Slot b;
  // The setter works on a copy, as both the bounded number and the new value lie inside v.
  value_copy(args[0], b.get());
  set_bound(b.get(), args[1], AsInt, AsReal, context);
  value_copy(b.get(), v);
}

// ---- Queries and files whose result is no value of their own -------------------------------

// names_query(x): the "name=A or name=B" text the by-variable queries would ask with.
void names_query(Value* v, EvalContext*, std::string&) {
  char* buffer = nullptr;
  char* end = nullptr;
  int capacity = 0;
  // Success with a null buffer is a case of its own: there is no text, and the result is an empty
  // string. Only a failed build gives no value.
  uint8_t ok = value_build_names_query(v, &buffer, &end, &capacity);
  if (ok && buffer) {
    value_assign_string(v, strdup(buffer));
  } else if (ok) {
    value_assign_string(v, strdup(""));
  } else {
    value_destroy(v);
  }
  // Reached on every path, also when the build failed. The string result holds its own copy, so
  // releasing the buffer does not touch it.
  value_destroy_names_query(buffer);
}

// ---- Parameters ----------------------------------------------------------------------------

// linked(NAME) and read_only(NAME): a parameter's flags, as a logical.
template <int (*Flag)(const char*, ParamTable) noexcept>
void parameter_flag(Value* v, EvalContext* context, std::string&) {
  // A string conversion takes an identifier's own name, which is why the rows for these functions
  // ask for their arguments as written.
  Slot name;
  value_coerce(v, name.get(), VALUE_STRING, context);
  // Something that has no name gives FALSE rather than no value. The && also turns the library's
  // int into a plain truth value.
  value_assign_logical(v, name->type == VALUE_STRING && Flag(name->text, nullptr));
}

// parameters(): the names of the global parameters, as identifiers in the table's order.
void parameters(Value* v, EvalContext*, std::string&) {
  chain names = ch_create();
  // The lambda captures nothing, so it can serve as a C callback; the list reaches it through the
  // void pointer instead.
  param_iterate(names, nullptr, [](void* list, const char* name) {
    // Each item is a separate heap record that the list keeps, with its own copy of the name, so
    // the result does not depend on the parameter table staying unchanged. It is initialised
    // before the assignment because fresh memory holds no valid type.
    Value* item = static_cast<Value*>(std::malloc(sizeof(Value)));
    value_init(item);
    value_assign_id(item, strdup(name));
    ch_addtoend(static_cast<chain>(list), item);
    return 0;
  });
  value_assign_list(v, names);
}

void num_defined(Value* v, EvalContext*, std::string&) { value_assign_int(v, param_num_defined(nullptr)); }

// closeall(): the number of streams closed.
void close_all(Value* v, EvalContext*, std::string&) { value_assign_int(v, value_close_all_files_opened_by_zinvalue()); }

// ---- Mathematics the library has no call for ---------------------------------------------
// These follow the number service's rules for units: a pure number is plain, or a FRACTION
// or an ANGLE (both dimensionless, held in SI: 50 % is 0.5, 90 DEG is 1.5708); an angle
// comes out as an ANGLE; two operands must be of one property type.

// The arguments of a call as a vector, one for a single argument.
std::vector<Value*> args_of(Value* v) {
  // A single argument that is itself a list is spread out too, so min([3, 1]) compares the items
  // just as min(3, 1) does.
  return v->type == VALUE_LIST ? items_of(v) : std::vector<Value*>{v};
}

// The number an argument converts to; false (with why) when it is none.
bool number_of(Value* arg, Slot& n, const char* fn, EvalContext* context, std::string& why) {
  // A bad number still counts as a number here. Callers test is_bad themselves, which lets them
  // pass it on without a message. On false only the reason is set: releasing the call's record is
  // left to the caller.
  value_coerce(arg, n.get(), VALUE_NUMBER, context);
  if (n->type == VALUE_NUMBER) return true;
  why = cat(fn, " takes numbers, not ", type_words(arg));
  return false;
}

// The magnitude of a pure number; false (with why) for one of another property type.
bool pure_of(const Number& n, const char* fn, double* x, std::string& why) {
  // Integers keep their magnitude in ival and reals in rval, so the form is settled before either
  // is read.
  if (n.is_integer) {
    *x = n.ival;
    return true;
  }
  if (is_plain(n) || n.ptype == PTYPE_FRACTION || n.ptype == PTYPE_ANGLE) {
    *x = n.rval;
    return true;
  }
  why = cat(fn, " takes a plain number, not ", kind_words(n));
  return false;
}

// A real result: bad when it is no finite number, as the number service makes bad numbers.
void assign_real(Value* v, double x, int ptype) {
  // Catches both NaN and the infinities. The property type is dropped then, since a bad number
  // carries only its flag.
  if (!std::isfinite(x)) {
    Number bad{};
    bad.is_bad = 1;
    value_assign_number(v, &bad);
    return;
  }
  value_assign_double(v, x, ptype, 1);
}

// Shared by the functions of one pure number, with F computing in SI magnitudes. The argument name
// fn serves the messages alone, as a template instance cannot name itself there.
template <double (*F)(double), int kResultPtype>
void pure_function(Value* v, EvalContext* context, std::string& why, const char* fn) {
  Slot n;
  double x = 0;
  // The order matters: is_bad is read only once the value is known to be a number, and pure_of
  // sees only good numbers.
  if (!number_of(v, n, fn, context, why) || n->number.is_bad || !pure_of(n->number, fn, &x, why)) {
    bool bad = n->type == VALUE_NUMBER && n->number.is_bad;
    value_destroy(v);
    // A bad argument comes out as a bad result, with no reason added. A value that is no number,
    // or one such as 3 {KW}, leaves v without a value and its reason in why. Copying after the
    // destroy works because n is a separate record.
    if (bad) value_copy(n.get(), v);
    return;
  }
  double y = F(x);
  // Out of the range of a real, not out of the function's domain.
  if (std::isinf(y)) why = ": the result is out of range";
  // Both sinh(1000), which is infinite, and asin(2), which is NaN, become bad numbers here. Only
  // the first has a reason set; the second is left to the shell's own message that the function is
  // not defined there.
  assign_real(v, y, kResultPtype);
}

// Makes a function with the signature of Builtin::call, which has no place for the function's
// name, and supplies that name to the messages through #NAME.
#define ZINSH_PURE(NAME, F, PTYPE)                                  \
  void NAME##_fn(Value* v, EvalContext* context, std::string& why) { \
    pure_function<F, PTYPE>(v, context, why, #NAME);                \
  }
// These wrappers give the template one function with exactly the signature it wants, where
// std::atan and its kin are sets of overloads.
double atan_of(double x) { return std::atan(x); }
double asin_of(double x) { return std::asin(x); }
double acos_of(double x) { return std::acos(x); }
double sinh_of(double x) { return std::sinh(x); }
double cosh_of(double x) { return std::cosh(x); }
double tanh_of(double x) { return std::tanh(x); }
// The arc functions return radians, the SI form in which angles are held, so the result can be
// typed as an ANGLE without conversion.
ZINSH_PURE(atan, atan_of, PTYPE_ANGLE)
ZINSH_PURE(asin, asin_of, PTYPE_ANGLE)
ZINSH_PURE(acos, acos_of, PTYPE_ANGLE)
ZINSH_PURE(sinh, sinh_of, PTYPE_UNTYPED)
ZINSH_PURE(cosh, cosh_of, PTYPE_UNTYPED)
ZINSH_PURE(tanh, tanh_of, PTYPE_UNTYPED)
#undef ZINSH_PURE

void pi_fn(Value* v, EvalContext*, std::string&) { value_assign_double(v, M_PI, PTYPE_UNTYPED, 1); }

// Two numbers of one kind: both plain, or both of one property type.
bool same_kind(const Number& a, const Number& b) {
  // Units are not compared: 3 {M} and 250 {CM} match, while 3 and 3 {M} do not. Two plain numbers
  // match whatever their forms, so an integer goes with a real.
  return is_plain(a) == is_plain(b) && (is_plain(a) || a.ptype == b.ptype);
}

std::string kinds_differ(const Number& a, const Number& b, const char* fn) {
  return cat(fn, " needs numbers of one property type, got ", kind_words(a), " and ",
                   kind_words(b));
}

// The two numbers of a built-in such as atan2 or mod, of one property type: false, with v
// released and why said where the shell has words for it, when they are not.
bool two_of_one_kind(Value* v, Slot& a, Slot& b, const char* fn, EvalContext* context,
                     std::string& why) {
  // On false v has already been released, so the caller has only to return. On true v is still
  // untouched, and a and b are records of their own that survive its being overwritten.
  std::vector<Value*> args = args_of(v);
  // The size is tested first, so the reads of args[0] and args[1] are in range. A bad operand ends
  // the call without a reason.
  if (args.size() != 2 || !number_of(args[0], a, fn, context, why) ||
      !number_of(args[1], b, fn, context, why) || a->number.is_bad || b->number.is_bad) {
    value_destroy(v);
    return false;
  }
  if (!same_kind(a->number, b->number)) {
    why = kinds_differ(a->number, b->number, fn);
    value_destroy(v);
    return false;
  }
  return true;
}

// atan2(y, x): the angle of the point (x, y), y and x of one property type.
void atan2_of(Value* v, EvalContext* context, std::string& why) {
  Slot y, x;
  if (!two_of_one_kind(v, y, x, "atan2", context, why)) return;
  // Both operands are reduced to SI, so their units may differ: 1 {M} and 100 {CM} count as equal
  // sides and give 0.7854, which is 45 {DEG}.
  auto si = [](const Number& n) { return n.is_integer ? double(n.ival) : n.rval; };
  assign_real(v, std::atan2(si(y->number), si(x->number)), PTYPE_ANGLE);
}

// min and max: the first of the extreme arguments, as it was given (its own unit).
template <bool kMax>
void extreme(Value* v, EvalContext* context, std::string& why) {
  const char* fn = kMax ? "max" : "min";
  std::vector<Value*> args = args_of(v);
  std::vector<Slot> numbers(args.size());
  size_t best = 0;
  for (size_t i = 0; i < args.size(); ++i) {
    if (!number_of(args[i], numbers[i], fn, context, why) || numbers[i]->number.is_bad) {
      value_destroy(v);
      return;
    }
    const Number& n = numbers[i]->number;
    // Comparing with the first number is enough: if each one is of its kind, they are of one kind
    // among themselves.
    if (i > 0 && !same_kind(numbers[0]->number, n)) {
      why = kinds_differ(numbers[0]->number, n, fn);
      value_destroy(v);
      return;
    }
    // The comparison is strict, so among equal arguments the earliest stays chosen: min(3, 3.0)
    // keeps the integer 3.
    if (i > 0 && (kMax ? qtGreater(&n, &numbers[best]->number) : qtLess(&n, &numbers[best]->number))) {
      best = i;
    }
  }
  Slot chosen;
  value_copy(numbers[best].get(), chosen.get());
  value_copy(chosen.get(), v);
}

// Rounding in the number's own unit: floor, ceil and round keep a typed number's unit; a
// plain number that fits becomes an integer.
void assign_rounded(Value* v, const Number& n, double shown) {
  if (is_plain(n)) {
    // The cast to int is defined only for values in range, so larger ones stay real: 2.0 becomes
    // the integer 2, while 3e9 is kept as a real.
    if (std::fabs(shown) < 2147483647.0) {
      value_assign_int(v, static_cast<int>(shown));
    } else {
      assign_real(v, shown, PTYPE_UNTYPED);
    }
    return;
  }
  // The rounded figure is in the number's own unit, but reals are stored in SI. For floor(250.6
  // {CM}) the figure 250 is stored as 2.5, with the unit kept for display.
  value_assign_double(v, zinuom_pair2si(shown, n.ptype, n.uom), n.ptype, n.uom);
}

double shown_of(const Number& n) {
  // The reverse of the conversion in assign_rounded: a stored 2.506 with the unit CM gives 250.6.
  // Integers carry no unit to convert and are only widened.
  return n.is_integer ? double(n.ival) : zinuom_si2pair(n.rval, n.ptype, n.uom);
}

template <double (*F)(double)>
void rounding(Value* v, EvalContext* context, std::string& why, const char* fn) {
  Slot n;
  if (!number_of(v, n, fn, context, why) || n->number.is_bad) {
    // Among the values that end here, a number can only be a bad one, and it is passed on as the
    // result; anything else leaves v without a value, with the reason from number_of.
    bool bad = n->type == VALUE_NUMBER;
    value_destroy(v);
    if (bad) value_copy(n.get(), v);
    return;
  }
  // An integer is already whole, so it is returned as it stands and skips the unit handling below.
  if (n->number.is_integer) {
    value_copy(n.get(), v);
    return;
  }
  // Must come before shown_of, which converts by property type and unit and is not asked to do so
  // for these two types.
  if (n->number.ptype == PTYPE_SI || n->number.ptype == PTYPE_SSI) {
    why = cat(fn, " takes a number shown in a unit, not ", kind_words(n->number));
    value_destroy(v);
    return;
  }
  assign_rounded(v, n->number, F(shown_of(n->number)));
}

double floor_of(double x) { return std::floor(x); }
double ceil_of(double x) { return std::ceil(x); }
void floor_fn(Value* v, EvalContext* c, std::string& why) { rounding<floor_of>(v, c, why, "floor"); }
void ceil_fn(Value* v, EvalContext* c, std::string& why) { rounding<ceil_of>(v, c, why, "ceil"); }

// round(x, n): x to n decimals in its own unit, halves away from zero.
void round_fn(Value* v, EvalContext* context, std::string& why) {
  std::vector<Value*> args = args_of(v);
  Slot x, places;
  if (args.size() != 2 || !number_of(args[0], x, "round", context, why) ||
      !number_of(args[1], places, "round", context, why) || x->number.is_bad ||
      places->number.is_bad) {
    value_destroy(v);
    return;
  }
  // The count must be in integer form; a real such as 2.5 is refused rather than rounded. Negative
  // counts are allowed and round to tens, hundreds and so on.
  if (!places->number.is_integer || places->number.ival < -15 || places->number.ival > 15) {
    why = "round takes a whole number of decimals from -15 to 15";
    value_destroy(v);
    return;
  }
  // This refers to the separate record x and not to v, so it can still be read while v is being
  // assigned.
  const Number& n = x->number;
  if (n.ptype == PTYPE_SI || n.ptype == PTYPE_SSI) {
    why = cat("round takes a number shown in a unit, not ", kind_words(n));
    value_destroy(v);
    return;
  }
  double scale = std::pow(10.0, places->number.ival);
  double shown = shown_of(n);
  double scaled = shown * scale;
  // For 2.346 {KW} and 2 decimals, 234.6 is rounded to 235 and divided back to 2.35. If scaling
  // overflows, as for 1e300 with 15 decimals, the number is kept as it is; one that large has no
  // decimals to lose.
  double rounded = std::isfinite(scaled) ? std::round(scaled) / scale : shown;
  // Decimals cannot change an integer, so only a negative count does any work on one: round(1234,
  // -2) goes through 12.34 and 12 to the integer 1200.
  if (n.is_integer && places->number.ival >= 0) {
    value_copy(x.get(), v);
  } else if (n.is_integer) {
    value_assign_int(v, static_cast<int>(rounded));
  } else if (is_plain(n)) {
    assign_real(v, rounded, PTYPE_UNTYPED);
  } else {
    value_assign_double(v, zinuom_pair2si(rounded, n.ptype, n.uom), n.ptype, n.uom);
  }
}

// mod(a, b): a - floor(a / b) * b, each step by the number service's rules.
void mod_fn(Value* v, EvalContext* context, std::string& why) {
  Slot a, b;
  if (!two_of_one_kind(v, a, b, "mod", context, why)) return;
  Number quotient{}, whole{}, step{}, rest{};
  qtDiv(&a->number, &b->number, &quotient);
  // The quotient is checked before its magnitude is read. The reason begins with a colon, so the
  // shell puts it after the call as written.
  if (quotient.is_bad) {
    why = ": division by zero";
    value_destroy(v);
    return;
  }
  double q = quotient.is_integer ? quotient.ival : quotient.rval;
  Slot floored;
  // For mod(-7, 3) a quotient of about -2.33 floors to -3, the step is -9 and the rest 2, so the
  // result takes the sign of b. The quotient is stored as an integer while it fits an int and as a
  // plain real beyond that, which avoids an undefined cast.
  if (std::fabs(std::floor(q)) < 2147483647.0) {
    value_assign_int(floored.get(), static_cast<int>(std::floor(q)));
  } else {
    value_assign_double(floored.get(), std::floor(q), PTYPE_UNTYPED, 1);
  }
  whole = floored->number;
  // Multiplying b by a plain whole number keeps b's property type, so the subtraction that follows
  // is between numbers of one type.
  qtMult(&b->number, &whole, &step);
  qtSub(&a->number, &step, &rest);
  value_assign_number(v, &rest);
}

// ptype(x): the property type's name, as a string.
void ptype_fn(Value* v, EvalContext* context, std::string& why) {
  Slot n;
  // number_of lets bad numbers through and they are not turned away here, so the type of a bad
  // number is named as well.
  if (!number_of(v, n, "ptype", context, why)) {
    value_destroy(v);
    return;
  }
  // ptype_name returns a temporary string that lives only to the end of this statement, so the
  // text is duplicated within it.
  value_assign_string(v, strdup(ptype_name(n->number).c_str()));
}

// ---- The table ---------------------------------------------------------------------------

constexpr Args R = Args::kResolved;
// Rows that ask about a name need this: linked(P_AMB) has to receive the identifier P_AMB, since
// the resolved argument would be the parameter's value and its name would be lost.
constexpr Args W = Args::kAsWritten;
constexpr Args N = Args::kResolvedWhenNamed;
constexpr Gives kNum = Gives::kNumber;
constexpr Gives kVal = Gives::kValue;
constexpr int kAny = kAnyCount;

// The cells of a row follow the field order of Builtin, ending with the kind of failure and the
// function to call. Names must be unique because find_builtin stops at the first match, and moving
// a row moves it in help. A new library function goes in through the adapter that matches its
// signature.
const Builtin kBuiltins[] = {
    // Mathematical functions and rounding.
    {"abs", "abs(x)", "absolute value", "print abs(-3 {KW})", R, 1, 1, kNum, lib<value_abs>},
    {"sqrt", "sqrt(x)", "square root (halves the dimension of a typed number)",
     "print sqrt(9 {M2})", R, 1, 1, kNum, lib<value_sqrt>},
    {"exp", "exp(x)", "e to the power x", "print exp(1)", R, 1, 1, kNum, lib<value_exp>},
    {"log", "log(x)", "natural logarithm", "print log(10)", R, 1, 1, kNum, lib<value_log>},
    {"log10", "log10(x)", "decimal logarithm", "print log10(1000)", R, 1, 1, kNum,
     lib<value_log10>},
    {"sin", "sin(x)", "sine (radians, or an ANGLE in any unit)", "print sin(30 {DEG})", R, 1, 1,
     kNum, lib<value_sin>},
    {"cos", "cos(x)", "cosine", "print cos(pi())", R, 1, 1, kNum, lib<value_cos>},
    {"tan", "tan(x)", "tangent", "print tan(45 {DEG})", R, 1, 1, kNum, lib<value_tan>},
    {"atan", "atan(x)", "arc tangent of a plain number, an ANGLE", "print atan(1) # DEG", R, 1, 1,
     kNum, atan_fn},
    {"asin", "asin(x)", "arc sine, an ANGLE", "print asin(0.5) # DEG", R, 1, 1, kNum, asin_fn},
    {"acos", "acos(x)", "arc cosine, an ANGLE", "print acos(0) # DEG", R, 1, 1, kNum, acos_fn},
    {"atan2", "atan2(y, x)", "the ANGLE of the point (x, y); y and x of one property type",
     "print atan2(1 {M}, 1 {M}) # DEG", R, 2, 2, kNum, atan2_of},
    {"sinh", "sinh(x)", "hyperbolic sine of a plain number", "print sinh(1)", R, 1, 1, kNum, sinh_fn},
    {"cosh", "cosh(x)", "hyperbolic cosine", "print cosh(1)", R, 1, 1, kNum, cosh_fn},
    {"tanh", "tanh(x)", "hyperbolic tangent", "print tanh(1)", R, 1, 1, kNum, tanh_fn},
    {"pi", "pi()", "the number pi", "print 2 * pi()", R, 0, 0, kNum, pi_fn},
    {"min", "min(x, ...)", "the smallest of numbers of one property type",
     "print min(3 {M}, 250 {CM})", R, 1, kAny, kNum, extreme<false>},
    {"max", "max(x, ...)", "the largest of numbers of one property type",
     "print max(1 {BAR}, 14 {PSI})", R, 1, kAny, kNum, extreme<true>},
    {"int", "int(x)", "nearest integer in the number's own unit, halves away from zero",
     "print int(2.5)", R, 1, 1, kNum, lib<value_int>},
    {"floor", "floor(x)", "rounded down in the number's own unit", "print floor(2.7 {M})", R, 1,
     1, kNum, floor_fn},
    {"ceil", "ceil(x)", "rounded up in the number's own unit", "print ceil(2.2)", R, 1, 1, kNum,
     ceil_fn},
    {"round", "round(x, n)", "rounded to n decimals in the number's own unit",
     "print round(2.346 {KW}, 2)", R, 2, 2, kNum, round_fn},
    {"mod", "mod(a, b)", "the remainder a - floor(a / b) * b; a and b of one property type",
     "print mod(7, 3)", R, 2, 2, kNum, mod_fn},
    {"ptype", "ptype(x)", "the name of a number's property type",
     "print ptype(30 {C} - 20 {C})", R, 1, 1, kVal, ptype_fn},
    // String functions.
    {"length", "length(s)", "the length of the string form, in bytes", "print length('pump')", R,
     1, 1, kVal, lib<value_length>},
    {"tolower", "tolower(s)", "the string form in lower case", "print tolower('P101')", R, 1, 1,
     kVal, lib<value_tolower>},
    {"toupper", "toupper(s)", "the string form in upper case", "print toupper('p101')", R, 1, 1,
     kVal, lib<value_toupper>},
    {"substr", "substr(s, pos[, len])", "len bytes from pos (from 1; -1 is the last)",
     "print substr('TI201', 3)", R, 2, 3, kVal, lib<value_substr>},
    {"index", "index(s, sub[, pos])", "where the last sub at or after pos begins, or 0",
     "print index('E101.TOUT', '.')", R, 2, 3, kVal, lib<value_index>},
    {"insertstr", "insertstr(s, sub, pos)", "s with sub put before the byte at pos",
     "print insertstr('E101', '-', 2)", R, 3, 3, kVal, lib<value_insertstr>},
    {"removestr", "removestr(s, pos, len)", "s without len bytes from pos",
     "print removestr('E-101', 2, 1)", R, 3, 3, kVal, lib<value_removestr>},
    // List functions.
    {"head", "head(list)", "the first item", "print head([1, 2, 3])", R, 1, 1, kVal,
     without_context<value_head>},
    {"tail", "tail(list)", "every item but the first", "print tail([1, 2, 3])", R, 1, 1, kVal,
     without_context<value_tail>},
    {"list_num", "list_num(list)", "the number of items", "print list_num([1, 2, 3])", R, 1, 1,
     kVal, without_context<value_list_num>},
    {"elem", "elem(list, n)", "item n (from 1)", "print elem(['A', 'B'], 2)", R, 2, 2, kVal,
     without_context<value_elem>},
    {"repl_elem", "repl_elem(list, n, x)", "the list with item n replaced by x",
     "print repl_elem([1, 2], 1, 5)", R, 3, 3, kVal, without_context<value_repl_elem>},
    // Types and conversions.
    {"typeof", "typeof(x)", "the type of a value; for a name, what it names",
     "print typeof(FEED.T)", W, 1, 1, kVal, lib<value_typeof>},
    {"deref", "deref(NAME)", "what an identifier names (itself when it names nothing)",
     "print deref(FEEDTEMP)", W, 1, 1, kVal, lib<value_deref>},
    {"string2id", "string2id(x)", "an identifier of the upper-cased text, & references expanded",
     "print string2id('feed.t')", R, 1, 1, kVal, lib<value_string2id>},
    {"id2string", "id2string(NAME)", "the identifier's name as a string", "print id2string(FEED.T)",
     W, 1, 1, kVal, lib<value_id2string>},
    {"number", "number(x)", "x converted to a number ('2.5 {KG}' reads its unit)",
     "print number('2.5 {KG}')", R, 1, 1, kNum, coerce_to<VALUE_NUMBER>},
    {"string", "string(x)", "x converted to a string (the library's text)", "print string(3.5)",
     R, 1, 1, kVal, coerce_to<VALUE_STRING>},
    {"logical", "logical(x)", "the truth of x", "print logical(1)", R, 1, 1, kVal,
     coerce_to<VALUE_LOGICAL>},
    {"regexp", "regexp('text')", "a regular expression (of a glob: its translation)",
     "print regexp('T[0-9]+')", R, 1, 1, kVal, make_regexp},
    {"glob", "glob('text')", "a glob pattern", "print glob('*.T')", R, 1, 1, kVal,
     pattern_from_text<value_assign_glob>},
    // Enumerations and bounded numbers.
    {"enum", "enum('A', 'B', ...)", "an enumeration of the names (or of a list of names)",
     "print enum('OFF', 'ON')", R, 1, kAny, kVal, make_enum},
    {"enum_set", "enum_set(e, i | 'NAME')", "e with element i (from 0) or NAME current",
     "print enum_set(enum('OFF', 'ON'), 'ON')", R, 2, 2, kVal, enum_set},
    {"enum_index", "enum_index(e)", "the index of e's current element, from 0",
     "print enum_index(enum('OFF', 'ON'))", R, 1, 1, kVal, enum_index},
    {"enum_name", "enum_name(e)", "the name of e's current element",
     "print enum_name(enum('OFF', 'ON'))", R, 1, 1, kVal, enum_name},
    {"bounded", "bounded(x, low, high)", "a bounded number (integer or real, as x is)",
     "print bounded(5, 0, 10)", R, 3, 3, kVal, make_bounded},
    {"bounded_set", "bounded_set(b, x)", "b with the value x, when x lies within the bounds",
     "print bounded_set(bounded(5, 0, 10), 7)", R, 2, 2, kVal,
     bounded_change<boundednumSetValAsInt, boundednumSetValAsReal>},
    {"bounded_lower", "bounded_lower(b, x)", "b with the lower bound x (the value follows)",
     "print bounded_lower(bounded(5, 0, 10), 6)", R, 2, 2, kVal,
     bounded_change<boundednumSetLowerAsInt, boundednumSetLowerAsReal>},
    {"bounded_upper", "bounded_upper(b, x)", "b with the upper bound x (the value follows)",
     "print bounded_upper(bounded(5, 0, 10), 4)", R, 2, 2, kVal,
     bounded_change<boundednumSetUpperAsInt, boundednumSetUpperAsReal>},
    // Parameters.
    {"linked", "linked(NAME)", "TRUE for a linked parameter (P_AMB, DATE, SCRIPT, LINE)",
     "print linked(P_AMB)", W, 1, 1, kVal, parameter_flag<param_linked>},
    {"read_only", "read_only(NAME)", "TRUE for a read-only parameter", "print read_only(DATE)", W,
     1, 1, kVal, parameter_flag<param_read_only>},
    {"parameters", "parameters()", "the names of the global parameters", "print parameters()", W,
     0, 0, kVal, parameters},
    {"num_defined", "num_defined()", "the number of global parameters", "print num_defined()", W,
     0, 0, kVal, num_defined},
    // Questions about names and the model.
    {"defined", "defined(NAME)", "TRUE when the name is a parameter or a part of the model",
     "print defined(FEED.T)", W, 1, 1, kVal, lib<value_defined>},
    {"variables", "variables(NAME)", "the model variables a name stands for",
     "print variables(TRAY.T)", W, 1, 1, kVal, lib<value_variables>},
    {"query_variables", "query_variables('GLOB')", "the model variables whose names match",
     "print query_variables('FEED.*')", W, 1, 1, kVal, lib<value_query_variables>},
    {"names_query", "names_query(names, ...)", "the query text the by-variable queries ask with",
     "print names_query([FEED.T, FEED.P])", W, 1, kAny, kVal, names_query},
    {"specgroups_by_var", "specgroups_by_var(vars, ...)", "specification groups of the variables",
     "print specgroups_by_var(FEED.T)", W, 1, kAny, kVal, lib<value_specgroups_by_var>},
    {"measurements_by_var", "measurements_by_var(vars, ...)", "measurements of the variables",
     "print measurements_by_var(E101.TOUT)", W, 1, kAny, kVal, lib<value_measurements_by_var>},
    {"connections_by_var", "connections_by_var(vars, ...)", "connections of the variables",
     "print connections_by_var(FEED.F)", W, 1, kAny, kVal, lib<value_connections_by_var>},
    {"aliases_by_var", "aliases_by_var(vars, ...)", "aliases of the variables",
     "print aliases_by_var(FEED.T)", W, 1, kAny, kVal, lib<value_aliases_by_var>},
    {"active_conn", "active_conn()", "the active connections", "print active_conn()", W, 0, kAny,
     kVal, lib<value_active_conn>},
    {"inactive_conn", "inactive_conn()", "the inactive connections", "print inactive_conn()", W, 0,
     kAny, kVal, lib<value_inactive_conn>},
    {"active_specgroups", "active_specgroups()", "the active specification groups",
     "print active_specgroups()", W, 0, kAny, kVal, lib<value_active_specgroups>},
    {"inactive_specgroups", "inactive_specgroups()", "the inactive specification groups",
     "print inactive_specgroups()", W, 0, kAny, kVal, lib<value_inactive_specgroups>},
    {"active_meas", "active_meas()", "the active measurements", "print active_meas()", W, 0, kAny,
     kVal, lib<value_active_meas>},
    {"inactive_meas", "inactive_meas()", "the inactive measurements", "print inactive_meas()", W,
     0, kAny, kVal, lib<value_inactive_meas>},
    // Files and pipes.
    {"openfile", "openfile(file[, MODE])", "a text pipe on a file ('path' or NAME; WRITE ...)",
     "LOG = openfile('run.log', WRITE)", N, 1, 2, kVal, without_context<value_openfile>},
    {"openbinary", "openbinary(file[, MODE])", "a binary pipe on a file",
     "DATA = openbinary('data.bin', WRITE)", N, 1, 2, kVal, without_context<value_openbinary>},
    {"opentee", "opentee(pipe, ...)", "one pipe that writes to all of them",
     "BOTH = opentee(LOG, openfile('copy.log', WRITE))", R, 1, kAny, kVal,
     without_context<value_opentee>},
    {"devinfo", "devinfo(pipe)", "the description of a pipe", "print devinfo(LOG)", R, 1, 1, kVal,
     lib<value_devinfo>},
    {"closeall", "closeall()", "close every file the library opened; how many it closed",
     "print closeall()", W, 0, 0, kVal, close_all},
};

}  // namespace

namespace {

// length has one operand, which the shell has checked is there.
void length_of(Value* const* args, int, Value* result, EvalContext* context) {
  // The library's function takes the operand itself, not an array with a count, so this brings it
  // to the shape of ReadingCall; the other four string functions are used directly.
  value_length_of(args[0], result, context);
}

}  // namespace

// Finds the row's counterpart by comparing function addresses, so a row's name plays no part. A
// null answer tells the caller to go through the row's call instead.
ReadingCall reading_call(const Builtin& b) {
  struct Form {
    void (*call)(Value*, EvalContext*, std::string&);
    ReadingCall reads;
  };
  // Each adapter instance here must be the very one the row uses, or the addresses will not match.
  // A further function that reads its arguments in place needs a pair added to this list.
  static const Form kForms[] = {{lib<value_length>, length_of},
                                {lib<value_substr>, value_substr_of},
                                {lib<value_index>, value_index_of},
                                {lib<value_insertstr>, value_insertstr_of},
                                {lib<value_removestr>, value_removestr_of}};
  for (const Form& f : kForms) {
    if (b.call == f.call) return f.reads;
  }
  return nullptr;
}

// The span views a table of static lifetime, so it and pointers to its rows may be kept for as
// long as the program runs.
std::span<const Builtin> builtins() { return kBuiltins; }

const Builtin* find_builtin(std::string_view name) {
  for (const Builtin& b : kBuiltins) {
    // Compares the whole text with regard to case, so a caller that accepts other spellings must
    // bring the name to lower case first.
    if (name == b.name) return &b;
  }
  return nullptr;
}

std::string arity_text(const Builtin& b) {
  // The plural follows the last number printed: a range of 1 to 2 reads "1 or 2 arguments".
  auto count = [](int n) { return cat(std::to_string(n), n == 1 ? " argument" : " arguments"); };
  // The special limits come first. kAnyCount is negative and no real count, so it has to be dealt
  // with before max_args is compared with min_args or printed.
  if (b.max_args == 0) return cat(b.name, " takes no arguments");
  if (b.max_args == kAnyCount) return cat(b.name, " takes at least ", count(b.min_args));
  if (b.min_args == b.max_args) return cat(b.name, " takes ", count(b.min_args));
  if (b.max_args == b.min_args + 1) {
    return cat(b.name, " takes ", std::to_string(b.min_args), " or ", count(b.max_args));
  }
  return cat(b.name, " takes ", std::to_string(b.min_args), " to ", count(b.max_args));
}

}  // namespace zinsh
