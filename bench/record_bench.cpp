// Records and lists beside plain records, in one run:
//   W4           value_copy of a list (half reals with a unit, half 8-byte strings) into a
//                record that holds the previous copy, at 10, 1000 and 100000 items, against
//                copying an array of records with a malloc/memcpy per string
//   list_okay    value_okay of such a list, against a loop over the record array's types
//   churn_numbers  what an interpreter does to its records at every step: a number assigned
//                to a record, copied into a second, both released and a scratch record that
//                was never filled released too, against the same on plain records
//   churn_texts  the same with an 8-byte text (a malloc/memcpy per text on the records' side)
#include <zinvalue/zinvalue.h>

#include <cstdlib>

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

// Numbers alone: no heap on either side, so this is the records' own cost.
void churn_numbers_records(benchmark::State& state) {
  Rec a{}, b{}, scratch{};
  for (auto _ : state) {
    records::rec_real(&a, 2.5, 5, 1);
    records::rec_copy(&a, &b);
    benchmark::DoNotOptimize(b);
    records::rec_release(&scratch);
    records::rec_release(&a);
    records::rec_release(&b);
  }
}
void churn_numbers_zinvalue(benchmark::State& state) {
  Operands ops;
  for (auto _ : state) {
    value_assign_double(&ops.left, 2.5, 5, 1);
    value_copy(&ops.left, &ops.result);
    benchmark::DoNotOptimize(ops.result);
    value_destroy(&ops.right);  // a scratch record never filled, as results often are
    value_destroy(&ops.left);
    value_destroy(&ops.result);
  }
  if (ops.result.type != VALUE_UNDEFINED) state.SkipWithError("not released");
}
BENCHMARK(churn_numbers_records)->Name("churn_numbers/records")->ComputeStatistics("min", zvbench::minimum);
BENCHMARK(churn_numbers_zinvalue)->Name("churn_numbers/zinvalue")->ComputeStatistics("min", zvbench::minimum);

void churn_texts_records(benchmark::State& state) {
  Rec a{}, b{};
  for (auto _ : state) {
    records::rec_string(&a, "item0001");
    records::rec_copy(&a, &b);
    benchmark::DoNotOptimize(b);
    records::rec_release(&a);
    records::rec_release(&b);
  }
}
void churn_texts_zinvalue(benchmark::State& state) {
  Operands ops;
  for (auto _ : state) {
    value_assign_string(&ops.left, strdup("item0001"));
    value_copy(&ops.left, &ops.result);
    benchmark::DoNotOptimize(ops.result);
    value_destroy(&ops.left);
    value_destroy(&ops.result);
  }
  if (ops.result.type != VALUE_UNDEFINED) state.SkipWithError("not released");
}
BENCHMARK(churn_texts_records)->Name("churn_texts/records")->ComputeStatistics("min", zvbench::minimum);
BENCHMARK(churn_texts_zinvalue)->Name("churn_texts/zinvalue")->ComputeStatistics("min", zvbench::minimum);

const bool goals_set = [] {
  zvbench::set_goal("W4_list_copy", 2);
  return true;
}();

}  // namespace

ZV_BENCHMARK_MAIN();
