// The plain-C records design that every workload is measured against: an 80-byte record
// with a type code, strtod for number text, one malloc/memcpy per string, snprintf for
// printing, and arrays of records for lists. Written as C would be, in functions the
// compiler may not inline into the timing loop (the library is called, so is this).
#ifndef ZV_BENCH_RECORDS_H
#define ZV_BENCH_RECORDS_H

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace records {

enum { R_UNDEF, R_NUM, R_STR, R_LIST };

struct RNum {
  int32_t ival;
  double rval;  // SI
  int16_t ptype, uom;
  uint8_t is_int, is_bad;
};

struct Rec;
// Named, since a type declared inside an anonymous union is an extension.
struct RList {
  Rec* items;
  int32_t count;
};

struct Rec {
  union {
    RNum num;
    char* text;
    RList list;
    unsigned char bytes[72];
  };
  int32_t type;
};
static_assert(sizeof(Rec) == 80, "the records are as large as the library's");

struct RUnit {
  const char* name;
  int16_t ptype;
  double scale;  // SI per unit
};

// A small table searched with strcmp, as a C program would hold its units.
inline const RUnit kUnits[] = {
    {"", 0, 1},           {"KG", 5, 1},       {"G", 5, 1e-3},    {"LB", 5, 0.45359237},
    {"T", 5, 1e3},        {"M", 1, 1},        {"CM", 1, 1e-2},   {"FT", 1, 0.3048},
    {"S", 2, 1},          {"MIN", 2, 60},     {"H", 2, 3600},    {"PA", 20, 1},
    {"BAR", 20, 1e5},     {"KPA", 20, 1e3},   {"W", 30, 1},      {"KW", 30, 1e3},
};
constexpr int kUnitCount = sizeof kUnits / sizeof kUnits[0];

inline void rec_release(Rec* r) {
  if (r->type == R_STR) {
    free(r->text);
  } else if (r->type == R_LIST) {
    for (int i = 0; i < r->list.count; ++i) rec_release(&r->list.items[i]);
    free(r->list.items);
  }
  memset(r, 0, sizeof *r);
}

inline void rec_string(Rec* r, const char* text) {
  rec_release(r);
  size_t n = strlen(text);
  r->text = static_cast<char*>(malloc(n + 1));
  memcpy(r->text, text, n + 1);
  r->type = R_STR;
}

inline void rec_int(Rec* r, int n) {
  rec_release(r);
  r->type = R_NUM;
  r->num.ival = n;
  r->num.rval = n;
  r->num.is_int = 1;
}

inline void rec_real(Rec* r, double si, int ptype, int uom) {
  rec_release(r);
  r->type = R_NUM;
  r->num.rval = si;
  r->num.ptype = static_cast<int16_t>(ptype);
  r->num.uom = static_cast<int16_t>(uom);
}

// Text to number: the text is copied, read with strtod, and a unit in braces is
// upper-cased and looked up. 0 when the text is no number.
__attribute__((noinline)) inline int rec_text_number(const char* text, RNum* out) {
  size_t n = strlen(text);
  char* copy = static_cast<char*>(malloc(n + 1));
  memcpy(copy, text, n + 1);
  memset(out, 0, sizeof *out);
  const char* p = copy[0] == '-' ? copy + 1 : copy;
  int digits_only = *p != '\0';
  for (; *p; ++p)
    if (*p < '0' || *p > '9') digits_only = 0;
  int ok = 0;
  if (digits_only) {
    out->ival = static_cast<int32_t>(strtol(copy, nullptr, 10));
    out->rval = out->ival;
    out->is_int = 1;
    ok = 1;
  } else {
    char* end;
    double x = strtod(copy, &end);
    if (end != copy && *end == '\0') {
      out->rval = x;
      ok = 1;
    } else if (end != copy) {
      while (*end == ' ') ++end;
      char* close = *end == '{' ? strchr(end, '}') : nullptr;
      if (close && close[1] == '\0') {
        *close = '\0';
        for (char* u = end + 1; *u; ++u)
          if (*u >= 'a' && *u <= 'z') *u = static_cast<char>(*u - 'a' + 'A');
        for (int i = 0; i < kUnitCount; ++i) {
          if (strcmp(kUnits[i].name, end + 1) == 0) {
            out->rval = x * kUnits[i].scale;
            out->ptype = kUnits[i].ptype;
            out->uom = static_cast<int16_t>(i);
            break;
          }
        }
        ok = 1;
      }
    }
  }
  free(copy);
  return ok;
}

// A record as a number, in a temporary: numbers are copied, strings read.
inline int rec_as_number(const Rec* r, RNum* out) {
  if (r->type == R_NUM) {
    *out = r->num;
    return 1;
  }
  if (r->type == R_STR) return rec_text_number(r->text, out);
  return 0;
}

// Addition with the type tests: integers stay integers, a plain number beside a typed one is
// a difference in the typed one's unit, two typed numbers need the same ptype.
__attribute__((noinline)) inline void rec_add(const Rec* l, const Rec* r, Rec* out) {
  RNum a, b;
  int ok = rec_as_number(l, &a) && rec_as_number(r, &b);
  rec_release(out);
  if (!ok || a.is_bad || b.is_bad) return;
  out->type = R_NUM;
  if (a.is_int && b.is_int) {
    out->num.ival = a.ival + b.ival;
    out->num.rval = out->num.ival;
    out->num.is_int = 1;
    return;
  }
  if (b.is_int || b.ptype == 0) {
    out->num = a;
    out->num.is_int = 0;
    out->num.rval = a.rval + b.rval * kUnits[a.uom].scale;
    return;
  }
  if (a.ptype != b.ptype) {
    out->num.is_bad = 1;
    return;
  }
  out->num = a;
  out->num.rval = a.rval + b.rval;
}

__attribute__((noinline)) inline void rec_concat(const Rec* l, const Rec* r, Rec* out) {
  if (l->type != R_STR || r->type != R_STR) {
    rec_release(out);
    return;
  }
  size_t a = strlen(l->text), b = strlen(r->text);
  char* joined = static_cast<char*>(malloc(a + b + 1));
  memcpy(joined, l->text, a);
  memcpy(joined + a, r->text, b + 1);
  rec_release(out);
  out->type = R_STR;
  out->text = joined;
}

__attribute__((noinline)) inline void rec_copy(const Rec* from, Rec* to) {
  rec_release(to);
  *to = *from;
  if (from->type == R_STR) {
    size_t n = strlen(from->text);
    to->text = static_cast<char*>(malloc(n + 1));
    memcpy(to->text, from->text, n + 1);
  } else if (from->type == R_LIST) {
    int count = from->list.count;
    to->list.items = static_cast<Rec*>(malloc(sizeof(Rec) * (count ? count : 1)));
    memcpy(to->list.items, from->list.items, sizeof(Rec) * count);
    for (int i = 0; i < count; ++i) {
      const Rec* item = &from->list.items[i];
      if (item->type == R_STR) {
        size_t n = strlen(item->text);
        to->list.items[i].text = static_cast<char*>(malloc(n + 1));
        memcpy(to->list.items[i].text, item->text, n + 1);
      }
    }
  }
}

// 1 equal, 0 unequal: the loop compares the records one by one.
__attribute__((noinline)) inline int rec_equal(const Rec* l, const Rec* r) {
  if (l->type != r->type) return 0;
  switch (l->type) {
    case R_NUM:
      if (l->num.is_int && r->num.is_int) return l->num.ival == r->num.ival;
      return l->num.rval == r->num.rval && l->num.ptype == r->num.ptype;
    case R_STR:
      return strcmp(l->text, r->text) == 0;
    case R_LIST:
      if (l->list.count != r->list.count) return 0;
      for (int i = 0; i < l->list.count; ++i)
        if (!rec_equal(&l->list.items[i], &r->list.items[i])) return 0;
      return 1;
    default:
      return 0;
  }
}

// A growing text in memory, as a memory pipe holds it.
struct Buffer {
  char* bytes;
  size_t size, capacity;
};

inline void buffer_append(Buffer* b, const char* text, size_t n) {
  if (b->size + n + 1 > b->capacity) {
    size_t capacity = b->capacity < 64 ? 64 : b->capacity;
    while (capacity < b->size + n + 1) capacity *= 2;
    b->bytes = static_cast<char*>(realloc(b->bytes, capacity));
    b->capacity = capacity;
  }
  memcpy(b->bytes + b->size, text, n);
  b->size += n;
  b->bytes[b->size] = '\0';
}

// A real in its unit, "%g {%s}" with snprintf.
__attribute__((noinline)) inline void rec_print(Buffer* out, const Rec* v) {
  char text[128];
  int n = 0;
  if (v->type == R_NUM && v->num.is_int) {
    n = snprintf(text, sizeof text, "%i", v->num.ival);
  } else if (v->type == R_NUM) {
    const RUnit& unit = kUnits[v->num.uom];
    n = snprintf(text, sizeof text, "%g {%s}", v->num.rval / unit.scale, unit.name);
  }
  if (n > 0) buffer_append(out, text, static_cast<size_t>(n));
}

}  // namespace records

#endif
