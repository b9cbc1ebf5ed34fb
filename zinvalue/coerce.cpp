// The coercion matrix, text read as numbers, numbers written as text, truth, and identifier
// resolution through the evaluation context.
//
// Text is read by the form the three number expressions give it, which numtext.cpp finds in
// one pass; expressions handed in by a caller other than the fixed ones are compiled, matched
// once and freed again. The readings of short texts by the fixed expressions are kept in a
// small table keyed by the text's bytes, since a script reads the same literals over and over.
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fastpath.h"
#include "internal.h"
#include "numtext.h"

namespace zv {

char* heap_printf(const char* format, ...) noexcept __attribute__((format(printf, 1, 2)));
double display_magnitude(double rval, int ptype, int uom, int base_uom) noexcept;
const char* unit_name(int ptype, int uom) noexcept;

}  // namespace zv

namespace {

constexpr const char* kModule = zv::kValueModule;

// Number text is formatted here first; longer text (a long unit name) is measured and
// formatted again into a heap block of exactly its size, never cut short.
constexpr size_t kNumberTextBuffer = 128;

constexpr char kNoIntegerExpression[] =
    "!!! value_coerce: Unable to make regular expression for integer\n";
constexpr char kNoRealExpression[] = "!!! value_coerce: Unable to make regular expression for real\n";
constexpr char kNoUnitExpression[] =
    "!!! value_coerce: Unable to make regular expression for real with UOM\n";

// A compiled expression for the length of one matching step; freed on every way out.
class CompiledExpression {
 public:
  explicit CompiledExpression(const char* expression) noexcept : compiled_(pat_regcomp(expression)) {}
  ~CompiledExpression() {
    if (compiled_) pat_regfree(compiled_);
  }
  CompiledExpression(const CompiledExpression&) = delete;
  CompiledExpression& operator=(const CompiledExpression&) = delete;

  explicit operator bool() const noexcept { return compiled_ != nullptr; }
  bool matches(const char* subject) noexcept { return pat_regexec(compiled_, subject) != 0; }
  const pat_regexp& spans() const noexcept { return *compiled_; }

 private:
  pat_regexp* compiled_;
};

void report_compile_failure(const char* line) noexcept {
  zv::history_write(line, std::strlen(line));
  const char* reason = pat_get_regerr();
  zv::history("!!! value_coerce: %s\n", reason ? reason : "");
}

// A writable copy of a text: on the stack when short, else on the heap; freed with the
// scope. data() is null only when the heap had no room.
class ScratchText {
 public:
  ScratchText(const char* text, size_t length) noexcept
      : data_(length < sizeof small_ ? small_ : static_cast<char*>(std::malloc(length + 1))) {
    if (data_) std::memcpy(data_, text, length + 1);
  }
  ~ScratchText() {
    if (data_ != small_) std::free(data_);
  }
  ScratchText(const ScratchText&) = delete;
  ScratchText& operator=(const ScratchText&) = delete;
  char* data() noexcept { return data_; }

 private:
  char small_[64];
  char* data_;
};

// Scripts may write the exponent with d or D (Fortran style); the C reader wants e.
void exponent_letter_to_e(char* number) noexcept {
  char* letter = std::strchr(number, 'd');
  if (!letter) letter = std::strchr(number, 'D');
  if (letter) *letter = 'e';
}

// Integer text (matched as an optional '-' and digits) that fits 32 bits. Read as atol
// reads: up to the first character that is not a digit. Leading zeros are skipped, so that
// any length is read in one pass without overflow.
bool fits_int32(const char* text, int32_t* out) noexcept {
  const char* p = text;
  bool negative = *p == '-';
  if (negative) ++p;
  while (*p == '0') ++p;
  int64_t magnitude = 0;
  for (int digits = 0; *p >= '0' && *p <= '9'; ++p, ++digits) {
    if (digits == 10) return false;  // eleven significant digits never fit
    magnitude = magnitude * 10 + (*p - '0');
  }
  int64_t value = negative ? -magnitude : magnitude;
  if (value < INT32_MIN || value > INT32_MAX) return false;
  *out = static_cast<int32_t>(value);
  return true;
}

// A magnitude beyond the range of a double ('1e400', or a reading that overflows on its way
// to SI) has no usable value: it reads as a bad number rather than as an infinity that would
// pass for a good one.
void assign_reading(Value* result, double magnitude, int ptype, int uom) noexcept {
  if (std::isfinite(magnitude)) {
    if (result->type == VALUE_UNDEFINED && value_okay(result)) {
      // Cleared, as every caller hands it: what value_assign_double stores in it.
      zv::set_number(result, Number{0, magnitude, static_cast<int16_t>(ptype), static_cast<int16_t>(uom), 0, 0});
      return;
    }
    value_assign_double(result, magnitude, ptype, uom);
    return;
  }
  const Number bad{0, 0.0, static_cast<int16_t>(ptype), static_cast<int16_t>(uom), 0, 1};
  value_assign_number(result, &bad);
}

// Integer text that does not fit 32 bits is read as the real it writes (untyped, as real
// text is) instead of wrapping to an unrelated integer.
void read_integer_text(const char* text, Value* result) noexcept {
  int32_t n = 0;
  if (fits_int32(text, &n)) {
    value_assign_int(result, n);
  } else {
    assign_reading(result, std::strtod(text, nullptr), 0, 0);
  }
}

void read_real_text(const char* text, Value* result) noexcept {
  if (!std::strpbrk(text, "dD")) {
    assign_reading(result, std::strtod(text, nullptr), 0, 0);
    return;
  }
  ScratchText copy(text, std::strlen(text));
  if (!copy.data()) return;
  exponent_letter_to_e(copy.data());
  assign_reading(result, std::strtod(copy.data(), nullptr), 0, 0);
}

// The match spans of the unit expression locate the number and the unit text inside the
// subject; both are cut out of one copy of it.
void read_unit_parts(const char* text, size_t number_end, size_t unit_start, size_t unit_end,
                     Value* result) noexcept;

void read_unit_text(const char* text, const pat_regexp& spans, Value* result) noexcept {
  if (!spans.endp[1] || !spans.startp[4] || !spans.endp[4]) return;
  read_unit_parts(text, static_cast<size_t>(spans.endp[1] - text), static_cast<size_t>(spans.startp[4] - text),
                  static_cast<size_t>(spans.endp[4] - text), result);
}

void read_unit_parts(const char* text, size_t number_end, size_t unit_start, size_t unit_end,
                     Value* result) noexcept {
  ScratchText copy(text, std::strlen(text));
  char* number = copy.data();
  if (!number) return;
  number[number_end] = '\0';
  number[unit_end] = '\0';
  exponent_letter_to_e(number);
  char* unit = number + unit_start;
  sx_upper_case(unit);
  int ptype = 0;
  int uom = 0;
  zinuom_locate(unit, &ptype, &uom);  // unknown text leaves unit 0, which converts as SI
  const double magnitude = zinuom_pair2si(std::strtod(number, nullptr), ptype, uom);
  assign_reading(result, magnitude, ptype, uom);
}

// ---- Number text and truth ------------------------------------------------------------------

char* number_text(const Number& n) noexcept {
  if (n.is_bad) return nullptr;
  if (n.is_integer) return zv::heap_printf("%i", n.ival);
  if (n.ptype == PTYPE_SI && zinuom_uom_name(n.ptype, n.uom) == nullptr)
    return zv::heap_printf("%.15g {%s}", n.rval, "SI");
  if (n.ptype == PTYPE_SSI) return zv::heap_printf("%.15g {%s}", n.rval, "SSI");
  const char* name = zv::unit_name(n.ptype, n.uom);
  const int base = qtBaseUom(&n, n.ptype);
  return zv::heap_printf("%.15g {%s}", zv::display_magnitude(n.rval, n.ptype, n.uom, base), name);
}

bool number_truth(const Value& v) noexcept {
  const Number& n = v.number;
  if (n.is_bad) return false;
  if (n.is_integer) return n.ival != 0;
  return n.rval < 0.0 || n.rval > 0.0;  // a NaN compares with nothing: FALSE
}
bool string_truth(const Value& v) noexcept { return v.text && v.text[0] != '\0'; }
bool list_truth(const Value& v) noexcept { return ch_length(v.list) != 0; }
bool range_truth(const Value& v) noexcept {
  return v.range.low <= v.range.high && !(v.range.low == 0 && v.range.high == 0);
}
bool always_false(const Value&) noexcept { return false; }

// ---- The matrix -------------------------------------------------------------------------------

// One cell. The source is read only (the pointer type is the library's); the result
// arrives undefined and stays so when the cell cannot convert this particular value.
using Conversion = void (*)(Value* source, Value* result, int target, EvalContext* context) noexcept;

template <bool (*Truth)(const Value&) noexcept>
void as_logical(Value* source, Value* result, int, EvalContext*) noexcept {
  value_assign_logical(result, Truth(*source) ? 1 : 0);
}

void string_to_number(Value* source, Value* result, int, EvalContext*) noexcept {
  if (source->text) zv::text_to_number(source->text, result, zv::kNumberExpressions);
}

void number_to_string(Value* source, Value* result, int, EvalContext*) noexcept {
  if (char* text = number_text(source->number)) value_assign_string(result, text);
}

void logical_to_string(Value* source, Value* result, int, EvalContext*) noexcept {
  if (char* text = strdup(source->logical ? "TRUE" : "FALSE")) value_assign_string(result, text);
}

// An identifier's own name, never resolved for this target.
void identifier_to_string(Value* source, Value* result, int, EvalContext*) noexcept {
  if (!source->text) return;
  if (char* text = strdup(source->text)) value_assign_string(result, text);
}

void glob_to_regexp(Value* source, Value* result, int, EvalContext*) noexcept {
  if (!source->text) return;
  if (char* pattern = sx_glob_to_regexp(source->text)) value_assign_regexp(result, pattern);
}

// What a context answers is a fresh record no one else holds: it moves into place instead of
// being copied. A record that is not valid goes through value_copy, which reports it.
void take_resolved(Value* resolved, Value* into) noexcept {
  if (!value_okay(resolved)) {
    value_copy(resolved, into);
    return;
  }
  value_destroy(into);
  *into = *resolved;
  std::memset(static_cast<void*>(resolved), 0, sizeof *resolved);
}

// Resolved straight into the record the conversion reads, without a copy of the identifier;
// an identifier that resolves to another identifier converts to nothing.
void by_resolution(Value* source, Value* result, int target, EvalContext* context) noexcept {
  if (!context || !source->text) return;
  zv::TempValue resolved;
  context->resolve_identifier(source->text, resolved.get());
  // A plain name that names nothing stays the identifier it was, which converts to nothing.
  if (resolved->type == VALUE_UNDEFINED && !std::strchr(source->text, '.')) return;
  if (resolved->type == VALUE_IDENTIFIER || !value_okay(resolved.get())) {
    zv::TempValue named;
    take_resolved(resolved.get(), named.get());
    if (named->type != VALUE_IDENTIFIER) value_coerce(named.get(), result, target, context);
    return;
  }
  if (resolved->type == target) {
    take_resolved(resolved.get(), result);
    return;
  }
  value_coerce(resolved.get(), result, target, context);
}

enum Column { kToNumber, kToString, kToLogical, kToRegexp, kToOther, kColumns };

constexpr Column column_of(int target) noexcept {
  switch (target) {
    case VALUE_NUMBER: return kToNumber;
    case VALUE_STRING: return kToString;
    case VALUE_LOGICAL: return kToLogical;
    case VALUE_REGEXP: return kToRegexp;
    default: return kToOther;
  }
}

struct MatrixRow {
  ValueType source;
  Conversion to[kColumns];  // null: no conversion, the result stays undefined
};

// Same-type pairs never reach the table (they are deep copies), so their cells are empty.
constexpr Conversion kNone = nullptr;
constexpr MatrixRow kMatrix[] = {
    // source             to number         to string             to logical                to regexp       to any other
    {VALUE_UNDEFINED,     {kNone,            kNone,                as_logical<always_false>, kNone,          kNone}},
    {VALUE_NUMBER,        {kNone,            number_to_string,     as_logical<number_truth>, kNone,          kNone}},
    {VALUE_STRING,        {string_to_number, kNone,                as_logical<string_truth>, kNone,          kNone}},
    {VALUE_IDENTIFIER,    {by_resolution,    identifier_to_string, by_resolution,            by_resolution,  by_resolution}},
    {VALUE_REGEXP,        {kNone,            kNone,                kNone,                    kNone,          kNone}},
    {VALUE_GLOB,          {kNone,            kNone,                kNone,                    glob_to_regexp, kNone}},
    {VALUE_LOGICAL,       {kNone,            logical_to_string,    kNone,                    kNone,          kNone}},
    {VALUE_PIPE,          {kNone,            kNone,                kNone,                    kNone,          kNone}},
    {VALUE_LIST,          {kNone,            kNone,                as_logical<list_truth>,   kNone,          kNone}},
    {VALUE_RANGE,         {kNone,            kNone,                as_logical<range_truth>,  kNone,          kNone}},
    {VALUE_ENUMERATION,   {kNone,            kNone,                kNone,                    kNone,          kNone}},
    {VALUE_BOUNDEDNUMBER, {kNone,            kNone,                kNone,                    kNone,          kNone}},
};

static_assert(zv::rows_in_order<&MatrixRow::source>(kMatrix, zv::kTypeCount),
              "one matrix row per type code, in code order");

void coerce(Value* source, Value* result, int target, EvalContext* context) noexcept {
  value_destroy(result);
  if (target == VALUE_UNDEFINED || !zv::known_type(target) || !zv::known_type(source->type)) return;
  if (source->type == target) {
    value_copy(source, result);
    return;
  }
  if (Conversion convert = kMatrix[source->type].to[column_of(target)]) {
    convert(source, result, target, context);
  }
}

void deref(Value* v, EvalContext* context) noexcept {
  if (!context || v->type != VALUE_IDENTIFIER || !v->text) return;
  zv::TempValue resolved;
  context->resolve_identifier(v->text, resolved.get());
  // A qualified name that names nothing is gone; a plain one stays the identifier it was.
  if (resolved->type != VALUE_UNDEFINED || std::strchr(v->text, '.')) take_resolved(resolved.get(), v);
}

// The fixed expressions always compile, and their answer is found without them.
void read_by_shape(const char* text, Value* result) noexcept {
  const zv::NumberShape shape = zv::number_shape(text);
  switch (shape.form) {
    case zv::NumberForm::kInteger: read_integer_text(text, result); return;
    case zv::NumberForm::kReal: read_real_text(text, result); return;
    case zv::NumberForm::kWithUnit:
      read_unit_parts(text, shape.number_end, shape.unit_start, shape.unit_end, result);
      return;
    case zv::NumberForm::kNone: return;
  }
}

// ---- Readings kept --------------------------------------------------------------------------
//
// Keyed by the text's bytes, never by its address: a host may rewrite a text in place, or free
// it and get the same block back for another. A reading also depends on the ambient pressure
// (a gauge unit counts from it), and a host may write that straight into the unit service's
// variable, so each reading keeps the pressure it was made at and counts only while it stands.
// Texts this short are read without the heap (their scratch copy lives on the stack), so no
// reading kept here is one that a failed allocation cut short.

constexpr size_t kKeptTextMax = 26;
constexpr size_t kKeptSlots = 64;  // a power of two

struct KeptReading {
  uint32_t hash;
  uint8_t length;  // 0: a free slot (empty text is never kept)
  bool is_number;
  char text[kKeptTextMax];  // not NUL-terminated
  uint64_t ambient_bits;
  Number number;
};
static_assert(sizeof(KeptReading) == 64, "one cache line a reading");

alignas(64) KeptReading kept_readings[kKeptSlots];

uint64_t ambient_bits() noexcept {
  uint64_t bits;
  std::memcpy(&bits, &ptab_ambient_pressure, sizeof bits);
  return bits;
}

// FNV-1a of the text and its length, or false when it is empty or too long to keep.
bool kept_key(const char* text, uint32_t* hash, size_t* length) noexcept {
  uint32_t h = 2166136261u;
  size_t n = 0;
  for (; text[n] != '\0'; ++n) {
    if (n == kKeptTextMax) return false;
    h = (h ^ static_cast<unsigned char>(text[n])) * 16777619u;
  }
  *hash = h;
  *length = n;
  return n != 0;
}

KeptReading& slot_of(uint32_t hash) noexcept { return kept_readings[(hash ^ hash >> 15) & (kKeptSlots - 1)]; }

// The reading of a text short enough to keep, from the table or made and kept now.
bool kept_reading(const char* text, uint32_t hash, size_t length, Number* out) noexcept {
  KeptReading& slot = slot_of(hash);
  const uint64_t ambient = ambient_bits();
  if (slot.length == length && slot.hash == hash && slot.ambient_bits == ambient &&
      std::memcmp(slot.text, text, length) == 0) {
    *out = slot.number;
    return slot.is_number;
  }
  zv::TempValue reading;
  read_by_shape(text, reading.get());
  slot.hash = hash;
  slot.length = static_cast<uint8_t>(length);
  std::memcpy(slot.text, text, length);
  slot.ambient_bits = ambient;
  slot.is_number = reading->type == VALUE_NUMBER;
  slot.number = slot.is_number ? reading->number : Number{};
  *out = slot.number;
  return slot.is_number;
}

// Stores a reading as value_assign_number would.
void deliver(Value* result, const Number& n) noexcept {
  if (result->type == VALUE_UNDEFINED && value_okay(result)) {
    zv::set_number(result, n);  // cleared, as every caller hands it
    return;
  }
  value_assign_number(result, &n);
}

}  // namespace

namespace zv {

bool read_number_text(const char* text, Number* out) noexcept {
  uint32_t hash;
  size_t length;
  if (kept_key(text, &hash, &length)) return kept_reading(text, hash, length, out);
  TempValue reading;
  read_by_shape(text, reading.get());
  if (reading->type != VALUE_NUMBER) return false;
  *out = reading->number;
  return true;
}

void text_to_number(const char* text, Value* result, const NumberExpressions& expressions) noexcept {
  if (&expressions == &kNumberExpressions) {
    uint32_t hash;
    size_t length;
    if (!kept_key(text, &hash, &length)) {
      read_by_shape(text, result);
      return;
    }
    Number n;
    if (kept_reading(text, hash, length, &n)) deliver(result, n);
    return;
  }
  {
    CompiledExpression integer(expressions.integer);
    if (!integer) {
      report_compile_failure(kNoIntegerExpression);
    } else if (integer.matches(text)) {
      read_integer_text(text, result);
      return;
    }
  }
  {
    CompiledExpression real(expressions.real);
    if (!real) {
      report_compile_failure(kNoRealExpression);
    } else if (real.matches(text)) {
      read_real_text(text, result);
      return;
    }
  }
  CompiledExpression with_unit(expressions.with_unit);
  if (!with_unit) {
    report_compile_failure(kNoUnitExpression);
    return;
  }
  if (with_unit.matches(text)) read_unit_text(text, with_unit.spans(), result);
}

// A new heap text holding the whole formatted result (null when the heap has no room).
char* heap_printf(const char* format, ...) noexcept {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  char buffer[kNumberTextBuffer];
  const int needed = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  char* text = nullptr;
  if (needed >= 0 && static_cast<size_t>(needed) < sizeof buffer) {
    text = strdup(buffer);
  } else if (needed >= 0) {
    text = static_cast<char*>(std::malloc(static_cast<size_t>(needed) + 1));
    if (text) std::vsnprintf(text, static_cast<size_t>(needed) + 1, format, again);
  }
  va_end(again);
  return text;
}

// The magnitude of a real in its display unit: rval is held in the ptype's base unit.
double display_magnitude(double rval, int ptype, int uom, int base_uom) noexcept {
  if (base_uom == 1) return zinuom_si2pair(rval, ptype, uom);
  return zinuom_si2pair(zinuom_pair2si(rval, ptype, base_uom), ptype, uom);
}

// The unit service gives no name for codes it does not know; such a number is written with
// an empty unit, "2.5 {}", rather than handing a null text to the formatter.
const char* unit_name(int ptype, int uom) noexcept {
  const char* name = zinuom_uom_name(ptype, uom);
  return name ? name : "";
}

}  // namespace zv

extern "C" {

void value_deref(Value* v, EvalContext* context) noexcept {
  ZV_CHECK(value_okay(v), "!!! value_deref: bad argument");
  if (v) deref(v, context);
}

void value_coerce(Value* source, Value* result, int target_type, EvalContext* context) noexcept {
  ZV_CHECK(value_okay(source), "!!! value_coerce: arg is a bad value");
  ZV_CHECK(value_okay(result), "!!! value_coerce: result is a bad value");
  if (!source || !result) return;
  zv::Detached from(source, result);  // an item of the result's own list
  coerce(from.get(), result, target_type, context);
}

}  // extern "C"
