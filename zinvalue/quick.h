// Private to the library: the validity test and the release of a record, inlined for the
// types whose answer needs no look at anything but the record. Other types, and every
// record that is not plainly valid, go to value_okay and zv::release, which stay the rule.
#ifndef ZINVALUE_QUICK_H
#define ZINVALUE_QUICK_H

#include <cstdlib>
#include <cstring>

#include <zinvalue/internal.h>

namespace zv {

// The same answer as value_okay (numbers are always valid, strings whenever they hold text).
inline bool okay(Value* v) noexcept {
  return v != nullptr && (v->type == VALUE_NUMBER || (v->type == VALUE_STRING && v->text != nullptr) || value_okay(v) != 0);
}

// The type codes whose records own nothing: releasing one only clears it.
inline bool owns_nothing(int type) noexcept {
  constexpr unsigned kOwnsNothing = 1u << VALUE_UNDEFINED | 1u << VALUE_NUMBER | 1u << VALUE_LOGICAL |
                                    1u << VALUE_RANGE | 1u << VALUE_BOUNDEDNUMBER;
  return static_cast<unsigned>(type) <= VALUE_BOUNDEDNUMBER && (kOwnsNothing >> type & 1u) != 0;
}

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
