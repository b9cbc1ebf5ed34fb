// Private to the library: the three forms a number text may take, the expressions that
// define them, and the reader that finds the form without the expression service.
#ifndef ZINVALUE_NUMTEXT_H
#define ZINVALUE_NUMTEXT_H

#include <cstddef>
#include <cstdint>

struct Value;
struct Number;

namespace zv {

// The three forms, tried in this order. A parameter of the reader in coerce.cpp rather
// than a constant inside it, so that the report of an expression that will not compile can
// be exercised with a real compile failure.
struct NumberExpressions {
  const char* integer;
  const char* real;
  const char* with_unit;  // sub-expressions: 1 number, 2 mantissa, 3 exponent, 4 unit text
};

extern const NumberExpressions kNumberExpressions;

enum class NumberForm : uint8_t { kNone, kInteger, kReal, kWithUnit };

// Which expression a text matches first and, for a number with a unit, where sub-matches
// 1 (the number) and 4 (the unit text) lie, as byte offsets from the start of the text.
struct NumberShape {
  NumberForm form;
  size_t number_end;
  size_t unit_start;
  size_t unit_end;
};

inline bool operator==(const NumberShape& a, const NumberShape& b) noexcept {
  return a.form == b.form && a.number_end == b.number_end && a.unit_start == b.unit_start &&
         a.unit_end == b.unit_end;
}

// One pass over the text, with no expression compiled or matched: the same answer as
// number_shape_by_expressions for every text.
NumberShape number_shape(const char* text) noexcept;

// The answer of the expressions themselves, compiled and matched in turn: the definition
// that number_shape is checked against. kNone also when one of them will not compile.
NumberShape number_shape_by_expressions(const char* text) noexcept;

// Reads text as a number into result (undefined when it is none), by the form the given
// expressions find (coerce.cpp). With kNumberExpressions the form comes from number_shape.
void text_to_number(const char* text, Value* result, const NumberExpressions& expressions) noexcept;

// The reading of text by the fixed expressions as a Number alone; false when it is none.
// Short texts are answered from the readings kept, as text_to_number answers them.
bool read_number_text(const char* text, Number* out) noexcept;

}  // namespace zv

#endif
