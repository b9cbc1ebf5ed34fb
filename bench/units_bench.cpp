// The unit and number services beside the plain work they stand for, in one run:
//   zinuom_locate of a unit text  vs  std::unordered_map<std::string, int>::find of the text
//   zinuom_pair2si / si2pair      vs  x * scale + offset read from a plain array
//   qtAdd of two typed reals      vs  a plain multiply-add of two doubles
//   zinuom_locate of a compound   vs  the same std::unordered_map find (the compound is read
//   once; later lookups miss the table, then find the unit of the process)
//   pair2si in a compound's unit  vs  the multiply-add
// Goals: locate within 2x of its baseline (a compound within 3x), the others within 3x.
#include <benchmark/benchmark.h>

#include <zinvalue/services/quant.h>
#include <zinvalue/services/zinuom.h>

#include <array>
#include <string>
#include <unordered_map>

namespace {

// Texts as scripts write them: short and compound names, absolute and gauge.
constexpr std::array<const char*, 8> kTexts = {"KG/H", "BTU/H-FT2-F", "PSIG", "KMOL/H",
                                               "C",    "M3/S",        "KJ/KG-K", "LB"};

struct Pair {
  int ptype, uom;
};

std::array<Pair, kTexts.size()> located_pairs() {
  std::array<Pair, kTexts.size()> pairs{};
  for (size_t i = 0; i < kTexts.size(); ++i) zinuom_locate(kTexts[i], &pairs[i].ptype, &pairs[i].uom);
  return pairs;
}

void BM_Locate(benchmark::State& state) {
  size_t i = 0;
  int ptype, uom;
  for (auto _ : state) {
    zinuom_locate(kTexts[i], &ptype, &uom);
    benchmark::DoNotOptimize(uom);
    i = (i + 1) % kTexts.size();
  }
}
BENCHMARK(BM_Locate);

void BM_LocateBaselineUnorderedMap(benchmark::State& state) {
  std::unordered_map<std::string, int> map;
  int p, u;
  for (int code = 0; code <= 45; ++code)
    for (u = 1; u <= ptab_num_units[code]; ++u) map.emplace(zinuom_uom_name(code, u), code * 1000 + u);
  std::array<std::string, kTexts.size()> keys;
  for (size_t k = 0; k < kTexts.size(); ++k) keys[k] = kTexts[k];
  size_t i = 0;
  for (auto _ : state) {
    auto it = map.find(keys[i]);
    p = it == map.end() ? 0 : it->second;
    benchmark::DoNotOptimize(p);
    i = (i + 1) % kTexts.size();
  }
}
BENCHMARK(BM_LocateBaselineUnorderedMap);

// The loop all three conversion benchmarks share: 1.5 converted with each located pair in
// turn, convert(x, k) using pair k.
template <class Convert>
void convert_each_pair(benchmark::State& state, Convert convert) {
  size_t i = 0;
  double x = 1.5;
  for (auto _ : state) {
    benchmark::DoNotOptimize(x);
    double converted = convert(x, i);
    benchmark::DoNotOptimize(converted);
    i = (i + 1) % kTexts.size();
  }
}

void BM_Pair2si(benchmark::State& state) {
  auto pairs = located_pairs();
  convert_each_pair(state, [&pairs](double x, size_t k) {
    return zinuom_pair2si(x, pairs[k].ptype, pairs[k].uom);
  });
}
BENCHMARK(BM_Pair2si);

void BM_Si2pair(benchmark::State& state) {
  auto pairs = located_pairs();
  convert_each_pair(state, [&pairs](double si, size_t k) {
    return zinuom_si2pair(si, pairs[k].ptype, pairs[k].uom);
  });
}
BENCHMARK(BM_Si2pair);

void BM_ConversionBaselineMultiplyAdd(benchmark::State& state) {
  struct Factor {
    double scale, offset;
  };
  auto pairs = located_pairs();
  std::array<Factor, kTexts.size()> factors{};
  for (size_t k = 0; k < pairs.size(); ++k) {
    double zero = zinuom_pair2si(0, pairs[k].ptype, pairs[k].uom);
    factors[k] = {zinuom_pair2si(1, pairs[k].ptype, pairs[k].uom) - zero, zero};
  }
  convert_each_pair(state, [&factors](double x, size_t k) {
    return x * factors[k].scale + factors[k].offset;
  });
}
BENCHMARK(BM_ConversionBaselineMultiplyAdd);

// Compounds as engineers type them, none a row of the table.
constexpr std::array<const char*, 8> kCompounds = {"LBMOL/MIN", "KG/M2-S3", "BTU/H-FT2", "N-M/S",
                                                   "KMOL/M3-S", "KG/M2",    "MMBTU/D",   "ACRE-FT"};

void BM_LocateCompound(benchmark::State& state) {
  int ptype, uom;
  for (const char* text : kCompounds) zinuom_locate(text, &ptype, &uom);  // read once
  size_t i = 0;
  for (auto _ : state) {
    zinuom_locate(kCompounds[i], &ptype, &uom);
    benchmark::DoNotOptimize(uom);
    i = (i + 1) % kCompounds.size();
  }
}
BENCHMARK(BM_LocateCompound);

void BM_Pair2siCompound(benchmark::State& state) {
  std::array<Pair, kCompounds.size()> pairs{};
  for (size_t i = 0; i < kCompounds.size(); ++i)
    zinuom_locate(kCompounds[i], &pairs[i].ptype, &pairs[i].uom);
  convert_each_pair(state, [&pairs](double x, size_t k) {
    return zinuom_pair2si(x, pairs[k].ptype, pairs[k].uom);
  });
}
BENCHMARK(BM_Pair2siCompound);

Number typed(double shown, const char* unit) {
  Number n{};
  int ptype, uom;
  zinuom_locate(unit, &ptype, &uom);
  n.ptype = static_cast<int16_t>(ptype);
  n.uom = static_cast<int16_t>(uom);
  n.rval = zinuom_pair2si(shown, ptype, uom);
  return n;
}

void BM_QtAdd(benchmark::State& state) {
  Number a = typed(2, "KG/H"), b = typed(500, "LB/H"), out;
  for (auto _ : state) {
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
    qtAdd(&a, &b, &out);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_QtAdd);

void BM_QtAddBaselineMultiplyAdd(benchmark::State& state) {
  double a = 2, b = 500, k = 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
    double out = a * k + b;
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_QtAddBaselineMultiplyAdd);

}  // namespace

BENCHMARK_MAIN();
