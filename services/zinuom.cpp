// Unit lookup, conversion and the ambient pressure, over the table in zinuom_table.cpp.
//
// Lookup goes through an open-addressed hash index of the names as the table spells them,
// built once on first use; the text is upper-cased and hashed in one pass into a stack buffer,
// so a lookup allocates nothing. Only a miss pays for the word aliases (KG/HR), which rewrite
// the text and look it up once more.
#include <zinvalue/services/zinuom.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <zinvalue/services/zinpipe.h>
#include "zinuom_table.h"

double ptab_ambient_pressure = 101325;

namespace zv {
namespace {

constexpr int kMaxName = 48;     // longer texts name no unit
constexpr char kDelta[] = "DELTA";
constexpr int kSlotCount = 1024;  // a power of two, under half full
constexpr uint32_t kFnvBasis = 2166136261u, kFnvPrime = 16777619u;

struct Slot {
  const char* name;  // null: empty slot
  uint32_t hash;
  int16_t ptype;
  int16_t uom;
  int len;
};

struct Index {
  Slot slots[kSlotCount];
};

uint32_t hash_of(const char* text, int len) noexcept {
  uint32_t h = kFnvBasis;
  for (int i = 0; i < len; ++i) h = (h ^ static_cast<unsigned char>(text[i])) * kFnvPrime;
  return h;
}

const Slot* find(const Index& index, const char* name, int len, uint32_t hash) noexcept {
  for (uint32_t i = hash;; ++i) {
    const Slot& slot = index.slots[i & (kSlotCount - 1)];
    if (slot.name == nullptr) return nullptr;
    if (slot.hash == hash && slot.len == len && std::memcmp(slot.name, name, len) == 0) return &slot;
  }
}

// The first name inserted keeps its slot: rows go in ascending ptype, which is the
// precedence of a name found in several ptypes.
void insert(Index& index, const char* name, int ptype, int uom) noexcept {
  int len = static_cast<int>(std::strlen(name));
  if (len == 0 || len > kMaxName) return;
  uint32_t hash = hash_of(name, len);
  if (find(index, name, len, hash) != nullptr) return;
  uint32_t i = hash;
  while (index.slots[i & (kSlotCount - 1)].name != nullptr) ++i;
  index.slots[i & (kSlotCount - 1)] = Slot{name, hash, static_cast<int16_t>(ptype),
                                           static_cast<int16_t>(uom), len};
}

Index build_index() noexcept {
  Index index{};
  for (int p = 0; p < kPtypeCount; ++p)
    for (int u = 1; u <= kUnitCount[p]; ++u) insert(index, unit_row(p, u)->name, p, u);
  for (int i = 0; i < kTextAliasCount; ++i) {
    const char* target = kTextAliases[i].name;
    int len = static_cast<int>(std::strlen(target));
    if (const Slot* slot = find(index, target, len, hash_of(target, len)))
      insert(index, kTextAliases[i].alias, slot->ptype, slot->uom);
  }
  return index;
}

const Index& unit_index() noexcept {
  static const Index index = build_index();
  return index;
}

// Upper-cases the text into out without its surrounding blanks, writes '*' and '.' as the
// '-' of the name grammar and drops '^' (M^3 is M3). Returns the length, or -1 when the text
// is empty or too long to be a name.
int normalise(const char* text, char* out, uint32_t* hash) noexcept {
  while (*text == ' ' || *text == '\t') ++text;
  int len = 0;
  uint32_t h = kFnvBasis;
  for (; *text != '\0'; ++text) {
    char c = *text;
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    else if (c == '*' || c == '.') c = '-';
    else if (c == '^') continue;
    if (len == kMaxName) return -1;
    out[len++] = c;
    h = (h ^ static_cast<unsigned char>(c)) * kFnvPrime;
  }
  if (len > 0 && (out[len - 1] == ' ' || out[len - 1] == '\t')) {
    while (len > 0 && (out[len - 1] == ' ' || out[len - 1] == '\t')) --len;
    h = hash_of(out, len);
  }
  *hash = h;
  return len > 0 ? len : -1;
}

const char* word_alias(const char* word, int len) noexcept {
  for (int i = 0; i < kWordAliasCount; ++i) {
    const char* alias = kWordAliases[i].alias;
    if (static_cast<int>(std::strlen(alias)) == len && std::memcmp(alias, word, len) == 0)
      return kWordAliases[i].name;
  }
  return nullptr;
}

// Rewrites every word of the name (the letters between '/' and '-', a power's digits kept
// after them) that is a word alias. Returns the new length, or -1 when no word changed.
int rewrite_words(const char* name, int len, char* out) noexcept {
  int n = 0;
  bool changed = false;
  for (int i = 0; i < len;) {
    if (name[i] == '/' || name[i] == '-') {
      if (n == kMaxName) return -1;  // CC grows to CM3: a rewritten name may outgrow out
      out[n++] = name[i++];
      continue;
    }
    int end = i;
    while (end < len && name[end] != '/' && name[end] != '-') ++end;
    int letters = end;
    while (letters > i && name[letters - 1] >= '0' && name[letters - 1] <= '9') --letters;
    const char* alias = word_alias(name + i, letters - i);
    const char* word = alias ? alias : name + i;
    int word_len = alias ? static_cast<int>(std::strlen(alias)) : letters - i;
    if (n + word_len + (end - letters) > kMaxName) return -1;
    std::memcpy(out + n, word, word_len);
    n += word_len;
    std::memcpy(out + n, name + letters, end - letters);
    n += end - letters;
    changed = changed || alias != nullptr;
    i = end;
  }
  return changed ? n : -1;
}

// ---- Compound names and the units of this process -------------------------------------------
// A compound is read factor by factor into an SI scale and a dimension. It joins the ptype that
// products of its dimension take (a pure number, KG/KG, is untyped, as a quotient of two
// masses is), else PTYPE_SI, as a unit numbered after that ptype's last. Everything is held in fixed
// arrays: reading a name never allocates, and the 4097th compound is refused, not grown into.
constexpr int kSiSlot = kPtypeCount;  // PTYPE_SI's units, after the named ptypes'
constexpr int kNumberSlotCount = 2 * kMaxProcessUnits;  // power of two, at most half full

struct ProcessUnit {
  UnitRow row;
  int8_t dim[kDimCount];
  int16_t slot;
  int16_t uom;
  uint32_t name_hash;
  char name[kMaxName + 1];
};

struct ProcessUnits {
  ProcessUnit units[kMaxProcessUnits];
  int count;
  int16_t per_slot[kPtypeCount + 1];
  int16_t by_name[kNumberSlotCount];    // unit index + 1, open-addressed by name hash
  int16_t by_number[kNumberSlotCount];  // unit index + 1, open-addressed by (slot, uom)
};

ProcessUnits g_process;
static_assert(kMaxProcessUnits < kNumberSlotCount / 2 + 1 && kMaxProcessUnits + 1000 < INT16_MAX,
              "indexes and unit numbers of process units are 16 bits, the indexes under half full");

int slot_of(int ptype) noexcept {
  if (ptype >= 0 && ptype < kPtypeCount) return ptype;
  return ptype == PTYPE_SI ? kSiSlot : -1;
}

int ptype_of_slot(int slot) noexcept { return slot == kSiSlot ? PTYPE_SI : slot; }

int first_process_uom(int slot) noexcept { return slot == kSiSlot ? 1 : kUnitCount[slot] + 1; }

uint32_t number_hash(int slot, int uom) noexcept {
  return (static_cast<uint32_t>(slot) * 0x9E3779B1u) ^ (static_cast<uint32_t>(uom) * 0x85EBCA6Bu);
}

int find_by_number(int slot, int uom) noexcept {
  for (uint32_t i = number_hash(slot, uom);; ++i) {
    int entry = g_process.by_number[i & (kNumberSlotCount - 1)];
    if (entry == 0) return -1;
    const ProcessUnit& unit = g_process.units[entry - 1];
    if (unit.slot == slot && unit.uom == uom) return entry - 1;
  }
}

int find_by_name(const char* name, int len, uint32_t hash) noexcept {
  for (uint32_t i = hash;; ++i) {
    int entry = g_process.by_name[i & (kNumberSlotCount - 1)];
    if (entry == 0) return -1;
    const ProcessUnit& unit = g_process.units[entry - 1];
    if (unit.name_hash == hash && std::strncmp(unit.name, name, len) == 0 && unit.name[len] == '\0')
      return entry - 1;
  }
}

// A factor's scale to SI and dimension. A unit with another zero (C, F) or a gauge is refused:
// inside the table's compound names C already means a step of one kelvin (KJ/KG-C), so a C
// read anew could mean either; K and R, which count from zero, are read as the steps they
// are, as are DELTAC and DELTAF. A pure number's own unit, an angle (the table counts a
// revolution as a cycle, which a radian read as 1 would contradict) and the names of
// kNotInCompounds are refused too.
struct Factor {
  long double scale;
  const int8_t* dim;
};

bool refused_in_compound(const char* word, int len) noexcept {
  for (int i = 0; i < kNotInCompoundsCount; ++i) {
    const char* name = kNotInCompounds[i].name;
    if (static_cast<int>(std::strlen(name)) == len && std::memcmp(name, word, len) == 0)
      return true;
  }
  return false;
}

bool table_factor(const char* word, int len, Factor* factor) noexcept {
  if (len <= 0 || refused_in_compound(word, len)) return false;
  const Index& index = unit_index();
  const Slot* slot = find(index, word, len, hash_of(word, len));
  if (slot == nullptr) {
    const char* alias = word_alias(word, len);
    if (alias == nullptr) return false;
    int alias_len = static_cast<int>(std::strlen(alias));
    slot = find(index, alias, alias_len, hash_of(alias, alias_len));
    if (slot == nullptr) return false;
  }
  const int p = slot->ptype;
  if (p == kUntyped || p == kInteger || p == kAngle) return false;
  const UnitRow* row = unit_row(p, slot->uom);
  if (row == nullptr || row->gauge || row->origin != 0 || row->origin_si != 0) return false;
  factor->scale = static_cast<long double>(row->scale) / row->per;
  factor->dim = kPtypeRows[p].dim;
  return true;
}

// One factor: a unit name of the table, or one followed by a power of one or two digits (S2).
// A name that ends in digits is taken whole first: G0 is standard gravity, FT2 its own row.
bool read_factor(const char* word, int len, int sign, long double* scale,
                 int dim[kDimCount]) noexcept {
  Factor factor;
  int power = 1;
  if (!table_factor(word, len, &factor)) {
    int letters = len;
    while (letters > 0 && word[letters - 1] >= '0' && word[letters - 1] <= '9') --letters;
    if (letters == len || letters == 0 || len - letters > 2) return false;
    power = 0;
    for (int i = letters; i < len; ++i) power = power * 10 + (word[i] - '0');
    if (power == 0 || !table_factor(word, letters, &factor)) return false;
  }
  for (int i = 0; i < power; ++i) *scale = sign > 0 ? *scale * factor.scale : *scale / factor.scale;
  for (int i = 0; i < kDimCount; ++i) dim[i] += sign * power * factor.dim[i];
  return true;
}

// The grammar of the table's own names: '-' multiplies, everything after the first '/' is
// in the denominator, a digit after a symbol is a power, a lone 1 is an empty numerator.
bool read_compound(const char* name, int len, long double* scale, int dim[kDimCount]) noexcept {
  *scale = 1;
  for (int i = 0; i < kDimCount; ++i) dim[i] = 0;
  int sign = 1;
  int factors = 0;
  for (int i = 0; i <= len;) {
    int end = i;
    while (end < len && name[end] != '-' && name[end] != '/') ++end;
    const bool empty_numerator = sign > 0 && factors == 0 && end - i == 1 && name[i] == '1' &&
                                 end < len && name[end] == '/';
    if (!empty_numerator && !read_factor(name + i, end - i, sign, scale, dim)) return false;
    ++factors;
    if (end < len && name[end] == '/') sign = -1;
    i = end + 1;
  }
  for (int i = 0; i < kDimCount; ++i)
    if (dim[i] < -15 || dim[i] > 15) return false;  // beyond what a number can carry
  return *scale > 0 && std::isfinite(static_cast<double>(*scale));
}

int compound_ptype(const int dim[kDimCount]) noexcept {
  for (int p = 0; p < kPtypeCount; ++p) {
    if (!kPtypeRows[p].product) continue;
    bool same = true;
    for (int i = 0; i < kDimCount; ++i) same = same && kPtypeRows[p].dim[i] == dim[i];
    if (same) return p;
  }
  return PTYPE_SI;
}

// Adds the unit; -1 when the process holds no more.
int add_process_unit(const char* name, int len, uint32_t hash, int ptype, long double scale,
                     const int dim[kDimCount]) noexcept {
  ProcessUnits& g = g_process;
  if (g.count == kMaxProcessUnits) {
    zinprintf(zinHisDev, "!! unit %.*s refused: a process holds at most %d compound units\n", len,
              name, kMaxProcessUnits);
    return -1;
  }
  const int slot = slot_of(ptype);
  const int index = g.count++;
  ProcessUnit& unit = g.units[index];
  std::memcpy(unit.name, name, len);
  unit.name[len] = '\0';
  unit.name_hash = hash;
  unit.slot = static_cast<int16_t>(slot);
  unit.uom = static_cast<int16_t>(first_process_uom(slot) + g.per_slot[slot]++);
  for (int i = 0; i < kDimCount; ++i) unit.dim[i] = static_cast<int8_t>(dim[i]);
  unit.row = UnitRow{static_cast<int16_t>(ptype), unit.name, static_cast<double>(scale), 1, 0, 0,
                     false};
  uint32_t i = hash;
  while (g.by_name[i & (kNumberSlotCount - 1)] != 0) ++i;
  g.by_name[i & (kNumberSlotCount - 1)] = static_cast<int16_t>(index + 1);
  i = number_hash(slot, unit.uom);
  while (g.by_number[i & (kNumberSlotCount - 1)] != 0) ++i;
  g.by_number[i & (kNumberSlotCount - 1)] = static_cast<int16_t>(index + 1);
  return index;
}

// The process unit of a compound name as normalised, read and added on first use; -1 for a
// name that is no compound of the table's units.
int process_unit_of(const char* name, int len, uint32_t hash) noexcept {
  int found = find_by_name(name, len, hash);
  if (found >= 0) return found;
  long double scale;
  int dim[kDimCount];
  if (!read_compound(name, len, &scale, dim)) return -1;
  return add_process_unit(name, len, hash, compound_ptype(dim), scale, dim);
}

struct Located {
  int ptype;
  int uom;
};

bool locate(const char* text, Located* out) noexcept {
  char name[kMaxName];
  uint32_t hash;
  int len = normalise(text, name, &hash);
  if (len < 0) return false;
  const Index& index = unit_index();
  const Slot* slot = find(index, name, len, hash);
  // A name joins the process only after the table and its words missed it, so finding it
  // there first answers as the longer way would, without rewriting the words again.
  if (slot == nullptr && g_process.count > 0) {
    const int unit = find_by_name(name, len, hash);
    if (unit >= 0) {
      *out = Located{ptype_of_slot(g_process.units[unit].slot), g_process.units[unit].uom};
      return true;
    }
  }
  if (slot == nullptr) {
    char rewritten[kMaxName];
    int n = rewrite_words(name, len, rewritten);
    if (n > 0) slot = find(index, rewritten, n, hash_of(rewritten, n));
  }
  if (slot != nullptr) {
    *out = Located{slot->ptype, slot->uom};
    return true;
  }
  int unit = process_unit_of(name, len, hash);
  if (unit < 0) return false;
  *out = Located{ptype_of_slot(g_process.units[unit].slot), g_process.units[unit].uom};
  return true;
}

// Scripts name the same few units step after step ('5 {BARG}', '# PSI'), and the lookup
// above upper-cases, hashes and probes for each. The answers for the texts asked last are
// kept, keyed by the text's bytes as given (never by its address: a host may rewrite a text
// in place), 64 of them, direct-mapped by a hash of those bytes. A name that was found keeps
// its answer for the life of the process (the table is fixed, and a unit of the process is
// never taken back), so nothing kept ever goes stale; a text that names nothing is not kept,
// since it may come to name a unit of the process.
constexpr int kRememberedMax = 23;  // longer texts go the long way each time
constexpr int kRememberedCount = 64;

// The text's bytes, zero-padded to three words and compared as words.
struct RememberedKey {
  uint64_t words[3];
  bool operator==(const RememberedKey&) const = default;
};

struct Remembered {
  RememberedKey key;  // all zero: an empty line (no text names a unit with no bytes)
  int16_t ptype;
  int16_t uom;
};

Remembered g_remembered[kRememberedCount];

bool locate_remembered(const char* text, Located* out) noexcept {
  char bytes[sizeof(RememberedKey)] = {};
  uint32_t h = kFnvBasis;
  for (int len = 0; text[len] != '\0'; ++len) {
    if (len == kRememberedMax) return locate(text, out);
    bytes[len] = text[len];
    h = (h ^ static_cast<unsigned char>(text[len])) * kFnvPrime;
  }
  if (bytes[0] == '\0') return locate(text, out);
  RememberedKey key;
  std::memcpy(key.words, bytes, sizeof bytes);
  Remembered& line = g_remembered[(h ^ h >> 16) & (kRememberedCount - 1)];
  if (line.key == key) {
    *out = Located{line.ptype, line.uom};
    return true;
  }
  if (!locate(text, out)) return false;
  line = Remembered{key, static_cast<int16_t>(out->ptype), static_cast<int16_t>(out->uom)};
  return true;
}

int difference_of(int ptype) noexcept {
  return ptype == kTemperature ? kTemperatureDifference
                               : ptype == kPressure ? kPressureDifference : -1;
}

bool named(int ptype) noexcept { return ptype > 0 && ptype < kPtypeCount && ptype != kInteger; }

bool plain_dimensionless(int ptype) noexcept {
  return ptype == kFraction || ptype == kAngle || ptype == kInteger;
}

bool marker(int ptype) noexcept { return ptype == -151 || ptype == -152; }

bool known(int ptype) noexcept { return (ptype >= 0 && ptype < kPtypeCount) || marker(ptype); }

int ptype_equal(int a, int b) noexcept {
  if (!known(a) || !known(b)) return 0;
  if (a == b) return 1;
  return difference_of(a) == b || difference_of(b) == a;
}

int coercion_allowed(int from, int to) noexcept {
  if (!known(from) || !known(to)) return 0;
  if (from == to) return 1;
  if (marker(to)) return 0;
  if (marker(from)) return named(to) || to == kUntyped;
  if (to == kUntyped) return 1;
  if (difference_of(from) == to || difference_of(to) == from) return 1;
  return from == kUntyped && plain_dimensionless(to);
}

// ---- Shown digits ----------------------------------------------------------------------------
// A magnitude shown in a unit is worked out from the SI magnitude in floating point, and both
// the SI magnitude and the way back carry rounding in their last bits: 0 F came back as
// 1.06581e-14 and 0.1 C as 0.100000000000023. The SI magnitude's last bit stands for
// ulp(SI) * per / scale in the unit; with the last bits of the shown magnitude itself that is
// the noise. The shown magnitude is rounded to the finest decimal place well above the noise
// when a multiple of that place lies within the noise: a reading's digits stop above that
// place, so it shows as it was typed, a conversion that is exact stays exact, and nothing
// moves by more than the noise. A magnitude that no decimal of that place explains (the usual
// result of arithmetic) is left as it is, and so are places finer than a double resolves or
// beyond the exact powers of ten.
//
// On the path of every shown number, so it stays cheap: bit arithmetic for the last bits and
// exponents, and one rounding at one place.

constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr double kPow10Down[] = {1e-0,  1e-1,  1e-2,  1e-3,  1e-4,  1e-5,  1e-6,  1e-7,
                                 1e-8,  1e-9,  1e-10, 1e-11, 1e-12, 1e-13, 1e-14, 1e-15,
                                 1e-16, 1e-17, 1e-18, 1e-19, 1e-20, 1e-21, 1e-22};
constexpr int kMaxPow10 = 22;
// x + 1.5 * 2^52 - 1.5 * 2^52 is x rounded to a whole number for |x| < 2^51, without a call.
constexpr double kRoundingShift = 6755399441055744.0;
constexpr double kWhole = 2251799813685248.0;  // 2^51
// Sixteen times the noise: a place this coarse meets the noise by chance one time in eight.
constexpr int kChanceBits = 4;

uint64_t bits_of(double x) noexcept {
  uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  return bits;
}

double last_bit(double x) noexcept {
  uint64_t bits = bits_of(x) & 0x7fffffffffffffffu;
  double magnitude, next;
  std::memcpy(&magnitude, &bits, sizeof magnitude);
  ++bits;
  std::memcpy(&next, &bits, sizeof next);
  return next - magnitude;
}

// The binary exponent of a finite, non-zero x: 2^e <= |x| < 2^(e + 1).
int binary_exponent(double x) noexcept {
  int biased = static_cast<int>((bits_of(x) >> 52) & 0x7ff);
  return biased != 0 ? biased - 1023 : std::ilogb(x);
}

// floor(n * log10(2)) for the exponents of a double; the shift floors negative n too.
int decimal_floor(int n) noexcept { return (n * 78913) >> 18; }

// x rounded to a multiple of 10^place: that multiple's nearest double, and whether it lies
// within the noise. The count of steps is only estimated (10^-place is inexact for a positive
// place), and only a multiple that the estimate puts near is worked out exactly and checked.
struct Rounded {
  double value;
  bool near;
};

Rounded round_at(double x, int place, double noise) noexcept {
  const double per_unit = place < 0 ? kPow10[-place] : kPow10Down[place];
  const double steps = x * per_unit;
  if (!(std::fabs(steps) < kWhole)) return {x, false};
  const double whole = steps + kRoundingShift - kRoundingShift;
  if (!(std::fabs(whole - steps) <= 2 * noise * per_unit)) return {x, false};
  const double value = place < 0 ? whole / kPow10[-place] : whole * kPow10[place];
  return {value, std::fabs(value - x) <= noise};
}

// The one conversion with no rounding to undo: x * 1 / 1 with no origin and no gauge.
bool identity(const UnitRow& row) noexcept {
  return row.scale == 1 && row.per == 1 && row.origin == 0 && row.origin_si == 0 && !row.gauge;
}

double shown_digits(double shown, double si, const UnitRow& row) noexcept {
  if (!std::isfinite(shown) || !std::isfinite(si)) return shown;
  const double noise = last_bit(si) * row.per / row.scale + 2 * last_bit(shown);
  if (!(std::fabs(shown) > noise)) return 0.0;
  // Any multiple of a coarser place within the noise is a multiple of this one too, and the
  // only one within the noise: rounding here gives the shortest decimal there is.
  const int place = -decimal_floor(-(binary_exponent(noise) + 1 + kChanceBits));
  if (place > kMaxPow10 || place < -kMaxPow10) return shown;
  const Rounded rounded = round_at(shown, place, noise);
  return rounded.near ? rounded.value : shown;
}

}  // namespace

int unit_of_kind(int from_ptype, int from_uom, int to_ptype) noexcept {
  const UnitRow* from = unit_row(from_ptype, from_uom);
  if (from == nullptr || unit_row(to_ptype, 1) == nullptr) return 0;
  if (from_ptype == to_ptype) return from_uom;
  // A temperature difference is its absolute scale's name after DELTA: C and DELTAC.
  const char* name = from->name;
  char delta_name[kMaxName + sizeof kDelta];
  if (difference_of(from_ptype) == to_ptype) {
    std::snprintf(delta_name, sizeof delta_name, "%s%s", kDelta, name);
  } else if (difference_of(to_ptype) == from_ptype &&
             std::strncmp(name, kDelta, sizeof kDelta - 1) == 0) {
    std::snprintf(delta_name, sizeof delta_name, "%s", name + sizeof kDelta - 1);
  } else {
    delta_name[0] = '\0';
  }
  for (int u = 1; u <= kUnitCount[to_ptype]; ++u) {
    const char* to_name = unit_row(to_ptype, u)->name;
    if (std::strcmp(to_name, name) == 0 || std::strcmp(to_name, delta_name) == 0) return u;
  }
  if (difference_of(from_ptype) != to_ptype) return 0;
  for (int u = 1; u <= kUnitCount[to_ptype]; ++u)
    if (unit_row(to_ptype, u)->scale == from->scale && unit_row(to_ptype, u)->per == from->per)
      return u;
  return 0;
}

const UnitRow* process_unit_row(int ptype, int uom) noexcept {
  if (g_process.count == 0) return nullptr;
  const int slot = slot_of(ptype);
  const int unit = slot < 0 ? -1 : find_by_number(slot, uom);
  return unit < 0 ? nullptr : &g_process.units[unit].row;
}

bool process_unit_dim(int ptype, int uom, int8_t dim[kDimCount]) noexcept {
  if (g_process.count == 0) return false;
  const int slot = slot_of(ptype);
  const int unit = slot < 0 ? -1 : find_by_number(slot, uom);
  if (unit < 0) return false;
  std::memcpy(dim, g_process.units[unit].dim, kDimCount);
  return true;
}

// KG-M/S2: the base units with a positive exponent, then '/' and those with a negative one.
int si_unit_of_dim(const int8_t dim[kDimCount]) noexcept {
  static constexpr const char* kBase[kDimCount] = {"KG", "M", "S", "K", "MOL", "A"};
  char name[kMaxName + 1];
  int len = 0;
  for (int sign : {1, -1}) {
    bool any = false;
    for (int i = 0; i < kDimCount; ++i) {
      const int e = sign * dim[i];
      if (e <= 0) continue;
      len += std::snprintf(name + len, sizeof name - len, any ? "-%s" : "%s", kBase[i]);
      if (e > 1) len += std::snprintf(name + len, sizeof name - len, "%d", e);
      any = true;
    }
    if (sign > 0 && !any) len += std::snprintf(name + len, sizeof name - len, "1");
    if (sign > 0) len += std::snprintf(name + len, sizeof name - len, "/");
  }
  if (name[len - 1] == '/') name[--len] = '\0';
  const int unit = process_unit_of(name, len, hash_of(name, len));
  return unit < 0 ? 0 : g_process.units[unit].uom;
}

}  // namespace zv

extern "C" {

int zinuom_locate(const char* text, int* ptype, int* uom) noexcept {
  zv::Located found{0, 0};
  const bool known = text != nullptr && zv::locate_remembered(text, &found);
  if (ptype) *ptype = found.ptype;
  if (uom) *uom = found.uom;
  return known;
}

// Unit 0 of a named ptype converts as SI and so carries the SI unit's name; a marker's unit 0
// has none.
const char* zinuom_uom_name(int ptype, int uom) noexcept {
  if (uom == 0 && ptype < 0) return nullptr;
  const zv::UnitRow* row = zv::unit_row(ptype, uom == 0 ? 1 : uom);
  return row ? row->name : nullptr;
}

double zinuom_pair2si(double value, int ptype, int uom) noexcept {
  const zv::UnitRow* row = zv::unit_row(ptype, uom);
  if (row == nullptr) return value;
  return (value - row->origin) * row->scale / row->per + row->origin_si +
         (row->gauge ? ptab_ambient_pressure : 0.0);
}

double zinuom_si2pair(double si_magnitude, int ptype, int uom) noexcept {
  const zv::UnitRow* row = zv::unit_row(ptype, uom);
  if (row == nullptr) return si_magnitude;
  double from_origin = si_magnitude - (row->gauge ? ptab_ambient_pressure : 0.0) - row->origin_si;
  double shown = from_origin * row->per / row->scale + row->origin;
  return zv::identity(*row) ? shown : zv::shown_digits(shown, si_magnitude, *row);
}

int zinuom_ptype_equal(int ptype_a, int ptype_b) noexcept { return zv::ptype_equal(ptype_a, ptype_b); }

int zinuom_coercion_allowed(int from_ptype, int to_ptype) noexcept {
  return zv::coercion_allowed(from_ptype, to_ptype);
}

void zinuom_modify_p_amb(double pressure_pa) noexcept { ptab_ambient_pressure = pressure_pa; }

const char* zinuom_ptype_name(int ptype) noexcept {
  if (ptype == -151) return "SSI";
  if (ptype == -152) return "SI";
  if (ptype < 0 || ptype >= zv::kPtypeCount) return nullptr;
  return zv::kPtypeRows[ptype].name;
}

}  // extern "C"
