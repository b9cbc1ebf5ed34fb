// The shell's price per step: a script loop of a million steps that adds a typed number,
// beside the library calls that loop makes, made directly by C++ in the same run. Each step
// of both compares the counter, takes the truth of the comparison, adds 1.5 {KG} to X and 1
// to I (each operand identifier resolved through a context that reads the parameter table)
// and stores both sums with param_set. The ratio printed last is the shell's overhead:
// walking the tree, its scopes and the records it clears and releases.
#include <zinvalue/zinvalue.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "interp.h"
#include "model.h"
#include "parser.h"

namespace {

constexpr int kSteps = 1000000;

const char kScript[] =
    "X = 0 {KG}\n"
    "I = 0\n"
    "while I < 1000000 do\n"
    "  X = X + 1.5 {KG}\n"
    "  I = I + 1\n"
    "end\n";

void BM_ShellLoop(benchmark::State& state) {
  zinsh::Model model;
  std::string error;
  model.load(zinsh::kBuiltinModel, zinsh::kBuiltinModelName, error);
  zinpipe out = zinpipe_create_memory();
  zinsh::ParseResult parsed = zinsh::parse(kScript);
  for (auto _ : state) {
    zinsh::Interpreter interp(model, out);
    interp.run(parsed.statements, "loop");
  }
  state.counters["ns_per_step"] = benchmark::Counter(
      double(kSteps) * double(state.iterations()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  zindestroy(out);
}
BENCHMARK(BM_ShellLoop)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

// The least a host needs to resolve an identifier: read the parameter.
class ParamContext final : public EvalContext {
 public:
  void resolve_identifier(const char* name, Value* result) override {
    param_read(name, result, nullptr, this);
  }
};

Value number_of(const char* text) {
  Value literal, n;
  value_init(&literal);
  value_init(&n);
  value_assign_string(&literal, strdup(text));
  value_coerce(&literal, &n, VALUE_NUMBER, nullptr);
  value_destroy(&literal);
  return n;
}

void BM_LibraryCalls(benchmark::State& state) {
  ParamContext context;
  Value x = number_of("0 {KG}"), zero = number_of("0"), step = number_of("1.5 {KG}");
  Value one = number_of("1"), limit = number_of("1000000");
  Value x_id, i_id, sum, less, truth;
  for (Value* v : {&x_id, &i_id, &sum, &less, &truth}) value_init(v);
  value_assign_id(&x_id, strdup("X"));
  value_assign_id(&i_id, strdup("I"));
  for (auto _ : state) {
    param_set("X", &x, nullptr, &context);
    param_set("I", &zero, nullptr, &context);
    for (;;) {
      value_less(&i_id, &limit, &less, &context);
      value_coerce(&less, &truth, VALUE_LOGICAL, &context);
      if (truth.type != VALUE_LOGICAL || !truth.logical) break;
      value_add(&x_id, &step, &sum, &context);
      param_set("X", &sum, nullptr, &context);
      value_add(&i_id, &one, &sum, &context);
      param_set("I", &sum, nullptr, &context);
    }
  }
  state.counters["ns_per_step"] = benchmark::Counter(
      double(kSteps) * double(state.iterations()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  for (Value* v : {&x, &zero, &step, &one, &limit, &x_id, &i_id, &sum, &less, &truth}) {
    value_destroy(v);
  }
}
BENCHMARK(BM_LibraryCalls)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

// Keeps the fastest repetition of each benchmark, for the ratio: on a busy machine the
// fastest run is the one least disturbed.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Iteration) continue;
      std::string name = r.benchmark_name().substr(0, r.benchmark_name().find('/'));
      double t = r.GetAdjustedRealTime();
      auto [it, fresh] = fastest_.try_emplace(name, t);
      if (!fresh && t < it->second) it->second = t;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  double fastest(const std::string& name) const {
    auto it = fastest_.find(name);
    return it == fastest_.end() ? 0 : it->second;
  }

 private:
  std::map<std::string, double> fastest_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  double shell = reporter.fastest("BM_ShellLoop"), library = reporter.fastest("BM_LibraryCalls");
  if (shell > 0 && library > 0) {
    std::printf("per step, fastest of 5: shell %.0f ns, library calls %.0f ns; the shell's overhead is "
                "%.2fx the library calls it makes (goal: 2x or less)\n",
                shell * 1e6 / kSteps, library * 1e6 / kSteps, shell / library);
  }
  benchmark::Shutdown();
  return 0;
}
