// The report every bench program prints: each library workload beside its plain-C records
// baseline from the same run, with the ratio of their CPU times as a counter.
//
// Naming: a workload registers "NAME/records" first and "NAME/zinvalue" after it; sized
// workloads append "/N" to both and set the counter "items" to N. The reporter then adds
//   ratio     zinvalue time / records time of the same NAME (and N)
//   goal      the ratio the workload must stay within, where one is set
//   per_item  ns per item, for sized workloads
//   growth    per_item / per_item at the smallest N of the same NAME and side; for
//             workloads that do one operation on a structure of N entries and set the
//             counter "size" instead, time / time at the smallest N
// Run with --benchmark_repetitions=R --benchmark_report_aggregates_only=true to pair the
// medians, and the minima (the statistic "min" that every workload registers with
// zvbench::minimum), instead of single runs: on a loaded machine the minima are the figures
// least disturbed by other work.
#ifndef ZV_BENCH_RATIO_H
#define ZV_BENCH_RATIO_H

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

namespace zvbench {

// The fastest repetition: on a shared machine the run least disturbed by others.
inline double minimum(const std::vector<double>& v) {
  double least = v.empty() ? 0 : v[0];
  for (double x : v) least = x < least ? x : least;
  return least;
}

inline std::map<std::string, double>& goals() {
  static std::map<std::string, double> table;
  return table;
}

// The ratio NAME (without side or size) must stay within.
inline void set_goal(const std::string& name, double ratio) { goals()[name] = ratio; }

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Colours only on a terminal, so that a saved report is plain text.
  RatioReporter()
      : benchmark::ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    std::vector<Run> shown = runs;
    for (Run& run : shown) annotate(run);
    benchmark::ConsoleReporter::ReportRuns(shown);
  }

 private:
  static bool replace(std::string& text, const std::string& from, const std::string& to) {
    size_t at = text.find(from);
    if (at == std::string::npos) return false;
    text.replace(at, from.size(), to);
    return true;
  }

  // "NAME/side/N_median" -> "NAME"
  static std::string workload(const std::string& name) {
    size_t at = name.find('/');
    return at == std::string::npos ? name : name.substr(0, at);
  }

  // "NAME/side/N_median" -> "NAME/side_median": one family per side and statistic.
  static std::string family(const std::string& name) {
    size_t side = name.find('/');
    if (side == std::string::npos) return name;
    size_t size = name.find('/', side + 1);
    if (size == std::string::npos) return name;
    size_t tail = name.find('_', size);
    return name.substr(0, size) + (tail == std::string::npos ? "" : name.substr(tail));
  }

  void annotate(Run& run) {
    if (run.error_occurred) return;
    if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median" &&
        run.aggregate_name != "mean" && run.aggregate_name != "min")
      return;
    const std::string name = run.benchmark_name();
    const double ns = run.GetAdjustedCPUTime();
    times_[name] = ns;
    auto items = run.counters.find("items");
    if (items != run.counters.end() && items->second.value > 0) {
      const double per_item = ns / items->second.value;
      run.counters["per_item"] = per_item;
      auto [first, fresh] = smallest_.emplace(family(name), per_item);
      run.counters["growth"] = fresh ? 1.0 : per_item / first->second;
    }
    // One operation per iteration on a structure of that size: its cost should not grow.
    if (run.counters.find("size") != run.counters.end()) {
      auto [first, fresh] = smallest_.emplace(family(name), ns);
      run.counters["growth"] = fresh ? 1.0 : ns / first->second;
    }
    std::string baseline = name;
    if (!replace(baseline, "/zinvalue", "/records")) return;
    auto base = times_.find(baseline);
    if (base == times_.end() || base->second <= 0) return;
    run.counters["ratio"] = ns / base->second;
    auto goal = goals().find(workload(name));
    if (goal != goals().end()) run.counters["goal"] = goal->second;
  }

  std::map<std::string, double> times_;
  std::map<std::string, double> smallest_;
};

inline int run_all(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

}  // namespace zvbench

#define ZV_BENCHMARK_MAIN() \
  int main(int argc, char** argv) { return zvbench::run_all(argc, argv); }

#endif
