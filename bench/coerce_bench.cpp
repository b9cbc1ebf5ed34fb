// Text to number through value_coerce, beside strtod of the same text in the same run.
// Each reading compiles, matches and frees up to three expressions (none is kept between
// calls), so this shows what that costs next to the C library's own reader.
#include <zinvalue/zinvalue.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

namespace {

const char* const kTexts[] = {"-12", "2.5", "1.5D-2", "2.5 {KG}"};

void BM_value_coerce(benchmark::State& state) {
  const char* text = kTexts[state.range(0)];
  state.SetLabel(text);
  Value source;
  value_init(&source);
  value_assign_string(&source, strdup(text));
  Value result;
  value_init(&result);
  for (auto _ : state) {
    value_coerce(&source, &result, VALUE_NUMBER, nullptr);
    benchmark::DoNotOptimize(result.number.rval);
    benchmark::ClobberMemory();
  }
  if (result.type != VALUE_NUMBER) state.SkipWithError("the text did not read as a number");
  value_destroy(&result);
  value_destroy(&source);
}

void BM_strtod(benchmark::State& state) {
  const char* text = kTexts[state.range(0)];
  state.SetLabel(text);
  for (auto _ : state) {
    benchmark::DoNotOptimize(text);
    double x = std::strtod(text, nullptr);
    benchmark::DoNotOptimize(x);
  }
}

BENCHMARK(BM_value_coerce)->DenseRange(0, 3);
BENCHMARK(BM_strtod)->DenseRange(0, 3);

}  // namespace

BENCHMARK_MAIN();
