// Fuzzes sequences of library calls: the input is a program for a small interpreter that
// keeps a pool of value records and applies assignments, copies, coercions, every operator,
// the one-argument functions, enumeration and bounded-number changes, printing, type names,
// resolution through a context and releases to them, with records in any role (an operand
// may be the result). Ownership, list cursors and releases are thus exercised together.
//
// After every step each record of the pool must still be valid, nothing may have written an
// assertion line (every record handed over is valid), and at the end everything is released
// (the sanitizers then find what leaked). Records that grow beyond a few thousand bytes are
// released, so the fuzzer measures the library rather than the growth of repeated joins.
//   cmake --preset fuzz && cmake --build build/fuzz --target ops_fuzz
//   build/fuzz/fuzz/ops_fuzz fuzz/corpus/ops
#include <sanitizer/common_interface_defs.h>
#include <unistd.h>
#include <zinvalue/zinvalue.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int kPool = 6;
constexpr size_t kMaxSteps = 160;
constexpr size_t kMaxWeight = 4000;  // bytes of text plus records, over a whole value

// ---- Reading the program ---------------------------------------------------------------------

class Program {
 public:
  Program(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}
  bool done() const { return p_ >= end_; }
  uint8_t byte() { return p_ < end_ ? *p_++ : 0; }
  int slot() { return byte() % kPool; }
  int32_t int32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | byte();
    return static_cast<int32_t>(v);
  }
  // Small numbers most of the time, so that ranges, indexes and bounds meet.
  int32_t small_int() {
    uint8_t b = byte();
    if (b < 0xF0) return static_cast<int8_t>(b) / 8;
    return int32();
  }
  double real() {
    static const double kReals[] = {0.0,   -0.0,    1.0,       -1.0,       0.5,       2.5,
                                    1e300, -1e-300, 1.0 / 0.0, -1.0 / 0.0, 0.0 / 0.0, 3.0};
    uint8_t b = byte();
    if (b < 0xE0) return kReals[b % (sizeof kReals / sizeof kReals[0])];
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits = bits << 8 | byte();
    double x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
  }
  // A text from a dictionary of forms the library reads specially, or up to 12 raw bytes.
  std::string text() {
    static const char* const kTexts[] = {"12",    "-3.5",  "2.5 {KG}",    "1d3",  "A",     "B.C",
                                         "TRUE",  "",      "*.TXT",       "^a+$", "&A",    "x%sy%n",
                                         "1 {C}", "x&<b>", "FEED",        "5 {}", "[a-",   "P_AMB",
                                         "A.B.C", "-0",    "99999999999", ".5e1", "ab*c?", "&&"};
    uint8_t b = byte();
    if (b < 0xC0) return kTexts[b % (sizeof kTexts / sizeof kTexts[0])];
    size_t n = b % 13;
    std::string out;
    while (n-- > 0 && !done()) {
      char c = static_cast<char>(byte());
      if (c != '\0') out += c;
    }
    return out;
  }

 private:
  const uint8_t* p_;
  const uint8_t* end_;
};

// ---- Checks ------------------------------------------------------------------------------------

int g_saved_stderr = -1;
FILE* g_stderr_file = nullptr;

[[noreturn]] void fail(const char* why) {
  std::fflush(stderr);
  dup2(g_saved_stderr, 2);
  std::fprintf(stderr, "ops_fuzz: %s\n", why);
  std::abort();
}

size_t weight(Value* v, int depth = 0) {
  if (depth > 32) return kMaxWeight + 1;
  size_t w = sizeof(Value);
  switch (v->type) {
    case VALUE_STRING:
    case VALUE_IDENTIFIER:
    case VALUE_REGEXP:
    case VALUE_GLOB:
      return w + (v->text ? std::strlen(v->text) : 0);
    case VALUE_LIST:
      for (ch_top(v->list); !ch_end(v->list); ch_next(v->list)) {
        w += weight(static_cast<Value*>(ch_get(v->list)), depth + 1);
        if (w > kMaxWeight) break;
      }
      return w;
    case VALUE_ENUMERATION:
      for (ch_top(v->enumeration.items); !ch_end(v->enumeration.items); ch_next(v->enumeration.items)) {
        const char* s = static_cast<const char*>(ch_get(v->enumeration.items));
        w += 8 + (s ? std::strlen(s) : 0);
      }
      return w;
    default:
      return w;
  }
}

// Standard error is a file during a run; only the equality operator's own line may be there.
void check_stderr() {
  std::fflush(stderr);
  long size = std::ftell(g_stderr_file);
  if (size <= 0) return;
  std::string text(static_cast<size_t>(size), '\0');
  std::rewind(g_stderr_file);
  size_t got = std::fread(text.data(), 1, text.size(), g_stderr_file);
  text.resize(got);
  const std::string allowed = "!! value_equal: Unexpected value type\n";
  for (size_t at = 0; at < text.size();) {
    if (text.compare(at, allowed.size(), allowed) != 0) {
      dup2(g_saved_stderr, 2);
      std::fprintf(stderr, "unexpected output on standard error:\n%s\n", text.c_str());
      std::abort();
    }
    at += allowed.size();
  }
}

// ---- A context that answers from records the program defines ------------------------------------

class FuzzContext : public EvalContext {
 public:
  Value known[3];
  std::string type_answer = "REAL";

  FuzzContext() {
    for (Value& v : known) value_init(&v);
  }
  ~FuzzContext() {
    for (Value& v : known) value_destroy(&v);
  }
  // Names whose first letter is A, B or C are known; others resolve to nothing.
  void resolve_identifier(const char* name, Value* result) override {
    if (name[0] >= 'A' && name[0] <= 'C') value_copy(&known[name[0] - 'A'], result);
  }
  void identifier_type(const char* name, Value* type) override {
    if (name[0] != 'Z') value_assign_id(type, strdup(type_answer.c_str()));
  }
};

// ---- The interpreter ---------------------------------------------------------------------------

using Binary = void (*)(Value*, Value*, Value*, EvalContext*) noexcept;
using Unary = void (*)(Value*, EvalContext*) noexcept;

constexpr Binary kBinary[] = {value_add,    value_subtract,   value_mult,      value_divide,  value_power,
                              value_and,    value_or,         value_less,      value_greater, value_equal,
                              value_concat, value_change_uom, value_coerce_uom};
constexpr Unary kUnary[] = {value_negate, value_abs,  value_log, value_log10, value_cos,   value_sin,
                            value_tan,    value_sqrt, value_exp, value_int,   value_deref, value_typeof};

const int16_t kPtypes[] = {0, 20, PTYPE_SI, PTYPE_SSI, 1, 3, 44, 7, 300};

Number number_from(Program& in) {
  Number n{};
  if (in.byte() & 1) {
    n.is_integer = 1;
    n.ival = in.small_int();
    n.ptype = PTYPE_INTEGER;
  } else {
    n.rval = in.real();
    n.ptype = kPtypes[in.byte() % (sizeof kPtypes / sizeof kPtypes[0])];
    n.uom = static_cast<int16_t>(in.byte() % 8);
  }
  n.is_bad = (in.byte() & 0x70) == 0x70;
  return n;
}

chain list_from(Program& in, Value* pool) {
  chain items = ch_create();
  int n = in.byte() % 4;
  for (int i = 0; i < n; ++i) {
    auto* item = static_cast<Value*>(std::malloc(sizeof(Value)));
    value_init(item);
    value_copy(&pool[in.slot()], item);
    ch_addtoend(items, item);
  }
  return items;
}

void build_enumeration(Program& in, Value* v) {
  int n = 1 + in.byte() % 4;
  if (in.byte() & 1) {
    chain names = ch_create();
    for (int i = 0; i < n; ++i) ch_addtoend(names, strdup(in.text().c_str()));
    value_assign_enum(v, names);
  } else {
    std::string texts[4];
    const char* names[4];
    for (int i = 0; i < n; ++i) {
      texts[i] = in.text();
      names[i] = texts[i].c_str();
    }
    value_destroy(v);
    v->type = VALUE_ENUMERATION;
    value_setenum_size(v, n);
    value_assign_enum_as_char(v, names);
  }
  value_enum_setvalue_asInt(v, in.small_int());
}

void build_bounded(Program& in, Value* v) {
  value_destroy(v);
  v->type = VALUE_BOUNDEDNUMBER;
  v->bounded.value = number_from(in);
  v->bounded.lower = number_from(in);
  v->bounded.upper = number_from(in);
}

// A record of the pool, or now and then an item inside one of its lists (at any depth), so
// that an operand may lie inside the result or destination it is combined into.
Value* pick(Program& in, Value* pool) {
  const uint8_t b = in.byte();
  Value* v = &pool[b % kPool];
  for (int depth = 0; (b & 0x80) && depth < 3 && v->type == VALUE_LIST && ch_length(v->list) > 0; ++depth) {
    int at = in.byte() % ch_length(v->list);
    ch_top(v->list);
    while (at-- > 0) ch_next(v->list);
    v = static_cast<Value*>(ch_get(v->list));
    if ((in.byte() & 1) == 0) break;
  }
  return v;
}

// Names of the parameters the program may use: global and local, the two built-in linked
// ones, and names that are refused. P_AMB is left out: setting it would change the ambient
// pressure, and with it every later input's unit conversions.
const char* const kParamNames[] = {"A", "B", "X_1", "DATE", "bad name", ""};
constexpr Unary kInPlace[] = {value_length,    value_tolower,   value_toupper,
                              value_string2id, value_id2string, value_devinfo};
constexpr void (*kListFunctions[])(Value*) noexcept = {value_head, value_tail, value_list_num};
constexpr Unary kQueries[] = {value_defined,           value_variables,   value_query_variables,
                              value_specgroups_by_var, value_active_conn, value_inactive_meas};

void step(Program& in, Value* pool, FuzzContext& context, zinpipe out, ParamTable local) {
  EvalContext* ctx = (in.byte() & 3) ? &context : nullptr;
  const uint8_t op = in.byte();
  Value* a = pick(in, pool);
  switch (op % 29) {
    case 0:
      value_assign_int(a, in.small_int());
      break;
    case 1: {
      double x = in.real();
      int ptype = kPtypes[in.byte() % (sizeof kPtypes / sizeof kPtypes[0])];
      value_assign_double(a, x, ptype, in.byte() % 8);
      break;
    }
    case 2:
      value_assign_string(a, strdup(in.text().c_str()));
      break;
    case 3:
      value_assign_id(a, strdup(in.text().c_str()));
      break;
    case 4:
      value_assign_regexp(a, strdup(in.text().c_str()));
      break;
    case 5:
      value_assign_glob(a, strdup(in.text().c_str()));
      break;
    case 6:
      value_assign_logical(a, in.small_int());
      break;
    case 7:
      value_assign_range(a, in.small_int(), in.small_int());
      break;
    case 8:
      value_assign_list(a, list_from(in, pool));
      break;
    case 9:
      build_enumeration(in, a);
      break;
    case 10:
      build_bounded(in, a);
      break;
    case 11:
      value_assign_pipe(a, clonePipe(out));
      break;
    case 12:
      value_copy(pick(in, pool), a);
      break;
    case 13:
      value_coerce(pick(in, pool), a, in.byte() % 14 - 1, ctx);
      break;
    case 14:
    case 15: {
      Value* left = pick(in, pool);
      Value* right = pick(in, pool);
      kBinary[in.byte() % (sizeof kBinary / sizeof kBinary[0])](left, right, a, ctx);
      break;
    }
    case 16:
      kUnary[in.byte() % (sizeof kUnary / sizeof kUnary[0])](a, ctx);
      break;
    case 17:
      value_not(pick(in, pool), a, ctx);
      break;
    case 18:
      value_print(out, a);
      break;
    case 19:
      value_destroy(a);
      break;
    case 20:
      if (a->type == VALUE_ENUMERATION) {
        switch (in.byte() % 4) {
          case 0:
            value_enum_setvalue_asInt(a, in.small_int());
            break;
          case 1:
            value_enum_setvalue_asString(a, in.text().c_str());
            break;
          case 2:
            if (value_enum_getvalue_asInt(a) < 0 || value_enum_getvalue_asInt(a) >= a->enumeration.count)
              fail("current element outside the enumeration");
            break;
          default:
            if (value_enum_getvalue_asString(a) == nullptr) fail("no current element");
        }
      }
      break;
    case 21:
      if (a->type == VALUE_BOUNDEDNUMBER) {
        switch (in.byte() % 6) {
          case 0:
            boundednumSetValAsInt(a, in.small_int());
            break;
          case 1:
            boundednumSetValAsReal(a, in.real());
            break;
          case 2:
            boundednumSetLowerAsInt(a, in.small_int());
            break;
          case 3:
            boundednumSetLowerAsReal(a, in.real());
            break;
          case 4:
            boundednumSetUpperAsInt(a, in.small_int());
            break;
          default:
            boundednumSetUpperAsReal(a, in.real());
            break;
        }
      }
      break;
    case 22:
      value_copy(a, &context.known[in.byte() % 3]);
      break;
    case 23:
      context.type_answer = in.text();
      break;
    case 24:
      kInPlace[in.byte() % (sizeof kInPlace / sizeof kInPlace[0])](a, ctx);
      break;
    case 25:
      kListFunctions[in.byte() % (sizeof kListFunctions / sizeof kListFunctions[0])](a);
      break;
    case 26: {
      // An argument list of copies of pool records, consumed by the function.
      value_assign_list(a, list_from(in, pool));
      switch (in.byte() % 6) {
        case 0:
          value_substr(a, ctx);
          break;
        case 1:
          value_index(a, ctx);
          break;
        case 2:
          value_insertstr(a, ctx);
          break;
        case 3:
          value_removestr(a, ctx);
          break;
        case 4:
          value_elem(a);
          break;
        default:
          value_repl_elem(a);
          break;
      }
      break;
    }
    case 27: {
      const char* name = kParamNames[in.byte() % (sizeof kParamNames / sizeof kParamNames[0])];
      ParamTable table = (in.byte() & 1) ? local : nullptr;
      switch (in.byte() % 7) {
        case 0:
          param_set(name, a, table, ctx);
          break;
        case 1:
          param_read(name, a, table, ctx);
          break;
        case 2:
          param_define_local(name, local, ctx);
          break;
        case 3:
          if (std::strcmp(name, "DATE") != 0)
            param_undef(name, table);  // the built-in stays for later inputs
          break;
        case 4:
          param_show(out, table);
          break;
        case 5: {
          int found_local = 0;
          param_defined(name, table, &found_local);
          param_linked(name, table);
          param_read_only(name, table);
          param_num_defined(table);
          break;
        }
        default:
          param_set(name, a, local, ctx);
          break;
      }
      break;
    }
    default:
      kQueries[in.byte() % (sizeof kQueries / sizeof kQueries[0])](a, ctx);
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zinHisDev = zinpipe_create_memory();
  g_saved_stderr = dup(2);
  __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<intptr_t>(g_saved_stderr)));
  g_stderr_file = std::tmpfile();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::fflush(stderr);
  if (ftruncate(fileno(g_stderr_file), 0) != 0) std::abort();
  std::rewind(g_stderr_file);
  dup2(fileno(g_stderr_file), 2);

  Program in(data, size);
  Value pool[kPool];
  for (Value& v : pool) value_init(&v);
  zinpipe out = zinpipe_create_memory();
  ParamTable local = param_init(1);
  {
    FuzzContext context;
    for (size_t steps = 0; steps < kMaxSteps && !in.done(); ++steps) {
      step(in, pool, context, out, local);
      for (Value& v : pool) {
        if (!value_okay(&v)) fail("a record of the pool is no longer valid");
        if (weight(&v) > kMaxWeight) value_destroy(&v);
      }
      for (Value& v : context.known) {
        if (weight(&v) > kMaxWeight) value_destroy(&v);
      }
      if (zinpipe_memory_size(out) > 1 << 16) zinpipe_memory_clear(out);
    }
    for (Value& v : pool) value_destroy(&v);
    for (const char* name : {"A", "B", "X_1"}) param_undef(name, nullptr);  // the next input starts afresh
  }
  param_destroy(local);
  zindestroy(out);
  zinpipe_memory_clear(zinHisDev);
  check_stderr();
  dup2(g_saved_stderr, 2);
  return 0;
}
