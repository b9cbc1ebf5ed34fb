// Parameter tables beside the plain work they stand for, in one run: each iteration assigns
// a number to one of 1000 names and reads it back.
//   param_set + param_read in the global table
//   vs std::unordered_map<std::string, double> assign (operator[]) and find
//   vs an open-addressing table of 80-byte records in plain C style (the PJW hash, linear
//      probing, the name kept inside the record)
// Goals: within 2x of the unordered map; a later pass aims at the open-addressing table.
#include <benchmark/benchmark.h>

#include <zinvalue/zinvalue.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kNames = 1000;

// Names as scripts write them, of varied length.
std::vector<std::string> names() {
  std::vector<std::string> out;
  for (int i = 0; i < kNames; ++i) out.push_back("FEED_" + std::to_string(i * 7919 % 100000) + "_T");
  return out;
}

void BM_ParamSetRead(benchmark::State& state) {
  std::vector<std::string> keys = names();
  Value number, result;
  value_init(&number);
  value_init(&result);
  for (const std::string& key : keys) param_set(key.c_str(), &number, nullptr, nullptr);
  value_assign_double(&number, 0, 0, 0);
  size_t i = 0;
  double x = 1.5;
  for (auto _ : state) {
    number.number.rval = x;  // a host's own record: only the two table operations are timed
    param_set(keys[i].c_str(), &number, nullptr, nullptr);
    param_read(keys[i].c_str(), &result, nullptr, nullptr);
    benchmark::DoNotOptimize(result.number.rval);
    x += 1;
    i = (i + 1) % keys.size();
  }
  for (const std::string& key : keys) param_undef(key.c_str(), nullptr);
  value_destroy(&result);
}
BENCHMARK(BM_ParamSetRead);

void BM_BaselineUnorderedMap(benchmark::State& state) {
  std::vector<std::string> keys = names();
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
BENCHMARK(BM_BaselineUnorderedMap);

// The plain C table: 80-byte records, a power-of-two slot count at most half full. PJW keeps
// the last bytes in the low bits, so a Fibonacci multiply picks the slot from the high ones.
struct Record {
  char name[64];
  double value;
  uint32_t hash;
  uint32_t used;
};
static_assert(sizeof(Record) == 80);

struct OpenTable {
  static constexpr int kBits = 11;
  std::vector<Record> slots = std::vector<Record>(size_t{1} << kBits);

  static size_t home(uint32_t h) { return (h * 2654435769u) >> (32 - kBits); }

  Record* find_or_add(const char* name) {
    uint32_t h = bkt_pjw(name);
    size_t mask = slots.size() - 1;
    for (size_t s = home(h);; s = (s + 1) & mask) {
      Record& r = slots[s];
      if (!r.used) {
        std::strncpy(r.name, name, sizeof r.name - 1);
        r.hash = h;
        r.used = 1;
        return &r;
      }
      if (r.hash == h && std::strcmp(r.name, name) == 0) return &r;
    }
  }
  const Record* find(const char* name) const {
    uint32_t h = bkt_pjw(name);
    size_t mask = slots.size() - 1;
    for (size_t s = home(h);; s = (s + 1) & mask) {
      const Record& r = slots[s];
      if (!r.used) return nullptr;
      if (r.hash == h && std::strcmp(r.name, name) == 0) return &r;
    }
  }
};

void BM_BaselineOpenAddressing(benchmark::State& state) {
  std::vector<std::string> keys = names();
  OpenTable table;
  for (const std::string& key : keys) table.find_or_add(key.c_str());
  size_t i = 0;
  double x = 1.5;
  for (auto _ : state) {
    table.find_or_add(keys[i].c_str())->value = x;
    const Record* r = table.find(keys[i].c_str());
    benchmark::DoNotOptimize(r->value);
    x += 1;
    i = (i + 1) % keys.size();
  }
}
BENCHMARK(BM_BaselineOpenAddressing);

}  // namespace

BENCHMARK_MAIN();
