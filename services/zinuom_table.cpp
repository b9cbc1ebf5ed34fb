// The unit table: property types with their SI dimensions, and every unit with its factor.
//
// Codes and unit numbers are identifiers that scripts and hosts store: new ptypes take codes
// from 46 up, new units go at the end of their ptype's list, nothing is renumbered. Unit 1 of
// each ptype is its SI unit. A magnitude x in a unit is (x - origin) * scale / per + origin_si
// in SI, plus the ambient pressure for a gauge unit (G); only C and F have an origin, and
// only the Fahrenheit-sized degrees a per other than 1.
//
// Factors are built from exact definitions by each unit's own expression (the international
// inch and pound, standard gravity, the IT calorie and Btu, the US and imperial gallons, the
// 2019 SI values of k and N_A); where no exact definition exists they follow NIST SP 811.
#include "zinuom_table.h"

#include <iterator>

#include <zinvalue/services/zinuom.h>

namespace zv {
namespace {

// ---- Exact definitions -----------------------------------------------------------------------
// Derived in long double and rounded once into each row, so that a factor defined exactly
// (0.3048 m for FT, 4186.8 for BTU/LB-F) lands on the double nearest to its definition
// rather than a few products' roundings away from it.
constexpr long double kPi = 3.14159265358979323846264338327950288L;
constexpr long double kMin = 60, kHour = 3600, kDay = 86400, kWeek = 7 * kDay;
constexpr long double kYear = 365 * kDay;  // the calendar year of plant operation
constexpr long double kInch = 0.0254L;
constexpr long double kFt = 12 * kInch, kYd = 3 * kFt, kMile = 5280 * kFt, kMil = 1e-3L * kInch;
constexpr long double kIn2 = kInch * kInch, kFt2 = kFt * kFt, kYd2 = kYd * kYd;
constexpr long double kIn3 = kIn2 * kInch, kFt3 = kFt2 * kFt, kYd3 = kYd2 * kYd;
constexpr long double kAcre = 4840 * kYd2;
constexpr long double kGal = 231 * kIn3;        // US liquid gallon
constexpr long double kImpGal = 4.54609e-3L;    // imperial gallon
constexpr long double kBbl = 42 * kGal;         // oil barrel
constexpr long double kLb = 0.45359237L;        // international avoirdupois pound
constexpr long double kLbmol = 1e3L * kLb;      // mol in a pound-mole
constexpr long double kG0 = 9.80665L;           // standard gravity
constexpr long double kLbf = kLb * kG0, kKgf = kG0;
constexpr long double kPsi = kLbf / kIn2;
constexpr long double kKgfCm2 = kKgf / 1e-4L;
constexpr long double kAtm = 101325;
constexpr long double kTorr = kAtm / 760;
constexpr long double kRhoHg = 13595.1L, kRhoWater = 1000;  // conventional manometer densities
constexpr long double kMmHg = kRhoHg * kG0 * 1e-3L, kInHg = kRhoHg * kG0 * kInch;
constexpr long double kMmH2O = kRhoWater * kG0 * 1e-3L, kInH2O = kRhoWater * kG0 * kInch;
constexpr long double kFtH2O = kRhoWater * kG0 * kFt, kMH2O = kRhoWater * kG0;
constexpr long double kCal = 4.1868L;           // IT calorie
constexpr long double kKcal = 1e3L * kCal;
constexpr long double kBtu = 1055.05585262L;    // IT Btu
constexpr long double kTherm = 1.05506e8L;      // EC therm (the US therm is 1.054804e8)
constexpr long double kHp = 550 * kFt * kLbf;   // mechanical horsepower, 550 ft·lbf/s
constexpr long double kTonRefrigeration = 12000 * kBtu / kHour;
constexpr long double kMetricHp = 75 * kKgf;  // PS: 75 kgf·m/s (DIN 66036)
constexpr long double kElectronVolt = 1.602176634e-19L;  // e times one volt, exact since 2019
constexpr long double kToe = 1e10L * kCal;      // tonne of oil equivalent, 10 Gcal_IT (IEA)
constexpr long double kKnot = 1852 / kHour;     // international nautical mile per hour
constexpr long double kDegF = 5.0L / 9.0L;      // a degree F or R in kelvin
// The F and R rows divide by this instead of multiplying by 5/9, which no double holds:
// then -459.67 F is 0 K, 32 F is the ice point and 212 F shows as 100 C, all exactly.
constexpr double kDegreesFPerK = 1.8;
constexpr long double kIcePoint = 273.15L;      // 0 C and 32 F, in kelvin
constexpr long double kZeroF = 459.67L;         // absolute zero is -459.67 F
// Ideal-gas amounts: mol in one cubic metre or foot at the reference state.
constexpr long double kR = 1.380649e-23L * 6.02214076e23L;
constexpr long double kNm3 = kAtm / (kR * kIcePoint);                  // 0 °C, 101.325 kPa
constexpr long double kSm3 = kAtm / (kR * (kIcePoint + 15));           // 15 °C, 101.325 kPa
constexpr long double kScf = kAtm * kFt3 / (kR * (60 + kZeroF) * kDegF);  // 60 °F, 1 atm

constexpr bool G = true;  // the gauge column

}  // namespace

// ---- Property types, by code -----------------------------------------------------------------
// Ptype 0 is untyped and INTEGER counts its one unit; both are dimensionless for arithmetic.
constexpr PtypeRow kPtypeRows[kPtypeCount] = {
    //   code  name                          M   L   T   Θ   N   I  products
    {0, "UNTYPED", {0, 0, 0, 0, 0, 0}, true},
    {1, "LENGTH", {0, 1, 0, 0, 0, 0}, true},
    {2, "AREA", {0, 2, 0, 0, 0, 0}, true},
    {3, "VOLUME", {0, 3, 0, 0, 0, 0}, true},
    {4, "TIME", {0, 0, 1, 0, 0, 0}, true},
    {5, "MASS", {1, 0, 0, 0, 0, 0}, true},
    {6, "AMOUNT", {0, 0, 0, 0, 1, 0}, true},
    {7, "TEMPERATURE", {0, 0, 0, 1, 0, 0}, false},
    {8, "TEMPERATURE_DIFFERENCE", {0, 0, 0, 1, 0, 0}, true},
    {9, "INVERSE_TEMPERATURE", {0, 0, 0, -1, 0, 0}, true},
    {10, "ANGLE", {0, 0, 0, 0, 0, 0}, false},
    {11, "FRACTION", {0, 0, 0, 0, 0, 0}, false},
    {12, "FREQUENCY", {0, 0, -1, 0, 0, 0}, true},
    {13, "VELOCITY", {0, 1, -1, 0, 0, 0}, true},
    {14, "ACCELERATION", {0, 1, -2, 0, 0, 0}, true},
    {15, "FORCE", {1, 1, -2, 0, 0, 0}, true},
    {16, "ENERGY", {1, 2, -2, 0, 0, 0}, true},
    {17, "POWER", {1, 2, -3, 0, 0, 0}, true},
    {18, "ELECTRIC_CURRENT", {0, 0, 0, 0, 0, 1}, true},
    {19, "ELECTRIC_POTENTIAL", {1, 2, -3, 0, 0, -1}, true},
    {20, "PRESSURE", {1, -1, -2, 0, 0, 0}, false},
    {21, "PRESSURE_DIFFERENCE", {1, -1, -2, 0, 0, 0}, true},
    {22, "PRESSURE_GRADIENT", {1, -2, -2, 0, 0, 0}, true},
    {23, "MASS_FLOW", {1, 0, -1, 0, 0, 0}, true},
    {24, "MOLAR_FLOW", {0, 0, -1, 0, 1, 0}, true},
    {25, "VOLUME_FLOW", {0, 3, -1, 0, 0, 0}, true},
    {26, "DENSITY", {1, -3, 0, 0, 0, 0}, true},
    {27, "MOLAR_DENSITY", {0, -3, 0, 0, 1, 0}, true},
    {28, "SPECIFIC_VOLUME", {-1, 3, 0, 0, 0, 0}, true},
    {29, "MOLAR_VOLUME", {0, 3, 0, 0, -1, 0}, true},
    {30, "MOLECULAR_WEIGHT", {1, 0, 0, 0, -1, 0}, true},
    {31, "MASS_ENTHALPY", {0, 2, -2, 0, 0, 0}, true},
    {32, "MOLAR_ENTHALPY", {1, 2, -2, 0, -1, 0}, true},
    {33, "MASS_HEAT_CAPACITY", {0, 2, -2, -1, 0, 0}, true},
    {34, "MOLAR_HEAT_CAPACITY", {1, 2, -2, -1, -1, 0}, true},
    {35, "DYNAMIC_VISCOSITY", {1, -1, -1, 0, 0, 0}, true},
    {36, "KINEMATIC_VISCOSITY", {0, 2, -1, 0, 0, 0}, true},
    {37, "THERMAL_CONDUCTIVITY", {1, 1, -3, -1, 0, 0}, true},
    {38, "HEAT_TRANSFER_COEFFICIENT", {1, 0, -3, -1, 0, 0}, true},
    {39, "UA", {1, 2, -3, -1, 0, 0}, true},
    {40, "FOULING_FACTOR", {-1, 0, 3, 1, 0, 0}, true},
    {41, "SURFACE_TENSION", {1, 0, -2, 0, 0, 0}, true},
    {42, "MASS_FLUX", {1, -2, -1, 0, 0, 0}, true},
    {43, "HEAT_FLUX", {1, 0, -3, 0, 0, 0}, true},
    {44, "INTEGER", {0, 0, 0, 0, 0, 0}, false},
    {45, "MOLAR_FLUX", {0, -2, -1, 0, 1, 0}, true},
};

// ---- Units: ptype, name, scale, per, origin, origin_si, gauge --------------------------------
constexpr UnitRow kUnitRows[] = {
    {0, "NONE", 1, 1, 0, 0, false},
    // LENGTH
    {1, "M", 1, 1, 0, 0, false},
    {1, "MM", 1e-3L, 1, 0, 0, false},
    {1, "CM", 1e-2L, 1, 0, 0, false},
    {1, "KM", 1e3L, 1, 0, 0, false},
    {1, "UM", 1e-6L, 1, 0, 0, false},
    {1, "IN", kInch, 1, 0, 0, false},
    {1, "FT", kFt, 1, 0, 0, false},
    {1, "YD", kYd, 1, 0, 0, false},
    {1, "MI", kMile, 1, 0, 0, false},
    {1, "MIL", kMil, 1, 0, 0, false},
    {1, "DM", 1e-1L, 1, 0, 0, false},
    // AREA
    {2, "M2", 1, 1, 0, 0, false},
    {2, "CM2", 1e-4L, 1, 0, 0, false},
    {2, "MM2", 1e-6L, 1, 0, 0, false},
    {2, "KM2", 1e6L, 1, 0, 0, false},
    {2, "HA", 1e4L, 1, 0, 0, false},
    {2, "IN2", kIn2, 1, 0, 0, false},
    {2, "FT2", kFt2, 1, 0, 0, false},
    {2, "YD2", kYd2, 1, 0, 0, false},
    {2, "ACRE", kAcre, 1, 0, 0, false},
    // VOLUME
    {3, "M3", 1, 1, 0, 0, false},
    {3, "L", 1e-3L, 1, 0, 0, false},
    {3, "ML", 1e-6L, 1, 0, 0, false},
    {3, "CM3", 1e-6L, 1, 0, 0, false},
    {3, "FT3", kFt3, 1, 0, 0, false},
    {3, "IN3", kIn3, 1, 0, 0, false},
    {3, "YD3", kYd3, 1, 0, 0, false},
    {3, "GAL", kGal, 1, 0, 0, false},
    {3, "IGAL", kImpGal, 1, 0, 0, false},
    {3, "BBL", kBbl, 1, 0, 0, false},
    {3, "KBBL", 1e3L * kBbl, 1, 0, 0, false},
    {3, "QT", kGal / 4, 1, 0, 0, false},  // US liquid quart and pint, as GAL is the US gallon
    {3, "PT", kGal / 8, 1, 0, 0, false},
    // TIME
    {4, "S", 1, 1, 0, 0, false},
    {4, "MS", 1e-3L, 1, 0, 0, false},
    {4, "MIN", kMin, 1, 0, 0, false},
    {4, "H", kHour, 1, 0, 0, false},
    {4, "D", kDay, 1, 0, 0, false},
    {4, "WK", kWeek, 1, 0, 0, false},
    {4, "YR", kYear, 1, 0, 0, false},
    // MASS
    {5, "KG", 1, 1, 0, 0, false},
    {5, "G", 1e-3L, 1, 0, 0, false},
    {5, "MG", 1e-6L, 1, 0, 0, false},
    {5, "T", 1e3L, 1, 0, 0, false},
    {5, "LB", kLb, 1, 0, 0, false},
    {5, "KLB", 1e3L * kLb, 1, 0, 0, false},
    {5, "OZ", kLb / 16, 1, 0, 0, false},
    {5, "STON", 2000 * kLb, 1, 0, 0, false},
    {5, "LTON", 2240 * kLb, 1, 0, 0, false},
    // AMOUNT
    {6, "MOL", 1, 1, 0, 0, false},
    {6, "KMOL", 1e3L, 1, 0, 0, false},
    {6, "MMOL", 1e-3L, 1, 0, 0, false},
    {6, "LBMOL", kLbmol, 1, 0, 0, false},
    {6, "NM3", kNm3, 1, 0, 0, false},
    {6, "SM3", kSm3, 1, 0, 0, false},
    {6, "SCF", kScf, 1, 0, 0, false},
    {6, "MSCF", 1e3L * kScf, 1, 0, 0, false},
    {6, "MMSCF", 1e6L * kScf, 1, 0, 0, false},
    // TEMPERATURE
    {7, "K", 1, 1, 0, 0, false},
    {7, "C", 1, 1, 0, kIcePoint, false},
    {7, "F", 1, kDegreesFPerK, 32, kIcePoint, false},
    {7, "R", 1, kDegreesFPerK, 0, 0, false},
    // TEMPERATURE_DIFFERENCE: named apart from the absolute scales, so that a printed
    // difference reads back as one (10 {DELTAC}, not 10 {C}, which is 283.15 K)
    {8, "DELTAK", 1, 1, 0, 0, false},
    {8, "DELTAC", 1, 1, 0, 0, false},
    {8, "DELTAF", 1, kDegreesFPerK, 0, 0, false},
    {8, "DELTAR", 1, kDegreesFPerK, 0, 0, false},
    // INVERSE_TEMPERATURE
    {9, "1/K", 1, 1, 0, 0, false},
    {9, "1/C", 1, 1, 0, 0, false},
    {9, "1/F", 1 / kDegF, 1, 0, 0, false},
    {9, "1/R", 1 / kDegF, 1, 0, 0, false},
    // ANGLE
    {10, "RAD", 1, 1, 0, 0, false},
    {10, "DEG", kPi / 180, 1, 0, 0, false},
    {10, "MRAD", 1e-3L, 1, 0, 0, false},
    {10, "GRAD", kPi / 200, 1, 0, 0, false},
    {10, "REV", 2 * kPi, 1, 0, 0, false},
    {10, "ARCMIN", kPi / (180 * 60), 1, 0, 0, false},
    {10, "ARCSEC", kPi / (180 * 3600), 1, 0, 0, false},
    // FRACTION
    {11, "FRACTION", 1, 1, 0, 0, false},
    {11, "%", 1e-2L, 1, 0, 0, false},
    {11, "PPM", 1e-6L, 1, 0, 0, false},
    {11, "PPB", 1e-9L, 1, 0, 0, false},
    // The basis (mole, mass or volume) is the user's to keep: a fraction is a fraction.
    {11, "MOL%", 1e-2L, 1, 0, 0, false},
    {11, "WT%", 1e-2L, 1, 0, 0, false},
    {11, "PPMV", 1e-6L, 1, 0, 0, false},
    {11, "PPMW", 1e-6L, 1, 0, 0, false},
    // FREQUENCY (RPM and RPS count revolutions as cycles)
    {12, "1/S", 1, 1, 0, 0, false},
    {12, "HZ", 1, 1, 0, 0, false},
    {12, "KHZ", 1e3L, 1, 0, 0, false},
    {12, "MHZ", 1e6L, 1, 0, 0, false},
    {12, "1/MIN", 1 / kMin, 1, 0, 0, false},
    {12, "1/H", 1 / kHour, 1, 0, 0, false},
    {12, "1/D", 1 / kDay, 1, 0, 0, false},
    {12, "RPM", 1 / kMin, 1, 0, 0, false},
    {12, "RPS", 1, 1, 0, 0, false},
    // RAD/S counts 2π radians a cycle, so that RPM shows in it as 2π/60: the plain reading
    // of radians as the number 1 would make 1 RPM = 1/60 RAD/S.
    {12, "RAD/S", 1 / (2 * kPi), 1, 0, 0, false},
    {12, "MIN-1", 1 / kMin, 1, 0, 0, false},  // min⁻¹ as written on pump and motor plates
    // VELOCITY
    {13, "M/S", 1, 1, 0, 0, false},
    {13, "CM/S", 1e-2L, 1, 0, 0, false},
    {13, "MM/S", 1e-3L, 1, 0, 0, false},
    {13, "M/MIN", 1 / kMin, 1, 0, 0, false},
    {13, "M/H", 1 / kHour, 1, 0, 0, false},
    {13, "KM/H", 1e3L / kHour, 1, 0, 0, false},
    {13, "FT/S", kFt, 1, 0, 0, false},
    {13, "FT/MIN", kFt / kMin, 1, 0, 0, false},
    {13, "FT/H", kFt / kHour, 1, 0, 0, false},
    {13, "IN/S", kInch, 1, 0, 0, false},
    {13, "MI/H", kMile / kHour, 1, 0, 0, false},
    {13, "KNOT", kKnot, 1, 0, 0, false},
    // ACCELERATION
    {14, "M/S2", 1, 1, 0, 0, false},
    {14, "CM/S2", 1e-2L, 1, 0, 0, false},
    {14, "FT/S2", kFt, 1, 0, 0, false},
    {14, "G0", kG0, 1, 0, 0, false},
    // FORCE
    {15, "N", 1, 1, 0, 0, false},
    {15, "KN", 1e3L, 1, 0, 0, false},
    {15, "DYN", 1e-5L, 1, 0, 0, false},
    {15, "KGF", kKgf, 1, 0, 0, false},
    {15, "LBF", kLbf, 1, 0, 0, false},
    {15, "KIP", 1e3L * kLbf, 1, 0, 0, false},
    // ENERGY
    {16, "J", 1, 1, 0, 0, false},
    {16, "KJ", 1e3L, 1, 0, 0, false},
    {16, "MJ", 1e6L, 1, 0, 0, false},
    {16, "GJ", 1e9L, 1, 0, 0, false},
    {16, "WH", kHour, 1, 0, 0, false},
    {16, "KWH", 1e3L * kHour, 1, 0, 0, false},
    {16, "MWH", 1e6L * kHour, 1, 0, 0, false},
    {16, "CAL", kCal, 1, 0, 0, false},
    {16, "KCAL", kKcal, 1, 0, 0, false},
    {16, "GCAL", 1e9L * kCal, 1, 0, 0, false},
    {16, "BTU", kBtu, 1, 0, 0, false},
    {16, "MMBTU", 1e6L * kBtu, 1, 0, 0, false},
    {16, "THERM", kTherm, 1, 0, 0, false},
    {16, "FT-LBF", kFt * kLbf, 1, 0, 0, false},
    {16, "KBTU", 1e3L * kBtu, 1, 0, 0, false},
    {16, "EV", kElectronVolt, 1, 0, 0, false},
    {16, "ERG", 1e-7L, 1, 0, 0, false},
    {16, "TOE", kToe, 1, 0, 0, false},
    // POWER
    {17, "W", 1, 1, 0, 0, false},
    {17, "KW", 1e3L, 1, 0, 0, false},
    {17, "MW", 1e6L, 1, 0, 0, false},
    {17, "GW", 1e9L, 1, 0, 0, false},
    {17, "KJ/H", 1e3L / kHour, 1, 0, 0, false},
    {17, "MJ/H", 1e6L / kHour, 1, 0, 0, false},
    {17, "GJ/H", 1e9L / kHour, 1, 0, 0, false},
    {17, "KCAL/H", kKcal / kHour, 1, 0, 0, false},
    {17, "GCAL/H", 1e9L * kCal / kHour, 1, 0, 0, false},
    {17, "BTU/H", kBtu / kHour, 1, 0, 0, false},
    {17, "MMBTU/H", 1e6L * kBtu / kHour, 1, 0, 0, false},
    {17, "HP", kHp, 1, 0, 0, false},
    {17, "TR", kTonRefrigeration, 1, 0, 0, false},
    {17, "BHP", kHp, 1, 0, 0, false},  // brake horsepower of a shaft, not the boiler horsepower
    {17, "PS", kMetricHp, 1, 0, 0, false},
    // ELECTRIC_CURRENT
    {18, "A", 1, 1, 0, 0, false},
    {18, "MA", 1e-3L, 1, 0, 0, false},
    {18, "KA", 1e3L, 1, 0, 0, false},
    // ELECTRIC_POTENTIAL
    {19, "V", 1, 1, 0, 0, false},
    {19, "MV", 1e-3L, 1, 0, 0, false},
    {19, "KV", 1e3L, 1, 0, 0, false},
    // PRESSURE (absolute; the G units count from the ambient pressure)
    {20, "PA", 1, 1, 0, 0, false},
    {20, "KPA", 1e3L, 1, 0, 0, false},
    {20, "MPA", 1e6L, 1, 0, 0, false},
    {20, "BAR", 1e5L, 1, 0, 0, false},
    {20, "BARA", 1e5L, 1, 0, 0, false},
    {20, "MBAR", 1e2L, 1, 0, 0, false},
    {20, "ATM", kAtm, 1, 0, 0, false},
    {20, "PSIA", kPsi, 1, 0, 0, false},
    {20, "PSI", kPsi, 1, 0, 0, false},
    {20, "KGF/CM2", kKgfCm2, 1, 0, 0, false},
    {20, "KGF/CM2A", kKgfCm2, 1, 0, 0, false},
    {20, "MMHG", kMmHg, 1, 0, 0, false},
    {20, "TORR", kTorr, 1, 0, 0, false},
    {20, "INHG", kInHg, 1, 0, 0, false},
    {20, "MMH2O", kMmH2O, 1, 0, 0, false},
    {20, "INH2O", kInH2O, 1, 0, 0, false},
    {20, "KPAG", 1e3L, 1, 0, 0, G},
    {20, "MPAG", 1e6L, 1, 0, 0, G},
    {20, "BARG", 1e5L, 1, 0, 0, G},
    {20, "MBARG", 1e2L, 1, 0, 0, G},
    {20, "PSIG", kPsi, 1, 0, 0, G},
    {20, "KGF/CM2G", kKgfCm2, 1, 0, 0, G},
    {20, "KG/CM2", kKgfCm2, 1, 0, 0, false},  // the kg of a pressure gauge is kgf
    {20, "KG/CM2G", kKgfCm2, 1, 0, 0, G},
    {20, "ATA", kKgfCm2, 1, 0, 0, false},  // technical atmosphere, absolute: 1 kgf/cm2
    {20, "HPA", 1e2L, 1, 0, 0, false},
    {20, "KPAA", 1e3L, 1, 0, 0, false},
    {20, "MBARA", 1e2L, 1, 0, 0, false},
    {20, "N/M2", 1, 1, 0, 0, false},
    {20, "MMWC", kMmH2O, 1, 0, 0, false},  // water columns, as MMH2O and INH2O
    {20, "INWC", kInH2O, 1, 0, 0, false},
    {20, "INWG", kInH2O, 1, 0, 0, G},  // inches of water above the ambient
    // PRESSURE_DIFFERENCE
    {21, "PA", 1, 1, 0, 0, false},
    {21, "KPA", 1e3L, 1, 0, 0, false},
    {21, "MPA", 1e6L, 1, 0, 0, false},
    {21, "BAR", 1e5L, 1, 0, 0, false},
    {21, "MBAR", 1e2L, 1, 0, 0, false},
    {21, "PSI", kPsi, 1, 0, 0, false},
    {21, "KGF/CM2", kKgfCm2, 1, 0, 0, false},
    {21, "ATM", kAtm, 1, 0, 0, false},
    {21, "MMHG", kMmHg, 1, 0, 0, false},
    {21, "INHG", kInHg, 1, 0, 0, false},
    {21, "MMH2O", kMmH2O, 1, 0, 0, false},
    {21, "INH2O", kInH2O, 1, 0, 0, false},
    {21, "FTH2O", kFtH2O, 1, 0, 0, false},
    {21, "MH2O", kMH2O, 1, 0, 0, false},
    {21, "KG/CM2", kKgfCm2, 1, 0, 0, false},
    {21, "HPA", 1e2L, 1, 0, 0, false},
    {21, "N/M2", 1, 1, 0, 0, false},
    {21, "MMWC", kMmH2O, 1, 0, 0, false},
    {21, "INWC", kInH2O, 1, 0, 0, false},
    {21, "PSID", kPsi, 1, 0, 0, false},  // a difference only: it reads back as one
    // PRESSURE_GRADIENT
    {22, "PA/M", 1, 1, 0, 0, false},
    {22, "KPA/M", 1e3L, 1, 0, 0, false},
    {22, "BAR/M", 1e5L, 1, 0, 0, false},
    {22, "BAR/KM", 1e5L / 1e3L, 1, 0, 0, false},
    {22, "MBAR/M", 1e2L, 1, 0, 0, false},
    {22, "PSI/FT", kPsi / kFt, 1, 0, 0, false},
    {22, "PSI/100FT", kPsi / (100 * kFt), 1, 0, 0, false},
    {22, "KPA/100M", 1e3L / 100, 1, 0, 0, false},
    // MASS_FLOW
    {23, "KG/S", 1, 1, 0, 0, false},
    {23, "KG/MIN", 1 / kMin, 1, 0, 0, false},
    {23, "KG/H", 1 / kHour, 1, 0, 0, false},
    {23, "KG/D", 1 / kDay, 1, 0, 0, false},
    {23, "G/S", 1e-3L, 1, 0, 0, false},
    {23, "G/MIN", 1e-3L / kMin, 1, 0, 0, false},
    {23, "G/H", 1e-3L / kHour, 1, 0, 0, false},
    {23, "T/H", 1e3L / kHour, 1, 0, 0, false},
    {23, "T/D", 1e3L / kDay, 1, 0, 0, false},
    {23, "T/YR", 1e3L / kYear, 1, 0, 0, false},
    {23, "LB/S", kLb, 1, 0, 0, false},
    {23, "LB/MIN", kLb / kMin, 1, 0, 0, false},
    {23, "LB/H", kLb / kHour, 1, 0, 0, false},
    {23, "KLB/H", 1e3L * kLb / kHour, 1, 0, 0, false},
    {23, "LB/D", kLb / kDay, 1, 0, 0, false},
    {23, "MTPA", 1e9L / kYear, 1, 0, 0, false},  // million tonnes a year of 365 days
    {23, "KTA", 1e6L / kYear, 1, 0, 0, false},   // thousand tonnes a year
    // MOLAR_FLOW
    {24, "MOL/S", 1, 1, 0, 0, false},
    {24, "MOL/H", 1 / kHour, 1, 0, 0, false},
    {24, "KMOL/S", 1e3L, 1, 0, 0, false},
    {24, "KMOL/MIN", 1e3L / kMin, 1, 0, 0, false},
    {24, "KMOL/H", 1e3L / kHour, 1, 0, 0, false},
    {24, "KMOL/D", 1e3L / kDay, 1, 0, 0, false},
    {24, "LBMOL/S", kLbmol, 1, 0, 0, false},
    {24, "LBMOL/H", kLbmol / kHour, 1, 0, 0, false},
    {24, "LBMOL/D", kLbmol / kDay, 1, 0, 0, false},
    {24, "NM3/H", kNm3 / kHour, 1, 0, 0, false},
    {24, "NM3/D", kNm3 / kDay, 1, 0, 0, false},
    {24, "SM3/H", kSm3 / kHour, 1, 0, 0, false},
    {24, "SM3/D", kSm3 / kDay, 1, 0, 0, false},
    {24, "SCFM", kScf / kMin, 1, 0, 0, false},
    {24, "SCFH", kScf / kHour, 1, 0, 0, false},
    {24, "SCFD", kScf / kDay, 1, 0, 0, false},
    {24, "MSCFD", 1e3L * kScf / kDay, 1, 0, 0, false},
    {24, "MMSCFD", 1e6L * kScf / kDay, 1, 0, 0, false},
    {24, "MMSCMD", 1e6L * kSm3 / kDay, 1, 0, 0, false},  // million SM3 a day
    // VOLUME_FLOW
    {25, "M3/S", 1, 1, 0, 0, false},
    {25, "M3/MIN", 1 / kMin, 1, 0, 0, false},
    {25, "M3/H", 1 / kHour, 1, 0, 0, false},
    {25, "M3/D", 1 / kDay, 1, 0, 0, false},
    {25, "L/S", 1e-3L, 1, 0, 0, false},
    {25, "L/MIN", 1e-3L / kMin, 1, 0, 0, false},
    {25, "L/H", 1e-3L / kHour, 1, 0, 0, false},
    {25, "FT3/S", kFt3, 1, 0, 0, false},
    {25, "FT3/MIN", kFt3 / kMin, 1, 0, 0, false},
    {25, "FT3/H", kFt3 / kHour, 1, 0, 0, false},
    {25, "GAL/MIN", kGal / kMin, 1, 0, 0, false},
    {25, "GAL/H", kGal / kHour, 1, 0, 0, false},
    {25, "IGAL/MIN", kImpGal / kMin, 1, 0, 0, false},
    {25, "BBL/D", kBbl / kDay, 1, 0, 0, false},
    {25, "BBL/H", kBbl / kHour, 1, 0, 0, false},
    {25, "KBBL/D", 1e3L * kBbl / kDay, 1, 0, 0, false},
    {25, "GAL/D", kGal / kDay, 1, 0, 0, false},
    {25, "MGD", 1e6L * kGal / kDay, 1, 0, 0, false},  // million US gallons a day
    // DENSITY
    {26, "KG/M3", 1, 1, 0, 0, false},
    {26, "G/CM3", 1e-3L / 1e-6L, 1, 0, 0, false},
    {26, "KG/L", 1 / 1e-3L, 1, 0, 0, false},
    {26, "G/L", 1e-3L / 1e-3L, 1, 0, 0, false},
    {26, "MG/L", 1e-6L / 1e-3L, 1, 0, 0, false},
    {26, "LB/FT3", kLb / kFt3, 1, 0, 0, false},
    {26, "LB/GAL", kLb / kGal, 1, 0, 0, false},
    {26, "LB/IN3", kLb / kIn3, 1, 0, 0, false},
    {26, "LB/BBL", kLb / kBbl, 1, 0, 0, false},
    // MOLAR_DENSITY
    {27, "MOL/M3", 1, 1, 0, 0, false},
    {27, "KMOL/M3", 1e3L, 1, 0, 0, false},
    {27, "MOL/L", 1 / 1e-3L, 1, 0, 0, false},
    {27, "MMOL/L", 1e-3L / 1e-3L, 1, 0, 0, false},
    {27, "MOL/CM3", 1 / 1e-6L, 1, 0, 0, false},
    {27, "LBMOL/FT3", kLbmol / kFt3, 1, 0, 0, false},
    // SPECIFIC_VOLUME
    {28, "M3/KG", 1, 1, 0, 0, false},
    {28, "L/KG", 1e-3L, 1, 0, 0, false},
    {28, "CM3/G", 1e-6L / 1e-3L, 1, 0, 0, false},
    {28, "M3/T", 1 / 1e3L, 1, 0, 0, false},
    {28, "FT3/LB", kFt3 / kLb, 1, 0, 0, false},
    {28, "GAL/LB", kGal / kLb, 1, 0, 0, false},
    // MOLAR_VOLUME
    {29, "M3/MOL", 1, 1, 0, 0, false},
    {29, "M3/KMOL", 1 / 1e3L, 1, 0, 0, false},
    {29, "L/MOL", 1e-3L, 1, 0, 0, false},
    {29, "CM3/MOL", 1e-6L, 1, 0, 0, false},
    {29, "FT3/LBMOL", kFt3 / kLbmol, 1, 0, 0, false},
    // MOLECULAR_WEIGHT
    {30, "KG/MOL", 1, 1, 0, 0, false},
    {30, "KG/KMOL", 1 / 1e3L, 1, 0, 0, false},
    {30, "G/MOL", 1e-3L, 1, 0, 0, false},
    {30, "LB/LBMOL", kLb / kLbmol, 1, 0, 0, false},
    // MASS_ENTHALPY
    {31, "J/KG", 1, 1, 0, 0, false},
    {31, "KJ/KG", 1e3L, 1, 0, 0, false},
    {31, "MJ/KG", 1e6L, 1, 0, 0, false},
    {31, "KCAL/KG", kKcal, 1, 0, 0, false},
    {31, "CAL/G", kCal / 1e-3L, 1, 0, 0, false},
    {31, "BTU/LB", kBtu / kLb, 1, 0, 0, false},
    {31, "KWH/KG", 1e3L * kHour, 1, 0, 0, false},
    {31, "KWH/T", 1e3L * kHour / 1e3L, 1, 0, 0, false},
    // MOLAR_ENTHALPY
    {32, "J/MOL", 1, 1, 0, 0, false},
    {32, "KJ/MOL", 1e3L, 1, 0, 0, false},
    {32, "KJ/KMOL", 1e3L / 1e3L, 1, 0, 0, false},
    {32, "MJ/KMOL", 1e6L / 1e3L, 1, 0, 0, false},
    {32, "CAL/MOL", kCal, 1, 0, 0, false},
    {32, "KCAL/MOL", kKcal, 1, 0, 0, false},
    {32, "KCAL/KMOL", kKcal / 1e3L, 1, 0, 0, false},
    {32, "BTU/LBMOL", kBtu / kLbmol, 1, 0, 0, false},
    {32, "MJ/NM3", 1e6L / kNm3, 1, 0, 0, false},
    {32, "MJ/SM3", 1e6L / kSm3, 1, 0, 0, false},
    {32, "BTU/SCF", kBtu / kScf, 1, 0, 0, false},
    // MASS_HEAT_CAPACITY (and mass entropy)
    {33, "J/KG-K", 1, 1, 0, 0, false},
    {33, "KJ/KG-K", 1e3L, 1, 0, 0, false},
    {33, "KJ/KG-C", 1e3L, 1, 0, 0, false},
    {33, "J/G-K", 1 / 1e-3L, 1, 0, 0, false},
    {33, "KCAL/KG-C", kKcal, 1, 0, 0, false},
    {33, "CAL/G-C", kCal / 1e-3L, 1, 0, 0, false},
    {33, "BTU/LB-F", kBtu / (kLb * kDegF), 1, 0, 0, false},
    {33, "BTU/LB-R", kBtu / (kLb * kDegF), 1, 0, 0, false},
    // MOLAR_HEAT_CAPACITY (and molar entropy)
    {34, "J/MOL-K", 1, 1, 0, 0, false},
    {34, "KJ/KMOL-K", 1e3L / 1e3L, 1, 0, 0, false},
    {34, "KJ/KMOL-C", 1e3L / 1e3L, 1, 0, 0, false},
    {34, "KJ/MOL-K", 1e3L, 1, 0, 0, false},
    {34, "CAL/MOL-K", kCal, 1, 0, 0, false},
    {34, "CAL/MOL-C", kCal, 1, 0, 0, false},
    {34, "KCAL/KMOL-C", kKcal / 1e3L, 1, 0, 0, false},
    {34, "BTU/LBMOL-F", kBtu / (kLbmol * kDegF), 1, 0, 0, false},
    {34, "BTU/LBMOL-R", kBtu / (kLbmol * kDegF), 1, 0, 0, false},
    // DYNAMIC_VISCOSITY (MPA-S is the millipascal second)
    {35, "PA-S", 1, 1, 0, 0, false},
    {35, "MPA-S", 1e-3L, 1, 0, 0, false},
    {35, "UPA-S", 1e-6L, 1, 0, 0, false},
    {35, "CP", 1e-3L, 1, 0, 0, false},
    {35, "P", 0.1L, 1, 0, 0, false},
    {35, "LB/FT-S", kLb / kFt, 1, 0, 0, false},
    {35, "LB/FT-H", kLb / (kFt * kHour), 1, 0, 0, false},
    {35, "LBF-S/FT2", kLbf / kFt2, 1, 0, 0, false},
    {35, "KG/M-H", 1 / kHour, 1, 0, 0, false},
    // KINEMATIC_VISCOSITY
    {36, "M2/S", 1, 1, 0, 0, false},
    {36, "CST", 1e-6L, 1, 0, 0, false},
    {36, "ST", 1e-4L, 1, 0, 0, false},
    {36, "MM2/S", 1e-6L, 1, 0, 0, false},
    {36, "CM2/S", 1e-4L, 1, 0, 0, false},
    {36, "M2/H", 1 / kHour, 1, 0, 0, false},
    {36, "FT2/S", kFt2, 1, 0, 0, false},
    {36, "FT2/H", kFt2 / kHour, 1, 0, 0, false},
    // THERMAL_CONDUCTIVITY
    {37, "W/M-K", 1, 1, 0, 0, false},
    {37, "W/M-C", 1, 1, 0, 0, false},
    {37, "KW/M-K", 1e3L, 1, 0, 0, false},
    {37, "KCAL/H-M-C", kKcal / kHour, 1, 0, 0, false},
    {37, "BTU/H-FT-F", kBtu / (kHour * kFt * kDegF), 1, 0, 0, false},
    {37, "BTU-IN/H-FT2-F", kBtu * kInch / (kHour * kFt2 * kDegF), 1, 0, 0, false},
    {37, "CAL/S-CM-C", kCal / 1e-2L, 1, 0, 0, false},
    // HEAT_TRANSFER_COEFFICIENT
    {38, "W/M2-K", 1, 1, 0, 0, false},
    {38, "W/M2-C", 1, 1, 0, 0, false},
    {38, "KW/M2-K", 1e3L, 1, 0, 0, false},
    {38, "KJ/H-M2-K", 1e3L / kHour, 1, 0, 0, false},
    {38, "KCAL/H-M2-C", kKcal / kHour, 1, 0, 0, false},
    {38, "BTU/H-FT2-F", kBtu / (kHour * kFt2 * kDegF), 1, 0, 0, false},
    {38, "CAL/S-CM2-C", kCal / 1e-4L, 1, 0, 0, false},
    // UA
    {39, "W/K", 1, 1, 0, 0, false},
    {39, "KW/K", 1e3L, 1, 0, 0, false},
    {39, "KW/C", 1e3L, 1, 0, 0, false},
    {39, "KJ/H-K", 1e3L / kHour, 1, 0, 0, false},
    {39, "KJ/H-C", 1e3L / kHour, 1, 0, 0, false},
    {39, "KCAL/H-C", kKcal / kHour, 1, 0, 0, false},
    {39, "BTU/H-F", kBtu / (kHour * kDegF), 1, 0, 0, false},
    {39, "BTU/H-R", kBtu / (kHour * kDegF), 1, 0, 0, false},
    // FOULING_FACTOR
    {40, "M2-K/W", 1, 1, 0, 0, false},
    {40, "M2-C/W", 1, 1, 0, 0, false},
    {40, "M2-K/KW", 1 / 1e3L, 1, 0, 0, false},
    {40, "H-M2-C/KCAL", kHour / kKcal, 1, 0, 0, false},
    {40, "H-FT2-F/BTU", kHour * kFt2 * kDegF / kBtu, 1, 0, 0, false},
    // SURFACE_TENSION (MN/M is the millinewton per metre)
    {41, "N/M", 1, 1, 0, 0, false},
    {41, "MN/M", 1e-3L, 1, 0, 0, false},
    {41, "DYN/CM", 1e-5L / 1e-2L, 1, 0, 0, false},
    {41, "LBF/FT", kLbf / kFt, 1, 0, 0, false},
    {41, "LBF/IN", kLbf / kInch, 1, 0, 0, false},
    // MASS_FLUX
    {42, "KG/M2-S", 1, 1, 0, 0, false},
    {42, "KG/M2-H", 1 / kHour, 1, 0, 0, false},
    {42, "G/CM2-S", 1e-3L / 1e-4L, 1, 0, 0, false},
    {42, "LB/FT2-S", kLb / kFt2, 1, 0, 0, false},
    {42, "LB/FT2-H", kLb / (kFt2 * kHour), 1, 0, 0, false},
    {42, "KLB/H-FT2", 1e3L * kLb / (kHour * kFt2), 1, 0, 0, false},
    // HEAT_FLUX
    {43, "W/M2", 1, 1, 0, 0, false},
    {43, "KW/M2", 1e3L, 1, 0, 0, false},
    {43, "KJ/H-M2", 1e3L / kHour, 1, 0, 0, false},
    {43, "KCAL/H-M2", kKcal / kHour, 1, 0, 0, false},
    {43, "BTU/H-FT2", kBtu / (kHour * kFt2), 1, 0, 0, false},
    {43, "CAL/S-CM2", kCal / 1e-4L, 1, 0, 0, false},
    // INTEGER: one unit without a name
    {44, "", 1, 1, 0, 0, false},
    // MOLAR_FLUX
    {45, "MOL/M2-S", 1, 1, 0, 0, false},
    {45, "KMOL/M2-S", 1e3L, 1, 0, 0, false},
    {45, "KMOL/M2-H", 1e3L / kHour, 1, 0, 0, false},
    {45, "LBMOL/FT2-H", kLbmol / (kFt2 * kHour), 1, 0, 0, false},
};
constexpr int kUnitRowCount = static_cast<int>(std::size(kUnitRows));

// ---- Aliases ---------------------------------------------------------------------------------
constexpr UnitAlias kTextAliases[] = {
    {"-", "NONE"},       {"UNITLESS", "NONE"},  {"ACFM", "FT3/MIN"}, {"GPM", "GAL/MIN"},
    {"BPD", "BBL/D"},    {"CFM", "FT3/MIN"},    {"CFH", "FT3/H"},    {"LPM", "L/MIN"},
    {"GPD", "GAL/D"},    {"IGPM", "IGAL/MIN"},  {"SCMH", "SM3/H"},   {"KSCFD", "MSCFD"},
    {"KG/CM2A", "KGF/CM2A"},  // the kg of a pressure gauge is kgf
    {"MLB/H", "KLB/H"},  // M is thousand, as in MSCF
    {"TPD", "T/D"},      // metric tonnes, as T
};
constexpr int kTextAliasCount = static_cast<int>(std::size(kTextAliases));

constexpr UnitAlias kWordAliases[] = {
    {"HR", "H"},       {"SEC", "S"},      {"LITER", "L"},   {"LITRE", "L"},
    {"TONNE", "T"},    {"MT", "T"},       {"KGMOL", "KMOL"}, {"GMOL", "MOL"},
    {"DEGC", "C"},     {"DEGF", "F"},     {"DEGR", "R"},    {"KELVIN", "K"},
    {"PERCENT", "%"},  {"PCT", "%"},     {"MICRON", "UM"}, {"CC", "CM3"},
    {"MINUTE", "MIN"}, {"DAY", "D"},
};
constexpr int kWordAliasCount = static_cast<int>(std::size(kWordAliases));

// ---- Definitions chosen where trades differ ---------------------------------------------------
// The unit reference prints these beside the factor; the factor itself is the row's.
constexpr UnitNote kUnitNotes[] = {
    {3, "GAL", "US liquid gallon, 231 in3 (the imperial gallon is IGAL)"},
    {3, "BBL", "oil barrel of 42 US gallons"},
    {3, "QT", "US liquid quart, GAL/4"},
    {3, "PT", "US liquid pint, GAL/8"},
    {4, "YR", "365 days of plant operation (8760 h), not the tropical year"},
    {5, "T", "metric tonne; STON and LTON are the short and long tons"},
    {7, "C", "absolute: 0 C is the ice point, 273.15 K; a difference is DELTAC"},
    {7, "F", "absolute: 32 F is the ice point, -459.67 F is 0 K; a difference is DELTAF"},
    {8, "DELTAC", "a step of one degree Celsius, 1 K"},
    {8, "DELTAF", "a step of one degree Fahrenheit, 5/9 K"},
    {8, "DELTAR", "a step of one degree Rankine, 5/9 K"},
    {6, "NM3", "ideal gas at 0 °C and 101.325 kPa"},
    {6, "SM3", "ideal gas at 15 °C and 101.325 kPa"},
    {6, "SCF", "ideal gas at 60 °F and 1 atm (14.696 psia; AGA's 14.73 psia differs by 0.23 %)"},
    {6, "MSCF", "M is thousand: 1000 SCF"},
    {6, "MMSCF", "MM is million: 1e6 SCF"},
    {11, "MOL%", "the basis is the user's to keep"},
    {11, "WT%", "the basis is the user's to keep"},
    {11, "PPMV", "the basis is the user's to keep"},
    {11, "PPMW", "the basis is the user's to keep"},
    {12, "RPM", "a revolution is one cycle: 1/60 Hz"},
    {12, "RAD/S", "2π radians a cycle: 1 RPM is 2π/60 RAD/S"},
    {16, "CAL", "IT calorie, 4.1868 J, in every compound too"},
    {16, "BTU", "IT Btu, 1055.05585262 J"},
    {16, "MMBTU", "MM is million: 1e6 IT Btu (MBTU is refused)"},
    {16, "KBTU", "thousand IT Btu (MBTU is refused)"},
    {16, "THERM", "EC therm, 1.05506e8 J (the US therm, 1.054804e8 J, differs by 0.02 %)"},
    {16, "TOE", "tonne of oil equivalent, 1e10 IT calories (IEA)"},
    {17, "HP", "mechanical horsepower, 550 ft·lbf/s"},
    {17, "BHP", "brake horsepower, as HP (not the boiler horsepower of 9809.5 W)"},
    {17, "PS", "metric horsepower, 75 kgf·m/s"},
    {17, "TR", "ton of refrigeration, 12000 Btu/h"},
    {20, "KG/CM2", "kgf/cm2, as KGF/CM2"},
    {20, "KG/CM2G", "kgf/cm2 above the ambient, as KGF/CM2G"},
    {20, "ATA", "technical atmosphere, absolute: 1 kgf/cm2"},
    {20, "MMHG", "conventional: 13595.1 kg/m3 of mercury under standard gravity"},
    {20, "INHG", "conventional: 13595.1 kg/m3 of mercury under standard gravity"},
    {20, "MMH2O", "conventional: 1000 kg/m3 of water under standard gravity"},
    {20, "INH2O", "conventional: 1000 kg/m3 of water under standard gravity"},
    {20, "INWG", "inches of water above the ambient, as INH2O"},
    {21, "PSID", "a pressure difference only, in psi"},
    {23, "MTPA", "million tonnes a year of 365 days"},
    {23, "KTA", "thousand tonnes a year of 365 days"},
    {25, "MGD", "million US gallons a day"},
};
constexpr int kUnitNoteCount = static_cast<int>(std::size(kUnitNotes));

// Names whose meaning is split between trades: refused, with the names that say which.
constexpr RefusedName kRefusedNames[] = {
    {"TON", "STON, LTON, T or TR", "short, long or metric ton, or ton of refrigeration"},
    {"MBTU", "KBTU or MMBTU", "thousand Btu to some, million to others"},
};
constexpr int kRefusedNameCount = static_cast<int>(std::size(kRefusedNames));

constexpr RefusedName kNotInCompounds[] = {
    {"MW", "W with a prefix written out, KW/M-K or W/M-K", "milliwatt to those who write MW/M-K"},
    {"MHZ", "HZ", "millihertz to some inside a compound"},
};
constexpr int kNotInCompoundsCount = static_cast<int>(std::size(kNotInCompounds));

// ---- Derived indexes and the checks that keep the table in shape -----------------------------
namespace {

constexpr bool same_text(const char* a, const char* b) {
  while (*a != '\0' && *a == *b) ++a, ++b;
  return *a == *b;
}

constexpr bool same_dim(const PtypeRow& a, const PtypeRow& b) {
  for (int i = 0; i < kDimCount; ++i)
    if (a.dim[i] != b.dim[i]) return false;
  return true;
}

constexpr std::array<int16_t, kPtypeCount> count_units() {
  std::array<int16_t, kPtypeCount> n{};
  for (const UnitRow& row : kUnitRows) ++n[row.ptype];
  return n;
}

constexpr std::array<int16_t, kPtypeCount> first_rows() {
  std::array<int16_t, kPtypeCount> first{};
  for (int i = kUnitRowCount - 1; i >= 0; --i) first[kUnitRows[i].ptype] = static_cast<int16_t>(i);
  return first;
}

// Rows grouped by ascending ptype, every ptype present, unit 1 the SI unit, names unique
// within their ptype, every scale positive.
constexpr bool rows_in_order() {
  for (int i = 0; i < kUnitRowCount; ++i) {
    const UnitRow& row = kUnitRows[i];
    if (row.ptype < 0 || row.ptype >= kPtypeCount || !(row.scale > 0) || !(row.per > 0))
      return false;
    if (i > 0 && row.ptype != kUnitRows[i - 1].ptype && row.ptype != kUnitRows[i - 1].ptype + 1)
      return false;
    bool first = i == 0 || row.ptype != kUnitRows[i - 1].ptype;
    if (first && (row.scale != 1 || row.per != 1 || row.origin != 0 || row.origin_si != 0 ||
                  row.gauge))
      return false;
    for (int j = i + 1; j < kUnitRowCount && kUnitRows[j].ptype == row.ptype; ++j)
      if (same_text(row.name, kUnitRows[j].name)) return false;
  }
  return kUnitRows[kUnitRowCount - 1].ptype == kPtypeCount - 1;
}

constexpr bool ptypes_in_order() {
  for (int i = 0; i < kPtypeCount; ++i) {
    if (kPtypeRows[i].code != i) return false;
    for (int j = i + 1; j < kPtypeCount; ++j)
      if (kPtypeRows[i].product && kPtypeRows[j].product && same_dim(kPtypeRows[i], kPtypeRows[j]))
        return false;
  }
  return true;
}

static_assert(rows_in_order(), "unit rows must be grouped by ptype with the SI unit first");
static_assert(ptypes_in_order(), "ptype rows in code order, one product ptype per dimension");

constexpr bool is_row_name(const char* name) {
  for (const UnitRow& row : kUnitRows)
    if (same_text(row.name, name)) return true;
  return false;
}

constexpr bool is_row_of(int ptype, const char* name) {
  for (const UnitRow& row : kUnitRows)
    if (row.ptype == ptype && same_text(row.name, name)) return true;
  return false;
}

// An alias that spelt a unit's own name would never be reached; one whose target is no unit
// would name nothing. A refused name must stay unknown to every lookup.
constexpr bool aliases_resolve() {
  for (const UnitAlias& alias : kTextAliases)
    if (is_row_name(alias.alias) || !is_row_name(alias.name)) return false;
  for (const UnitAlias& alias : kWordAliases) {
    if (is_row_name(alias.alias) || !is_row_name(alias.name)) return false;
    for (const UnitAlias& text : kTextAliases)
      if (same_text(text.alias, alias.alias)) return false;
  }
  for (const RefusedName& refused : kRefusedNames) {
    if (is_row_name(refused.name)) return false;
    for (const UnitAlias& alias : kTextAliases)
      if (same_text(alias.alias, refused.name)) return false;
    for (const UnitAlias& alias : kWordAliases)
      if (same_text(alias.alias, refused.name)) return false;
  }
  return true;
}

constexpr bool notes_name_rows() {
  for (const UnitNote& note : kUnitNotes)
    if (!is_row_of(note.ptype, note.name) || note.note[0] == '\0') return false;
  return true;
}

// The grammar of compound names reads '-', '/' and digits: a name that holds a blank, or a
// character the lookup rewrites ('*', '.', '^', lower case), could never be typed back.
constexpr bool names_are_typeable() {
  for (const UnitRow& row : kUnitRows)
    for (const char* c = row.name; *c != '\0'; ++c)
      if (*c == ' ' || *c == '*' || *c == '.' || *c == '^' || (*c >= 'a' && *c <= 'z'))
        return false;
  return true;
}

static_assert(aliases_resolve(), "an alias must name a unit and never shadow or be refused");
static_assert(notes_name_rows(), "every note belongs to a unit of its ptype");
static_assert(names_are_typeable(), "unit names are what zinuom_locate reads back");

// The named codes of the public header against the rows they stand for: hosts pass them to
// value_assign_double, so a code that drifted from its row would mislabel every such value.
struct NamedCode {
  int code;
  const char* name;
};
constexpr NamedCode kNamedCodes[] = {
    {PTYPE_UNTYPED, "UNTYPED"},
    {PTYPE_LENGTH, "LENGTH"},
    {PTYPE_AREA, "AREA"},
    {PTYPE_VOLUME, "VOLUME"},
    {PTYPE_TIME, "TIME"},
    {PTYPE_MASS, "MASS"},
    {PTYPE_AMOUNT, "AMOUNT"},
    {PTYPE_TEMPERATURE, "TEMPERATURE"},
    {PTYPE_TEMPERATURE_DIFFERENCE, "TEMPERATURE_DIFFERENCE"},
    {PTYPE_INVERSE_TEMPERATURE, "INVERSE_TEMPERATURE"},
    {PTYPE_ANGLE, "ANGLE"},
    {PTYPE_FRACTION, "FRACTION"},
    {PTYPE_FREQUENCY, "FREQUENCY"},
    {PTYPE_VELOCITY, "VELOCITY"},
    {PTYPE_ACCELERATION, "ACCELERATION"},
    {PTYPE_FORCE, "FORCE"},
    {PTYPE_ENERGY, "ENERGY"},
    {PTYPE_POWER, "POWER"},
    {PTYPE_ELECTRIC_CURRENT, "ELECTRIC_CURRENT"},
    {PTYPE_ELECTRIC_POTENTIAL, "ELECTRIC_POTENTIAL"},
    {PTYPE_PRESSURE, "PRESSURE"},
    {PTYPE_PRESSURE_DIFFERENCE, "PRESSURE_DIFFERENCE"},
    {PTYPE_PRESSURE_GRADIENT, "PRESSURE_GRADIENT"},
    {PTYPE_MASS_FLOW, "MASS_FLOW"},
    {PTYPE_MOLAR_FLOW, "MOLAR_FLOW"},
    {PTYPE_VOLUME_FLOW, "VOLUME_FLOW"},
    {PTYPE_DENSITY, "DENSITY"},
    {PTYPE_MOLAR_DENSITY, "MOLAR_DENSITY"},
    {PTYPE_SPECIFIC_VOLUME, "SPECIFIC_VOLUME"},
    {PTYPE_MOLAR_VOLUME, "MOLAR_VOLUME"},
    {PTYPE_MOLECULAR_WEIGHT, "MOLECULAR_WEIGHT"},
    {PTYPE_MASS_ENTHALPY, "MASS_ENTHALPY"},
    {PTYPE_MOLAR_ENTHALPY, "MOLAR_ENTHALPY"},
    {PTYPE_MASS_HEAT_CAPACITY, "MASS_HEAT_CAPACITY"},
    {PTYPE_MOLAR_HEAT_CAPACITY, "MOLAR_HEAT_CAPACITY"},
    {PTYPE_DYNAMIC_VISCOSITY, "DYNAMIC_VISCOSITY"},
    {PTYPE_KINEMATIC_VISCOSITY, "KINEMATIC_VISCOSITY"},
    {PTYPE_THERMAL_CONDUCTIVITY, "THERMAL_CONDUCTIVITY"},
    {PTYPE_HEAT_TRANSFER_COEFFICIENT, "HEAT_TRANSFER_COEFFICIENT"},
    {PTYPE_UA, "UA"},
    {PTYPE_FOULING_FACTOR, "FOULING_FACTOR"},
    {PTYPE_SURFACE_TENSION, "SURFACE_TENSION"},
    {PTYPE_MASS_FLUX, "MASS_FLUX"},
    {PTYPE_HEAT_FLUX, "HEAT_FLUX"},
    {PTYPE_INTEGER, "INTEGER"},
    {PTYPE_MOLAR_FLUX, "MOLAR_FLUX"},
};

// Every row named once, each constant the code of the row of its own name.
constexpr bool named_codes_match_rows() {
  if (std::size(kNamedCodes) != static_cast<size_t>(kPtypeCount)) return false;
  for (int i = 0; i < kPtypeCount; ++i) {
    const NamedCode& named = kNamedCodes[i];
    if (named.code != i || !same_text(kPtypeRows[i].name, named.name)) return false;
  }
  return true;
}
static_assert(named_codes_match_rows(), "a PTYPE_ constant and the unit table disagree");
static_assert(PTYPE_TEMPERATURE == kTemperature && PTYPE_PRESSURE == kPressure &&
                  PTYPE_TEMPERATURE_DIFFERENCE == kTemperatureDifference &&
                  PTYPE_PRESSURE_DIFFERENCE == kPressureDifference && PTYPE_ANGLE == kAngle &&
                  PTYPE_FRACTION == kFraction && PTYPE_INTEGER == kInteger &&
                  PTYPE_UNTYPED == kUntyped,
              "the service's own codes are the public ones");
static_assert(PTYPE_SI < -kPtypeCount && PTYPE_SSI < -kPtypeCount && PTYPE_SI != PTYPE_SSI,
              "the markers lie outside every named code");

}  // namespace

constexpr std::array<int16_t, kPtypeCount> kUnitCount = count_units();
constexpr std::array<int16_t, kPtypeCount> kFirstUnitRow = first_rows();
static_assert(kUnitCount[0] == 1 && kUnitCount[kInteger] == 1, "NONE and the integer unit");
static_assert(kPtypeCount == 46, "extend the count list of ptab_num_units with a new ptype");

}  // namespace zv

// Indexed by the absolute value of a ptype; the markers 151 and 152 and the unused codes
// have no units.
int32_t ptab_num_units[153] = {
    zv::kUnitCount[0],  zv::kUnitCount[1],  zv::kUnitCount[2],  zv::kUnitCount[3],
    zv::kUnitCount[4],  zv::kUnitCount[5],  zv::kUnitCount[6],  zv::kUnitCount[7],
    zv::kUnitCount[8],  zv::kUnitCount[9],  zv::kUnitCount[10], zv::kUnitCount[11],
    zv::kUnitCount[12], zv::kUnitCount[13], zv::kUnitCount[14], zv::kUnitCount[15],
    zv::kUnitCount[16], zv::kUnitCount[17], zv::kUnitCount[18], zv::kUnitCount[19],
    zv::kUnitCount[20], zv::kUnitCount[21], zv::kUnitCount[22], zv::kUnitCount[23],
    zv::kUnitCount[24], zv::kUnitCount[25], zv::kUnitCount[26], zv::kUnitCount[27],
    zv::kUnitCount[28], zv::kUnitCount[29], zv::kUnitCount[30], zv::kUnitCount[31],
    zv::kUnitCount[32], zv::kUnitCount[33], zv::kUnitCount[34], zv::kUnitCount[35],
    zv::kUnitCount[36], zv::kUnitCount[37], zv::kUnitCount[38], zv::kUnitCount[39],
    zv::kUnitCount[40], zv::kUnitCount[41], zv::kUnitCount[42], zv::kUnitCount[43],
    zv::kUnitCount[44], zv::kUnitCount[45],
};
