// The script operators beside what the same work costs in plain C++: value_add against an
// integer or double addition, value_equal on two lists against std::vector<double> equality.
// Run from a release build; the ratio of each pair is the price of the Value layer
// (validation, coercion into temporaries, the number service, and for text the three
// expressions compiled on every call).
#include <zinvalue/zinvalue.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int kMass = 5, kUnitKg = 1, kUnitG = 2;
constexpr int kListLength = 1000;

struct Operands {
  Value left, right, result;
  Operands() {
    value_init(&left);
    value_init(&right);
    value_init(&result);
  }
  ~Operands() {
    value_destroy(&left);
    value_destroy(&right);
    value_destroy(&result);
  }
};

void run_add(benchmark::State& state, Operands& ops) {
  for (auto _ : state) {
    value_add(&ops.left, &ops.right, &ops.result, nullptr);
    benchmark::DoNotOptimize(ops.result);
  }
}

void BM_IntAddBaseline(benchmark::State& state) {
  int a = 3, b = 2;
  for (auto _ : state) {
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
    int sum = a + b;
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_IntAddBaseline);

void BM_ValueAddIntegers(benchmark::State& state) {
  Operands ops;
  value_assign_int(&ops.left, 3);
  value_assign_int(&ops.right, 2);
  run_add(state, ops);
}
BENCHMARK(BM_ValueAddIntegers);

void BM_DoubleAddBaseline(benchmark::State& state) {
  double a = 2.5, b = 0.5;
  for (auto _ : state) {
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
    double sum = a + b;
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_DoubleAddBaseline);

void BM_ValueAddTypedReals(benchmark::State& state) {
  Operands ops;
  value_assign_double(&ops.left, 2.5, kMass, kUnitKg);
  value_assign_double(&ops.right, 0.5, kMass, kUnitG);
  run_add(state, ops);
}
BENCHMARK(BM_ValueAddTypedReals);

// The text '2.5 {KG}' plus an integer: the price of reading a number with a unit.
void BM_ValueAddUnitTextAndInteger(benchmark::State& state) {
  Operands ops;
  value_assign_string(&ops.left, strdup("2.5 {KG}"));
  value_assign_int(&ops.right, 3);
  run_add(state, ops);
}
BENCHMARK(BM_ValueAddUnitTextAndInteger);

void BM_VectorEqualBaseline(benchmark::State& state) {
  std::vector<double> a(kListLength), b(kListLength);
  for (int i = 0; i < kListLength; ++i) a[i] = b[i] = 0.5 * i;
  for (auto _ : state) {
    benchmark::DoNotOptimize(a.data());
    benchmark::DoNotOptimize(b.data());
    bool same = a == b;
    benchmark::DoNotOptimize(same);
  }
}
BENCHMARK(BM_VectorEqualBaseline);

chain numbers_list() {
  chain items = ch_create();
  for (int i = 0; i < kListLength; ++i) {
    auto* item = static_cast<Value*>(std::malloc(sizeof(Value)));
    value_init(item);
    value_assign_double(item, 0.5 * i, 0, 0);
    ch_addtoend(items, item);
  }
  return items;
}

// Two equal lists: every pair of items is compared, so the walk runs to the end.
void BM_ValueEqualLists(benchmark::State& state) {
  Operands ops;
  value_assign_list(&ops.left, numbers_list());
  value_assign_list(&ops.right, numbers_list());
  for (auto _ : state) {
    value_equal(&ops.left, &ops.right, &ops.result, nullptr);
    benchmark::DoNotOptimize(ops.result);
  }
  if (ops.result.type != VALUE_LOGICAL || ops.result.logical != 1)
    state.SkipWithError("the two lists did not compare equal");
}
BENCHMARK(BM_ValueEqualLists);

}  // namespace

BENCHMARK_MAIN();
