// quant: arithmetic on Number records with their physical dimensions.
//
// The rules (integers, units, bad results, comparisons) are documented beside each group of
// operations in this header by the service's implementation.
#ifndef ZIN_SERVICES_QUANT_H
#define ZIN_SERVICES_QUANT_H

#include <cstdint>

#include <services/zinapi.h>

// The marker ptypes and the integer ptype.
constexpr int PTYPE_SSI = -151;
constexpr int PTYPE_SI = -152;
constexpr int PTYPE_INTEGER = 44;

struct Number {
  int32_t ival;       // the value in integer form
  double rval;        // the value in real form, held in the ptype's base unit (SI)
  int16_t ptype;      // physical property type; 0 untyped
  int16_t uom;        // unit the number is shown in; 0 none chosen
  uint8_t is_integer;
  uint8_t is_bad;
};
static_assert(sizeof(Number) == 24, "Number is shared with hosts in this layout");

extern "C" {

// Binary operations write the complete result into out, which may be uninitialised.
ZIN_API int qtAdd(const Number* a, const Number* b, Number* out) noexcept;
ZIN_API int qtSub(const Number* a, const Number* b, Number* out) noexcept;
ZIN_API int qtMult(const Number* a, const Number* b, Number* out) noexcept;
ZIN_API int qtDiv(const Number* a, const Number* b, Number* out) noexcept;
ZIN_API int qtPow(const Number* a, const Number* b, Number* out) noexcept;

// One-argument operations replace the number in place.
ZIN_API int qtUminus(Number* n) noexcept;
ZIN_API int qtAbs(Number* n) noexcept;
ZIN_API int qtLog(Number* n) noexcept;
ZIN_API int qtLog10(Number* n) noexcept;
ZIN_API int qtSin(Number* n) noexcept;
ZIN_API int qtCos(Number* n) noexcept;
ZIN_API int qtTan(Number* n) noexcept;
ZIN_API int qtSqrt(Number* n) noexcept;
ZIN_API int qtExp(Number* n) noexcept;

ZIN_API int qtLess(const Number* a, const Number* b) noexcept;
ZIN_API int qtGreater(const Number* a, const Number* b) noexcept;
ZIN_API int qtEqual(const Number* a, const Number* b) noexcept;

// The unit of ptype in which n's rval is held; 1 means SI.
ZIN_API int qtBaseUom(const Number* n, int ptype) noexcept;

}  // extern "C"

#endif
