// zinvalue.hpp: a C++20 layer over the exported functions of <zinvalue/zinvalue.h>.
//
// The C interface reports nothing: every call returns void, a unit mismatch leaves a bad
// number, a number the text does not hold leaves an undefined record, and messages go to the
// history pipe. This layer keeps that speed for plain use and adds what a C++ host expects:
//   - zinvalue::Value owns one record (copy is value_copy, a move steals it);
//   - zinvalue::parse reads number text and says why it is not a number (Result<Value>);
//   - checked(v), or Value::checked(true) for every operation of the thread, turns a bad or
//     undefined result into a zinvalue::Error carrying the library's message, if it wrote one;
//   - Messages catches the history pipe for its lifetime, LocalParams is a local parameter
//     table, and Context an EvalContext whose slots are std::functions.
// Header-only, and it calls nothing but exported names, so it works against any install of
// the same version. Like the library, it is for one thread at a time (the checked flag is
// per thread; the history pipe and the parameter tables are per process).
#ifndef ZINVALUE_ZINVALUE_HPP
#define ZINVALUE_ZINVALUE_HPP

#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include <zinvalue/zinvalue.h>

namespace zinvalue {

using Record = ::Value;

// Why a text is not a number, or why an operation gave no usable result.
enum class Cause {
  UnknownUnit,       // the braces name no unit ('25 {FURLONG}' reads as a plain 25)
  TextAroundNumber,  // blanks or other text before or after the number (' 25 {C}', '25 kg')
  OutOfRange,        // beyond the range of a double, in the unit or in SI ('1e400')
  NotANumber,        // no number at all ('abc', ''), or a value of another type
  BadNumber,         // the number service refused the operands (1 {M} + 1 {S}, 1 / 0)
  Undefined,         // the operands do not convert to what the operation needs
  UnitChange,        // # found no unit of that name for the number, or one of another kind
};

inline const char* cause_name(Cause cause) noexcept {
  switch (cause) {
    case Cause::UnknownUnit: return "unknown unit";
    case Cause::TextAroundNumber: return "text around the number";
    case Cause::OutOfRange: return "out of range";
    case Cause::NotANumber: return "not a number";
    case Cause::BadNumber: return "bad number";
    case Cause::Undefined: return "undefined result";
    case Cause::UnitChange: return "unit not changed";
  }
  return "error";
}

// what() is "<cause>: <detail>"; message() the library's own line(s) from the history pipe,
// without the final newline, or empty when it wrote none.
class Error : public std::runtime_error {
 public:
  Error(Cause cause, const std::string& detail, std::string message = {})
      : std::runtime_error(std::string(cause_name(cause)) + ": " + detail),
        cause_(cause),
        message_(std::move(message)) {
    while (!message_.empty() && message_.back() == '\n') message_.pop_back();
  }
  Cause cause() const noexcept { return cause_; }
  const std::string& message() const noexcept { return message_; }

 private:
  Cause cause_;
  std::string message_;
};

namespace detail {

inline bool& checked_flag() noexcept {
  thread_local bool on = false;
  return on;
}

// Types whose records own no text, pipe or list: releasing them is clearing them, which the
// layer does inline instead of calling value_destroy for nothing. The library's build checks
// this list against its own rules for each type.
constexpr bool owns_nothing(int32_t type) noexcept {
  return type == VALUE_UNDEFINED || type == VALUE_NUMBER || type == VALUE_LOGICAL ||
         type == VALUE_RANGE || type == VALUE_BOUNDEDNUMBER;
}

// value_init, inline: it is defined as clearing every byte of the record, and a call across
// the library boundary for it would be most of what a moved or temporary value costs.
inline void clear(Record& record) noexcept { std::memset(static_cast<void*>(&record), 0, sizeof(Record)); }

// A cleared record made a string over text, payload and type together, as the library's own
// setters write them. Whether the record owns the text is the caller's to know.
inline void set_string(Record& record, char* text) noexcept {
  record.text = text;
  record.type = VALUE_STRING;
}

inline char* heap_copy(std::string_view text) {
  char* copy = static_cast<char*>(std::malloc(text.size() + 1));
  if (copy == nullptr) throw std::bad_alloc();
  if (!text.empty()) std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = '\0';
  return copy;
}

// A string operand the library only reads (the unit of # and ##, the text coercion reads):
// a record over a NUL-terminated copy on the stack, never handed to value_destroy, so that
// passing a text costs no allocation for short ones and no release call at all.
class TextOperand {
 public:
  explicit TextOperand(std::string_view text) {
    char* storage = local_;
    if (text.size() >= sizeof(local_)) {
      long_.assign(text.data(), text.size());
      storage = long_.data();
    } else {
      if (!text.empty()) std::memcpy(local_, text.data(), text.size());
      local_[text.size()] = '\0';
    }
    clear(record_);
    set_string(record_, storage);
  }
  TextOperand(const TextOperand&) = delete;
  TextOperand& operator=(const TextOperand&) = delete;
  Record* get() noexcept { return &record_; }

 private:
  Record record_;
  char local_[64];
  std::string long_;
};

// Lends the history pipe a memory pipe for one call of a checked operation. What it caught
// goes into the Error when the operation fails; otherwise it is handed on to the pipe it
// replaced, so that an outer catcher or standard error still sees it. Each thread keeps one
// pipe for this, so that a checked operation costs no pipe of its own (a nested one, made
// from a context's callback, takes a new pipe).
class Trap {
 public:
  Trap() : saved_(zinHisDev) {
    Spare& spare = spare_pipe();
    if (spare.pipe != nullptr && !spare.busy) {
      caught_ = spare.pipe;
      spare.busy = true;
      zinpipe_memory_clear(caught_);
    } else {
      caught_ = zinpipe_create_memory();
      owned_ = true;
      if (caught_ == nullptr) throw std::bad_alloc();
    }
    zinHisDev = caught_;
  }
  ~Trap() { end(true); }
  Trap(const Trap&) = delete;
  Trap& operator=(const Trap&) = delete;
  // Ends the capture and gives what was caught, which is then the caller's to report.
  std::string take() {
    std::string text;
    if (size_t size = zinpipe_memory_size(caught_)) text.assign(zinpipe_memory_text(caught_), size);
    end(false);
    return text;
  }
  // Writes a caught text on to the history pipe after all.
  static void pass_on(const std::string& text) noexcept {
    if (!text.empty()) zinwrite(zinHisDev, text.data(), text.size());
  }

 private:
  struct Spare {
    zinpipe pipe = zinpipe_create_memory();
    bool busy = false;
    ~Spare() { zindestroy(pipe); }
  };
  static Spare& spare_pipe() {
    thread_local Spare spare;
    return spare;
  }
  void end(bool pass) noexcept {
    if (caught_ == nullptr) return;
    zinHisDev = saved_;
    if (size_t size = zinpipe_memory_size(caught_); pass && size != 0) zinwrite(saved_, zinpipe_memory_text(caught_), size);
    if (owned_) {
      zindestroy(caught_);
    } else {
      spare_pipe().busy = false;
    }
    caught_ = nullptr;
  }
  zinpipe saved_;
  zinpipe caught_ = nullptr;
  bool owned_ = false;
};

}  // namespace detail

class Value;
template <class T>
class Result;
Result<Value> parse(std::string_view text);

class Value {
 public:
  Value() noexcept { detail::clear(v_); }
  // An integer (ptype PTYPE_INTEGER).
  Value(int n) noexcept : Value() { value_assign_int(&v_, n); }
  // An untyped real, shown with the untyped unit NONE.
  Value(double x) noexcept : Value() { value_assign_double(&v_, x, PTYPE_UNTYPED, 1); }
  // A string holding a copy of the text (a NUL inside ends it, as in every C text). Like
  // number text in a script, it takes part in arithmetic: Value(1) + "2.5 {KG}".
  Value(std::string_view text) : Value() { value_assign_string(&v_, detail::heap_copy(text)); }
  Value(const std::string& text) : Value(std::string_view(text)) {}
  Value(const char* text) : Value(std::string_view(text ? text : "")) {}
  // Takes over a record the host filled (it is left cleared).
  static Value adopt(Record& record) noexcept {
    Value v;
    std::memcpy(static_cast<void*>(&v.v_), &record, sizeof(Record));
    detail::clear(record);
    return v;
  }
  // A real of magnitude x in the unit named ('KG', 'C', 'KG/H'); throws Error(UnknownUnit)
  // for a name the unit service does not know.
  static Value number(double x, std::string_view unit);
  static Value identifier(std::string_view name) {
    Value v;
    value_assign_id(&v.v_, detail::heap_copy(name));
    return v;
  }
  static Value logical(bool flag) noexcept {
    Value v;
    value_assign_logical(&v.v_, flag ? 1 : 0);
    return v;
  }

  Value(const Value& other) noexcept : Value() { value_copy(const_cast<Record*>(&other.v_), &v_); }
  Value(Value&& other) noexcept {
    std::memcpy(static_cast<void*>(&v_), &other.v_, sizeof(Record));
    detail::clear(other.v_);
  }
  Value& operator=(const Value& other) noexcept {
    value_copy(const_cast<Record*>(&other.v_), &v_);  // copying a record onto itself keeps it
    return *this;
  }
  Value& operator=(Value&& other) noexcept {
    if (this != &other) {
      if (!detail::owns_nothing(v_.type)) value_destroy(&v_);
      std::memcpy(static_cast<void*>(&v_), &other.v_, sizeof(Record));
      detail::clear(other.v_);
    }
    return *this;
  }
  ~Value() {
    if (!detail::owns_nothing(v_.type)) value_destroy(&v_);
  }

  // The record, for the C functions; it stays this object's.
  Record* record() noexcept { return &v_; }
  const Record* record() const noexcept { return &v_; }
  // Gives the record up: the caller owns what it holds and this value is left undefined.
  Record release_record() noexcept {
    Record out = v_;
    detail::clear(v_);
    return out;
  }

  ValueType type() const noexcept { return v_.type; }
  bool is_undefined() const noexcept { return v_.type == VALUE_UNDEFINED; }
  bool is_number() const noexcept { return v_.type == VALUE_NUMBER; }
  bool is_integer() const noexcept { return is_number() && v_.number.is_integer != 0; }
  bool is_bad() const noexcept { return is_number() && v_.number.is_bad != 0; }
  // A real with a unit of the unit service (not untyped, not an integer, not a marker).
  bool is_typed() const noexcept {
    return is_number() && !is_integer() && v_.number.ptype > 0 && v_.number.ptype != PTYPE_INTEGER;
  }
  // The text of a string, identifier, expression or glob; empty for other types.
  std::string_view text() const noexcept {
    switch (v_.type) {
      case VALUE_STRING: case VALUE_IDENTIFIER: case VALUE_REGEXP: case VALUE_GLOB:
        return v_.text ? std::string_view(v_.text) : std::string_view();
      default:
        return {};
    }
  }

  // The SI magnitude (kg, Pa, K...), an integer's value as a double. Throws Error(NotANumber)
  // for a value that is no number and Error(BadNumber) for a bad one.
  double si() const {
    require_good_number("si");
    return v_.number.is_integer ? static_cast<double>(v_.number.ival) : v_.number.rval;
  }
  // The magnitude as shown, in the number's own unit (25 for 25 {C}); throws as si().
  double magnitude() const {
    require_good_number("magnitude");
    if (v_.number.is_integer) return static_cast<double>(v_.number.ival);
    if (v_.number.ptype == PTYPE_UNTYPED || v_.number.ptype < 0) return v_.number.rval;
    return zinuom_si2pair(v_.number.rval, v_.number.ptype, v_.number.uom);
  }
  // The magnitude in the unit named, as to(unit) would show it; throws Error(UnitChange or
  // UnknownUnit) when the number cannot be shown in it, and as si() for no number.
  double in(std::string_view unit) const {
    require_good_number("in");
    Value shown = checked_to(unit);
    return shown.magnitude();
  }
  // The ptype's name ("MASS", "UNTYPED", "INTEGER", "SI"), empty for no number.
  std::string_view ptype_name() const noexcept {
    const char* name = is_number() ? zinuom_ptype_name(v_.number.ptype) : nullptr;
    return name ? std::string_view(name) : std::string_view();
  }
  // The name of the unit the number is shown in ("KG", "NONE"; empty for an integer, a
  // marker, or no number).
  std::string_view unit_name() const noexcept {
    const char* name = is_number() && !v_.number.is_integer ? zinuom_uom_name(v_.number.ptype, v_.number.uom) : nullptr;
    return name ? std::string_view(name) : std::string_view();
  }
  int ptype() const noexcept { return is_number() ? v_.number.ptype : 0; }
  // The printed form, as value_print writes it.
  std::string str() const {
    zinpipe memory = zinpipe_create_memory();
    if (memory == nullptr) throw std::bad_alloc();
    value_print(memory, const_cast<Record*>(&v_));
    std::string text(zinpipe_memory_text(memory), zinpipe_memory_size(memory));
    zindestroy(memory);
    return text;
  }

  // # : the same magnitude shown in another unit. Unchecked, a unit that does not fit leaves
  // the number as it was (and the library's line on the history pipe).
  Value to(std::string_view unit) const {
    if (checked()) return checked_to(unit);
    detail::TextOperand u(unit);
    Value out;
    value_change_uom(const_cast<Record*>(&v_), u.get(), &out.v_, nullptr);
    return out;
  }
  // ## 'NONE': a typed number becomes the plain magnitude in its own unit.
  Value as_untyped() const { return coerce_uom("NONE"); }
  // ## unit: a plain number read as a magnitude in that unit becomes typed ('2.0' ## 'BAR').
  Value as(std::string_view unit) const { return coerce_uom(unit); }

  // Checked mode for every operation of this thread: results that are undefined or bad throw.
  static bool checked() noexcept { return detail::checked_flag(); }
  static void checked(bool on) noexcept { detail::checked_flag() = on; }
  // The value itself, or Error when it is undefined or bad: Value::checked(a + b).
  static Value checked(Value v);

  Value& operator+=(const Value& right) { return *this = *this + right; }
  Value& operator-=(const Value& right) { return *this = *this - right; }
  Value& operator*=(const Value& right) { return *this = *this * right; }
  Value& operator/=(const Value& right) { return *this = *this / right; }

  friend Value operator+(const Value& a, const Value& b) { return binary(value_add, "+", a, b); }
  friend Value operator-(const Value& a, const Value& b) { return binary(value_subtract, "-", a, b); }
  friend Value operator*(const Value& a, const Value& b) { return binary(value_mult, "*", a, b); }
  friend Value operator/(const Value& a, const Value& b) { return binary(value_divide, "/", a, b); }
  friend Value pow(const Value& a, const Value& b) { return binary(value_power, "**", a, b); }
  // Into a record the host keeps: the library takes a faster path when the result record
  // already holds a number than for a fresh one, so a loop that keeps its result is faster
  // than r = a + b. out may be a or b (the sum then goes through a record of its own, since
  // the library releases the result before it reads the operands).
  friend void add(const Value& a, const Value& b, Value& out) { binary_into(value_add, "+", a, b, out); }
  friend void subtract(const Value& a, const Value& b, Value& out) { binary_into(value_subtract, "-", a, b, out); }
  friend void multiply(const Value& a, const Value& b, Value& out) { binary_into(value_mult, "*", a, b, out); }
  friend void divide(const Value& a, const Value& b, Value& out) { binary_into(value_divide, "/", a, b, out); }
  friend Value operator-(const Value& a) {
    Value out(a);
    value_negate(&out.v_, nullptr);
    if (checked()) check_result(out, [&] { return "negation of " + a.str(); });
    return out;
  }

  // The library's comparisons: false when the two do not compare (different dimensions, a
  // bad number, a type that does not convert), so a < b and a >= b can both be false.
  friend bool operator<(const Value& a, const Value& b) noexcept { return compare(value_less, a, b); }
  friend bool operator>(const Value& a, const Value& b) noexcept { return compare(value_greater, a, b); }
  friend bool operator==(const Value& a, const Value& b) noexcept { return compare(value_equal, a, b); }
  friend bool operator<=(const Value& a, const Value& b) noexcept { return a < b || a == b; }
  friend bool operator>=(const Value& a, const Value& b) noexcept { return a > b || a == b; }

 private:
  using BinaryFn = void (*)(Record*, Record*, Record*, EvalContext*) noexcept;
  using CompareFn = BinaryFn;

  void require_good_number(const char* what) const {
    if (!is_number()) throw Error(Cause::NotANumber, std::string(what) + " of " + str());
    if (is_bad()) throw Error(Cause::BadNumber, std::string(what) + " of a bad number");
  }
  // describe() words the operation, only once it has failed (it prints the operands).
  template <class Describe>
  static void check_result(const Value& out, Describe&& describe, const std::string& message = {}) {
    if (out.is_undefined()) throw Error(Cause::Undefined, describe(), message);
    if (out.is_bad()) throw Error(Cause::BadNumber, describe(), message);
  }
  static Value binary(BinaryFn fn, const char* op, const Value& a, const Value& b) {
    Value out;
    binary_into(fn, op, a, b, out);
    return out;
  }
  static void binary_into(BinaryFn fn, const char* op, const Value& a, const Value& b, Value& out) {
    if (&out == &a || &out == &b) {  // the result is released before the operands are read
      Value fresh;
      binary_into(fn, op, a, b, fresh);
      out = std::move(fresh);
      return;
    }
    if (!checked()) {
      fn(const_cast<Record*>(&a.v_), const_cast<Record*>(&b.v_), &out.v_, nullptr);
      return;
    }
    detail::Trap trap;
    fn(const_cast<Record*>(&a.v_), const_cast<Record*>(&b.v_), &out.v_, nullptr);
    std::string message = trap.take();
    check_result(out, [&] { return a.str() + " " + op + " " + b.str(); }, message);
    detail::Trap::pass_on(message);
  }
  static bool compare(CompareFn fn, const Value& a, const Value& b) noexcept {
    Record r;
    detail::clear(r);
    fn(const_cast<Record*>(&a.v_), const_cast<Record*>(&b.v_), &r, nullptr);
    return r.type == VALUE_LOGICAL && r.logical == 1;
  }
  // # that throws: the library answers a unit it cannot use with a line on the history pipe
  // and the number unchanged, so the line is what tells failure apart.
  Value checked_to(std::string_view unit) const {
    detail::TextOperand u(unit);
    Value out;
    detail::Trap trap;
    value_change_uom(const_cast<Record*>(&v_), u.get(), &out.v_, nullptr);
    std::string message = trap.take();
    if (!out.is_undefined() && message.empty() && !out.is_bad()) return out;
    const std::string what = str() + " # " + std::string(unit);
    if (out.is_undefined()) throw Error(is_number() ? Cause::Undefined : Cause::NotANumber, what, message);
    if (!message.empty()) {
      throw Error(message.rfind("!! unknown UOM", 0) == 0 ? Cause::UnknownUnit : Cause::UnitChange, what, message);
    }
    throw Error(Cause::BadNumber, what, message);
  }
  Value coerce_uom(std::string_view unit) const {
    detail::TextOperand u(unit);
    Value out;
    if (!checked()) {
      value_coerce_uom(const_cast<Record*>(&v_), u.get(), &out.v_, nullptr);
      return out;
    }
    detail::Trap trap;
    value_coerce_uom(const_cast<Record*>(&v_), u.get(), &out.v_, nullptr);
    std::string message = trap.take();
    auto what = [&] { return str() + " ## " + std::string(unit); };
    if (out.is_undefined() && message.rfind("!! unknown UOM", 0) == 0) throw Error(Cause::UnknownUnit, what(), message);
    check_result(out, what, message);
    detail::Trap::pass_on(message);
    return out;
  }

  Record v_;
};

// Found by qualified names too (zinvalue::add), not only beside a Value argument.
Value pow(const Value& a, const Value& b);
void add(const Value& a, const Value& b, Value& out);
void subtract(const Value& a, const Value& b, Value& out);
void multiply(const Value& a, const Value& b, Value& out);
void divide(const Value& a, const Value& b, Value& out);

// Throws Error when v is undefined or a bad number, else hands it back: checked(a + b).
// The library writes no message for arithmetic that does not fit, so the error carries the
// reason alone; Value::checked(true) also catches the lines of # and ##.
inline Value checked(Value v) {
  if (v.is_undefined()) throw Error(Cause::Undefined, "the result is undefined");
  if (v.is_bad()) throw Error(Cause::BadNumber, "the result is a bad number");
  return v;
}

inline Value Value::checked(Value v) { return zinvalue::checked(std::move(v)); }

// Value::checked(true) for the lifetime of the object, then the mode it found.
class CheckedScope {
 public:
  CheckedScope() noexcept : saved_(Value::checked()) { Value::checked(true); }
  ~CheckedScope() { Value::checked(saved_); }
  CheckedScope(const CheckedScope&) = delete;
  CheckedScope& operator=(const CheckedScope&) = delete;

 private:
  bool saved_;
};

// An expected-style result: a T, or the Error that says why there is none.
template <class T>
class Result {
 public:
  Result(T&& value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(const T& value) : state_(std::in_place_index<0>, value) {}
  Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}
  bool has_value() const noexcept { return state_.index() == 0; }
  explicit operator bool() const noexcept { return has_value(); }
  // The value; throws the Error when there is none.
  T& value() & {
    if (!has_value()) throw std::get<1>(state_);
    return std::get<0>(state_);
  }
  const T& value() const& {
    if (!has_value()) throw std::get<1>(state_);
    return std::get<0>(state_);
  }
  T&& value() && {
    if (!has_value()) throw std::get<1>(state_);
    return std::move(std::get<0>(state_));
  }
  T value_or(T fallback) const& { return has_value() ? std::get<0>(state_) : std::move(fallback); }
  T& operator*() & { return std::get<0>(state_); }
  const T& operator*() const& { return std::get<0>(state_); }
  T* operator->() { return &std::get<0>(state_); }
  const T* operator->() const { return &std::get<0>(state_); }
  // The reason; only when has_value() is false.
  const Error& error() const { return std::get<1>(state_); }

 private:
  std::variant<T, Error> state_;
};

namespace detail {

// The length of a number's digits at the start of text ("-2.5e3" and the like), 0 for none.
inline size_t number_prefix(std::string_view text) noexcept {
  size_t i = 0, digits = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  }
  return digits == 0 ? 0 : i;
}

inline bool blank(char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace detail

// Reads number text as the library does ('25', '2.5', '1.5D3', '25 {C}'), saying why when it
// holds no number: unknown unit (the library itself reads '25 {FURLONG}' as a plain 25),
// text around the number (blanks included: the library leaves ' 25 {C}' undefined), out of
// range ('1e400') and not a number.
inline Result<Value> parse(std::string_view text) {
  auto quoted = [text] {
    std::string q;
    q.reserve(text.size() + 2);
    q.append(1, '\'').append(text).append(1, '\'');
    return q;
  };
  if (text.find('\0') != std::string_view::npos) return Error(Cause::NotANumber, quoted() + " holds a NUL byte");
  detail::TextOperand source(text);
  Value number;
  value_coerce(source.get(), number.record(), VALUE_NUMBER, nullptr);
  if (number.is_undefined()) {
    size_t start = 0, end = text.size();
    while (start < end && detail::blank(text[start])) ++start;
    while (end > start && detail::blank(text[end - 1])) --end;
    const std::string_view inner = text.substr(start, end - start);
    if (inner.size() != text.size() && !inner.empty()) {
      detail::TextOperand trimmed(inner);
      Value retry;
      value_coerce(trimmed.get(), retry.record(), VALUE_NUMBER, nullptr);
      if (!retry.is_undefined()) return Error(Cause::TextAroundNumber, quoted() + " has blanks around the number");
    }
    if (detail::number_prefix(inner) != 0) return Error(Cause::TextAroundNumber, quoted() + " is more than a number");
    return Error(Cause::NotANumber, quoted() + " is not a number");
  }
  if (number.is_bad()) return Error(Cause::OutOfRange, quoted() + " is beyond the range of a number");
  // The library reads a unit it does not know as no unit: a plain number from text with braces.
  if (number.record()->number.ptype == PTYPE_UNTYPED) {
    if (const size_t open = text.find('{'); open != std::string_view::npos) {
      const size_t close = text.find('}', open);
      const std::string unit(text.substr(open + 1, close - open - 1));
      int ptype = 0, uom = 0;
      if (zinuom_locate(unit.c_str(), &ptype, &uom) == 0) {
        return Error(Cause::UnknownUnit, quoted() + ": no unit is named '" + unit + "'");
      }
    }
  }
  return number;
}

inline Value Value::number(double x, std::string_view unit) {
  const std::string name(unit);
  int ptype = 0, uom = 0;
  if (zinuom_locate(name.c_str(), &ptype, &uom) == 0) throw Error(Cause::UnknownUnit, "no unit is named '" + name + "'");
  Value v;
  value_assign_double(&v.v_, zinuom_pair2si(x, ptype, uom), ptype, uom);
  return v;
}

// Catches what the library writes on the history pipe while it lives; the pipe it found is
// put back when it goes (nested catchers restore in turn).
class Messages {
 public:
  Messages() : saved_(zinHisDev), caught_(zinpipe_create_memory()) {
    if (caught_ == nullptr) throw std::bad_alloc();
    zinHisDev = caught_;
  }
  ~Messages() {
    zinHisDev = saved_;
    zindestroy(caught_);
  }
  Messages(const Messages&) = delete;
  Messages& operator=(const Messages&) = delete;
  std::string text() const { return std::string(zinpipe_memory_text(caught_), zinpipe_memory_size(caught_)); }
  bool empty() const noexcept { return zinpipe_memory_size(caught_) == 0; }
  void clear() noexcept { zinpipe_memory_clear(caught_); }

 private:
  zinpipe saved_;
  zinpipe caught_;
};

// A local parameter table for a scope of the host (param_init(1) ... param_destroy). Names
// are looked up here first, then in the global table.
class LocalParams {
 public:
  LocalParams() : table_(param_init(1)) {
    if (table_ == nullptr) throw std::bad_alloc();
  }
  ~LocalParams() { param_destroy(table_); }
  LocalParams(const LocalParams&) = delete;
  LocalParams& operator=(const LocalParams&) = delete;

  ParamTable table() const noexcept { return table_; }
  // Sets the parameter in this table, defining it here first when it is not yet local (a
  // plain param_set would otherwise reach a global one, or make a new global one).
  void set(const std::string& name, const Value& value, EvalContext* context = nullptr) {
    int local = 0;
    if (!param_defined(name.c_str(), table_, &local) || !local) param_define_local(name.c_str(), table_, context);
    param_set(name.c_str(), const_cast<Record*>(value.record()), table_, context);
  }
  // This table's value of the name, else the global one; undefined when neither has it.
  Value get(const std::string& name, EvalContext* context = nullptr) const {
    Value out;
    param_read(name.c_str(), out.record(), table_, context);
    return out;
  }
  bool contains(const std::string& name) const noexcept {
    int local = 0;
    return param_defined(name.c_str(), table_, &local) != 0 && local != 0;
  }
  void erase(const std::string& name) noexcept {
    if (contains(name)) param_undef(name.c_str(), table_);
  }
  int size() const noexcept { return param_num_defined(table_); }

 private:
  ParamTable table_;
};

// An EvalContext whose slots are std::functions; an empty one gives the slot's neutral answer.
// A function that throws is stopped at the boundary (the library's frames are C and must not
// be unwound): the slot gives its neutral answer and one line goes to the history pipe,
// "!! context: <slot>: <what>".
class Context final : public EvalContext {
 public:
  std::function<Value(std::string_view name)> resolve;          // the value the name stands for
  std::function<Value(std::string_view name)> type_of;          // typeof's answer; undefined keeps IDENTIFIER
  std::function<bool(std::string_view name, VariableInfo& info)> variable;
  std::function<VariableDirectory*()> directory;
  std::function<bool(std::string_view name)> defined;
  std::function<Value(std::string_view name)> reference;        // what &NAME expands to
  std::function<bool(std::string_view query, NameVector& names)> specgroups, measurements, connections, aliases;
  std::function<bool(NameVector& names)> active_conn, inactive_conn, active_groups, inactive_groups,
      active_meas, inactive_meas;
  std::function<int()> link;

  void resolve_identifier(const char* name, Record* result) override {
    guard("resolve_identifier", [&] { put(resolve, name, result); });
  }
  void identifier_type(const char* name, Record* type) override {
    guard("identifier_type", [&] {
      if (!type_of) return;
      Value answer = type_of(view(name));
      if (!answer.is_undefined()) replace(type, std::move(answer));
    });
  }
  bool lookup_variable(const char* name, VariableInfo* info) override {
    return guard_or("lookup_variable", false, [&] { return variable && info && variable(view(name), *info); });
  }
  VariableDirectory* variable_directory() override {
    return guard_or<VariableDirectory*>("variable_directory", nullptr, [&] { return directory ? directory() : nullptr; });
  }
  bool is_defined(const char* name) override {
    return guard_or("is_defined", false, [&] { return defined && defined(view(name)); });
  }
  // The record still holds the previous reference's answer: it is always replaced.
  void expand_reference(const char* name, Record* value) override {
    guard("expand_reference", [&] {
      Value answer = reference ? reference(view(name)) : Value();
      replace(value, std::move(answer));
    });
  }
  bool specgroups_by_query(const char* q, NameVector* n) override { return names("specgroups_by_query", specgroups, q, n); }
  bool measurements_by_query(const char* q, NameVector* n) override { return names("measurements_by_query", measurements, q, n); }
  bool connections_by_query(const char* q, NameVector* n) override { return names("connections_by_query", connections, q, n); }
  bool aliases_by_query(const char* q, NameVector* n) override { return names("aliases_by_query", aliases, q, n); }
  bool active_connections(NameVector* n) override { return names("active_connections", active_conn, n); }
  bool inactive_connections(NameVector* n) override { return names("inactive_connections", inactive_conn, n); }
  bool active_specgroups(NameVector* n) override { return names("active_specgroups", active_groups, n); }
  bool inactive_specgroups(NameVector* n) override { return names("inactive_specgroups", inactive_groups, n); }
  bool active_measurements(NameVector* n) override { return names("active_measurements", active_meas, n); }
  bool inactive_measurements(NameVector* n) override { return names("inactive_measurements", inactive_meas, n); }
  int link_argument() override { return guard_or("link_argument", 0, [&] { return link ? link() : 0; }); }

 private:
  static std::string_view view(const char* text) noexcept { return text ? std::string_view(text) : std::string_view(); }
  static void replace(Record* target, Value answer) noexcept {
    if (target == nullptr) return;
    value_destroy(target);
    Record taken = answer.release_record();
    std::memcpy(static_cast<void*>(target), &taken, sizeof(Record));
  }
  static void put(const std::function<Value(std::string_view)>& fn, const char* name, Record* result) {
    if (fn) replace(result, fn(view(name)));
  }
  static void report(const char* slot, const char* what) noexcept {
    zinprintf(zinHisDev, "!! context: %s: %s\n", slot, what);
  }
  template <class F>
  static void guard(const char* slot, F&& body) noexcept {
    guard_or(slot, 0, [&] { body(); return 0; });
  }
  template <class R, class F>
  static R guard_or(const char* slot, R neutral, F&& body) noexcept {
    try {
      return body();
    } catch (const std::exception& e) {
      report(slot, e.what());
    } catch (...) {
      report(slot, "unknown exception");
    }
    return neutral;
  }
  // A false or failed answer leaves the vector empty: the library reads it only on true, but
  // a half-filled vector is freed either way.
  static bool names(const char* slot, const std::function<bool(std::string_view, NameVector&)>& fn,
                    const char* query, NameVector* out) noexcept {
    const bool ok = guard_or(slot, false, [&] { return fn && out && fn(view(query), *out); });
    if (!ok && out) out->clear();
    return ok;
  }
  static bool names(const char* slot, const std::function<bool(NameVector&)>& fn, NameVector* out) noexcept {
    const bool ok = guard_or(slot, false, [&] { return fn && out && fn(*out); });
    if (!ok && out) out->clear();
    return ok;
  }
};

}  // namespace zinvalue

#endif
