// Unit lookup, conversion and the ambient pressure, over the table in zinuom_table.cpp.
//
// Lookup goes through an open-addressed hash index of the names as the table spells them,
// built once on first use; the text is upper-cased and hashed in one pass into a stack buffer,
// so a lookup allocates nothing. Only a miss pays for the word aliases (KG/HR), which rewrite
// the text and look it up once more.
#include <zinvalue/services/zinuom.h>

#include <cmath>
#include <cstring>

#include <zinvalue/services/zinuom_table.h>

double ptab_ambient_pressure = 101325;

namespace zv {
namespace {

constexpr int kMaxName = 48;     // longer texts name no unit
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

const Slot* locate(const char* text) noexcept {
  char name[kMaxName];
  uint32_t hash;
  int len = normalise(text, name, &hash);
  if (len < 0) return nullptr;
  const Index& index = unit_index();
  if (const Slot* slot = find(index, name, len, hash)) return slot;
  char rewritten[kMaxName];
  int n = rewrite_words(name, len, rewritten);
  return n > 0 ? find(index, rewritten, n, hash_of(rewritten, n)) : nullptr;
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
  for (int u = 1; u <= kUnitCount[to_ptype]; ++u)
    if (std::strcmp(unit_row(to_ptype, u)->name, from->name) == 0) return u;
  if (difference_of(from_ptype) != to_ptype) return 0;
  for (int u = 1; u <= kUnitCount[to_ptype]; ++u)
    if (unit_row(to_ptype, u)->scale == from->scale && unit_row(to_ptype, u)->per == from->per)
      return u;
  return 0;
}

}  // namespace zv

extern "C" {

int zinuom_locate(const char* text, int* ptype, int* uom) noexcept {
  const zv::Slot* slot = text ? zv::locate(text) : nullptr;
  if (ptype) *ptype = slot ? slot->ptype : 0;
  if (uom) *uom = slot ? slot->uom : 0;
  return slot != nullptr;
}

// Unit 0 converts as SI and so carries the SI unit's name.
const char* zinuom_uom_name(int ptype, int uom) noexcept {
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
