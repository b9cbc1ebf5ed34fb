// Parameter tables beside plain records, in one run:
//   W5  param_set then param_read of one of n global names (each iteration the next name), at
//       10, 1000 and 100000 names, against an open-addressing table of 80-byte records keyed
//       by a malloc'd name, set and read by copying the record
//   W5_rewritten_text: the same with each name first copied into one buffer, so that the
//       text's address never tells the names apart
//   beside std::unordered_map<std::string, double> assign (operator[]) and find of the same
//       names (no ratio counter: compare it with W5_param_set_read/zinvalue at the same n)
#include <zinvalue/zinvalue.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "ratio.h"
#include "workloads.h"

namespace {

using records::Rec;

std::vector<std::string> names_of(int n) {
  std::vector<std::string> names;
  for (int i = 0; i < n; ++i) names.push_back("PARAM_" + std::to_string(i));
  return names;
}

// The records' table: open addressing with linear probing, FNV-1a of the name, at most half full.
struct Slot {
  char* name;
  Rec value;
};
struct Table {
  Slot* slots;
  size_t mask;
};

unsigned hash_of(const char* name) {
  unsigned h = 2166136261u;
  for (; *name; ++name) h = (h ^ static_cast<unsigned char>(*name)) * 16777619u;
  return h;
}

__attribute__((noinline)) Slot* table_find(Table* t, const char* name, int create) {
  for (size_t i = hash_of(name) & t->mask;; i = (i + 1) & t->mask) {
    Slot* s = &t->slots[i];
    if (s->name == nullptr) {
      if (!create) return nullptr;
      size_t n = strlen(name);
      s->name = static_cast<char*>(malloc(n + 1));
      memcpy(s->name, name, n + 1);
      return s;
    }
    if (strcmp(s->name, name) == 0) return s;
  }
}

__attribute__((noinline)) void table_set(Table* t, const char* name, const Rec* value) {
  Slot* s = table_find(t, name, 1);
  records::rec_copy(value, &s->value);
}

__attribute__((noinline)) void table_read(Table* t, const char* name, Rec* out) {
  Slot* s = table_find(t, name, 0);
  if (s) records::rec_copy(&s->value, out);
  else records::rec_release(out);
}

// The name each step uses: the vector's own text, or (kRewritten) the same bytes first
// copied into one buffer, as a host that builds its names in place does: the text's address
// never changes while its bytes do, so no name found before is known by its address and
// every call hashes the name again.
template <bool kRewritten>
const char* step_name(const std::string& name, char (&buffer)[32]) {
  if constexpr (!kRewritten) {
    return name.c_str();
  } else {
    memcpy(buffer, name.c_str(), name.size() + 1);
    benchmark::ClobberMemory();
    return buffer;
  }
}

template <bool kRewritten>
void W5_records(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<std::string> names = names_of(n);
  size_t size = 16;
  while (size < 2 * static_cast<size_t>(n)) size *= 2;
  Table t{static_cast<Slot*>(calloc(size, sizeof(Slot))), size - 1};
  Rec value{}, out{};
  records::rec_real(&value, 2.5, 5, 1);
  for (const std::string& name : names) table_set(&t, name.c_str(), &value);
  char buffer[32];
  size_t i = 0;
  for (auto _ : state) {
    const char* name = step_name<kRewritten>(names[i], buffer);
    table_set(&t, name, &value);
    table_read(&t, name, &out);
    benchmark::DoNotOptimize(out);
    if (++i == names.size()) i = 0;
  }
  if (out.type != records::R_NUM || out.num.rval != 2.5) state.SkipWithError("wrong value");
  state.counters["size"] = n;
  for (size_t k = 0; k <= t.mask; ++k) {
    free(t.slots[k].name);
    records::rec_release(&t.slots[k].value);
  }
  free(t.slots);
}

template <bool kRewritten>
void W5_zinvalue(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<std::string> names = names_of(n);
  Value value, out;
  value_init(&value);
  value_init(&out);
  value_assign_double(&value, 2.5, 5, 1);
  for (const std::string& name : names) param_set(name.c_str(), &value, nullptr, nullptr);
  char buffer[32];
  size_t i = 0;
  for (auto _ : state) {
    const char* name = step_name<kRewritten>(names[i], buffer);
    param_set(name, &value, nullptr, nullptr);
    param_read(name, &out, nullptr, nullptr);
    benchmark::DoNotOptimize(out);
    if (++i == names.size()) i = 0;
  }
  if (out.type != VALUE_NUMBER || out.number.rval != 2.5) state.SkipWithError("wrong value");
  state.counters["size"] = n;
  for (const std::string& name : names) param_undef(name.c_str(), nullptr);
  value_destroy(&value);
  value_destroy(&out);
}

BENCHMARK(W5_records<false>)->Name("W5_param_set_read/records")->Arg(10)->Arg(1000)->Arg(100000)->ComputeStatistics("min", zvbench::minimum);
BENCHMARK(W5_zinvalue<false>)->Name("W5_param_set_read/zinvalue")->Arg(10)->Arg(1000)->Arg(100000)->ComputeStatistics("min", zvbench::minimum);
BENCHMARK(W5_records<true>)->Name("W5_rewritten_text/records")->Arg(1000)->Arg(100000)->ComputeStatistics("min", zvbench::minimum);
BENCHMARK(W5_zinvalue<true>)->Name("W5_rewritten_text/zinvalue")->Arg(1000)->Arg(100000)->ComputeStatistics("min", zvbench::minimum);

void W5_unordered_map(benchmark::State& state) {
  const std::vector<std::string> keys = names_of(static_cast<int>(state.range(0)));
  std::unordered_map<std::string, double> map;
  for (const std::string& key : keys) map[key] = 0;
  size_t i = 0;
  double x = 1.5;
  for (auto _ : state) {
    map[keys[i]] = x;
    auto it = map.find(keys[i]);
    benchmark::DoNotOptimize(it->second);
    x += 1;
    i = (i + 1) % keys.size();
  }
}
BENCHMARK(W5_unordered_map)->Name("W5_param_set_read/std_unordered_map")->Arg(10)->Arg(1000)->Arg(100000);

const bool goals_set = [] {
  zvbench::set_goal("W5_param_set_read", 1);
  return true;
}();

}  // namespace

ZV_BENCHMARK_MAIN();
