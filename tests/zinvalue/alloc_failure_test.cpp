// Every exported function and service, with the heap giving out under it: the Nth
// allocation of a representative call fails (once, and in a second pass from then on), for
// N = 1, 2, ... until the call completes without meeting a failure. Every run must end
// without a crash, leave records that are valid and can be released, and leak nothing (the
// valgrind and sanitizer runs of the suite find what leaked, and what was written through
// a null pointer). No message reports an exhausted heap, so none may appear; a call that
// could not finish leaves its result undefined or the record as it was.
//
// The seam is this executable's own malloc, calloc, realloc and free: symbols defined here
// take precedence over the C library's, for the library archives linked in and for the C and
// C++ runtimes (strdup, printf and operator new allocate through malloc). It is armed only
// around the call under test.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "support/capture.h"
#include "support/values.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZV_SEAM_UNDER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ZV_SEAM_UNDER_ASAN 1
#endif

// ---- The allocator seam ------------------------------------------------------------------------

#ifdef ZV_SEAM_UNDER_ASAN
extern "C" void* __interceptor_malloc(size_t);
extern "C" void* __interceptor_calloc(size_t, size_t);
extern "C" void* __interceptor_realloc(void*, size_t);
extern "C" void __interceptor_free(void*);
#define ZV_REAL(name) __interceptor_##name
#else
extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);
extern "C" void __libc_free(void*);
#define ZV_REAL(name) __libc_##name
#endif

namespace {

struct Seam {
  bool armed = false;
  bool from_then_on = false;
  long fail_at = 0;  // the allocation, counted from 1 while armed, that fails
  long count = 0;    // allocations asked for while armed
  long failed = 0;   // of them, refused
};
Seam g_seam;

bool refuse() {
  if (!g_seam.armed) return false;
  ++g_seam.count;
  if (g_seam.count == g_seam.fail_at || (g_seam.from_then_on && g_seam.count > g_seam.fail_at)) {
    ++g_seam.failed;
    return true;
  }
  return false;
}

}  // namespace

extern "C" {
void* malloc(size_t n) { return refuse() ? nullptr : ZV_REAL(malloc)(n); }
void* calloc(size_t n, size_t size) { return refuse() ? nullptr : ZV_REAL(calloc)(n, size); }
void* realloc(void* p, size_t n) { return refuse() ? nullptr : ZV_REAL(realloc)(p, n); }
void free(void* p) { ZV_REAL(free)(p); }
}

namespace {

using zvtest::Val;

// Arms the seam for the length of a scope.
class Armed {
 public:
  Armed(long fail_at, bool from_then_on) {
    g_seam.count = g_seam.failed = 0;
    g_seam.fail_at = fail_at;
    g_seam.from_then_on = from_then_on;
    g_seam.armed = true;
  }
  ~Armed() { g_seam.armed = false; }
  Armed(const Armed&) = delete;
  Armed& operator=(const Armed&) = delete;
};

// ---- Representative calls --------------------------------------------------------------------

// The records a call works on; built before the seam is armed and released after.
// Answers every name with a copy of one value. Unlike the test double it keeps no record of
// the questions, so that it allocates nothing of its own while the heap is failing.
class Context : public EvalContext {
 public:
  Value known = zvtest::fresh();
  ~Context() { value_destroy(&known); }
  void resolve_identifier(const char*, Value* result) override { value_copy(&known, result); }
  void expand_reference(const char*, Value* value) override { value_copy(&known, value); }
  // A host's answer that cannot be had (its vector cannot grow) is no answer.
  bool specgroups_by_query(const char*, NameVector* names) override {
    try {
      names->push_back("FEED");
      names->push_back("PROD");
      return true;
    } catch (...) {
      return false;
    }
  }
};

struct Records {
  Val a, b, result;
  Context context;
  zinpipe out = zinpipe_create_memory();
  char* text = nullptr;  // handed over by the call
  chain list = nullptr;  // handed over by the call
  char long_text[320] = {};
  ~Records() { zindestroy(out); }
};

using Setup = std::function<void(Records&)>;
using Call = std::function<void(Records&)>;

struct Case {
  const char* name;
  Setup setup;
  Call call;
  const char* heap_line = nullptr;  // the one assertion line a failed allocation may draw
};

void text(Value* v, const char* s) { value_assign_string(v, strdup(s)); }

// The file value_openfile makes, in a folder of its own that the run removes, so that no
// run leaves it in the folder the suite was started from.
std::string g_opened_file;

class ScratchFolder {
 public:
  ScratchFolder() {
    char pattern[] = "/tmp/zvalloc_XXXXXX";
    if (mkdtemp(pattern) != nullptr) dir_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::string& dir() const { return dir_; }

 private:
  std::string dir_;
};
void nested_list(Value* v) {
  zvtest::make_list(
      v, {[](Value* i) { text(i, "2.5 {KG}"); },
          [](Value* i) {
            zvtest::make_list(i, {[](Value* j) { value_assign_int(j, 3); }, [](Value* j) { text(j, "ab"); }});
          }});
}
void enumeration(Value* v) { zvtest::make_enum(v, {"OFF", "ON", "AUTO"}, 1); }

void kg(Value* v) { text(v, "2.5 {KG}"); }
void three(Value* v) { value_assign_int(v, 3); }
void ab(Value* v) { text(v, "ab"); }
// Long enough that its copy takes several node blocks of the new list.
void long_list(Value* v) {
  std::vector<zvtest::Make> items;
  for (int i = 0; i < 40; ++i) items.push_back(i % 2 ? zvtest::Make(three) : zvtest::Make(ab));
  zvtest::make_list(v, items);
}
// Deeper than the walks over nested lists hold in their own frames, so that a level of the
// walk itself comes from the heap.
void deep_list(Value* v) {
  value_assign_int(v, 7);
  for (int i = 0; i < 100; ++i) {
    auto* item = static_cast<Value*>(std::malloc(sizeof(Value)));
    std::memcpy(static_cast<void*>(item), v, sizeof(Value));
    value_init(v);
    chain list = ch_create();
    ch_addtoend(list, item);
    value_assign_list(v, list);
  }
}
void identifier_x(Value* v) { value_assign_id(v, strdup("X")); }
void unit_g(Value* v) { text(v, "G"); }
void unit_none(Value* v) { text(v, "NONE"); }
void untyped(Value* v) { text(v, "5 {KG}"); }

using Binary = void (*)(Value*, Value*, Value*, EvalContext*) noexcept;
using Unary = void (*)(Value*, EvalContext*) noexcept;

Case binary(const char* name, Binary f, void (*left)(Value*), void (*right)(Value*)) {
  return {name,
          [left, right](Records& r) {
            left(r.a.get());
            right(r.b.get());
            zvtest::used_result(r.result.get());
          },
          [f](Records& r) { f(r.a.get(), r.b.get(), r.result.get(), &r.context); }};
}
Case unary(const char* name, Unary f) {
  return {name, [](Records& r) { text(r.a.get(), "0.5 {KG}"); },
          [f](Records& r) { f(r.a.get(), &r.context); }};
}

std::vector<Case> cases() {
  std::vector<Case> c = {
      {"value_copy of a nested list",
       [](Records& r) {
         nested_list(r.a.get());
         zvtest::used_result(r.b.get());
       },
       [](Records& r) { value_copy(r.a.get(), r.b.get()); }},
      {"value_copy of a list of 40 items",
       [](Records& r) {
         long_list(r.a.get());
         zvtest::used_result(r.b.get());
       },
       [](Records& r) { value_copy(r.a.get(), r.b.get()); }},
      // Into a record that holds a list: its items are filled again, and what the new list
      // holds beyond them is allocated.
      {"value_copy of a list of 40 items over a nested list",
       [](Records& r) {
         long_list(r.a.get());
         nested_list(r.b.get());
       },
       [](Records& r) { value_copy(r.a.get(), r.b.get()); }},
      {"value_copy of a nested list over a list of 40 items",
       [](Records& r) {
         nested_list(r.a.get());
         long_list(r.b.get());
       },
       [](Records& r) { value_copy(r.a.get(), r.b.get()); }},
      {"value_copy of a list of longer texts over a list of shorter ones",
       [](Records& r) {
         zvtest::make_list(r.a.get(), {[](Value* i) { text(i, "a text too long for the old one's buffer"); },
                                       [](Value* i) { text(i, "another one"); }, kg, ab});
         zvtest::make_list(r.b.get(), {ab, ab, ab});
       },
       [](Records& r) { value_copy(r.a.get(), r.b.get()); }},
      {"value_copy of a list nested 100 deep",
       [](Records& r) {
         deep_list(r.a.get());
         zvtest::used_result(r.b.get());
       },
       [](Records& r) { value_copy(r.a.get(), r.b.get()); }},
      {"value_print of a list nested 100 deep", [](Records& r) { deep_list(r.a.get()); },
       [](Records& r) { value_print(r.out, r.a.get()); }},
      {"value_equal of lists nested 100 deep",
       [](Records& r) {
         deep_list(r.a.get());
         deep_list(r.b.get());
       },
       [](Records& r) { value_equal(r.a.get(), r.b.get(), r.result.get(), nullptr); }},
      {"value_destroy of a list nested 100 deep", [](Records& r) { deep_list(r.a.get()); },
       [](Records& r) { value_destroy(r.a.get()); }},
      {"value_copy of an enumeration", [](Records& r) { enumeration(r.a.get()); },
       [](Records& r) { value_copy(r.a.get(), r.b.get()); }},
      {"value_copy of a pipe", [](Records& r) { value_assign_pipe(r.a.get(), zinpipe_create_memory()); },
       [](Records& r) { value_copy(r.a.get(), r.b.get()); }},
      {"value_assign_string over a list",
       [](Records& r) {
         nested_list(r.a.get());
         r.text = strdup("new");
       },
       [](Records& r) { value_assign_string(r.a.get(), r.text); }},
      {"value_assign_list",
       [](Records& r) {
         r.list = zvtest::list_of({kg, three});
       },
       [](Records& r) { value_assign_list(r.a.get(), r.list); }},
      {"value_assign_enum",
       [](Records& r) {
         r.list = zvtest::strings({"A", "B"});
       },
       [](Records& r) { value_assign_enum(r.a.get(), r.list); }},
      {"value_assign_enum_as_char",
       [](Records& r) {
         r.a->type = VALUE_ENUMERATION;
         value_setenum_size(r.a.get(), 2);
       },
       [](Records& r) {
         const char* names[] = {"A", "B"};
         value_assign_enum_as_char(r.a.get(), names);
       }},
      {"value_assign_enum_as_char over an item list", [](Records& r) {
         enumeration(r.a.get());
         value_setenum_size(r.a.get(), 2);
       },
       [](Records& r) {
         const char* names[] = {"A", "B"};
         value_assign_enum_as_char(r.a.get(), names);
       }},
      {"value_enum_setvalue_asString", [](Records& r) { enumeration(r.a.get()); },
       [](Records& r) { value_enum_setvalue_asString(r.a.get(), "auto"); }},
      {"value_coerce text to number", [](Records& r) { kg(r.a.get()); },
       [](Records& r) { value_coerce(r.a.get(), r.result.get(), VALUE_NUMBER, nullptr); }},
      {"value_coerce real to text", [](Records& r) { value_assign_double(r.a.get(), 2.5, 0, 0); },
       [](Records& r) { value_coerce(r.a.get(), r.result.get(), VALUE_STRING, nullptr); }},
      {"value_coerce glob to expression", [](Records& r) { value_assign_glob(r.a.get(), strdup("*.[ch]")); },
       [](Records& r) { value_coerce(r.a.get(), r.result.get(), VALUE_REGEXP, nullptr); }},
      {"value_coerce identifier by resolution",
       [](Records& r) {
         identifier_x(r.a.get());
         text(&r.context.known, "1d3");
       },
       [](Records& r) { value_coerce(r.a.get(), r.result.get(), VALUE_NUMBER, &r.context); }},
      {"value_deref",
       [](Records& r) {
         identifier_x(r.a.get());
         nested_list(&r.context.known);
       },
       [](Records& r) { value_deref(r.a.get(), &r.context); }},
      {"value_print of a nested list", [](Records& r) { nested_list(r.a.get()); },
       [](Records& r) { value_print(r.out, r.a.get()); }},
      {"value_print of an enumeration", [](Records& r) { enumeration(r.a.get()); },
       [](Records& r) { value_print(r.out, r.a.get()); }},
      {"value_typeof", [](Records& r) { value_assign_double(r.a.get(), 1.5, 0, 0); },
       [](Records& r) { value_typeof(r.a.get(), nullptr); }},
      binary("value_add", value_add, kg, kg),
      binary("value_subtract", value_subtract, kg, kg),
      binary("value_mult", value_mult, kg, three),
      binary("value_divide", value_divide, kg, three),
      binary("value_power", value_power, three, three),
      binary("value_and", value_and, three, ab),
      binary("value_or", value_or, nested_list, three),
      binary("value_less", value_less, three, kg),
      binary("value_greater", value_greater, ab, ab),
      binary("value_equal of lists", value_equal, nested_list, nested_list),
      // Joining texts is the one call that reports a failed allocation.
      [] {
        Case texts = binary("value_concat of texts", value_concat, kg, three);
        texts.heap_line = "!!! value_concat: string concat failed in malloc";
        return texts;
      }(),
      binary("value_concat of lists", value_concat, nested_list, nested_list),
      binary("value_change_uom", value_change_uom, kg, unit_g),
      binary("value_change_uom of a bad expression", value_change_uom, ab, unit_g),
      binary("value_coerce_uom", value_coerce_uom, untyped, unit_none),
      unary("value_negate", value_negate),
      unary("value_sqrt", value_sqrt),
      unary("value_int", value_int),
      {"value_not", [](Records& r) { kg(r.a.get()); },
       [](Records& r) { value_not(r.a.get(), r.result.get(), nullptr); }},
      // String and list functions: the argument list is built first and consumed by the call.
      {"value_substr",
       [](Records& r) {
         zvtest::make_list(r.a.get(), {ab, three});
       },
       [](Records& r) { value_substr(r.a.get(), nullptr); }},
      {"value_index",
       [](Records& r) {
         zvtest::make_list(r.a.get(), {kg, ab});
       },
       [](Records& r) { value_index(r.a.get(), nullptr); }},
      {"value_insertstr",
       [](Records& r) {
         zvtest::make_list(r.a.get(), {kg, ab, three});
       },
       [](Records& r) { value_insertstr(r.a.get(), nullptr); }},
      {"value_removestr",
       [](Records& r) {
         zvtest::make_list(r.a.get(), {kg, three, three});
       },
       [](Records& r) { value_removestr(r.a.get(), nullptr); }},
      {"value_substr with a wrong argument",
       [](Records& r) {
         zvtest::make_list(r.a.get(), {ab, ab});
       },
       [](Records& r) { value_substr(r.a.get(), nullptr); }},
      // Their reading forms: the arguments stay in a and b, the result goes to result.
      {"value_substr_of",
       [](Records& r) {
         ab(r.a.get());
         three(r.b.get());
       },
       [](Records& r) {
         Value* args[] = {r.a.get(), r.b.get()};
         value_substr_of(args, 2, r.result.get(), nullptr);
       }},
      {"value_index_of of a number's text",
       [](Records& r) {
         value_assign_double(r.a.get(), 2.5, 0, 0);
         ab(r.b.get());
       },
       [](Records& r) {
         Value* args[] = {r.a.get(), r.b.get()};
         value_index_of(args, 2, r.result.get(), nullptr);
       }},
      {"value_insertstr_of",
       [](Records& r) {
         kg(r.a.get());
         ab(r.b.get());
       },
       [](Records& r) {
         Value* args[] = {r.a.get(), r.b.get(), r.b.get()};
         value_insertstr_of(args, 3, r.result.get(), nullptr);
       }},
      {"value_removestr_of",
       [](Records& r) {
         kg(r.a.get());
         three(r.b.get());
       },
       [](Records& r) {
         Value* args[] = {r.a.get(), r.b.get(), r.b.get()};
         value_removestr_of(args, 3, r.result.get(), nullptr);
       }},
      {"value_length_of", [](Records& r) { value_assign_double(r.a.get(), 2.5, 0, 0); },
       [](Records& r) { value_length_of(r.a.get(), r.result.get(), nullptr); }},
      {"value_toupper", [](Records& r) { kg(r.a.get()); },
       [](Records& r) { value_toupper(r.a.get(), nullptr); }},
      {"value_length", [](Records& r) { value_assign_double(r.a.get(), 2.5, 0, 0); },
       [](Records& r) { value_length(r.a.get(), nullptr); }},
      {"value_head", [](Records& r) { nested_list(r.a.get()); }, [](Records& r) { value_head(r.a.get()); }},
      {"value_tail", [](Records& r) { nested_list(r.a.get()); }, [](Records& r) { value_tail(r.a.get()); }},
      {"value_list_num", [](Records& r) { nested_list(r.a.get()); },
       [](Records& r) { value_list_num(r.a.get()); }},
      {"value_elem",
       [](Records& r) {
         zvtest::make_list(r.a.get(), {nested_list, [](Value* v) { value_assign_int(v, 2); }});
       },
       [](Records& r) { value_elem(r.a.get()); }},
      {"value_repl_elem",
       [](Records& r) {
         zvtest::make_list(r.a.get(), {nested_list, [](Value* v) { value_assign_int(v, 2); }, ab});
       },
       [](Records& r) { value_repl_elem(r.a.get()); }},
      // Expansion.
      {"zinidex_expand_params", [](Records& r) { text(&r.context.known, "ab"); },
       [](Records& r) { std::free(zinidex_expand_params("X&Y.&<Z>", &r.context)); }},
      {"value_string2id",
       [](Records& r) {
         text(r.a.get(), "x&y");
         value_assign_int(&r.context.known, 5);
       },
       [](Records& r) { value_string2id(r.a.get(), &r.context); }},
      {"value_id2string", [](Records& r) { identifier_x(r.a.get()); },
       [](Records& r) { value_id2string(r.a.get(), nullptr); }},
      // Parameters: a new global name, a read, a local table and its listing.
      {"param_set of a new name", [](Records& r) { nested_list(r.a.get()); },
       [](Records& r) { param_set("ALLOC_P", r.a.get(), nullptr, nullptr); },
       "!!! param_set memory allocation failed"},
      {"param_read",
       [](Records& r) {
         kg(r.b.get());
         param_set("ALLOC_P", r.b.get(), nullptr, nullptr);
       },
       [](Records& r) { param_read("ALLOC_P", r.result.get(), nullptr, nullptr); }},
      {"param_read of DATE", [](Records&) {},
       [](Records& r) { param_read("DATE", r.result.get(), nullptr, nullptr); }},
      {"param_init, define_local, show and destroy", [](Records&) {},
       [](Records& r) {
         ParamTable local = param_init(1);
         if (local == nullptr) return;  // the heap gave out: no table, which is all
         param_define_local("L", local, nullptr);
         param_show(r.out, local);
         param_destroy(local);
       },
       "!!! param_set memory allocation failed"},
      // The message for a refused name longer than the history writer's own buffer.
      {"param_set of a long refused name", [](Records& r) {
         three(r.a.get());
         std::memset(r.long_text, 'a', 300);
       },
       [](Records& r) { param_set(r.long_text, r.a.get(), nullptr, nullptr); }},
      {"param_create_linked and param_iterate", [](Records&) {},
       [](Records&) {
         param_create_linked("ALLOC_L", 1, 0, nullptr, [](Value* v, int) { value_assign_int(v, 1); });
         param_iterate(nullptr, nullptr, [](void*, const char*) { return 0; });
         param_undef("ALLOC_L", nullptr);
       },
       "!!! param_create_linked: unable to allocate memory for parameter\n"},
      // Model queries and files.
      {"value_specgroups_by_var",
       [](Records& r) {
         zvtest::make_list(r.a.get(), {ab, identifier_x});
       },
       [](Records& r) { value_specgroups_by_var(r.a.get(), &r.context); }},
      {"value_build_names_query", [](Records& r) { nested_list(r.a.get()); },
       [](Records& r) {
         char* buffer = nullptr;
         char* end = nullptr;
         int capacity = 0;
         value_build_names_query(r.a.get(), &buffer, &end, &capacity);
         value_destroy_names_query(buffer);
       }},
      {"value_opentee",
       [](Records& r) {
         zvtest::make_list(r.a.get(), {[](Value* v) { value_assign_pipe(v, zinpipe_create_memory()); },
                                       [](Value* v) { value_assign_pipe(v, zinpipe_create_memory()); }});
       },
       [](Records& r) { value_opentee(r.a.get()); }},
      {"value_devinfo", [](Records& r) { value_assign_pipe(r.a.get(), zinpipe_create_memory()); },
       [](Records& r) { value_devinfo(r.a.get(), nullptr); }},
      {"value_openfile", [](Records& r) { text(r.a.get(), g_opened_file.c_str()); },
       [](Records& r) { value_openfile(r.a.get()); }},
      // Services on their own.
      {"pat_regcomp of a new expression", [](Records&) {},
       [](Records&) {
         pat_regexp* re = pat_regcomp("^(a|b)*[c-e]+x?$");
         if (re) {
           pat_regexec(re, "ababddx");
           pat_regfree(re);
         }
       }},
      // Longer than the service's cache keys: parsed and built on every compile.
      {"pat_regcomp of an expression too long to keep",
       [](Records& r) {
         std::string e = "^(";
         while (e.size() < 290) e += "ab|c[d-f]*|";
         e += "x)+$";
         std::memcpy(r.long_text, e.c_str(), e.size() + 1);
       },
       [](Records& r) {
         pat_regexp* re = pat_regcomp(r.long_text);
         if (re) {
           pat_regexec(re, "abcddx");
           pat_regfree(re);
         }
       }},
      {"sx_glob_to_regexp", [](Records&) {}, [](Records&) { std::free(sx_glob_to_regexp("a*b?[!c]")); }},
      {"zinprintf of a long text", [](Records& r) { std::memset(r.long_text, 'x', 300); },
       [](Records& r) { zinprintf(r.out, "%s %d %g", r.long_text, 5, 2.5); }},
      {"zinpipe tee",
       [](Records& r) {
         r.list = ch_create();
         ch_addtoend(r.list, zinpipe_create_memory());
         ch_addtoend(r.list, clonePipe(r.out));
       },
       [](Records& r) {
         zinpipe tee = zinpipe_create_tee(r.list);
         zinwrite(tee, "abc", 3);
         zindestroy(tee);
       }},
      {"zinpipe tee refused for its fan-out",
       [](Records& r) {
         r.list = ch_create();
         for (int i = 0; i < 1025; ++i) ch_addtoend(r.list, clonePipe(r.out));
       },
       [](Records& r) {
         zinpipe tee = zinpipe_create_tee(r.list);
         zinwrite(tee, "abc", 3);
         zinpipe_flush(tee);
         zinpipe_error(tee);
         zindestroy(tee);
       }},
      {"chain", [](Records&) {},
       [](Records&) {
         chain list = ch_create();
         for (int i = 0; i < 3; ++i) ch_addtoend(list, nullptr);
         ch_destroylist(list);
       }},
      {"bucket", [](Records&) {},
       [](Records&) {
         auto hash = [](const void* item) { return bkt_pjw(static_cast<const char*>(item)); };
         auto compare = [](const void* a, const void* b) {
           return std::strcmp(static_cast<const char*>(a), static_cast<const char*>(b));
         };
         bucket table = bktCreate(2, hash, 2, compare, 2, 0);
         static char names[4][2] = {"A", "B", "C", "D"};
         for (char* name : names) bktAddItem(table, name);
         bktFindItem(table, "C");
         bktDestroy(table, nullptr);
       }},
      {"namefold", [](Records&) {},
       [](Records&) {
         nf_iter* it = nf_newfile("SOME/FILE.TXT");
         while (nf_next(it) != nullptr) {
         }
         nf_destroy(it);
       }},
  };
  return c;
}

// ---- The runs ------------------------------------------------------------------------------------

// Releases a record the way a host would; a record a failed call left invalid draws its
// line there, which is the call's finding, so it is checked before.
void expect_sound(Value* v, const char* which) { EXPECT_TRUE(value_okay(v)) << which << " is left invalid"; }

TEST(AllocationFailure, EveryCallEveryAllocation) {
  const ScratchFolder scratch;
  ASSERT_FALSE(scratch.dir().empty()) << "no temporary folder";
  g_opened_file = scratch.dir() + "/opened.out";
  long points = 0;
  // ZV_ALLOC_CASE=<name> runs the calls whose names begin so, for a look under a debugger.
  const char* only = std::getenv("ZV_ALLOC_CASE");
  for (const Case& c : cases()) {
    if (only && std::strncmp(only, c.name, std::strlen(only)) != 0) continue;
    {
      // Once with the heap intact, so that what the services keep between calls (compiled
      // expressions, spare records) is there before allocations are counted.
      zvtest::HistoryCapture history;
      Records r;
      c.setup(r);
      c.call(r);
      zvtest::StderrCapture quiet;
      value_destroy(r.a.get());
      value_destroy(r.b.get());
      value_destroy(r.result.get());
    }
    for (bool from_then_on : {false, true}) {
      for (long n = 1;; ++n) {
        SCOPED_TRACE(std::string(c.name) + (from_then_on ? ", from allocation " : ", allocation ") +
                     std::to_string(n));
        bool completed = false;
        {
          zvtest::HistoryCapture history;  // messages (a compile that failed) go there
          Records r;
          c.setup(r);
          zvtest::StderrCapture err;  // an exhausted heap is no argument error: nothing written
          {
            Armed armed(n, from_then_on);
            c.call(r);
            completed = g_seam.failed == 0;
          }
          expect_sound(r.a.get(), "the first record");
          expect_sound(r.b.get(), "the second record");
          expect_sound(r.result.get(), "the result");
          param_undef("ALLOC_P", nullptr);
          const std::string written = err.text();
          if (c.heap_line != nullptr && !written.empty()) {
            const std::regex line("Assertion '" + zvtest::escape_regex(c.heap_line) +
                                  "' failed in zinvalue/(zinvalue|zinparam):[0-9]+\n");
            EXPECT_TRUE(std::regex_match(written, line)) << written;
          } else {
            EXPECT_EQ(written, "");
          }
        }
        ++points;
        if (completed || n > 5000) break;
      }
    }
  }
  std::printf("allocation-failure points tried: %ld\n", points);
}

}  // namespace
