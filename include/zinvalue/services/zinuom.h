// zinuom: physical property types (ptypes), their units of measure, conversion between a
// unit and SI, and the ambient pressure that gauge units count from.
//
// Ptype codes and unit numbers are stable identifiers that scripts and hosts store. Unit 1
// of every named ptype is its SI unit; unit 0 means "no unit chosen", converts as SI and
// carries the SI unit's name. Ptype 0 is untyped (one unit, NONE); 44 is the integer type
// (one unit with the empty name, factor 1); -151 and -152 are markers that carry no units
// and are refused by every conversion, which then hands the magnitude back unchanged.
// Out-of-range ptypes or units give a neutral answer: a null name, the magnitude unchanged.
//
// Conversion: a magnitude x in a unit is the SI magnitude x * scale. Only the absolute
// temperatures C and F have another zero: both count from the ice point, 273.15 K, which C
// reads as 0 and F as 32 (SI = (x - 32) / 1.8 + 273.15 for F, so that 32 F shows as exactly
// 0 C, 212 F as 100 C and -459.67 F is 0 K). The gauge pressure units (KPAG MPAG BARG MBARG
// PSIG KGF/CM2G KG/CM2G INWG) add ptab_ambient_pressure as it stands at the moment of the call, so
// changing the ambient pressure changes at once what 1 BARG means, while an SI magnitude
// already held keeps its meaning. Differences have neither: PRESSURE_DIFFERENCE uses the
// pressure names (a magnitude in PSI reads back unchanged either way), TEMPERATURE_DIFFERENCE
// its own, DELTAK DELTAC DELTAF DELTAR, so that a printed difference (10 {DELTAC}) reads back
// as a difference and never as the absolute 10 C.
//
// Lookup (zinuom_locate) ignores case and surrounding blanks, reads '*' and '.' as the '-' of
// compound names and drops '^' (Pa.s is PA-S, KG/M^3 is KG/M3). Whole-text
// aliases: '-' and UNITLESS for NONE; ACFM and CFM, CFH, GPM, GPD, IGPM, LPM, BPD for FT3/MIN,
// FT3/H, GAL/MIN, GAL/D, IGAL/MIN, L/MIN, BBL/D; SCMH, KSCFD for SM3/H, MSCFD; MLB/H, TPD for
// KLB/H, T/D; KG/CM2A for KGF/CM2A. Word aliases, also inside compounds: HR (KG/HR), SEC, LITER, LITRE, TONNE, MT,
// KGMOL, GMOL, DEGC, DEGF, DEGR, KELVIN, PERCENT, PCT, MICRON, CC, MINUTE and DAY. TON and
// MBTU are refused: trades read them differently (STON, LTON, T, TR; KBTU, MMBTU say which).
// A name of several ptypes is found in the one with the lowest code: PA, BAR, PSI, ... are
// PRESSURE; PRESSURE_DIFFERENCE is reached through zinuom_ptype_equal.
//
// Compound names: a text that no row or alias spells is read as a product and quotient of
// the table's units in the grammar of the table's own names ('-', '*' and '.' multiply,
// everything after the first '/' is in the denominator, a digit or two after a symbol is a
// power, a lone 1 is an empty numerator: LBMOL/MIN, KG/M2-S, BTU/H-FT2, 1/M2). Units with
// another zero or a gauge (C, F, BARG, PSIG ...) are refused inside one, where the table's own
// names already read C as a difference (KJ/KG-C); K, R, DELTAC and DELTAF are differences
// there. NONE, the integer unit, angles (a revolution is a cycle here, which a radian read as
// 1 would contradict), MW and MHZ (milli to those who write MW/M-K) are refused too. The
// compound takes the ptype that products of its dimension take (Θ a temperature difference,
// M L-1 T-2 a pressure difference, a pure number untyped: KG/KG), else PTYPE_SI, and becomes
// a unit of this process in that ptype, named as written (upper-cased, '*' and '.' as '-',
// '^' dropped), converting by its SI scale.
//
// Units of this process are NOT stored codes: they are numbered past the table's units of
// their ptype (past ptab_num_units, which counts the table's only), in the order names are
// first read, so their numbers differ from process to process; a host that stores a number
// stores the unit's name and locates it again. PTYPE_SI numbers carry such a unit too (from 1)
// and print with its name: a product of a dimension without a ptype is shown in the SI
// compound of its dimension (KG/M2, 1/M). A process holds at most 4096 of them; past that a
// new compound is refused (unit 0) with a line on zinHisDev.
//
// Same kind (zinuom_ptype_equal): a ptype with itself, TEMPERATURE with
// TEMPERATURE_DIFFERENCE, PRESSURE with PRESSURE_DIFFERENCE, in either order; nothing else,
// and never an unknown code. A name is then resolved among the target ptype's own units, so a
// pressure name serves a pressure difference (PSI, no gauge), a name that only the difference
// ptype has (FTH2O) finds no unit for an absolute pressure, and C finds none for a
// temperature difference (DELTAC does). Compound names never borrow: the C of KJ/KG-C is
// already a difference.
//
// Relabelling (zinuom_coercion_allowed) keeps the SI magnitude and is asked for explicit
// conversions only: a ptype to itself; the markers to a named ptype (1 to 45 but 44) or to
// untyped, since the service cannot see which dimension the number service kept; any named
// ptype or INTEGER to untyped; TEMPERATURE <-> TEMPERATURE_DIFFERENCE and PRESSURE <->
// PRESSURE_DIFFERENCE (kelvin and pascal count from zero); untyped to FRACTION, ANGLE or
// INTEGER (for INTEGER the caller checks that the value is whole). Never ANGLE <-> FRACTION
// directly, never to a marker, never across dimensions (mass to amount needs a molar mass).
#ifndef ZIN_SERVICES_ZINUOM_H
#define ZIN_SERVICES_ZINUOM_H

#ifdef __cplusplus
#include <cstdint>
#else
#include <stdint.h>
#endif

#include <zinvalue/services/zinapi.h>

// ---- Property-type codes ------------------------------------------------------------------
// The ptype of a Number, as value_assign_double(v, si_magnitude, ptype, uom) takes it. Codes
// are stable: scripts and hosts store them, new ptypes take 46 and up. Unit 1 of each named
// ptype is its SI unit (PA, K, KG/S, ...); zinuom_locate gives the code and unit of a name.
// C++ has them as constexpr ints; a C host as enumerators, its integer constants (case
// labels, static initialisers). One list serves both.
#ifdef __cplusplus
#define ZIN_PTYPE(name, code) constexpr int name = code;
#else
#define ZIN_PTYPE(name, code) enum { name = code };
#endif
ZIN_PTYPE(PTYPE_UNTYPED,                   0)   // a plain number; its one unit is NONE
ZIN_PTYPE(PTYPE_LENGTH,                    1)
ZIN_PTYPE(PTYPE_AREA,                      2)
ZIN_PTYPE(PTYPE_VOLUME,                    3)
ZIN_PTYPE(PTYPE_TIME,                      4)
ZIN_PTYPE(PTYPE_MASS,                      5)
ZIN_PTYPE(PTYPE_AMOUNT,                    6)
ZIN_PTYPE(PTYPE_TEMPERATURE,               7)   // absolute; C and F count from the ice point
ZIN_PTYPE(PTYPE_TEMPERATURE_DIFFERENCE,    8)
ZIN_PTYPE(PTYPE_INVERSE_TEMPERATURE,       9)
ZIN_PTYPE(PTYPE_ANGLE,                     10)
ZIN_PTYPE(PTYPE_FRACTION,                  11)
ZIN_PTYPE(PTYPE_FREQUENCY,                 12)
ZIN_PTYPE(PTYPE_VELOCITY,                  13)
ZIN_PTYPE(PTYPE_ACCELERATION,              14)
ZIN_PTYPE(PTYPE_FORCE,                     15)
ZIN_PTYPE(PTYPE_ENERGY,                    16)
ZIN_PTYPE(PTYPE_POWER,                     17)
ZIN_PTYPE(PTYPE_ELECTRIC_CURRENT,          18)
ZIN_PTYPE(PTYPE_ELECTRIC_POTENTIAL,        19)
ZIN_PTYPE(PTYPE_PRESSURE,                  20)  // absolute; gauge units add the ambient
ZIN_PTYPE(PTYPE_PRESSURE_DIFFERENCE,       21)
ZIN_PTYPE(PTYPE_PRESSURE_GRADIENT,         22)
ZIN_PTYPE(PTYPE_MASS_FLOW,                 23)
ZIN_PTYPE(PTYPE_MOLAR_FLOW,                24)
ZIN_PTYPE(PTYPE_VOLUME_FLOW,               25)
ZIN_PTYPE(PTYPE_DENSITY,                   26)
ZIN_PTYPE(PTYPE_MOLAR_DENSITY,             27)
ZIN_PTYPE(PTYPE_SPECIFIC_VOLUME,           28)
ZIN_PTYPE(PTYPE_MOLAR_VOLUME,              29)
ZIN_PTYPE(PTYPE_MOLECULAR_WEIGHT,          30)
ZIN_PTYPE(PTYPE_MASS_ENTHALPY,             31)
ZIN_PTYPE(PTYPE_MOLAR_ENTHALPY,            32)
ZIN_PTYPE(PTYPE_MASS_HEAT_CAPACITY,        33)
ZIN_PTYPE(PTYPE_MOLAR_HEAT_CAPACITY,       34)
ZIN_PTYPE(PTYPE_DYNAMIC_VISCOSITY,         35)
ZIN_PTYPE(PTYPE_KINEMATIC_VISCOSITY,       36)
ZIN_PTYPE(PTYPE_THERMAL_CONDUCTIVITY,      37)
ZIN_PTYPE(PTYPE_HEAT_TRANSFER_COEFFICIENT, 38)
ZIN_PTYPE(PTYPE_UA,                        39)
ZIN_PTYPE(PTYPE_FOULING_FACTOR,            40)
ZIN_PTYPE(PTYPE_SURFACE_TENSION,           41)
ZIN_PTYPE(PTYPE_MASS_FLUX,                 42)
ZIN_PTYPE(PTYPE_HEAT_FLUX,                 43)
ZIN_PTYPE(PTYPE_INTEGER,                   44)  // of every integer the library builds
ZIN_PTYPE(PTYPE_MOLAR_FLUX,                45)
// Markers of a real with no unit of this service: a product or quotient whose dimension no
// named ptype has (PTYPE_SI), an SI magnitude of unknown dimension (PTYPE_SSI).
ZIN_PTYPE(PTYPE_SSI, -151)
ZIN_PTYPE(PTYPE_SI, -152)

#ifdef __cplusplus
extern "C" {
#endif

// Unit counts indexed by the absolute value of a ptype, for every code up to 152.
ZIN_API extern int32_t ptab_num_units[153];
// The ambient pressure in Pa (101325 until zinuom_modify_p_amb changes it).
ZIN_API extern double ptab_ambient_pressure;

// Finds a unit by its name or alias (see above); writes both outputs always (0 and 0 for
// unknown, empty or null text; NONE gives ptype 0 and unit 1). Returns 1 when found, else 0.
// Allocates nothing. Keeps the answers for the texts asked last, by their bytes: process
// state, like the compound units it adds, so lookups are made one thread at a time.
ZIN_API int zinuom_locate(const char* text, int* ptype, int* uom) noexcept;
// The unit's name, owned by the service and constant; null for an unknown ptype or unit
// and for the markers.
ZIN_API const char* zinuom_uom_name(int ptype, int uom) noexcept;
// A magnitude in the unit as SI, and back; exact inverses but for rounding. The way back
// keeps only the digits the SI magnitude carries in that unit: it gives the decimal of the
// coarsest place within the last bits of noise, so a reading comes back as typed. A number
// in a unit of one's choice: zinuom_locate("LB", &ptype, &uom), then zinuom_si2pair(n.rval,
// ptype, uom), where the located ptype is the number's own (C locates as a TEMPERATURE: a
// TEMPERATURE_DIFFERENCE read with it would gain the offset; the # operator picks the unit
// of the number's own ptype).
ZIN_API double zinuom_pair2si(double value, int ptype, int uom) noexcept;
ZIN_API double zinuom_si2pair(double si_magnitude, int ptype, int uom) noexcept;
ZIN_API int zinuom_ptype_equal(int ptype_a, int ptype_b) noexcept;
ZIN_API int zinuom_coercion_allowed(int from_ptype, int to_ptype) noexcept;
// Sets ptab_ambient_pressure, which the gauge units read from then on.
ZIN_API void zinuom_modify_p_amb(double pressure_pa) noexcept;
// The ptype's name (e.g. "PRESSURE", "UNTYPED" for 0, "SI" and "SSI" for the markers), or
// null for an unknown code.
ZIN_API const char* zinuom_ptype_name(int ptype) noexcept;

#ifdef __cplusplus
}  // extern "C"
#endif

#endif
