// Private to the unit and number services, never installed: the row types of the unit table
// (services/zinuom_table.cpp holds the data) and the few lookups that the number service
// needs beyond the exported calls. Everything here is constant after load.
#ifndef ZIN_SERVICES_ZINUOM_TABLE_H
#define ZIN_SERVICES_ZINUOM_TABLE_H

#include <array>
#include <cstdint>

namespace zv {

constexpr int kDimCount = 6;     // SI base dimensions, in the order M L T Θ N I
constexpr int kPtypeCount = 46;  // named codes 0..45; the markers -151 and -152 have no row
constexpr int kUntyped = 0;
constexpr int kTemperature = 7;
constexpr int kTemperatureDifference = 8;
constexpr int kAngle = 10;
constexpr int kFraction = 11;
constexpr int kPressure = 20;
constexpr int kPressureDifference = 21;
constexpr int kInteger = 44;

struct PtypeRow {
  int16_t code;
  const char* name;
  int8_t dim[kDimCount];
  // Products and quotients of this dimension take this ptype; where ptypes share a
  // dimension exactly one of them carries the flag.
  bool product;
};

// A magnitude x in the unit is the SI magnitude (x - origin) * scale / per + origin_si, plus
// the ambient pressure in force when gauge is set. Only the absolute temperatures C and F have
// an origin: their reading at the ice point (0 and 32) and the ice point in kelvin (273.15).
// The ice point is shared so that C and F meet on one exact magnitude: 32 F shows as 0 C,
// 212 F as 100 C, with no rounding left over from a detour through absolute zero. per is 1
// but for the Fahrenheit-sized degrees, which are 1 K per 1.8 (5/9 has no exact double).
struct UnitRow {
  int16_t ptype;
  const char* name;
  double scale;
  double per;
  double origin;
  double origin_si;
  bool gauge;
};

struct UnitAlias {
  const char* alias;
  const char* name;  // the unit name (or, for word aliases, the word) it stands for
};

extern const PtypeRow kPtypeRows[kPtypeCount];  // indexed by code
extern const UnitRow kUnitRows[];               // by ptype, then unit number
extern const int kUnitRowCount;
extern const std::array<int16_t, kPtypeCount> kFirstUnitRow;  // row of unit 1 of each ptype
extern const std::array<int16_t, kPtypeCount> kUnitCount;     // units of each ptype
// Whole texts that name a unit: ACFM is FT3/MIN.
extern const UnitAlias kTextAliases[];
extern const int kTextAliasCount;
// Words replaced inside a compound name: HR in KG/HR is H.
extern const UnitAlias kWordAliases[];
extern const int kWordAliasCount;

// The definition a unit takes where trades differ (the IT Btu, the US gallon, ...).
struct UnitNote {
  int16_t ptype;
  const char* name;
  const char* note;
};
extern const UnitNote kUnitNotes[];
extern const int kUnitNoteCount;

// Names refused because trades read them differently, with the names to use instead.
struct RefusedName {
  const char* name;
  const char* instead;
  const char* why;
};
extern const RefusedName kRefusedNames[];
extern const int kRefusedNameCount;

// Names that mean one thing alone and another inside a compound: MW/M-K is read as the
// milliwatt by those who write it, MW alone is the megawatt. A compound holding one is refused.
extern const RefusedName kNotInCompounds[];
extern const int kNotInCompoundsCount;

// ---- Units of this process ------------------------------------------------------------------
// Compound names (KG/M2-S) that no row spells join the ptype of their dimension as units of
// this process, numbered after the table's own; PTYPE_SI has no rows, so its process units
// count from 1. They live as long as the process and are never stored: their numbers depend
// on the order in which names were first read.
constexpr int kMaxProcessUnits = 4096;

// The process unit uom of ptype (a named ptype or PTYPE_SI), or null.
const UnitRow* process_unit_row(int ptype, int uom) noexcept;
// Its dimension, for a PTYPE_SI number whose ival does not carry one; false when there is no
// such unit.
bool process_unit_dim(int ptype, int uom, int8_t dim[kDimCount]) noexcept;
// The PTYPE_SI unit named by the SI compound of a dimension no named ptype has (KG/M2), made
// on first use; 0 when the process holds no more units.
int si_unit_of_dim(const int8_t dim[kDimCount]) noexcept;

// The row of unit uom (1-based) of a named ptype, a unit of this process past the table's, or
// null for unit 0, a marker's unit 0 or any other index. Reads only the constant copies above,
// never the exported counts, which a host could overwrite.
inline const UnitRow* unit_row(int ptype, int uom) noexcept {
  if (static_cast<unsigned>(ptype) < static_cast<unsigned>(kPtypeCount) &&
      static_cast<unsigned>(uom - 1) < static_cast<unsigned>(kUnitCount[ptype]))
    return &kUnitRows[kFirstUnitRow[ptype] + uom - 1];
  return process_unit_row(ptype, uom);
}

// A magnitude x in the unit read as a difference (no origin, no gauge), in SI; x itself
// where unit_row gives null.
inline double difference_to_si(double x, int ptype, int uom) noexcept {
  const UnitRow* row = unit_row(ptype, uom);
  return row ? x * row->scale / row->per : x;
}

// The unit of to_ptype that shows what unit from_uom of from_ptype shows, by the rule for
// same-kind ptypes: the same name; else, from an absolute ptype to its difference, the unit
// of the same scale (PSIG shows a pressure difference in PSI); else 0. A difference unit
// never picks an absolute one by scale.
int unit_of_kind(int from_ptype, int from_uom, int to_ptype) noexcept;

}  // namespace zv

#endif
