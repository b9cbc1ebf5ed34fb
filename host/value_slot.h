// A Value record owned by the shell's C++ code: cleared on construction, released with
// value_destroy on every way out of its scope.
#ifndef ZINSH_VALUE_SLOT_H
#define ZINSH_VALUE_SLOT_H

#include <zinvalue/zinvalue.h>

namespace zinsh {

class Slot {
 public:
  Slot() noexcept { value_init(&v_); }
  ~Slot() { value_destroy(&v_); }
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
