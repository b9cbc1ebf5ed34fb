// The C++ layer (zinvalue.hpp) beside the same work written against the C interface, in one
// run. Here the baseline side ("records", as the reporter names it) is the library's C
// interface used directly, as a C host writes it; "zinvalue" is the same work through the
// layer. Goal: 1.2.
//   add        r = a + b of two typed reals   / value_add into a new record, moved into r
//   add_into   zinvalue::add(a, b, r)          / value_add into a kept result
//   less       a < b of two typed reals        / value_less into a kept result
//   convert    r = a.to("LB")                  / a unit text, value_change_uom
//   parse      zinvalue::parse("2.5 {KG}")     / a string record, value_coerce into a new record
//   parse_kept the same                        / value_coerce into a kept result (no goal: the
//                                                library's coercion is quicker into a record
//                                                that already holds a number)
//   print      v.str()                         / value_print into a new memory pipe
#include <zinvalue/zinvalue.hpp>

#include <cstring>

#include "ratio.h"

namespace {

namespace zv = zinvalue;

constexpr double kGoal = 1.2;

void check(benchmark::State& state, const Value& v, const char* printed) {
  zinpipe memory = zinpipe_create_memory();
  value_print(memory, const_cast<Value*>(&v));
  if (std::strcmp(zinpipe_memory_text(memory), printed) != 0) state.SkipWithError("wrong result");
  zindestroy(memory);
}

struct CRecords {
  Value a, b, r, u;
  CRecords() {
    for (Value* v : {&a, &b, &r, &u}) value_init(v);
    value_assign_double(&a, 2.5, PTYPE_MASS, 1);
    value_assign_double(&b, 0.0005, PTYPE_MASS, 2);
  }
  ~CRecords() {
    for (Value* v : {&a, &b, &r, &u}) value_destroy(v);
  }
};

// The calls r = a + b makes: a cleared record for the sum, then the old r released.
void add_records(benchmark::State& state) {
  CRecords c;
  for (auto _ : state) {
    Value sum;
    value_init(&sum);
    value_add(&c.a, &c.b, &sum, nullptr);
    value_destroy(&c.r);
    c.r = sum;
    benchmark::DoNotOptimize(c.r);
  }
  check(state, c.r, "2.5005 {KG}");
}
void add_zinvalue(benchmark::State& state) {
  const zv::Value a = zv::Value::number(2.5, "KG"), b = zv::Value::number(0.5, "G");
  zv::Value r;
  for (auto _ : state) {
    r = a + b;
    benchmark::DoNotOptimize(r);
  }
  check(state, *r.record(), "2.5005 {KG}");
}

void add_into_records(benchmark::State& state) {
  CRecords c;
  for (auto _ : state) {
    value_add(&c.a, &c.b, &c.r, nullptr);
    benchmark::DoNotOptimize(c.r);
  }
  check(state, c.r, "2.5005 {KG}");
}
void add_into_zinvalue(benchmark::State& state) {
  const zv::Value a = zv::Value::number(2.5, "KG"), b = zv::Value::number(0.5, "G");
  zv::Value r;
  for (auto _ : state) {
    zv::add(a, b, r);
    benchmark::DoNotOptimize(r);
  }
  check(state, *r.record(), "2.5005 {KG}");
}

void less_records(benchmark::State& state) {
  CRecords c;
  int count = 0;
  for (auto _ : state) {
    value_less(&c.b, &c.a, &c.r, nullptr);
    count += c.r.logical;
    benchmark::DoNotOptimize(count);
  }
  if (count != static_cast<int>(state.iterations())) state.SkipWithError("wrong comparison");
}
void less_zinvalue(benchmark::State& state) {
  const zv::Value a = zv::Value::number(2.5, "KG"), b = zv::Value::number(0.5, "G");
  int count = 0;
  for (auto _ : state) {
    count += b < a;
    benchmark::DoNotOptimize(count);
  }
  if (count != static_cast<int>(state.iterations())) state.SkipWithError("wrong comparison");
}

void convert_records(benchmark::State& state) {
  CRecords c;
  for (auto _ : state) {
    value_assign_string(&c.u, strdup("LB"));
    value_change_uom(&c.a, &c.u, &c.r, nullptr);
    benchmark::DoNotOptimize(c.r);
  }
  check(state, c.r, "5.51156 {LB}");
}
void convert_zinvalue(benchmark::State& state) {
  const zv::Value a = zv::Value::number(2.5, "KG");
  zv::Value r;
  for (auto _ : state) {
    r = a.to("LB");
    benchmark::DoNotOptimize(r);
  }
  check(state, *r.record(), "5.51156 {LB}");
}

// What parse does, as a C host writes it: the text as a string record, its number into a
// new record (parse itself hands the library a record over a stack copy of the text).
void parse_records(benchmark::State& state) {
  CRecords c;
  for (auto _ : state) {
    value_assign_string(&c.u, strdup("2.5 {KG}"));
    Value number;
    value_init(&number);
    value_coerce(&c.u, &number, VALUE_NUMBER, nullptr);
    value_destroy(&c.r);
    c.r = number;
    benchmark::DoNotOptimize(c.r);
  }
  check(state, c.r, "2.5 {KG}");
}

void parse_kept_records(benchmark::State& state) {
  CRecords c;
  for (auto _ : state) {
    value_assign_string(&c.u, strdup("2.5 {KG}"));
    value_coerce(&c.u, &c.r, VALUE_NUMBER, nullptr);
    benchmark::DoNotOptimize(c.r);
  }
  check(state, c.r, "2.5 {KG}");
}
void parse_zinvalue(benchmark::State& state) {
  zv::Value r;
  for (auto _ : state) {
    r = zv::parse("2.5 {KG}").value();
    benchmark::DoNotOptimize(r);
  }
  check(state, *r.record(), "2.5 {KG}");
}

void parse_kept_zinvalue(benchmark::State& state) { parse_zinvalue(state); }

void print_records(benchmark::State& state) {
  CRecords c;
  for (auto _ : state) {
    zinpipe memory = zinpipe_create_memory();
    value_print(memory, &c.a);
    benchmark::DoNotOptimize(zinpipe_memory_text(memory));
    zindestroy(memory);
  }
}
void print_zinvalue(benchmark::State& state) {
  const zv::Value a = zv::Value::number(2.5, "KG");
  for (auto _ : state) {
    std::string text = a.str();
    benchmark::DoNotOptimize(text);
  }
}

}  // namespace

#define ZV_PAIR(name)                                                                                    \
  BENCHMARK(name##_records)->Name(#name "/records")->ComputeStatistics("min", zvbench::minimum);    \
  BENCHMARK(name##_zinvalue)->Name(#name "/zinvalue")->ComputeStatistics("min", zvbench::minimum); \
  static const bool name##_goal = (zvbench::set_goal(#name, kGoal), true);

ZV_PAIR(add)
ZV_PAIR(add_into)
ZV_PAIR(less)
ZV_PAIR(convert)
ZV_PAIR(parse)
BENCHMARK(parse_kept_records)->Name("parse_kept/records")->ComputeStatistics("min", zvbench::minimum);
BENCHMARK(parse_kept_zinvalue)->Name("parse_kept/zinvalue")->ComputeStatistics("min", zvbench::minimum);
ZV_PAIR(print)

ZV_BENCHMARK_MAIN();
