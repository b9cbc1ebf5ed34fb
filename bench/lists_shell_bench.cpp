// A list of real size in a script: N items appended with L = L // [I], then each read back
// with elem(L, I) and summed, through the interpreter, beside the same appends and reads made
// directly on the library's records in the same run. The per-item cost must not grow with N
// (it did: every append copied the whole list, and every elem walked it from its head).
#include <zinvalue/zinvalue.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "interp.h"
#include "model.h"
#include "parser.h"

namespace {

std::string script_for(int64_t n) {
  std::string count = std::to_string(n);
  return "L = []\n"
         "for I in 1 .. " + count + " do L = L // [I] end\n"
         "S = 0\n"
         "for I in 1 .. " + count + " do S = S + elem(L, I) end\n";
}

void BM_ShellAppendAndRead(benchmark::State& state) {
  zinsh::Model model;
  std::string error;
  model.load(zinsh::kBuiltinModel, zinsh::kBuiltinModelName, error);
  zinpipe out = zinpipe_create_memory();
  zinsh::ParseResult parsed = zinsh::parse(script_for(state.range(0)));
  for (auto _ : state) {
    zinsh::Interpreter interp(model, out);
    interp.run(parsed, "lists");
    if (interp.runtime_errors() != 0) state.SkipWithError("the script reported an error");
  }
  state.counters["ns_per_item"] = benchmark::Counter(
      double(state.range(0)) * double(state.iterations()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  zindestroy(out);
}

// The baseline: the records a list of N integers is made of, appended to one chain and
// each copied out again by position, as the shell's reads do, and added up.
void BM_DirectAppendAndRead(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    Value list;
    value_init(&list);
    value_assign_list(&list, ch_create());
    std::vector<Value*> items;
    for (int i = 1; i <= n; ++i) {
      Value* item = static_cast<Value*>(std::malloc(sizeof(Value)));
      value_init(item);
      value_assign_int(item, i);
      ch_addtoend(list.list, item);
      items.push_back(item);
    }
    Value sum, read;
    value_init(&sum);
    value_init(&read);
    value_assign_int(&sum, 0);
    for (int i = 0; i < n; ++i) {
      value_copy(items[i], &read);
      value_add(&sum, &read, &sum, nullptr);
    }
    benchmark::DoNotOptimize(sum.number.ival);
    value_destroy(&read);
    value_destroy(&sum);
    value_destroy(&list);
  }
  state.counters["ns_per_item"] = benchmark::Counter(
      double(state.range(0)) * double(state.iterations()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_ShellAppendAndRead)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectAppendAndRead)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
