// Private to the library: the inlined shortcuts of the hot paths, which answer without a
// call for the records that need no look beyond themselves. Validity, release and copy are
// decided by kTypeRules in record.cpp, one row per type code; what this file states of a
// type is a restatement for speed, and record.cpp checks at compile time that every fact
// here agrees with its row, so that the two cannot drift apart. Anything not plainly
// answered here goes to value_okay and zv::release, which stay the rule.
#ifndef ZINVALUE_FASTPATH_H
#define ZINVALUE_FASTPATH_H

#include <cstdlib>
#include <cstring>

#include <zinvalue/internal.h>

namespace zv {

// The type codes whose records own nothing (their row has no release): releasing one only
// clears it.
inline constexpr unsigned kOwnsNothing = 1u << VALUE_UNDEFINED | 1u << VALUE_NUMBER | 1u << VALUE_LOGICAL |
                                         1u << VALUE_RANGE | 1u << VALUE_BOUNDEDNUMBER;

constexpr bool owns_nothing(int type) noexcept { return known_type(type) && (kOwnsNothing >> type & 1u) != 0; }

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
