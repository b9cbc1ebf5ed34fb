// Private to the library: the inlined shortcuts of the hot paths, which answer without a
// call for the records that need no look beyond themselves. Validity, release and copy are
// decided by kTypeRules in record.cpp, one row per type code; what this file states of a
// type is a restatement for speed, and record.cpp checks at compile time that every fact
// here agrees with its row, so that the two cannot drift apart. Anything not plainly
// answered here goes to value_okay and zv::release, which stay the rule.
#ifndef ZINVALUE_FASTPATH_H
#define ZINVALUE_FASTPATH_H

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "internal.h"

namespace zv {

// The type codes whose records own nothing (their row has no release): releasing one only
// clears it.
inline constexpr unsigned kOwnsNothing = 1u << VALUE_UNDEFINED | 1u << VALUE_NUMBER | 1u << VALUE_LOGICAL |
                                         1u << VALUE_RANGE | 1u << VALUE_BOUNDEDNUMBER;

constexpr bool owns_nothing(int type) noexcept { return known_type(type) && (kOwnsNothing >> type & 1u) != 0; }

// A record as value_init leaves it: every byte zero (the only valid undefined record, and
// what a host's fresh result record usually is). Asked on nearly every call: ten words OR-ed
// together, which compilers turn into five vector loads. Each word is loaded where it lies: a
// copy of the whole record into an array first made compilers spill it to the stack and load
// it twice.
inline bool all_bytes_zero(const Value& v) noexcept {
  static_assert(sizeof(Value) % sizeof(uint64_t) == 0, "a record is whole words");
  const auto* bytes = reinterpret_cast<const unsigned char*>(&v);
  uint64_t any = 0;
  for (size_t i = 0; i < sizeof v; i += sizeof any) {
    uint64_t word;
    std::memcpy(&word, bytes + i, sizeof word);
    any |= word;
  }
  return any == 0;
}

// The types valid whatever their payload holds, which own nothing.
inline constexpr unsigned kAlwaysValidPlain = 1u << VALUE_NUMBER | 1u << VALUE_RANGE | 1u << VALUE_BOUNDEDNUMBER;
constexpr bool always_valid_plain(int type) noexcept {
  return known_type(type) && (kAlwaysValidPlain >> type & 1u) != 0;
}

// The four types whose payload is an owned text.
inline constexpr unsigned kTextTypes = 1u << VALUE_STRING | 1u << VALUE_IDENTIFIER | 1u << VALUE_REGEXP |
                                       1u << VALUE_GLOB;
constexpr bool text_type(int type) noexcept { return known_type(type) && (kTextTypes >> type & 1u) != 0; }

// A known type whose payload is a pointer the record owns (a text, a pipe, a list, an item
// list): every known type but those that own nothing.
constexpr bool owns_pointer(int type) noexcept { return known_type(type) && !owns_nothing(type); }

// The types valid by the record alone: a number always, a string whenever it holds text.
// True only where value_okay says so; false says nothing.
inline bool plainly_valid(const Value& v) noexcept {
  return v.type == VALUE_NUMBER || (v.type == VALUE_STRING && v.text != nullptr);
}

// The same answer as value_okay.
inline bool okay(Value* v) noexcept { return v != nullptr && (plainly_valid(*v) || value_okay(v) != 0); }

// The same effect as zv::release.
inline void release_quick(Value* v) noexcept {
  if (owns_nothing(v->type))
    std::memset(static_cast<void*>(v), 0, sizeof *v);
  else
    release(v);
}

// ---- Setters ---------------------------------------------------------------------------
// Every record the library fills is typed by one of these or by the store functions of
// record.cpp, which write the payload and its type together. The set_ ones take a cleared
// record (value_init, or a release) and leave it as the matching value_assign_ call would.

// Field by field, so that the alignment bytes of a cleared record stay zero. from must not
// lie inside the record that to belongs to when that record has just been cleared.
inline void put_number(Number& to, const Number& from) noexcept {
  to.ival = from.ival;
  to.rval = from.rval;
  to.ptype = from.ptype;
  to.uom = from.uom;
  to.is_integer = from.is_integer;
  to.is_bad = from.is_bad;
}

inline void set_number(Value* v, const Number& n) noexcept {
  put_number(v->number, n);
  v->type = VALUE_NUMBER;
}

// The record takes the text over; type is one of the four text types.
inline void set_text(Value* v, ValueType type, char* text) noexcept {
  v->text = text;
  v->type = type;
}

inline void set_logical(Value* v, bool flag) noexcept {
  v->logical = flag ? 1 : 0;
  v->type = VALUE_LOGICAL;
}

// An enumeration is built in steps (its size, then its names), so this writes the item list
// and the type alone: the count and the current element are the caller's.
inline void set_enumeration(Value* v, chain items) noexcept {
  v->enumeration.items = items;
  v->type = VALUE_ENUMERATION;
}

// A cleared record from the C heap, as list items are (null when the heap has none). Cleared
// after malloc, with a barrier between: compilers fuse malloc and a clearing memset into
// calloc, which glibc serves without its per-thread cache, at about twice the cost.
inline Value* new_cleared_record() noexcept {
  void* p = std::malloc(sizeof(Value));
  if (p == nullptr) return nullptr;
  __asm__ __volatile__("" : : "r"(p) : "memory");
  return static_cast<Value*>(std::memset(p, 0, sizeof(Value)));
}

}  // namespace zv

#endif
