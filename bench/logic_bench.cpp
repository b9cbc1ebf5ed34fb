// Concatenation and equality beside the same work on plain records, in one run:
//   W3         value_concat of an 8-byte and an 11-byte string
//   list_equal value_equal of two equal lists (half reals with a unit, half 8-byte strings)
//              at 10, 1000 and 100000 items, against a loop comparing two record arrays
#include <zinvalue/zinvalue.h>

#include <cstring>

#include "ratio.h"
#include "workloads.h"

namespace {

using records::Rec;
using zvbench::Operands;
using zvbench::RecOperands;

void W3_concat_records(benchmark::State& state) {
  RecOperands ops;
  records::rec_string(&ops.left, "abcdefgh");
  records::rec_string(&ops.right, "hello world");
  for (auto _ : state) {
    // The result record is kept between steps, so from the second step on each join replaces the
    // text of the one before.
    records::rec_concat(&ops.left, &ops.right, &ops.result);
    benchmark::DoNotOptimize(ops.result);
  }
  // The type is tested first, so strcmp runs only when the result really holds text. The expected
  // join has 8 + 11 = 19 characters.
  if (ops.result.type != records::R_STR || std::strcmp(ops.result.text, "abcdefghhello world") != 0)
    state.SkipWithError("wrong join");
}
void W3_concat_zinvalue(benchmark::State& state) {
  Operands ops;
  value_assign_string(&ops.left, strdup("abcdefgh"));
  value_assign_string(&ops.right, strdup("hello world"));
  for (auto _ : state) {
    value_concat(&ops.left, &ops.right, &ops.result, nullptr);
    benchmark::DoNotOptimize(ops.result);
  }
  if (ops.result.type != VALUE_STRING || std::strcmp(ops.result.text, "abcdefghhello world") != 0)
    state.SkipWithError("wrong join");
}
BENCHMARK(W3_concat_records)->Name("W3_concat/records")->ComputeStatistics("min", zvbench::minimum);
BENCHMARK(W3_concat_zinvalue)->Name("W3_concat/zinvalue")->ComputeStatistics("min", zvbench::minimum);

void list_equal_records(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Rec a{}, b{};
  // The two lists are built separately from the same n, so they match by content and not by being
  // one object. Equal lists are the longest case: no early difference can end the comparison.
  zvbench::mixed_records(n, &a);
  zvbench::mixed_records(n, &b);
  // Starts as 0, so the check after the loop passes only if rec_equal has reported a match.
  int same = 0;
  for (auto _ : state) {
    same = records::rec_equal(&a, &b);
    benchmark::DoNotOptimize(same);
  }
  if (!same) state.SkipWithError("the lists did not compare equal");
  state.counters["items"] = n;
  records::rec_release(&a);
  records::rec_release(&b);
}
void list_equal_zinvalue(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Operands ops;
  // Each operand gets a list of its own, because one chain under both records would have two
  // owners.
  value_assign_list(&ops.left, zvbench::mixed_list(n));
  value_assign_list(&ops.right, zvbench::mixed_list(n));
  for (auto _ : state) {
    value_equal(&ops.left, &ops.right, &ops.result, nullptr);
    benchmark::DoNotOptimize(ops.result);
  }
  // Both the type and the value are tested, since a result that is not a logical would make its
  // logical field meaningless.
  if (ops.result.type != VALUE_LOGICAL || ops.result.logical != 1)
    state.SkipWithError("the lists did not compare equal");
  state.counters["items"] = n;
}
BENCHMARK(list_equal_records)->Name("list_equal/records")->Arg(10)->Arg(1000)->Arg(100000)->ComputeStatistics("min", zvbench::minimum);
BENCHMARK(list_equal_zinvalue)->Name("list_equal/zinvalue")->Arg(10)->Arg(1000)->Arg(100000)->ComputeStatistics("min", zvbench::minimum);

// Goals are stored before main runs. list_equal has one goal under its bare name, without the item
// count that Arg adds to the name, as in list_equal/records/1000.
const bool goals_set = [] {
  zvbench::set_goal("W3_concat", 2);
  zvbench::set_goal("list_equal", 2);
  return true;
}();

}  // namespace

ZV_BENCHMARK_MAIN();
