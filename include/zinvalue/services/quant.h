// quant: arithmetic on Number records with their physical dimensions.
//
// Representation. A real's rval is always its SI magnitude (qtBaseUom is 1); its uom only
// says how it is shown. Offsets and the ambient pressure of gauge units apply when a magnitude
// is read in or shown in a unit, never in arithmetic. An integer (is_integer) is a plain
// number whatever its ptype; so is a real of ptype 0 (untyped) or 44. Reals of ptypes 1 to 45
// and of the two markers are typed; any other ptype makes an operand bad.
//
// Markers. PTYPE_SI marks a product or quotient whose dimension no named ptype has; its ival
// holds that dimension packed (five bits per M L T Θ N I exponent, biased by 16, exponents
// -15..15), so that a later product can find a named ptype again: (kg*m)/m is a MASS. A
// PTYPE_SI number with ival 0 is of unknown dimension unless its uom is a compound unit of
// the unit service (3 {KG/M2} read from text), whose dimension it then has. PTYPE_SSI marks
// an SI magnitude whose dimension is unknown: one whose exponents left the packable range, or
// one a host made.
// Unknown dimensions go on through products, quotients and whole powers (the result is
// PTYPE_SSI), add to and compare with unknown dimensions only, and make sqrt and
// fractional powers bad. A PTYPE_SI result is shown in the SI compound of its dimension
// (KG/M2, 1/M: a unit of this process, 0 when the process holds no more); PTYPE_SSI results
// show no unit (uom 0).
//
// Results. Binary operations write the complete result into out (which may be an operand or
// uninitialised); one-argument operations replace the number in place. Every field, padding
// included, is written. They return 1 for a good result and 0 for a bad one. A bad result is
// is_bad 1 with ival 0, rval 0, ptype 0, uom 0, is_integer 0. An integer result has ptype 44,
// uom 0 and rval equal to ival. A bad operand, a null operand, an integer division by zero,
// the logarithm of a non-positive number, a NaN or infinite result and any mixing that the
// rules below refuse give a bad result. A null out (or null argument) writes nothing.
//
// Integers stay integers under +, - and * while the result fits 32 bits and become untyped
// reals when it does not; / gives an integer only for an exact quotient (8/2 is 4, 7/2 is
// the real 3.5, INT32_MIN/-1 the real 2147483648); ** of two integers with a non-negative
// exponent stays integer while it fits. -INT32_MIN and abs(INT32_MIN) become reals.
//
// + and -. Two plain numbers: a plain result (untyped, keeping the left real's unit). A plain
// number beside a typed one is a difference in the typed number's display unit (no offset,
// no gauge): T + 5 with T shown as 20 C is 25 C, P + 1 with P in BARG adds 1 bar; the result
// takes the typed number's ptype and unit. Two typed numbers need one dimension and give the
// left's ptype and unit, except that for temperatures (T, ΔT) and pressures (P, ΔP):
// T - T is a ΔT, shown in the difference unit of the left's name (DELTA before a temperature
// scale's: C - C shows in DELTAC), or of its scale for pressures (PSIG - PSIA shows in PSI);
// T ± ΔT is a T; ΔT + T is a T, shown in the left's unit name where T has it (DELTAF + C
// shows in F), else in the right's unit; ΔT ± ΔT is a ΔT; T + T, ΔT - T and plain - T
// are bad (write T1 + (T2 - T1)/2 for a mean).
//
// * and /. By a plain number: the other operand is scaled and keeps its ptype and unit
// (2 * 3 LB is 6 LB). Scaling acts on the SI magnitude, so twice an absolute temperature is
// twice its kelvins (2 * 20 C is 313.15 C) and twice an absolute pressure twice its pascals,
// as the gas laws need. A plain number divided by a typed one, and two typed numbers, multiply
// dimensions: the result takes the ptype of that dimension, shown in its SI unit (uom 1).
// Where ptypes share a dimension, products take TEMPERATURE_DIFFERENCE for Θ (Q/UA is a
// difference), PRESSURE_DIFFERENCE for M L-1 T-2 and untyped for a pure number (not FRACTION
// or ANGLE); a dimension without a ptype gives PTYPE_SI. KMOL/H * KG/KMOL is a MASS_FLOW,
// W/M2-K * M2 a UA, UA * K a POWER, 1/(W/M2-K) a FOULING_FACTOR, PA/M a PRESSURE_GRADIENT,
// J/S a POWER. Absolute temperatures enter products in kelvin from absolute zero.
//
// Powers. The exponent must be a pure number (plain, or typed and dimensionless, read in SI).
// A whole exponent scales a typed base's dimension (x**1 keeps the number as it is, x**0 is
// the untyped 1). A fractional one within 1e-12 of p/q, q at most 6, scales it by p/q when
// every exponent then stays whole ((8 M3)**(1/3) is 2 M, (4 M2)**0.5 is 2 M, an odd root of a
// negative number is negative); any other fractional exponent of a typed number, and any of
// an unknown dimension, is bad. qtSqrt of a
// typed number halves its dimension when every exponent is even (M2 gives M) and is bad
// otherwise; of a plain number it is the plain root (bad for a negative number).
//
// Functions. qtUminus negates the SI magnitude and keeps ptype and unit; an absolute
// temperature or pressure cannot be negated (it would lie below zero) and gives bad. qtAbs
// takes the absolute SI magnitude, so it leaves an absolute temperature as it is. qtLog,
// qtLog10 and qtExp take plain numbers and dimensionless typed ones (FRACTION 50 % is 0.5);
// qtSin, qtCos and qtTan take plain numbers as radians and ANGLE numbers in any unit. Their
// results are plain reals; any other typed argument is bad.
//
// Comparisons answer 1 or 0. Numbers that cannot be compared (a bad operand, different
// dimensions, a known with an unknown dimension) are neither less, greater nor equal. Typed
// numbers compare by SI magnitude. A plain number beside a typed one is read as a value in the
// typed number's display unit, offset and gauge included (T > 100 with T in C asks for
// 100 C). Equality compares the SI magnitudes exactly, with no tolerance; a NaN equals nothing.
#ifndef ZIN_SERVICES_QUANT_H
#define ZIN_SERVICES_QUANT_H

#ifdef __cplusplus
#include <cstdint>
#else
#include <stdint.h>
#endif

#include <zinvalue/services/zinapi.h>
#include <zinvalue/services/zinuom.h>  // the ptype codes, PTYPE_INTEGER and the markers

typedef struct Number Number;
struct Number {
  int32_t ival;       // the value in integer form
  double rval;        // the value in real form, held in the ptype's base unit (SI)
  int16_t ptype;      // physical property type; 0 untyped
  int16_t uom;        // unit the number is shown in; 0 none chosen
  uint8_t is_integer;
  uint8_t is_bad;
};
static_assert(sizeof(Number) == 24, "Number is shared with hosts in this layout");

#ifdef __cplusplus
extern "C" {
#endif

// Binary operations write the complete result into out, which may be uninitialised or one of
// the operands.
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

// The unit of ptype in which n's rval is held: always 1, since rval is always SI.
ZIN_API int qtBaseUom(const Number* n, int ptype) noexcept;

#ifdef __cplusplus
}  // extern "C"
#endif

#endif
