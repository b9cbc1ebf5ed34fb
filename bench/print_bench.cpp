// Printing beside plain records, in one run:
//   W6  value_print of a real with a unit (2.5 KG) to a memory pipe, against snprintf
//       "%g {%s}" of the same magnitude and unit name appended to a growing buffer
#include <zinvalue/zinvalue.h>

#include <cstdlib>
#include <cstring>

#include "ratio.h"
#include "workloads.h"

namespace {

using records::Rec;

void W6_print_real_records(benchmark::State& state) {
  Rec v{};
  records::rec_real(&v, 2.5, 5, 1);
  records::Buffer out{nullptr, 0, 0};
  for (auto _ : state) {
    out.size = 0;
    records::rec_print(&out, &v);
    benchmark::DoNotOptimize(out.bytes);
  }
  if (out.bytes == nullptr || std::strcmp(out.bytes, "2.5 {KG}") != 0) state.SkipWithError("wrong text");
  std::free(out.bytes);
}
void W6_print_real_zinvalue(benchmark::State& state) {
  Value v;
  value_init(&v);
  value_assign_double(&v, 2.5, 5, 1);
  zinpipe pipe = zinpipe_create_memory();
  for (auto _ : state) {
    zinpipe_memory_clear(pipe);
    value_print(pipe, &v);
    benchmark::DoNotOptimize(zinpipe_memory_text(pipe));
  }
  if (std::strcmp(zinpipe_memory_text(pipe), "2.5 {KG}") != 0) state.SkipWithError("wrong text");
  zindestroy(pipe);
  value_destroy(&v);
}
BENCHMARK(W6_print_real_records)->Name("W6_print_real/records")->ComputeStatistics("min", zvbench::minimum);
BENCHMARK(W6_print_real_zinvalue)->Name("W6_print_real/zinvalue")->ComputeStatistics("min", zvbench::minimum);

const bool goals_set = [] {
  zvbench::set_goal("W6_print_real", 1.1);
  return true;
}();

}  // namespace

ZV_BENCHMARK_MAIN();
