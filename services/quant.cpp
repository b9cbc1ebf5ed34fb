// Number arithmetic with physical dimensions; the rules are stated in quant.h.
//
// Every operation reads its operands into Operand records first and only then writes the
// result, so the result may be one of the operands. Results are written whole (padding
// included) by write(), so that no field is ever left from before.
#include <zinvalue/services/quant.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include <zinvalue/services/zinuom.h>
#include "quant_kind.h"
#include "zinuom_table.h"

namespace zv {
namespace {

// ---- Dimensions ------------------------------------------------------------------------------
// A PTYPE_SI number keeps its dimension in ival: five bits per exponent, biased by 16, for
// exponents -15..15. A packed dimension is therefore never 0, and 0 reads as unknown.
constexpr int kDimBits = 5, kDimBias = 16, kDimMax = 15;

struct Dim {
  int8_t e[kDimCount];
  bool known;
};

constexpr Dim kUnknownDim{{0, 0, 0, 0, 0, 0}, false};
constexpr Dim kNoDim{{0, 0, 0, 0, 0, 0}, true};

int32_t pack(const Dim& d) noexcept {
  int32_t packed = 0;
  for (int i = 0; i < kDimCount; ++i) packed |= (d.e[i] + kDimBias) << (kDimBits * i);
  return packed;
}

Dim unpack(int32_t packed) noexcept {
  if (packed <= 0 || packed >= (1 << (kDimBits * kDimCount))) return kUnknownDim;
  Dim d = kNoDim;
  for (int i = 0; i < kDimCount; ++i) {
    int field = (packed >> (kDimBits * i)) & ((1 << kDimBits) - 1);
    if (field == 0) return kUnknownDim;
    d.e[i] = static_cast<int8_t>(field - kDimBias);
  }
  return d;
}

Dim dim_of_ptype(int ptype) noexcept {
  Dim d = kNoDim;
  std::memcpy(d.e, kPtypeRows[ptype].dim, sizeof d.e);
  return d;
}

// a + factor * b, exponent by exponent; unknown when either is, or when an exponent leaves
// the packable range.
Dim combine(const Dim& a, const Dim& b, double factor) noexcept {
  if (!a.known || !b.known) return kUnknownDim;
  Dim d = kNoDim;
  for (int i = 0; i < kDimCount; ++i) {
    double e = a.e[i] + factor * b.e[i];
    if (!(std::fabs(e) <= kDimMax)) return kUnknownDim;
    d.e[i] = static_cast<int8_t>(e);
  }
  return d;
}

bool same_dim(const Dim& a, const Dim& b) noexcept {
  if (!a.known || !b.known) return !a.known && !b.known;
  return std::memcmp(a.e, b.e, sizeof a.e) == 0;
}

// The ptype that products of this dimension take: the one flagged in the table, else
// PTYPE_SI.
int ptype_of_dim(const Dim& d) noexcept {
  for (int p = 0; p < kPtypeCount; ++p)
    if (kPtypeRows[p].product && std::memcmp(kPtypeRows[p].dim, d.e, sizeof d.e) == 0) return p;
  return PTYPE_SI;
}

bool is_absolute(int ptype) noexcept { return ptype == kTemperature || ptype == kPressure; }

int difference_of(int ptype) noexcept {
  return ptype == kTemperature ? kTemperatureDifference : kPressureDifference;
}

// 1 for temperatures, 2 for pressures, 0 for the rest.
int family_of(int ptype) noexcept {
  if (ptype == kTemperature || ptype == kTemperatureDifference) return 1;
  if (ptype == kPressure || ptype == kPressureDifference) return 2;
  return 0;
}

// ---- Operands and results --------------------------------------------------------------------
enum class Kind : uint8_t { kBad, kInteger, kPlain, kTyped };

struct Operand {
  Kind kind;
  int32_t ival;  // the integer; for PTYPE_SI the packed dimension
  double x;      // the magnitude: the integer, the plain real, or SI
  int ptype;     // 0 unless typed
  int uom;
  Dim dim;
};

Operand read(const Number* n) noexcept {
  Operand o{Kind::kBad, 0, 0.0, 0, 0, kNoDim};
  if (n == nullptr || n->is_bad) return o;
  if (n->is_integer) {
    o.kind = Kind::kInteger;
    o.ival = n->ival;
    o.x = n->ival;
    return o;
  }
  o.x = n->rval;
  o.uom = n->uom;
  int p = n->ptype;
  if (p == kUntyped || p == kInteger) {
    o.kind = Kind::kPlain;
    return o;
  }
  if (p == PTYPE_SI) {
    o.ival = n->ival;
    o.dim = unpack(n->ival);
    // Read from text (3 {KG/M2}), the number carries its dimension in its unit instead.
    if (!o.dim.known && process_unit_dim(p, n->uom, o.dim.e)) {
      o.dim.known = true;
      o.ival = pack(o.dim);
    }
  } else if (p == PTYPE_SSI) {
    o.dim = kUnknownDim;
  } else if (p > 0 && p < kPtypeCount) {
    o.dim = dim_of_ptype(p);
  } else {
    return o;  // a ptype the table does not know
  }
  o.kind = Kind::kTyped;
  o.ptype = p;
  return o;
}

bool typed(const Operand& o) noexcept { return o.kind == Kind::kTyped; }

// The display unit a plain result keeps: that of an untyped real on the left, else none.
int plain_uom(const Operand& o) noexcept { return o.kind == Kind::kPlain ? o.uom : 0; }

// Clears the padding too, and stores straight into out: a record built aside and copied
// over costs a store-forwarding stall on every result.
int write(Number* out, int32_t ival, double rval, int ptype, int uom, bool integer,
          bool bad) noexcept {
  std::memset(out, 0, sizeof *out);
  out->ival = ival;
  out->rval = rval;
  out->ptype = static_cast<int16_t>(ptype);
  out->uom = static_cast<int16_t>(uom);
  out->is_integer = integer;
  out->is_bad = bad;
  return !bad;
}

int write_bad(Number* out) noexcept { return write(out, 0, 0.0, 0, 0, false, true); }

int write_real(Number* out, double rval, int ptype, int uom, int32_t ival = 0) noexcept {
  if (!std::isfinite(rval)) return write_bad(out);
  return write(out, ptype == PTYPE_SI ? ival : 0, rval, ptype, uom, false, false);
}

int write_typed(Number* out, double rval, const Operand& like) noexcept {
  return write_real(out, rval, like.ptype, like.uom, like.ival);
}

constexpr int64_t kIntMin = std::numeric_limits<int32_t>::min();
constexpr int64_t kIntMax = std::numeric_limits<int32_t>::max();

int write_integer(Number* out, int64_t v) noexcept {
  if (v < kIntMin || v > kIntMax) return write_real(out, static_cast<double>(v), kUntyped, 0);
  return write(out, static_cast<int32_t>(v), static_cast<double>(v), kInteger, 0, true, false);
}

// A product or quotient: the ptype of its dimension, shown in its SI unit; without a ptype,
// in the SI compound of the dimension (KG/M2).
int write_dim(Number* out, double rval, const Dim& d) noexcept {
  if (!d.known) return write_real(out, rval, PTYPE_SSI, 0);
  int p = ptype_of_dim(d);
  if (p == PTYPE_SI) return write_real(out, rval, PTYPE_SI, si_unit_of_dim(d.e), pack(d));
  return write_real(out, rval, p, 1);
}

// ---- The operations --------------------------------------------------------------------------
// The two commonest sums, answered before the operands are read into Operand records, with
// the results the general rules below give: two integers, and two reals of one named ptype
// outside the temperature and pressure families (the sum of their SI magnitudes, shown like
// the left one).
bool same_plain_family_ptype(const Number& a, const Number& b) noexcept {
  return a.ptype == b.ptype && a.ptype > 0 && a.ptype < kPtypeCount && a.ptype != kInteger &&
         family_of(a.ptype) == 0;
}

int add_sub(const Number* a, const Number* b, Number* out, bool subtract) noexcept {
  if (a != nullptr && b != nullptr && !a->is_bad && !b->is_bad) {
    if (a->is_integer && b->is_integer)
      return write_integer(out, int64_t{a->ival} + (subtract ? -int64_t{b->ival} : int64_t{b->ival}));
    if (!a->is_integer && !b->is_integer && same_plain_family_ptype(*a, *b))
      return write_real(out, a->rval + (subtract ? -1.0 : 1.0) * b->rval, a->ptype, a->uom);
    // Two plain numbers, not both integers: an untyped real keeping the left real's unit.
    const bool a_plain = a->is_integer || a->ptype == kUntyped || a->ptype == kInteger;
    const bool b_plain = b->is_integer || b->ptype == kUntyped || b->ptype == kInteger;
    if (a_plain && b_plain) {
      const double x = a->is_integer ? a->ival : a->rval;
      const double y = b->is_integer ? b->ival : b->rval;
      return write_real(out, x + (subtract ? -1.0 : 1.0) * y, kUntyped, a->is_integer ? 0 : a->uom);
    }
  }
  Operand l = read(a), r = read(b);
  if (l.kind == Kind::kBad || r.kind == Kind::kBad) return write_bad(out);
  double sign = subtract ? -1.0 : 1.0;
  if (l.kind == Kind::kInteger && r.kind == Kind::kInteger)
    return write_integer(out, int64_t{l.ival} + static_cast<int64_t>(sign) * r.ival);
  if (!typed(l) && !typed(r)) return write_real(out, l.x + sign * r.x, kUntyped, plain_uom(l));
  // A plain operand is a difference in the typed operand's display unit.
  if (!typed(r)) return write_typed(out, l.x + sign * difference_to_si(r.x, l.ptype, l.uom), l);
  if (!typed(l)) {
    if (subtract && is_absolute(r.ptype)) return write_bad(out);
    return write_typed(out, difference_to_si(l.x, r.ptype, r.uom) + sign * r.x, r);
  }
  if (!same_dim(l.dim, r.dim)) return write_bad(out);
  Operand shape = l;
  int family = family_of(l.ptype);
  if (family != 0 && family == family_of(r.ptype)) {
    if (is_absolute(l.ptype) && is_absolute(r.ptype)) {
      if (!subtract) return write_bad(out);  // T + T has no meaning
      shape.ptype = difference_of(l.ptype);
      shape.uom = unit_of_kind(l.ptype, l.uom, shape.ptype);
    } else if (is_absolute(r.ptype)) {
      if (subtract) return write_bad(out);  // ΔT - T has no meaning
      shape.ptype = r.ptype;
      int uom = unit_of_kind(l.ptype, l.uom, r.ptype);
      shape.uom = uom != 0 ? uom : r.uom;
    }
  }
  return write_typed(out, l.x + sign * r.x, shape);
}

int mul_div(const Number* a, const Number* b, Number* out, bool divide) noexcept {
  Operand l = read(a), r = read(b);
  if (l.kind == Kind::kBad || r.kind == Kind::kBad) return write_bad(out);
  if (l.kind == Kind::kInteger && r.kind == Kind::kInteger) {
    if (!divide) return write_integer(out, int64_t{l.ival} * r.ival);
    if (r.ival == 0) return write_bad(out);
    if (int64_t{l.ival} % r.ival == 0) return write_integer(out, int64_t{l.ival} / r.ival);
    return write_real(out, l.x / r.x, kUntyped, 0);
  }
  double x = divide ? l.x / r.x : l.x * r.x;
  if (!typed(l) && !typed(r)) return write_real(out, x, kUntyped, plain_uom(l));
  if (!typed(r)) return write_typed(out, x, l);  // scaled: ptype and unit stay
  if (!typed(l) && !divide) return write_typed(out, x, r);
  Dim ld = typed(l) ? l.dim : kNoDim;
  return write_dim(out, x, combine(ld, r.dim, divide ? -1.0 : 1.0));
}

int int_pow(Number* out, int32_t base, int32_t exponent) noexcept {
  if (exponent < 0) {
    if (base == 0) return write_bad(out);
    return write_real(out, std::pow(static_cast<double>(base), exponent), kUntyped, 0);
  }
  if (base == 0 || base == 1) return write_integer(out, exponent == 0 ? 1 : base);
  if (base == -1) return write_integer(out, exponent % 2 == 0 ? 1 : -1);
  double real = std::pow(static_cast<double>(base), exponent);
  if (std::fabs(real) > static_cast<double>(kIntMax) + 1) return write_real(out, real, kUntyped, 0);
  int64_t v = 1;  // |base| >= 2, so at most 31 rounds
  for (int32_t i = 0; i < exponent; ++i) v *= base;
  return write_integer(out, v);
}

// An exponent within 1e-12 of p/q with q at most 6 (a cube root typed as 0.333333333333 is
// meant as one): the smallest such q, with p. False for any other exponent.
constexpr double kRationalTolerance = 1e-12;
constexpr int kMaxDenominator = 6;

bool rational_exponent(double e, int* p, int* q) noexcept {
  if (!(std::fabs(e) <= 64)) return false;  // beyond that no dimension stays packable
  for (int d = 1; d <= kMaxDenominator; ++d) {
    const double n = std::nearbyint(e * d);
    if (std::fabs(e - n / d) <= kRationalTolerance) {
      *p = static_cast<int>(n);
      *q = d;
      return true;
    }
  }
  return false;
}

// x to the power p/q by its q-th root, so that (8 M3)^(1/3) is 2 M to the last bit; an even
// root of a negative number is none.
double rational_power(double x, int p, int q) noexcept {
  double root;
  if (q == 1) root = x;
  else if (q == 2) root = std::sqrt(x);
  else if (q == 3) root = std::cbrt(x);
  else if (q % 2 == 1) root = std::copysign(std::pow(std::fabs(x), 1.0 / q), x);
  else root = std::pow(x, 1.0 / q);  // NaN for a negative x: the result is bad
  return std::pow(root, p);
}

// The dimension times p/q, or unknown when an exponent would not be whole.
Dim scaled_dim(const Dim& d, int p, int q) noexcept {
  if (!d.known) return kUnknownDim;
  Dim out = kNoDim;
  for (int i = 0; i < kDimCount; ++i) {
    const int e = d.e[i] * p;
    if (e % q != 0 || std::abs(e / q) > kDimMax) return kUnknownDim;
    out.e[i] = static_cast<int8_t>(e / q);
  }
  return out;
}

int power(const Number* a, const Number* b, Number* out) noexcept {
  Operand l = read(a), r = read(b);
  if (l.kind == Kind::kBad || r.kind == Kind::kBad) return write_bad(out);
  if (typed(r) && !same_dim(r.dim, kNoDim)) return write_bad(out);  // exponents are pure numbers
  if (l.kind == Kind::kInteger && r.kind == Kind::kInteger) return int_pow(out, l.ival, r.ival);
  if (!typed(l)) return write_real(out, std::pow(l.x, r.x), kUntyped, plain_uom(l));
  if (!std::isfinite(r.x)) return write_bad(out);
  if (r.x == std::trunc(r.x)) {
    if (r.x == 1) return write_typed(out, l.x, l);
    return write_dim(out, std::pow(l.x, r.x), combine(kNoDim, l.dim, r.x));
  }
  // A fractional power of a typed number: typed when every exponent of the dimension times
  // p/q is whole (M3 to the 1/3 is M), otherwise bad, as is an unknown dimension's.
  int p = 0, q = 1;
  if (!rational_exponent(r.x, &p, &q)) return write_bad(out);
  const Dim d = scaled_dim(l.dim, p, q);
  if (!d.known) return write_bad(out);
  return write_dim(out, rational_power(l.x, p, q), d);
}

// ---- One-argument functions ------------------------------------------------------------------
int negate(Number* n, bool absolute_value) noexcept {
  Operand o = read(n);
  if (o.kind == Kind::kBad) return write_bad(n);
  if (o.kind == Kind::kInteger) {
    int64_t v = o.ival;
    return write_integer(n, absolute_value ? (v < 0 ? -v : v) : -v);
  }
  double x = absolute_value ? std::fabs(o.x) : -o.x;
  if (o.kind == Kind::kPlain) return write_real(n, x, kUntyped, o.uom);
  if (!absolute_value && is_absolute(o.ptype)) return write_bad(n);  // below absolute zero
  return write_typed(n, x, o);
}

int square_root(Number* n) noexcept {
  Operand o = read(n);
  if (o.kind == Kind::kBad) return write_bad(n);
  if (!typed(o)) return write_real(n, std::sqrt(o.x), kUntyped, plain_uom(o));
  Dim half = combine(kNoDim, o.dim, 0.5);
  if (!half.known || !same_dim(combine(kNoDim, half, 2.0), o.dim)) return write_bad(n);
  return write_dim(n, std::sqrt(o.x), half);
}

enum class Takes { kPureNumber, kPositive, kAngle };

// The logarithms, exp and the trigonometric functions: a plain result from a plain number,
// a dimensionless typed one (read as its SI magnitude) or, for the trigonometric functions,
// an angle in any unit.
template <Takes kTakes, typename F>
int plain_function(Number* n, F f) noexcept {
  Operand o = read(n);
  if (o.kind == Kind::kBad) return write_bad(n);
  if (typed(o)) {
    bool fits = kTakes == Takes::kAngle ? o.ptype == kAngle : same_dim(o.dim, kNoDim);
    if (!fits) return write_bad(n);
  }
  if (kTakes == Takes::kPositive && !(o.x > 0)) return write_bad(n);
  return write_real(n, f(o.x), kUntyped, plain_uom(o));
}

// ---- Comparisons -----------------------------------------------------------------------------
// Both magnitudes on one scale, or false when the numbers cannot be compared. A plain number
// beside a typed one is a reading in the typed number's display unit, offset and gauge
// included: T < 25 with T shown in C asks whether T is below 25 C.
bool comparable(const Number* a, const Number* b, double* x, double* y) noexcept {
  Operand l = read(a), r = read(b);
  if (l.kind == Kind::kBad || r.kind == Kind::kBad) return false;
  *x = l.x;
  *y = r.x;
  if (typed(l) && typed(r)) return same_dim(l.dim, r.dim);
  if (typed(l)) *y = zinuom_pair2si(r.x, l.ptype, l.uom);
  if (typed(r)) *x = zinuom_pair2si(l.x, r.ptype, r.uom);
  return true;
}

// Sums that keep the operands' common ptype and unit unchanged: every named ptype but the
// absolute temperature and pressure (T + T is bad) and the integer type (its reals are plain).
bool sum_keeps_ptype(int ptype) noexcept {
  return static_cast<unsigned>(ptype) < static_cast<unsigned>(kPtypeCount) &&
         ptype != kTemperature && ptype != kPressure && ptype != kInteger;
}

}  // namespace
}  // namespace zv

extern "C" {

int qtAdd(const Number* a, const Number* b, Number* out) noexcept {
  if (out == nullptr) return 0;
  // Two reals of one ptype: the common case, kept short.
  if (a != nullptr && b != nullptr && !(a->is_bad | b->is_bad | a->is_integer | b->is_integer) &&
      a->ptype == b->ptype && zv::sum_keeps_ptype(a->ptype)) {
    double sum = a->rval + b->rval;
    int ptype = a->ptype, uom = a->uom;
    if (std::isfinite(sum)) return zv::write(out, 0, sum, ptype, uom, false, false);
  }
  return zv::add_sub(a, b, out, false);
}

int qtSub(const Number* a, const Number* b, Number* out) noexcept {
  return out ? zv::add_sub(a, b, out, true) : 0;
}

int qtMult(const Number* a, const Number* b, Number* out) noexcept {
  return out ? zv::mul_div(a, b, out, false) : 0;
}

int qtDiv(const Number* a, const Number* b, Number* out) noexcept {
  return out ? zv::mul_div(a, b, out, true) : 0;
}

int qtPow(const Number* a, const Number* b, Number* out) noexcept {
  return out ? zv::power(a, b, out) : 0;
}

int qtUminus(Number* n) noexcept { return n ? zv::negate(n, false) : 0; }

int qtAbs(Number* n) noexcept { return n ? zv::negate(n, true) : 0; }

int qtSqrt(Number* n) noexcept { return n ? zv::square_root(n) : 0; }

int qtLog(Number* n) noexcept {
  return n ? zv::plain_function<zv::Takes::kPositive>(n, [](double x) { return std::log(x); }) : 0;
}

int qtLog10(Number* n) noexcept {
  return n ? zv::plain_function<zv::Takes::kPositive>(n, [](double x) { return std::log10(x); })
           : 0;
}

int qtExp(Number* n) noexcept {
  return n ? zv::plain_function<zv::Takes::kPureNumber>(n, [](double x) { return std::exp(x); })
           : 0;
}

int qtSin(Number* n) noexcept {
  return n ? zv::plain_function<zv::Takes::kAngle>(n, [](double x) { return std::sin(x); }) : 0;
}

int qtCos(Number* n) noexcept {
  return n ? zv::plain_function<zv::Takes::kAngle>(n, [](double x) { return std::cos(x); }) : 0;
}

int qtTan(Number* n) noexcept {
  return n ? zv::plain_function<zv::Takes::kAngle>(n, [](double x) { return std::tan(x); }) : 0;
}

int qtLess(const Number* a, const Number* b) noexcept {
  double x, y;
  return zv::comparable(a, b, &x, &y) && x < y;
}

int qtGreater(const Number* a, const Number* b) noexcept {
  double x, y;
  return zv::comparable(a, b, &x, &y) && x > y;
}

int qtEqual(const Number* a, const Number* b) noexcept {
  double x, y;
  if (zv::same_kind(a, b, &x, &y)) return x == y;
  return zv::comparable(a, b, &x, &y) && x == y;
}

// rval is always held in SI.
int qtBaseUom(const Number*, int) noexcept { return 1; }

}  // extern "C"
