// Private to the library: the diagnostics every operation shares and the scratch-record
// guard. Never installed.
#ifndef ZINVALUE_INTERNAL_H
#define ZINVALUE_INTERNAL_H

#include <cstring>

#include <zinvalue/zinvalue.h>

namespace zv {

// Module names that assertion lines show, in place of a source path.
inline constexpr const char kValueModule[] = "zinvalue/zinvalue";
inline constexpr const char kParamModule[] = "zinvalue/zinparam";

// Writes "Assertion '<message>' failed in <module>:<line>\n" to standard error.
void assertion_line(const char* message, const char* module, int line) noexcept;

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

// A scratch record cleared only when first asked for (most arguments need no conversion),
// and then released on every path out of the scope that made it.
class LazyTempValue {
 public:
  LazyTempValue() noexcept = default;
  ~LazyTempValue() {
    if (made_) release(&v_);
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

// An integer argument of a built-in: item converted to a number without a context (a
// number is read as it stands), in integer form and not bad. Refused: a null item, a real
// even when whole, anything that does not convert. scratch receives a conversion.
bool integer_argument(Value* item, LazyTempValue& scratch, int32_t* out) noexcept;

}  // namespace zv

// One macro makes every assertion line. kModule is the module name of the including file.
#define ZV_CHECK(ok, msg) ((ok) ? void(0) : ::zv::assertion_line((msg), kModule, __LINE__))

#endif
