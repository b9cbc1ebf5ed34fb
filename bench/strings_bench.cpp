// String built-ins and parameter expansion beside the standard library in the same run.
//
// substr and index are timed as a host calls them: the argument list (a copy of the 64-byte
// text and the integer arguments) is built for every call, since the call consumes it, and
// the result is released. The std::string baselines copy the 64-byte text too, as the
// argument the host would hold, then take substr or rfind of it. Expansion of a text with
// three references is timed beside three std::string appends of the same answers and an
// upper-casing of the result.
#include <zinvalue/zinvalue.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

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

BENCHMARK(BM_value_substr);
BENCHMARK(BM_substr_arguments_only);
BENCHMARK(BM_std_substr);
BENCHMARK(BM_value_index);
BENCHMARK(BM_index_arguments_only);
BENCHMARK(BM_std_rfind);
BENCHMARK(BM_zinidex_expand_params);
BENCHMARK(BM_std_append_upper);

}  // namespace

BENCHMARK_MAIN();
