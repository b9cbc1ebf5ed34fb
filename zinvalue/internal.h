// Private to the library: the diagnostics every operation shares and the scratch-record
// guard. Never installed.
#ifndef ZINVALUE_INTERNAL_H
#define ZINVALUE_INTERNAL_H

#include <cstring>

#include <zinvalue/zinvalue.h>

namespace zv {

// Type codes run from 0 with no gap; a table indexed by them has this many rows.
inline constexpr int kTypeCount = VALUE_BOUNDEDNUMBER + 1;

// A code that indexes such a table: 12 and -1 take the invalid path instead.
constexpr bool known_type(int code) noexcept { return code >= 0 && code < kTypeCount; }

// A table indexed by a code holds exactly one row per code, row i for code i, so that an
// index finds its own row. Key names the member that carries each row's code.
template <auto Key, typename Row, size_t N>
constexpr bool rows_in_order(const Row (&rows)[N], int count) noexcept {
  if (N != static_cast<size_t>(count)) return false;
  for (size_t i = 0; i < N; ++i) {
    if (static_cast<long long>(rows[i].*Key) != static_cast<long long>(i)) return false;
  }
  return true;
}

// Module names that assertion lines show, in place of a source path.
inline constexpr const char kValueModule[] = "zinvalue/zinvalue";
inline constexpr const char kParamModule[] = "zinvalue/zinparam";

// Writes "Assertion '<message>' failed in <module>:<line>\n" to standard error.
void assertion_line(const char* message, const char* module, int line) noexcept;

// Writes a line of the library's own, outside the assertion form, to standard error as it
// stands (the text carries its newline).
void error_line(const char* text) noexcept;

// Writes a printf-style text to the history pipe, reading zinHisDev afresh.
void history(const char* format, ...) noexcept __attribute__((format(printf, 1, 2)));
// Writes bytes to the history pipe as they stand.
void history_write(const char* bytes, size_t count) noexcept;

// Releases what the record owns and clears it, without validating it first: for guards and
// for records the library itself has just built.
void release(Value* v) noexcept;

// Scratch record, released on every path out of the scope that made it.
class TempValue {
 public:
  TempValue() noexcept { std::memset(&v_, 0, sizeof v_); }  // every byte: undefined
  ~TempValue() { release(&v_); }
  TempValue(const TempValue&) = delete;
  TempValue& operator=(const TempValue&) = delete;
  Value* get() noexcept { return &v_; }
  Value* operator->() noexcept { return &v_; }

 private:
  Value v_;
};

// Appends to list a heap copy of source made by value_copy (so source is checked as any
// other source is), or a null item for a null source. False when the heap could not supply
// the copy or the list could not grow: nothing is appended and the copy is released.
bool append_copy(chain list, Value* source) noexcept;

// value_copy(from, to) for a record from that lies in no list (a scratch record, an item
// already unlinked), moving its contents instead of copying them when it is valid: to is
// tested and released as value_copy does it, and from is left undefined. An invalid from is
// copied by value_copy, which reports it.
void copy_by_moving(Value* from, Value* to) noexcept;

// True when inner is an item of outer's list, at any depth. Leaves each list's cursor
// where a walk with the list service's calls would have left it.
bool lies_within(const Value& outer, const Value* inner) noexcept;

// A scratch record cleared only when first asked for (most arguments need no conversion),
// and then destroyed with value_destroy on every path out of the scope that made it: a
// conversion's copy of an invalid record is itself invalid, and its release reports it as
// the release of any record would.
class LazyTempValue {
 public:
  LazyTempValue() noexcept = default;
  ~LazyTempValue() {
    if (made_) value_destroy(&v_);
  }
  LazyTempValue(const LazyTempValue&) = delete;
  LazyTempValue& operator=(const LazyTempValue&) = delete;
  Value* get() noexcept {
    if (!made_) {
      std::memset(static_cast<void*>(&v_), 0, sizeof v_);
      made_ = true;
    }
    return &v_;
  }

 private:
  Value v_;
  bool made_ = false;
};

// An operand that is an item inside the record an operation releases before it reads its
// operands (its result or destination) would be freed with that record. Such an operand's
// contents are moved into a scratch record first, leaving the item empty for the release,
// so the operation reads the operand as it was. An operand that is the released record
// itself is left as it is: it counts as undefined once released.
class Detached {
 public:
  Detached(Value* operand, Value* released) noexcept : operand_(operand) {
    if (operand != nullptr && released != nullptr && operand != released && released->type == VALUE_LIST &&
        lies_within(*released, operand)) {
      std::memcpy(static_cast<void*>(moved_.get()), operand, sizeof(Value));
      std::memset(static_cast<void*>(operand), 0, sizeof(Value));
      operand_ = moved_.get();
    }
  }
  // The same, with lies_within's answer already known to the caller.
  Detached(Value* operand, Value* released, bool inside) noexcept : operand_(operand) {
    if (inside && operand != nullptr && operand != released) {
      std::memcpy(static_cast<void*>(moved_.get()), operand, sizeof(Value));
      std::memset(static_cast<void*>(operand), 0, sizeof(Value));
      operand_ = moved_.get();
    }
  }
  Value* get() noexcept { return operand_; }

 private:
  LazyTempValue moved_;  // made only for an operand that is moved
  Value* operand_;
};

// An integer argument of a built-in: item converted to a number without a context (a
// number is read as it stands), in integer form and not bad. Refused: a null item, a real
// even when whole, anything that does not convert. scratch receives a conversion.
bool integer_argument(Value* item, LazyTempValue& scratch, int32_t* out) noexcept;

}  // namespace zv

// One macro makes every assertion line. kModule is the module name of the including file.
#define ZV_CHECK(ok, msg) ((ok) ? void(0) : ::zv::assertion_line((msg), kModule, __LINE__))

#endif
