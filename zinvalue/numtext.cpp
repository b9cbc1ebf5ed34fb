// Number text: which of the three forms a text takes, found in one pass.
//
// Every form is anchored at both ends and built of runs that cannot overlap (digits, one
// point, one exponent, blanks, a braced unit), so each text has one parse: the number ends
// at the first byte that cannot continue it, and the unit text runs from the first '{' after
// the blanks to the first '}', which must be the last byte. The expressions are still the
// definition; number_shape_by_expressions matches them, for the tests and the fuzzer.
#include "numtext.h"

#include <zinvalue/services/pattern.h>

namespace zv {

extern const NumberExpressions kNumberExpressions = {
    "^\\-?[0-9]+$",
    "^\\-?(([0-9]+\\.?[dDeE][+-]?[0-9]+)|([0-9]*\\.[0-9]+([dDeE][+-]?[0-9]+)?))$",
    "^(\\-?([0-9]+\\.?[0-9]*|\\.[0-9]+)([dDeE][+-]?[0-9]+)?) *{([^}]*)}$",
};

namespace {

bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }
bool is_exponent_letter(char c) noexcept { return c == 'd' || c == 'D' || c == 'e' || c == 'E'; }

size_t digits_at(const char* p) noexcept {
  size_t n = 0;
  while (is_digit(p[n])) ++n;
  return n;
}

constexpr NumberShape kNoNumber{NumberForm::kNone, 0, 0, 0};

}  // namespace

NumberShape number_shape(const char* text) noexcept {
  const char* p = text;
  if (*p == '-') ++p;
  const size_t whole_digits = digits_at(p);
  p += whole_digits;
  const bool point = *p == '.';
  if (point) ++p;
  const size_t fraction_digits = digits_at(p);
  p += fraction_digits;
  // Every form needs digits before the point, or a point followed by digits.
  if (whole_digits == 0 && fraction_digits == 0) return kNoNumber;
  bool exponent = false;
  if (is_exponent_letter(*p)) {
    const char* q = p + 1;
    if (*q == '+' || *q == '-') ++q;
    if (const size_t n = digits_at(q)) {
      exponent = true;
      p = q + n;
    }
  }
  if (*p == '\0') {
    if (!point && !exponent) return {NumberForm::kInteger, 0, 0, 0};
    // digits, an optional point and an exponent; or a point followed by digits, with an
    // optional exponent ("1." and "1.e" are neither)
    const bool real = (whole_digits > 0 && fraction_digits == 0 && exponent) || (point && fraction_digits > 0);
    return real ? NumberShape{NumberForm::kReal, 0, 0, 0} : kNoNumber;
  }
  const size_t number_end = static_cast<size_t>(p - text);
  while (*p == ' ') ++p;
  if (*p != '{') return kNoNumber;
  const char* unit = p + 1;
  const char* close = unit;
  while (*close != '\0' && *close != '}') ++close;
  if (*close != '}' || close[1] != '\0') return kNoNumber;
  return {NumberForm::kWithUnit, number_end, static_cast<size_t>(unit - text),
          static_cast<size_t>(close - text)};
}

NumberShape number_shape_by_expressions(const char* text) noexcept {
  const char* const forms[] = {kNumberExpressions.integer, kNumberExpressions.real,
                               kNumberExpressions.with_unit};
  const NumberForm shapes[] = {NumberForm::kInteger, NumberForm::kReal, NumberForm::kWithUnit};
  for (int i = 0; i < 3; ++i) {
    pat_regexp* compiled = pat_regcomp(forms[i]);
    if (compiled == nullptr) return kNoNumber;
    NumberShape shape = kNoNumber;
    if (pat_regexec(compiled, text) != 0) {
      shape.form = shapes[i];
      if (shapes[i] == NumberForm::kWithUnit) {
        shape.number_end = static_cast<size_t>(compiled->endp[1] - text);
        shape.unit_start = static_cast<size_t>(compiled->startp[4] - text);
        shape.unit_end = static_cast<size_t>(compiled->endp[4] - text);
      }
    }
    pat_regfree(compiled);
    if (shape.form != NumberForm::kNone) return shape;
  }
  return kNoNumber;
}

}  // namespace zv
