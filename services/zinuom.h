// zinuom: physical property types (ptypes), their units of measure, conversion between a
// unit and SI, and the ambient pressure that gauge units count from.
//
// Ptype codes and unit numbers are stable identifiers that scripts and hosts store. Unit 1
// of every named ptype is its SI unit; unit 0 means "no unit chosen" and converts as SI.
// Ptype 0 is untyped (one unit, NONE); 44 is the integer type (one unnamed unit, factor 1);
// -151 and -152 are markers that carry no units and are refused by every conversion, which
// then hands the magnitude back unchanged. Out-of-range ptypes or units give a neutral
// answer: a null name, the magnitude unchanged.
//
// Same kind (zinuom_ptype_equal): a ptype with itself, TEMPERATURE with
// TEMPERATURE_DIFFERENCE, PRESSURE with PRESSURE_DIFFERENCE.
// Relabelling (zinuom_coercion_allowed) keeps the SI magnitude: from the two markers to any
// named ptype; any named ptype to untyped; TEMPERATURE <-> TEMPERATURE_DIFFERENCE;
// PRESSURE <-> PRESSURE_DIFFERENCE; FRACTION, ANGLE and INTEGER <-> untyped.
#ifndef ZIN_SERVICES_ZINUOM_H
#define ZIN_SERVICES_ZINUOM_H

#include <cstdint>

#include <services/zinapi.h>

extern "C" {

// Unit counts indexed by the absolute value of a ptype, for every code up to 152.
ZIN_API extern int32_t ptab_num_units[153];
// The ambient pressure in Pa (101325 until zinuom_modify_p_amb changes it).
ZIN_API extern double ptab_ambient_pressure;

// Finds a unit by its name or alias without regard to case; writes both outputs always
// (0 and 0 for unknown or null text). Returns 1 when found, else 0.
ZIN_API int zinuom_locate(const char* text, int* ptype, int* uom) noexcept;
// The unit's name, owned by the service; null for an unknown ptype or unit.
ZIN_API const char* zinuom_uom_name(int ptype, int uom) noexcept;
ZIN_API double zinuom_pair2si(double value, int ptype, int uom) noexcept;
ZIN_API double zinuom_si2pair(double si_value, int ptype, int uom) noexcept;
ZIN_API int zinuom_ptype_equal(int ptype_a, int ptype_b) noexcept;
ZIN_API int zinuom_coercion_allowed(int from_ptype, int to_ptype) noexcept;
ZIN_API void zinuom_modify_p_amb(double pressure_pa) noexcept;
// The ptype's name (e.g. "PRESSURE"), or null for an unknown code.
ZIN_API const char* zinuom_ptype_name(int ptype) noexcept;

}  // extern "C"

#endif
