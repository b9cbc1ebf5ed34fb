// Enumerations (element names with one current element) and bounded numbers (a number
// between an inclusive lower and upper bound). The host builds both; these operations fill
// an enumeration, select and read its current element, and move a bounded number.
//
// A failed check is reported and the operation goes on with the record's enumeration or
// bounded-number fields whatever its type. The one exception is the item list: it is
// walked only in a record that is an enumeration, since other types hold a real or a text
// at that offset, never a list handle. A null record draws the validity line alone (it has
// no type to be wrong) and nothing is read or written through it.
#include <strings.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "fastpath.h"
#include "internal.h"

namespace {

constexpr const char* kModule = zv::kValueModule;

chain items_of(const Value& v) noexcept {
  return v.type == VALUE_ENUMERATION ? v.enumeration.items : nullptr;
}

// The setters write their fields after a failed type check too, as the building sequence
// (value_setenum_size on a fresh record) needs. Into a record of another type that owns a
// pointer they would write over it, and its release would then free a forged address: such a
// record is reported and left alone.
bool writable_as(const Value* v, int32_t own_type) noexcept {
  return v != nullptr && (v->type == own_type || !zv::owns_pointer(v->type));
}

// Takes over the list and its heap strings.
void take_items(Value* v, chain items) noexcept {
  value_destroy(v);
  zv::set_enumeration(v, items);
  v->enumeration.current = 0;
  v->enumeration.count = ch_length(items);
}

// The record is not released first: its count says how many names the array holds. A null
// array is never read, whatever the count: the enumeration gets an empty item list. A null
// name keeps its place as a null item, so positions still match the array.
// An item list the enumeration already owns is released once the new one is complete (the
// names may be its own strings), instead of being lost. When the heap gives out, the names
// copied so far are released and the record keeps the item list it came with, or none.
void copy_names(Value* v, const char* const* names) noexcept {
  chain previous = items_of(*v);
  chain items = ch_create();
  zv::set_enumeration(v, items != nullptr ? items : previous);
  if (items == nullptr) return;
  for (int32_t i = 0; names != nullptr && i < v->enumeration.count; ++i) {
    char* name = names[i] ? strdup(names[i]) : nullptr;
    const int before = ch_length(items);
    if (names[i] != nullptr && name != nullptr) ch_addtoend(items, name);
    if (names[i] == nullptr) ch_addtoend(items, nullptr);
    if (ch_length(items) == before) {
      std::free(name);
      ch_destroy(items, value_destroy_enum_item);
      v->enumeration.items = previous;
      return;
    }
  }
  ch_destroy(previous, value_destroy_enum_item);
}

void select_index(Value* v, int index) noexcept {
  if (index >= 0 && index < v->enumeration.count) v->enumeration.current = index;
}

// The first item in list order that equals the name regardless of case wins. The walk stops
// at the end of the list even where count claims more items. A null name or a null item
// matches nothing.
void select_name(Value* v, const char* name) noexcept {
  if (name == nullptr) return;
  chain items = items_of(*v);
  ch_top(items);
  for (int32_t i = 0; i < v->enumeration.count && !ch_end(items); ++i, ch_next(items)) {
    const auto* item = static_cast<const char*>(ch_get(items));
    if (item != nullptr && strcasecmp(name, item) == 0) {
      v->enumeration.current = i;
      return;
    }
  }
}

// Null when current names no item (past the end of the list, or no list at all).
const char* current_name(const Value& v) noexcept {
  chain items = items_of(v);
  ch_top(items);
  for (int32_t i = 0; i < v.enumeration.current && !ch_end(items); ++i) ch_next(items);
  return ch_end(items) ? nullptr : static_cast<const char*>(ch_get(items));
}

// ---- Bounded numbers: one template for the six setters ---------------------------------

enum class Target { kValue, kLower, kUpper };

// int32_t works on ival and the integer form, double on rval and the real form.
template <class T>
T& magnitude(Number& n) noexcept {
  static_assert(std::is_same_v<T, int32_t> || std::is_same_v<T, double>);
  if constexpr (std::is_same_v<T, int32_t>) {
    return n.ival;
  } else {
    return n.rval;
  }
}

template <class T>
constexpr uint8_t kIntegerForm = std::is_same_v<T, int32_t> ? 1 : 0;

template <class T>
void set_magnitude(Number& n, T x) noexcept {
  magnitude<T>(n) = x;
  n.is_integer = kIntegerForm<T>;
  n.is_bad = 0;
}

// A bounded number of the other form is left alone. A new value outside the bounds is
// ignored (a NaN is never within them); a moved bound pulls the value along with it and
// never looks at the other bound.
template <class T, Target kTarget>
void set_bounded(Value* v, T x) noexcept {
  auto& b = v->bounded;
  if ((b.value.is_integer != 0 ? 1 : 0) != kIntegerForm<T>) return;
  T& value = magnitude<T>(b.value);
  if constexpr (kTarget == Target::kValue) {
    if (magnitude<T>(b.lower) <= x && x <= magnitude<T>(b.upper)) set_magnitude(b.value, x);
  } else if constexpr (kTarget == Target::kLower) {
    set_magnitude(b.lower, x);
    if (value < x) value = x;
  } else {
    set_magnitude(b.upper, x);
    if (value > x) value = x;
  }
}

}  // namespace

extern "C" {

void value_assign_enum(Value* v, chain items) noexcept {
  ZV_CHECK(value_okay(v), "!!! value_assign_enum: bad value type");
  ZV_CHECK(items != nullptr, "!!! value_assign_enum: NULL list pointer");
  if (v == nullptr) {  // the list was given up with the call, strings and all
    ch_destroy(items, value_destroy_enum_item);
    return;
  }
  take_items(v, items);
}

void value_setenum_size(Value* v, int count) noexcept {
  ZV_CHECK(v && v->type == VALUE_ENUMERATION, "!!! value_setenum_size: value not an enum_value");
  if (writable_as(v, VALUE_ENUMERATION)) v->enumeration.count = count;
}

void value_assign_enum_as_char(Value* v, const char* const* names) noexcept {
  ZV_CHECK(value_okay(v), "!!! value_assign_enum_as_char: bad value type");
  ZV_CHECK(names != nullptr, "!!! value_assign_enum_as_char: NULL names pointer");
  if (v == nullptr) return;
  // A record that owns a text, pipe or list has no count to read: the bytes would be half a
  // pointer. What it owns is released (it would be lost), and it gets no names.
  if (!writable_as(v, VALUE_ENUMERATION)) zv::release(v);
  copy_names(v, names);
}

void value_enum_setvalue_asInt(Value* v, int index) noexcept {
  ZV_CHECK(value_okay(v), "!!! value_enum_setvalue_asInt: bad value type");
  ZV_CHECK(!v || v->type == VALUE_ENUMERATION,
           "!!! value_enum_setvalue_asInt: value not an enum_value");
  if (writable_as(v, VALUE_ENUMERATION)) select_index(v, index);
}

void value_enum_setvalue_asString(Value* v, const char* name) noexcept {
  ZV_CHECK(value_okay(v), "!!! value_enum_setvalue_asString: bad value type");
  ZV_CHECK(!v || v->type == VALUE_ENUMERATION,
           "!!! value_enum_setvalue_asString: value not an enum_value");
  if (v) select_name(v, name);
}

int value_enum_getvalue_asInt(Value* v) noexcept {
  ZV_CHECK(value_okay(v), "!!! value_enum_getvalue_asInt: bad value type");
  ZV_CHECK(!v || v->type == VALUE_ENUMERATION,
           "!!! value_enum_getvalue_asInt: value not an enum_value");
  return v ? v->enumeration.current : 0;
}

// The string stays the value's: valid until the value is released or its items replaced.
const char* value_enum_getvalue_asString(Value* v) noexcept {
  ZV_CHECK(value_okay(v), "!!! value_enum_getvalue_asString: bad value type");
  ZV_CHECK(!v || v->type == VALUE_ENUMERATION,
           "!!! value_enum_getvalue_asString: value not an enum_value");
  return v ? current_name(*v) : nullptr;
}

void boundednumSetValAsInt(Value* v, int n) noexcept {
  ZV_CHECK(value_okay(v), "!!! boundednumSetValAsInt: bad value type");
  ZV_CHECK(!v || v->type == VALUE_BOUNDEDNUMBER,
           "!!! boundednumSetValAsInt: value not an boundednumber_value");
  if (writable_as(v, VALUE_BOUNDEDNUMBER)) set_bounded<int32_t, Target::kValue>(v, n);
}

void boundednumSetValAsReal(Value* v, double x) noexcept {
  ZV_CHECK(value_okay(v), "!!! boundednumSetValAsReal: bad value type");
  ZV_CHECK(!v || v->type == VALUE_BOUNDEDNUMBER,
           "!!! boundednumSetValAsReal: value not an boundednumber_value");
  if (writable_as(v, VALUE_BOUNDEDNUMBER)) set_bounded<double, Target::kValue>(v, x);
}

void boundednumSetLowerAsInt(Value* v, int n) noexcept {
  ZV_CHECK(value_okay(v), "!!! boundednumSetLowerAsInt: bad value type");
  ZV_CHECK(!v || v->type == VALUE_BOUNDEDNUMBER,
           "!!! boundednumSetLowerAsInt: value not an boundednumber_value");
  if (writable_as(v, VALUE_BOUNDEDNUMBER)) set_bounded<int32_t, Target::kLower>(v, n);
}

void boundednumSetLowerAsReal(Value* v, double x) noexcept {
  ZV_CHECK(value_okay(v), "!!! boundednumSetLowerAsReal: bad value type");
  ZV_CHECK(!v || v->type == VALUE_BOUNDEDNUMBER,
           "!!! boundednumSetLowerAsReal: value not an boundednumber_value");
  if (writable_as(v, VALUE_BOUNDEDNUMBER)) set_bounded<double, Target::kLower>(v, x);
}

void boundednumSetUpperAsInt(Value* v, int n) noexcept {
  ZV_CHECK(value_okay(v), "!!! boundednumSetUpperAsInt: bad value type");
  ZV_CHECK(!v || v->type == VALUE_BOUNDEDNUMBER,
           "!!! boundednumSetUpperAsInt: value not an boundednumber_value");
  if (writable_as(v, VALUE_BOUNDEDNUMBER)) set_bounded<int32_t, Target::kUpper>(v, n);
}

void boundednumSetUpperAsReal(Value* v, double x) noexcept {
  ZV_CHECK(value_okay(v), "!!! boundednumSetUpperAsReal: bad value type");
  ZV_CHECK(!v || v->type == VALUE_BOUNDEDNUMBER,
           "!!! boundednumSetUpperAsReal: value not an boundednumber_value");
  if (writable_as(v, VALUE_BOUNDEDNUMBER)) set_bounded<double, Target::kUpper>(v, x);
}

}  // extern "C"
