// A Value record owned by the shell's C++ code: cleared on construction, released with
// value_destroy on every way out of its scope.
#ifndef ZINSH_VALUE_SLOT_H
#define ZINSH_VALUE_SLOT_H

#include <cstdint>
#include <cstring>

#include <zinvalue/zinvalue.h>

namespace zinsh {

// A number and the cleared record of no value own nothing, and value_destroy would find
// nothing wrong with them: such a record may be written whole, or left, without the call.
// Each word is loaded where it lies: a copy of the whole record into an array first made
// the compiler spill it to the stack and load it twice.
inline bool owns_nothing(const Value& v) noexcept {
  if (v.type == VALUE_NUMBER) return true;
  if (v.type != VALUE_UNDEFINED) return false;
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

class Slot {
 public:
  // Cleared as value_init clears a record (every byte zero), without the call: a statement
  // makes several.
  Slot() noexcept { std::memset(static_cast<void*>(&v_), 0, sizeof v_); }
  // Most slots end holding a number or nothing, and skip the call.
  ~Slot() {
    if (!owns_nothing(v_)) value_destroy(&v_);
  }
  Slot(const Slot&) = delete;
  Slot& operator=(const Slot&) = delete;
  Value* get() noexcept { return &v_; }
  Value* operator->() noexcept { return &v_; }
  // Hands what the record holds to the caller, who releases it; the slot is left undefined.
  Value take() noexcept {
    Value out = v_;
    value_init(&v_);
    return out;
  }

 private:

  Value v_;
};

}  // namespace zinsh

#endif
