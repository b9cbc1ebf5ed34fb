// The arithmetic operators beside the same work on plain records, in one run:
//   W1  '2.5 {KG}' + 3    text with a unit read as a number, then added
//   W2  '2.5' + 3         plain real text
//   W2_many_texts         the same with the text the next of 1000 ('2.500' .. '3.499'), more
//                         than the readings the library keeps, so that it reads every one anew
//   int_add               3 + 2, both integers
//   typed_add             2.5 KG + 0.5 G, two typed reals
#include <zinvalue/zinvalue.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "ratio.h"
#include "workloads.h"

namespace {

using records::Rec;
using zvbench::Operands;
using zvbench::RecOperands;

// The type number and the two unit numbers given to value_assign_double. The records side of
// typed_add writes its units as plain 1 and 2, so a change here must be made there too.
constexpr int kMass = 5, kUnitKg = 1, kUnitG = 2;

// Times value_add on the same two operands, into one result record kept from step to step, so each
// step after the first writes over an earlier sum. The sum is checked once, after the loop, where
// the check adds nothing to the measured time.
void run_add(benchmark::State& state, Operands& ops, double expected) {
  for (auto _ : state) {
    value_add(&ops.left, &ops.right, &ops.result, nullptr);
    benchmark::DoNotOptimize(ops.result);
  }
  const Number& n = ops.result.number;
  // An integer sum is taken from ival and a real one from rval. Widening to double lets one
  // expected value serve both: 5 for 3 + 2, 5.5 for 2.5 + 3.
  double got = n.is_integer ? n.ival : n.rval;
  // Exact comparison works because 5 and 5.5 have exact binary forms, and typed_add passes an
  // expected value made by the same double addition.
  if (ops.result.type != VALUE_NUMBER || got != expected) state.SkipWithError("wrong sum");
}

// Reads rval without looking at any integer flag, so int_add passes only if rec_add leaves 5 in
// rval for two integers as well.
void run_rec_add(benchmark::State& state, RecOperands& ops, double expected) {
  for (auto _ : state) {
    records::rec_add(&ops.left, &ops.right, &ops.result);
    benchmark::DoNotOptimize(ops.result);
  }
  if (ops.result.type != records::R_NUM || ops.result.num.rval != expected)
    state.SkipWithError("wrong sum");
}

void W1_unit_text_add_records(benchmark::State& state) {
  RecOperands ops;
  records::rec_string(&ops.left, "2.5 {KG}");
  records::rec_int(&ops.right, 3);
  run_rec_add(state, ops, 5.5);
}
void W1_unit_text_add_zinvalue(benchmark::State& state) {
  Operands ops;
  value_assign_string(&ops.left, strdup("2.5 {KG}"));
  value_assign_int(&ops.right, 3);
  // The unit does not change the figure: 2.5 + 3 is 5.5, the same sum that W2 expects from the
  // bare text.
  run_add(state, ops, 5.5);
}
// The name up to the slash is also the key given to set_goal below, so a rename must cover both
// registrations and the goal.
BENCHMARK(W1_unit_text_add_records)->Name("W1_unit_text_add/records")->ComputeStatistics("min", zvbench::minimum);
BENCHMARK(W1_unit_text_add_zinvalue)->Name("W1_unit_text_add/zinvalue")->ComputeStatistics("min", zvbench::minimum);

void W2_real_text_add_records(benchmark::State& state) {
  RecOperands ops;
  records::rec_string(&ops.left, "2.5");
  records::rec_int(&ops.right, 3);
  run_rec_add(state, ops, 5.5);
}
void W2_real_text_add_zinvalue(benchmark::State& state) {
  Operands ops;
  value_assign_string(&ops.left, strdup("2.5"));
  value_assign_int(&ops.right, 3);
  run_add(state, ops, 5.5);
}
BENCHMARK(W2_real_text_add_records)->Name("W2_real_text_add/records")->ComputeStatistics("min", zvbench::minimum);
BENCHMARK(W2_real_text_add_zinvalue)->Name("W2_real_text_add/zinvalue")->ComputeStatistics("min", zvbench::minimum);

// 1000 real texts, each read once in a thousand steps: the readings kept never answer.
std::vector<std::string> many_texts() {
  std::vector<std::string> texts;
  for (int i = 0; i < 1000; ++i) {
    char text[16];
    // Three decimals match the step of 0.001, so all 1000 texts differ: i = 7 gives 2.507. Each
    // needs five characters and a terminator, which fits the 16 bytes.
    std::snprintf(text, sizeof text, "%.3f", 2.5 + i / 1000.0);
    texts.emplace_back(text);
  }
  return texts;
}

void W2_many_texts_records(benchmark::State& state) {
  const std::vector<std::string> texts = many_texts();
  std::vector<Rec> operands(texts.size());
  for (size_t i = 0; i < texts.size(); ++i) records::rec_string(&operands[i], texts[i].c_str());
  Rec three{}, result{};
  records::rec_int(&three, 3);
  size_t i = 0;
  for (auto _ : state) {
    records::rec_add(&operands[i], &three, &result);
    benchmark::DoNotOptimize(result);
    if (++i == operands.size()) i = 0;
  }
  // Only the type is checked: which text came last depends on the iteration count, so there is no
  // one sum to expect.
  if (result.type != records::R_NUM) state.SkipWithError("wrong sum");
  for (Rec& r : operands) records::rec_release(&r);
  records::rec_release(&result);
}
void W2_many_texts_zinvalue(benchmark::State& state) {
  const std::vector<std::string> texts = many_texts();
  std::vector<Value> operands(texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    value_init(&operands[i]);
    value_assign_string(&operands[i], strdup(texts[i].c_str()));
  }
  // Supplies just the right operand and the result; the left operand comes from the vector at each
  // step.
  Operands ops;
  value_assign_int(&ops.right, 3);
  size_t i = 0;
  for (auto _ : state) {
    value_add(&operands[i], &ops.right, &ops.result, nullptr);
    benchmark::DoNotOptimize(ops.result);
    if (++i == operands.size()) i = 0;
  }
  if (ops.result.type != VALUE_NUMBER) state.SkipWithError("wrong sum");
  // The vector frees its storage but does not call value_destroy, so each record is destroyed by
  // hand.
  for (Value& v : operands) value_destroy(&v);
}
BENCHMARK(W2_many_texts_records)->Name("W2_many_texts/records")->ComputeStatistics("min", zvbench::minimum);
BENCHMARK(W2_many_texts_zinvalue)->Name("W2_many_texts/zinvalue")->ComputeStatistics("min", zvbench::minimum);

void int_add_records(benchmark::State& state) {
  RecOperands ops;
  records::rec_int(&ops.left, 3);
  records::rec_int(&ops.right, 2);
  run_rec_add(state, ops, 5);
}
void int_add_zinvalue(benchmark::State& state) {
  Operands ops;
  value_assign_int(&ops.left, 3);
  value_assign_int(&ops.right, 2);
  run_add(state, ops, 5);
}
BENCHMARK(int_add_records)->Name("int_add/records")->ComputeStatistics("min", zvbench::minimum);
BENCHMARK(int_add_zinvalue)->Name("int_add/zinvalue")->ComputeStatistics("min", zvbench::minimum);

void typed_add_records(benchmark::State& state) {
  RecOperands ops;
  records::rec_real(&ops.left, 2.5, kMass, 1);
  // 0.5 G is given as 0.5e-3 because the stored figure is in kilograms whatever the unit number
  // says, so the sum is simply 2.5 + 0.0005 = 2.5005.
  records::rec_real(&ops.right, 0.5e-3, kMass, 2);
  run_rec_add(state, ops, 2.5 + 0.5e-3);
}
void typed_add_zinvalue(benchmark::State& state) {
  Operands ops;
  value_assign_double(&ops.left, 2.5, kMass, kUnitKg);
  value_assign_double(&ops.right, 0.5e-3, kMass, kUnitG);
  run_add(state, ops, 2.5 + 0.5e-3);
}
BENCHMARK(typed_add_records)->Name("typed_add/records")->ComputeStatistics("min", zvbench::minimum);
BENCHMARK(typed_add_zinvalue)->Name("typed_add/zinvalue")->ComputeStatistics("min", zvbench::minimum);

// The lambda runs while statics are initialised, so the goals are in place before main starts; the
// bool only gives it something to initialise.
const bool goals_set = [] {
  zvbench::set_goal("W1_unit_text_add", 2.5);
  zvbench::set_goal("W2_real_text_add", 1.3);
  zvbench::set_goal("W2_many_texts", 1.3);
  zvbench::set_goal("int_add", 3);
  zvbench::set_goal("typed_add", 3);
  return true;
}();

}  // namespace

ZV_BENCHMARK_MAIN();
