// String functions beside plain records, in one run:
//   W7  value_index then value_substr on a 64-byte string, each call handed the argument
//       list it consumes (built every time, as the interpreter builds it), against the same
//       on an array of records with a malloc/memcpy per string
//   W7 read: the same two calls through value_index_of and value_substr_of, reading the
//       host's own records (text and word kept, integers on the stack, result records
//       kept), against plain C records handled the same way
//   beside the standard library (no ratio counter: read the times side by side):
//       value_substr and value_index as a host calls them, argument list built and released
//       each call (and that list alone, the host's share), against std::string copies of the
//       argument with substr and rfind; zinidex_expand_params of three references against
//       three std::string appends and an upper-casing
#include <zinvalue/zinvalue.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ratio.h"
#include "workloads.h"

namespace {

using records::Rec;

constexpr char kText[] = "the quick brown fox jumps over the lazy dog, and then it runs on";
static_assert(sizeof kText - 1 == 64, "a 64-byte subject");
constexpr char kWord[] = "the ";
constexpr int kFound = 32;  // the last "the " starts at byte 32

// index: the last occurrence of sub that starts at or after pos; 0 when none.
int last_index(const char* text, const char* sub, int pos) {
  int found = 0;
  for (const char* p = strstr(text + pos - 1, sub); p != nullptr; p = strstr(p + 1, sub))
    found = static_cast<int>(p - text) + 1;
  return found;
}

// substr: len bytes of text from pos, into out.
void put_part(Rec* out, const char* text, size_t pos, size_t len) {
  char* part = static_cast<char*>(malloc(len + 1));
  memcpy(part, text + pos - 1, len);
  part[len] = '\0';
  records::rec_release(out);
  out->type = records::R_STR;
  out->text = part;
}

__attribute__((noinline)) void rec_index(Rec* args, Rec* out) {
  records::rec_int(out, last_index(args[0].text, args[1].text, args[2].num.ival));
}

__attribute__((noinline)) void rec_substr(Rec* args, Rec* out) {
  put_part(out, args[0].text, static_cast<size_t>(args[1].num.ival), static_cast<size_t>(args[2].num.ival));
}

void W7_index_substr_records(benchmark::State& state) {
  Rec args[3] = {}, index{}, part{};
  for (auto _ : state) {
    records::rec_string(&args[0], kText);
    records::rec_string(&args[1], kWord);
    records::rec_int(&args[2], 1);
    rec_index(args, &index);
    for (Rec& a : args) records::rec_release(&a);
    records::rec_string(&args[0], kText);
    records::rec_int(&args[1], index.num.ival);
    records::rec_int(&args[2], 8);
    rec_substr(args, &part);
    for (Rec& a : args) records::rec_release(&a);
    benchmark::DoNotOptimize(part);
  }
  if (index.num.ival != kFound || strcmp(part.text, "the lazy") != 0) state.SkipWithError("wrong answer");
  records::rec_release(&part);
}

Value* item_string(const char* text) {
  auto* v = static_cast<Value*>(malloc(sizeof(Value)));
  value_init(v);
  value_assign_string(v, strdup(text));
  return v;
}
Value* item_int(int n) {
  auto* v = static_cast<Value*>(malloc(sizeof(Value)));
  value_init(v);
  value_assign_int(v, n);
  return v;
}

void W7_index_substr_zinvalue(benchmark::State& state) {
  Value call, found;
  value_init(&call);
  value_init(&found);
  for (auto _ : state) {
    chain args = ch_create();
    ch_addtoend(args, item_string(kText));
    ch_addtoend(args, item_string(kWord));
    ch_addtoend(args, item_int(1));
    value_assign_list(&call, args);
    value_index(&call, nullptr);
    value_copy(&call, &found);
    args = ch_create();
    ch_addtoend(args, item_string(kText));
    ch_addtoend(args, item_int(found.number.ival));
    ch_addtoend(args, item_int(8));
    value_assign_list(&call, args);
    value_substr(&call, nullptr);
    benchmark::DoNotOptimize(call);
  }
  if (found.type != VALUE_NUMBER || found.number.ival != kFound || call.type != VALUE_STRING ||
      strcmp(call.text, "the lazy") != 0)
    state.SkipWithError("wrong answer");
  value_destroy(&call);
  value_destroy(&found);
}

BENCHMARK(W7_index_substr_records)->Name("W7_index_substr/records")->ComputeStatistics("min", zvbench::minimum);
BENCHMARK(W7_index_substr_zinvalue)->Name("W7_index_substr/zinvalue")->ComputeStatistics("min", zvbench::minimum);

// The same work with the arguments read where the host keeps them: the text and the word
// are the host's variables, made once (as a script's s and w are), the integers are built in
// records on the stack for each call, and each call is handed an array of pointers and a
// result record of the host's, whose previous text the next call releases.
__attribute__((noinline)) void rec_index_of(const Rec* const* args, int count, Rec* out) {
  records::rec_int(out, last_index(args[0]->text, args[1]->text, count > 2 ? args[2]->num.ival : 1));
}

__attribute__((noinline)) void rec_substr_of(const Rec* const* args, int count, Rec* out) {
  const char* text = args[0]->text;
  const size_t pos = static_cast<size_t>(args[1]->num.ival);
  put_part(out, text, pos, count > 2 ? static_cast<size_t>(args[2]->num.ival) : strlen(text) - (pos - 1));
}

void W7_index_substr_read_records(benchmark::State& state) {
  Rec text{}, word{}, index{}, part{};
  records::rec_string(&text, kText);
  records::rec_string(&word, kWord);
  for (auto _ : state) {
    Rec start{};
    records::rec_int(&start, 1);
    const Rec* index_args[] = {&text, &word, &start};
    rec_index_of(index_args, 3, &index);
    Rec pos{}, len{};
    records::rec_int(&pos, index.num.ival);
    records::rec_int(&len, 8);
    const Rec* substr_args[] = {&text, &pos, &len};
    rec_substr_of(substr_args, 3, &part);
    benchmark::DoNotOptimize(part);
  }
  if (index.num.ival != kFound || part.type != records::R_STR || strcmp(part.text, "the lazy") != 0)
    state.SkipWithError("wrong answer");
  for (Rec* r : {&text, &word, &index, &part}) records::rec_release(r);
}

void W7_index_substr_read_zinvalue(benchmark::State& state) {
  Value text, word, found, part;
  for (Value* v : {&text, &word, &found, &part}) value_init(v);
  value_assign_string(&text, strdup(kText));
  value_assign_string(&word, strdup(kWord));
  for (auto _ : state) {
    Value start;
    value_init(&start);
    value_assign_int(&start, 1);
    Value* const index_args[] = {&text, &word, &start};
    value_index_of(index_args, 3, &found, nullptr);
    Value pos, len;
    value_init(&pos);
    value_assign_int(&pos, found.number.ival);
    value_init(&len);
    value_assign_int(&len, 8);
    Value* const substr_args[] = {&text, &pos, &len};
    value_substr_of(substr_args, 3, &part, nullptr);
    benchmark::DoNotOptimize(part);
  }
  // The arguments are only read: the host's text and word are what they were.
  if (found.type != VALUE_NUMBER || found.number.ival != kFound || part.type != VALUE_STRING ||
      strcmp(part.text, "the lazy") != 0 || text.type != VALUE_STRING || strcmp(text.text, kText) != 0 ||
      word.type != VALUE_STRING || strcmp(word.text, kWord) != 0)
    state.SkipWithError("wrong answer");
  for (Value* v : {&text, &word, &found, &part}) value_destroy(v);
}

BENCHMARK(W7_index_substr_read_records)->Name("W7_index_substr_read/records")->ComputeStatistics("min", zvbench::minimum);
BENCHMARK(W7_index_substr_read_zinvalue)->Name("W7_index_substr_read/zinvalue")->ComputeStatistics("min", zvbench::minimum);

namespace vs_std {

// 64 bytes; "needle" occurs twice, and index wants the last occurrence.
const char kText[] = "the needle in the haystack is found here and needle again: the end";
static_assert(sizeof kText - 1 >= 64);
const std::string kSource(kText, 64);

Value* heap_int(int n) {
  auto* v = static_cast<Value*>(std::malloc(sizeof(Value)));
  value_init(v);
  value_assign_int(v, n);
  return v;
}

Value* heap_string(const char* text) {
  auto* v = static_cast<Value*>(std::malloc(sizeof(Value)));
  value_init(v);
  value_assign_string(v, strdup(text));
  return v;
}

// The arguments of substr(text, 11, 20), as the host builds them for each call.
void substr_arguments(Value* call) {
  chain items = ch_create();
  ch_addtoend(items, heap_string(kSource.c_str()));
  ch_addtoend(items, heap_int(11));
  ch_addtoend(items, heap_int(20));
  value_assign_list(call, items);
}

void BM_value_substr(benchmark::State& state) {
  Value call;
  value_init(&call);
  for (auto _ : state) {
    substr_arguments(&call);
    value_substr(&call, nullptr);
    benchmark::DoNotOptimize(call.text);
    value_destroy(&call);
  }
}

// The host's share of BM_value_substr: the same argument list built and released, with no
// call in between. What BM_value_substr takes beyond this is the library's.
void BM_substr_arguments_only(benchmark::State& state) {
  Value call;
  value_init(&call);
  for (auto _ : state) {
    substr_arguments(&call);
    benchmark::DoNotOptimize(call.list);
    value_destroy(&call);
  }
}

void BM_std_substr(benchmark::State& state) {
  for (auto _ : state) {
    std::string argument = kSource;
    benchmark::DoNotOptimize(argument.data());
    std::string result = argument.substr(10, 20);
    benchmark::DoNotOptimize(result.data());
  }
}

// The arguments of index(text, "needle"), as the host builds them for each call.
void index_arguments(Value* call) {
  chain items = ch_create();
  ch_addtoend(items, heap_string(kSource.c_str()));
  ch_addtoend(items, heap_string("needle"));
  value_assign_list(call, items);
}

void BM_value_index(benchmark::State& state) {
  Value call;
  value_init(&call);
  for (auto _ : state) {
    index_arguments(&call);
    value_index(&call, nullptr);
    benchmark::DoNotOptimize(call.number.ival);
    value_destroy(&call);
  }
  if (call.type != VALUE_UNDEFINED) state.SkipWithError("call not released");
}

// The host's share of BM_value_index, as for substr.
void BM_index_arguments_only(benchmark::State& state) {
  Value call;
  value_init(&call);
  for (auto _ : state) {
    index_arguments(&call);
    benchmark::DoNotOptimize(call.list);
    value_destroy(&call);
  }
}

void BM_std_rfind(benchmark::State& state) {
  for (auto _ : state) {
    std::string argument = kSource;
    std::string needle = "needle";
    benchmark::DoNotOptimize(argument.data());
    benchmark::DoNotOptimize(needle.data());
    size_t at = argument.rfind(needle);
    benchmark::DoNotOptimize(at);
  }
}

// Answers the three references with lower-case strings, as a host's parameters might be;
// its lookup is by first letter so that the host's share stays small.
class Parameters : public EvalContext {
 public:
  void expand_reference(const char* name, Value* value) override {
    const char* answer = name[0] == 'u' ? "e101" : name[0] == 's' ? "shell" : "tin";
    value_assign_string(value, strdup(answer));
  }
};

void BM_zinidex_expand_params(benchmark::State& state) {
  Parameters context;
  char* out = nullptr;
  for (auto _ : state) {
    std::free(out);
    out = zinidex_expand_params("&<unit>&<side>&T", &context);
    benchmark::DoNotOptimize(out);
  }
  if (out == nullptr || std::strcmp(out, "E101SHELLTIN") != 0) state.SkipWithError("unexpected expansion");
  std::free(out);
}

void BM_std_append_upper(benchmark::State& state) {
  const std::string answers[] = {"e101", "shell", "tin"};
  for (auto _ : state) {
    std::string out;
    out.append(answers[0]);
    out.append(answers[1]);
    out.append(answers[2]);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::toupper(c); });
    benchmark::DoNotOptimize(out.data());
  }
}

BENCHMARK(BM_value_substr)->Name("substr_vs_std/zinvalue_call");
BENCHMARK(BM_substr_arguments_only)->Name("substr_vs_std/arguments_only");
BENCHMARK(BM_std_substr)->Name("substr_vs_std/std_string");
BENCHMARK(BM_value_index)->Name("index_vs_std/zinvalue_call");
BENCHMARK(BM_index_arguments_only)->Name("index_vs_std/arguments_only");
BENCHMARK(BM_std_rfind)->Name("index_vs_std/std_rfind");
BENCHMARK(BM_zinidex_expand_params)->Name("expand_vs_std/zinvalue");
BENCHMARK(BM_std_append_upper)->Name("expand_vs_std/std_append_upper");

}  // namespace vs_std

const bool goals_set = [] {
  zvbench::set_goal("W7_index_substr", 3);
  zvbench::set_goal("W7_index_substr_read", 2);
  return true;
}();

}  // namespace

ZV_BENCHMARK_MAIN();
