// The shell workloads S1-S4 (bench/shell/s*.zs, the scripts the peers' versions sit beside)
// run through the interpreter in-process, each beside the library calls its loop makes,
// written directly in C++ in the same run: the parameters set and read by name, each
// identifier operand resolved through a context that reads the parameter table, built-ins'
// argument lists built as the shell builds them. The ratio printed last for each workload is
// the interpreter's own overhead: its tree walk, scopes and records (goal 1.5x or less).
// S1 and S2 also run beside the least their loops can do once each name is found: the
// number service's calls on records held in place, the loop's integer stored in its record
// (what the interpreter does when every use of a name costs nothing), the ratio to which
// is the interpreter's cost of walking the tree.
#include <zinvalue/zinvalue.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "interp.h"
#include "model.h"
#include "parser.h"

namespace {

std::string script(const char* name) {
  std::ifstream in(std::string(ZV_SHELL_WORKLOADS) + "/" + name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void run_script(benchmark::State& state, const char* name) {
  std::string text = script(name);
  if (text.empty()) {
    state.SkipWithError("the script cannot be read");
    return;
  }
  zinsh::Model model;
  std::string error;
  model.load(zinsh::kBuiltinModel, zinsh::kBuiltinModelName, error);
  zinpipe out = zinpipe_create_memory();
  zinsh::ParseResult parsed = zinsh::parse(text);
  for (auto _ : state) {
    zinsh::Interpreter interp(model, out);
    interp.run(parsed, name);
    zinpipe_memory_clear(out);
  }
  zindestroy(out);
}

class ParamContext final : public EvalContext {
 public:
  void resolve_identifier(const char* name, Value* result) override {
    param_read(name, result, nullptr, this);
  }
};

// A record holding what the text reads as, as a literal of the script does.
struct Rec {
  Value v;
  Rec() { value_init(&v); }
  explicit Rec(const char* number_text) : Rec() {
    Value text;
    value_init(&text);
    value_assign_string(&text, strdup(number_text));
    value_coerce(&text, &v, VALUE_NUMBER, nullptr);
    value_destroy(&text);
  }
  ~Rec() { value_destroy(&v); }
  Rec(const Rec&) = delete;
  Rec& operator=(const Rec&) = delete;
  Value* operator&() { return &v; }
};

Value* string_into(Value* v, const char* text) {
  value_assign_string(v, strdup(text));
  return v;
}
Value* id_into(Value* v, const char* name) {
  value_assign_id(v, strdup(name));
  return v;
}

// An argument list of copies, as a built-in call hands its arguments to the library.
void args_into(Value* out, std::initializer_list<Value*> items) {
  value_destroy(out);
  value_assign_list(out, ch_create());
  for (Value* item : items) {
    Value* copy = static_cast<Value*>(std::malloc(sizeof(Value)));
    value_init(copy);
    value_copy(item, copy);
    ch_addtoend(out->list, copy);
  }
}

void S1_direct(benchmark::State& state) {
  ParamContext context;
  Rec x("0 {KG}"), step("1.5 {KG}"), i, x_id, sum;
  id_into(&x_id, "X");
  for (auto _ : state) {
    param_set("X", &x, nullptr, &context);
    for (int n = 1; n <= 1000000; ++n) {
      value_assign_int(&i, n);
      param_set("I", &i, nullptr, &context);
      value_add(&x_id, &step, &sum, &context);
      param_set("X", &sum, nullptr, &context);
    }
  }
}

// An integer as value_assign_int stores it, into a record that holds a number.
void store_int(Value* v, int n) {
  v->number = Number{n, 0.0, static_cast<int16_t>(PTYPE_INTEGER), 0, 1, 0};
  v->type = VALUE_NUMBER;
}

void S1_records(benchmark::State& state) {
  Rec x("0 {KG}"), step("1.5 {KG}"), i;
  for (auto _ : state) {
    Rec start("0 {KG}");
    x.v.number = start.v.number;
    for (int n = 1; n <= 1000000; ++n) {
      store_int(&i, n);
      Number sum;
      qtAdd(&x.v.number, &step.v.number, &sum);
      x.v.number = sum;
    }
    benchmark::DoNotOptimize(x.v.number.rval);
  }
}

void S2_records(benchmark::State& state) {
  Rec i, p, q;
  int barg_ptype = 0, barg = 0, psi_ptype = 0, psi = 0;
  zinuom_locate("BARG", &barg_ptype, &barg);
  zinuom_locate("PSI", &psi_ptype, &psi);
  for (auto _ : state) {
    for (int n = 1; n <= 200000; ++n) {
      store_int(&i, n);
      value_assign_double(&p, zinuom_pair2si(i.v.number.ival, barg_ptype, barg), barg_ptype, barg);
      q.v.number = p.v.number;
      q.v.number.uom = static_cast<int16_t>(psi);
      q.v.type = VALUE_NUMBER;
    }
    benchmark::DoNotOptimize(q.v.number.rval);
  }
}

void S2_direct(benchmark::State& state) {
  ParamContext context;
  Rec i, barg, psi, p_id, p, q;
  string_into(&barg, "BARG");
  id_into(&psi, "PSI");
  id_into(&p_id, "P");
  for (auto _ : state) {
    for (int n = 1; n <= 200000; ++n) {
      value_assign_int(&i, n);
      param_set("I", &i, nullptr, &context);
      Rec plain;
      value_assign_double(&plain, n, PTYPE_UNTYPED, 1);
      value_coerce_uom(&plain, &barg, &p, &context);
      param_set("P", &p, nullptr, &context);
      value_change_uom(&p_id, &psi, &q, &context);
      param_set("Q", &q, nullptr, &context);
    }
  }
}

void S3_direct(benchmark::State& state) {
  ParamContext context;
  Rec s, n_value, i, abc, ca, thirty_one, sixty, s_now, joined, args, length, more, sum, n_id, big;
  string_into(&abc, "abc");
  string_into(&ca, "ca");
  value_assign_int(&thirty_one, 31);
  value_assign_int(&sixty, 60);
  id_into(&n_id, "N");
  for (auto _ : state) {
    string_into(&s, "");
    param_set("S", &s, nullptr, &context);
    value_assign_int(&n_value, 0);
    param_set("N", &n_value, nullptr, &context);
    for (int n = 1; n <= 200000; ++n) {
      value_assign_int(&i, n);
      param_set("I", &i, nullptr, &context);
      param_read("S", &s_now, nullptr, &context);
      value_concat(&s_now, &abc, &joined, &context);
      param_set("S", &joined, nullptr, &context);
      param_read("S", &length, nullptr, &context);
      value_length(&length, &context);
      value_greater(&length, &sixty, &big, &context);
      if (big.v.logical) {
        param_read("S", &s_now, nullptr, &context);
        args_into(&args, {&s_now, &thirty_one});
        value_substr(&args, &context);
        param_set("S", &args, nullptr, &context);
      }
      param_read("S", &s_now, nullptr, &context);
      args_into(&args, {&s_now, &ca});
      value_index(&args, &context);
      value_add(&n_id, &args, &sum, &context);
      param_set("N", &sum, nullptr, &context);
    }
  }
}

void S4_direct(benchmark::State& state) {
  ParamContext context;
  Rec l, i, s, s_id, item, sum, args, index;
  id_into(&s_id, "S");
  for (auto _ : state) {
    // Appends in place, as the shell makes them: one copied item joins the list each step,
    // and its place is kept for reads by position.
    std::vector<Value*> items;
    value_destroy(&l);
    value_assign_list(&l, ch_create());
    for (int n = 1; n <= 10000; ++n) {
      value_assign_int(&i, n);
      param_set("I", &i, nullptr, &context);
      Value* copy = static_cast<Value*>(std::malloc(sizeof(Value)));
      value_init(copy);
      value_copy(&i, copy);
      ch_addtoend(l.v.list, copy);
      items.push_back(copy);
    }
    value_assign_int(&s, 0);
    param_set("S", &s, nullptr, &context);
    for (int n = 1; n <= 10000; ++n) {
      value_assign_int(&i, n);
      param_set("I", &i, nullptr, &context);
      // The n-th item read where it stands, as elem of a kept list is.
      value_copy(items[n - 1], &item);
      value_add(&s_id, &item, &sum, &context);
      param_set("S", &sum, nullptr, &context);
    }
  }
}

void S1_script(benchmark::State& state) { run_script(state, "s1.zs"); }
void S2_script(benchmark::State& state) { run_script(state, "s2.zs"); }
void S3_script(benchmark::State& state) { run_script(state, "s3.zs"); }
void S4_script(benchmark::State& state) { run_script(state, "s4.zs"); }

#define ZV_WORKLOAD(fn) BENCHMARK(fn)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)
ZV_WORKLOAD(S1_script);
ZV_WORKLOAD(S1_direct);
ZV_WORKLOAD(S1_records);
ZV_WORKLOAD(S2_script);
ZV_WORKLOAD(S2_direct);
ZV_WORKLOAD(S2_records);
ZV_WORKLOAD(S3_script);
ZV_WORKLOAD(S3_direct);
ZV_WORKLOAD(S4_script);
ZV_WORKLOAD(S4_direct);

// The fastest repetition of each: on a busy machine it is the one least disturbed.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
      double t = r.GetAdjustedRealTime();
      const std::string name = r.benchmark_name();
      auto [it, fresh] = fastest_.try_emplace(name.substr(0, 2), std::map<std::string, double>{});
      std::string kind = name.substr(3, name.find('/') == std::string::npos ? std::string::npos : name.find('/') - 3);
      auto [slot, first] = it->second.try_emplace(kind, t);
      if (!first && t < slot->second) slot->second = t;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void print_ratios() const {
    for (const auto& [workload, times] : fastest_) {
      if (!times.count("script") || !times.count("direct")) continue;
      double script = times.at("script"), direct = times.at("direct");
      std::printf("%s fastest of 5: script %.2f ms, library calls %.2f ms, overhead %.2fx (goal 1.5x)",
                  workload.c_str(), script, direct, script / direct);
      if (times.count("records")) {
        double records = times.at("records");
        std::printf("; records in place %.2f ms, %.2fx", records, script / records);
      }
      std::printf("\n");
    }
  }

 private:
  std::map<std::string, std::map<std::string, double>> fastest_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print_ratios();
  benchmark::Shutdown();
  return 0;
}
