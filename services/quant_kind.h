// Private to the number service and the value library, never installed: the pairs of
// numbers that compare by their own magnitudes, with no unit to decode. The value library
// compares such pairs in place; the number service's qtEqual and ordering start with the
// same test, so the two cannot disagree on which pairs these are.
#ifndef ZIN_SERVICES_QUANT_KIND_H
#define ZIN_SERVICES_QUANT_KIND_H

#include <zinvalue/services/quant.h>
#include "zinuom_table.h"

namespace zv {

// Two integers, or two reals of one ptype of the table, compare by their own magnitudes:
// typed ones are of one dimension, plain ones plain, as the full comparison would find after
// decoding both. False for every other pair, which the full comparison then decides.
inline bool same_kind(const Number* a, const Number* b, double* x, double* y) noexcept {
  if (a == nullptr || b == nullptr || a->is_bad || b->is_bad) return false;
  if (a->is_integer && b->is_integer) {
    *x = a->ival;
    *y = b->ival;
    return true;
  }
  if (a->is_integer || b->is_integer || a->ptype != b->ptype) return false;
  if (static_cast<unsigned>(a->ptype) >= static_cast<unsigned>(kPtypeCount)) return false;
  *x = a->rval;
  *y = b->rval;
  return true;
}

}  // namespace zv

#endif
