// The expression service on a number literal, beside strtod in the same run. Reading text as
// a number compiles, matches and frees up to three expressions each time, so this is the
// price of one call to pat_regcomp + pat_regexec + pat_regfree per expression, and of the
// three in a row as the reading of '2.5 {KG}' does them (two fail, the third matches).
#include <zinvalue/services/pattern.h>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

const char* const kExpressions[] = {
    "^\\-?[0-9]+$",
    "^\\-?(([0-9]+\\.?[dDeE][+-]?[0-9]+)|([0-9]*\\.[0-9]+([dDeE][+-]?[0-9]+)?))$",
    "^(\\-?([0-9]+\\.?[0-9]*|\\.[0-9]+)([dDeE][+-]?[0-9]+)?) *{([^}]*)}$",
};
const char* const kLabels[] = {"integer", "real", "real with unit"};
constexpr const char* kSubject = "2.5 {KG}";

int compile_match_free(const char* expression, const char* subject) {
  pat_regexp* re = pat_regcomp(expression);
  const int matched = pat_regexec(re, subject);
  benchmark::DoNotOptimize(re->endp[4]);
  pat_regfree(re);
  return matched;
}

void BM_pattern_one(benchmark::State& state) {
  const char* expression = kExpressions[state.range(0)];
  state.SetLabel(kLabels[state.range(0)]);
  for (auto _ : state) {
    benchmark::DoNotOptimize(kSubject);
    benchmark::DoNotOptimize(compile_match_free(expression, kSubject));
  }
}

void BM_pattern_all_three(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(kSubject);
    int matched = 0;
    for (const char* expression : kExpressions) {
      matched = compile_match_free(expression, kSubject);
      if (matched) break;
    }
    benchmark::DoNotOptimize(matched);
  }
}

// Matching alone, on a record compiled once.
void BM_pattern_exec_only(benchmark::State& state) {
  pat_regexp* re = pat_regcomp(kExpressions[state.range(0)]);
  state.SetLabel(kLabels[state.range(0)]);
  for (auto _ : state) {
    benchmark::DoNotOptimize(kSubject);
    benchmark::DoNotOptimize(pat_regexec(re, kSubject));
  }
  pat_regfree(re);
}

void BM_strtod(benchmark::State& state) {
  const char* text = "2.5";
  for (auto _ : state) {
    benchmark::DoNotOptimize(text);
    double x = std::strtod(text, nullptr);
    benchmark::DoNotOptimize(x);
  }
}

BENCHMARK(BM_strtod);
BENCHMARK(BM_pattern_one)->DenseRange(0, 2);
BENCHMARK(BM_pattern_exec_only)->DenseRange(0, 2);
BENCHMARK(BM_pattern_all_three);

}  // namespace

BENCHMARK_MAIN();
