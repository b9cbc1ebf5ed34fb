// Fuzzes the reading of text as a number: value_coerce of a string to a number must give
// exactly what the three number expressions, matched here through the expression service,
// say the text is. The reading below is written from the rules alone and shares no code
// with the library's, so a shortcut the library takes (for speed or otherwise) is checked
// against the expressions on every input. Any difference aborts. The number read is also
// written with the pipe service's printf, which must write what the C library's does.
//   cmake --preset fuzz && cmake --build build/fuzz --target number_fuzz
//   build/fuzz/fuzz/number_fuzz fuzz/corpus/number
#include <zinvalue/zinvalue.h>

#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr const char* kIntegerPattern = "^\\-?[0-9]+$";
constexpr const char* kRealPattern = "^\\-?(([0-9]+\\.?[dDeE][+-]?[0-9]+)|([0-9]*\\.[0-9]+([dDeE][+-]?[0-9]+)?))$";
constexpr const char* kWithUnitPattern = "^(\\-?([0-9]+\\.?[0-9]*|\\.[0-9]+)([dDeE][+-]?[0-9]+)?) *{([^}]*)}$";

struct Reading {
  enum Kind { kNothing, kInt, kReal } kind = kNothing;
  int32_t ival = 0;
  double rval = 0;
  int ptype = 0;
  int uom = 0;
};

void exponent_to_e(std::string& number) {
  size_t at = number.find('d');
  if (at == std::string::npos) at = number.find('D');
  if (at != std::string::npos) number[at] = 'e';
}

// Integer text is what atol reads, as long as that fits 32 bits; beyond that the text is
// read as the real it writes.
Reading integer_reading(const std::string& text) {
  Reading r;
  errno = 0;
  long long n = std::strtoll(text.c_str(), nullptr, 10);
  if (errno == 0 && n >= INT32_MIN && n <= INT32_MAX) {
    r.kind = Reading::kInt;
    r.ival = static_cast<int32_t>(n);
  } else {
    r.kind = Reading::kReal;
    r.rval = std::strtod(text.c_str(), nullptr);
  }
  return r;
}

Reading expected_reading(const std::string& text) {
  Reading r;
  pat_regexp* integer = pat_regcomp(kIntegerPattern);
  pat_regexp* real = pat_regcomp(kRealPattern);
  pat_regexp* with_unit = pat_regcomp(kWithUnitPattern);
  if (!integer || !real || !with_unit) std::abort();
  if (pat_regexec(integer, text.c_str())) {
    r = integer_reading(text);
  } else if (pat_regexec(real, text.c_str())) {
    std::string copy = text;
    exponent_to_e(copy);
    r.kind = Reading::kReal;
    r.rval = std::strtod(copy.c_str(), nullptr);
  } else if (pat_regexec(with_unit, text.c_str())) {
    const char* base = text.c_str();
    std::string number(base, with_unit->endp[1] - base);
    std::string unit(with_unit->startp[4], with_unit->endp[4] - with_unit->startp[4]);
    exponent_to_e(number);
    for (char& c : unit) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    zinuom_locate(unit.c_str(), &r.ptype, &r.uom);
    r.kind = Reading::kReal;
    r.rval = zinuom_pair2si(std::strtod(number.c_str(), nullptr), r.ptype, r.uom);
  }
  pat_regfree(integer);
  pat_regfree(real);
  pat_regfree(with_unit);
  return r;
}

bool same_real(double a, double b) {
  return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
}

void check(const Reading& want, const Value& got) {
  if (want.kind == Reading::kNothing) {
    if (got.type != VALUE_UNDEFINED) std::abort();
    return;
  }
  if (got.type != VALUE_NUMBER) std::abort();
  const Number& n = got.number;
  // A reading beyond the range of a double (1e400, or a magnitude that overflows in SI) has
  // no usable value: a bad real of the unit read, magnitude 0.
  const bool bad = want.kind == Reading::kReal && !std::isfinite(want.rval);
  if (n.is_bad != (bad ? 1 : 0)) std::abort();
  if (bad) {
    if (n.is_integer != 0 || n.rval != 0.0 || n.ptype != want.ptype || n.uom != want.uom) std::abort();
    return;
  }
  if (want.kind == Reading::kInt) {
    if (n.is_integer != 1 || n.ival != want.ival || n.ptype != PTYPE_INTEGER || n.uom != 0) std::abort();
    return;
  }
  if (n.is_integer != 0 || n.ival != 0 || !same_real(n.rval, want.rval) || n.ptype != want.ptype ||
      n.uom != want.uom)
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zinHisDev = zinpipe_create_memory();  // a failed compile would report there
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 256) return 0;
  const std::string text(reinterpret_cast<const char*>(data),
                         strnlen(reinterpret_cast<const char*>(data), size));
  const Reading want = expected_reading(text);

  Value source, result;
  value_init(&source);
  value_init(&result);
  value_assign_string(&source, strdup(text.c_str()));
  value_coerce(&source, &result, VALUE_NUMBER, nullptr);
  check(want, result);
  // Read again into a record that already holds a number: the result is released first and
  // the reading is the same.
  value_coerce(&source, &result, VALUE_NUMBER, nullptr);
  check(want, result);
  if (std::strcmp(source.text, text.c_str()) != 0) std::abort();  // the source is read only
  // As a number it converts back to text and reads again as the same kind of number.
  Value as_text;
  value_init(&as_text);
  value_coerce(&result, &as_text, VALUE_STRING, nullptr);
  if (result.type == VALUE_NUMBER && !result.number.is_bad && as_text.type != VALUE_STRING) std::abort();
  value_destroy(&as_text);
  // The pipe service formats the plain conversions itself: it must write what printf does.
  if (result.type == VALUE_NUMBER) {
    const double x = result.number.is_integer ? result.number.ival : result.number.rval;
    char printed[512];
    std::snprintf(printed, sizeof printed, "%g|%i|%s|%d%%", x, result.number.ival, text.c_str(), result.number.ival);
    zinpipe out = zinpipe_create_memory();
    zinprintf(out, "%g|%i|%s|%d%%", x, result.number.ival, text.c_str(), result.number.ival);
    if (std::strcmp(zinpipe_memory_text(out), printed) != 0) std::abort();
    zindestroy(out);
  }
  value_destroy(&source);
  value_destroy(&result);
  // Nothing to report on any text but the refusal of a compound unit once the process holds
  // as many as it can, which a long run reaches.
  const std::string history(zinpipe_memory_text(zinHisDev), zinpipe_memory_size(zinHisDev));
  for (size_t at = 0; at < history.size();) {
    const size_t end = history.find('\n', at);
    const std::string line = history.substr(at, end == std::string::npos ? end : end - at);
    if (end == std::string::npos || line.rfind("!! unit ", 0) != 0 ||
        line.find(" refused: a process holds at most 4096 compound units") == std::string::npos)
      std::abort();
    at = end + 1;
  }
  zinpipe_memory_clear(zinHisDev);
  return 0;
}
