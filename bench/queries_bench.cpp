// The names-query text of a flat list of N names through value_build_names_query, beside
// appending the same clauses to a std::string in the same run. Time per name should stay flat
// as N grows a hundredfold: the buffer at least doubles whenever it grows, so the text is
// copied a bounded number of times in all.
#include <zinvalue/zinvalue.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<std::string> names_of(int64_t count) {
  std::vector<std::string> names;
  for (int64_t i = 0; i < count; ++i) names.push_back(std::string("FEED").append(std::to_string(i)));
  return names;
}

void BM_value_build_names_query(benchmark::State& state) {
  Value list;
  value_init(&list);
  chain items = ch_create();
  for (const std::string& name : names_of(state.range(0))) {
    auto* item = static_cast<Value*>(std::malloc(sizeof(Value)));
    value_init(item);
    value_assign_string(item, strdup(name.c_str()));
    ch_addtoend(items, item);
  }
  value_assign_list(&list, items);
  for (auto _ : state) {
    char* buffer = nullptr;
    char* end = nullptr;
    int capacity = 0;
    if (!value_build_names_query(&list, &buffer, &end, &capacity)) state.SkipWithError("build failed");
    benchmark::DoNotOptimize(end);
    value_destroy_names_query(buffer);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  value_destroy(&list);
}

void BM_string_append(benchmark::State& state) {
  const std::vector<std::string> names = names_of(state.range(0));
  for (auto _ : state) {
    std::string text;
    for (const std::string& name : names) {
      if (!text.empty()) text += " or ";
      text += "name=";
      text += name;
    }
    benchmark::DoNotOptimize(text.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_value_build_names_query)->RangeMultiplier(10)->Range(1000, 100000);
BENCHMARK(BM_string_append)->RangeMultiplier(10)->Range(1000, 100000);

}  // namespace

BENCHMARK_MAIN();
