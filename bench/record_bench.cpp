// Records and lists beside plain records, in one run:
//   W4           value_copy of a list (half reals with a unit, half 8-byte strings) into a
//                record that holds the previous copy, at 10, 1000 and 100000 items, against
//                copying an array of records with a malloc/memcpy per string
//   list_okay    value_okay of such a list, against a loop over the record array's types
#include <zinvalue/zinvalue.h>


#include <cstring>

#include "ratio.h"
#include "workloads.h"

namespace {

using records::Rec;
using zvbench::Operands;

void W4_list_copy_records(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Rec source{}, copy{};
  zvbench::mixed_records(n, &source);
  for (auto _ : state) {
    records::rec_copy(&source, &copy);
    benchmark::DoNotOptimize(copy);
  }
  if (copy.type != records::R_LIST || copy.list.count != n) state.SkipWithError("wrong copy");
  state.counters["items"] = n;
  records::rec_release(&source);
  records::rec_release(&copy);
}
void W4_list_copy_zinvalue(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Operands ops;
  value_assign_list(&ops.left, zvbench::mixed_list(n));
  for (auto _ : state) {
    value_copy(&ops.left, &ops.result);
    benchmark::DoNotOptimize(ops.result);
  }
  if (ops.result.type != VALUE_LIST || ch_length(ops.result.list) != n) state.SkipWithError("wrong copy");
  state.counters["items"] = n;
}
BENCHMARK(W4_list_copy_records)->Name("W4_list_copy/records")->Arg(10)->Arg(1000)->Arg(100000)->ComputeStatistics("min", zvbench::minimum);
BENCHMARK(W4_list_copy_zinvalue)->Name("W4_list_copy/zinvalue")->Arg(10)->Arg(1000)->Arg(100000)->ComputeStatistics("min", zvbench::minimum);

__attribute__((noinline)) int rec_okay(const Rec* list) {
  for (int i = 0; i < list->list.count; ++i) {
    const Rec& item = list->list.items[i];
    if (item.type < records::R_UNDEF || item.type > records::R_LIST) return 0;
    if (item.type == records::R_STR && item.text == nullptr) return 0;
  }
  return 1;
}

void list_okay_records(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Rec list{};
  zvbench::mixed_records(n, &list);
  int ok = 0;
  for (auto _ : state) {
    ok = rec_okay(&list);
    benchmark::DoNotOptimize(ok);
  }
  if (!ok) state.SkipWithError("invalid");
  state.counters["items"] = n;
  records::rec_release(&list);
}
void list_okay_zinvalue(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Operands ops;
  value_assign_list(&ops.left, zvbench::mixed_list(n));
  int ok = 0;
  for (auto _ : state) {
    ok = value_okay(&ops.left);
    benchmark::DoNotOptimize(ok);
  }
  if (!ok) state.SkipWithError("invalid");
  state.counters["items"] = n;
}
BENCHMARK(list_okay_records)->Name("list_okay/records")->Arg(10)->Arg(1000)->Arg(100000)->ComputeStatistics("min", zvbench::minimum);
BENCHMARK(list_okay_zinvalue)->Name("list_okay/zinvalue")->Arg(10)->Arg(1000)->Arg(100000)->ComputeStatistics("min", zvbench::minimum);

const bool goals_set = [] {
  zvbench::set_goal("W4_list_copy", 2);
  return true;
}();

}  // namespace

ZV_BENCHMARK_MAIN();
