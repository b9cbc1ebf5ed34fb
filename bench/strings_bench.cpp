// String functions beside plain records, in one run:
//   W7  value_index then value_substr on a 64-byte string, each call handed the argument
//       list it consumes (built every time, as the interpreter builds it), against the same
//       on an array of records with a malloc/memcpy per string
#include <zinvalue/zinvalue.h>

#include <cstdlib>
#include <cstring>

#include "ratio.h"
#include "workloads.h"

namespace {

using records::Rec;

constexpr char kText[] = "the quick brown fox jumps over the lazy dog, and then it runs on";
static_assert(sizeof kText - 1 == 64, "a 64-byte subject");
constexpr char kWord[] = "the ";
constexpr int kFound = 32;  // the last "the " starts at byte 32

// index: the last occurrence of sub that starts at or after pos; 0 when none.
__attribute__((noinline)) void rec_index(Rec* args, Rec* out) {
  const char* text = args[0].text;
  const char* sub = args[1].text;
  const int pos = args[2].num.ival;
  int found = 0;
  for (const char* p = strstr(text + pos - 1, sub); p != nullptr; p = strstr(p + 1, sub))
    found = static_cast<int>(p - text) + 1;
  records::rec_int(out, found);
}

// substr: len bytes of str from pos.
__attribute__((noinline)) void rec_substr(Rec* args, Rec* out) {
  const char* text = args[0].text;
  const size_t pos = static_cast<size_t>(args[1].num.ival), len = static_cast<size_t>(args[2].num.ival);
  char* part = static_cast<char*>(malloc(len + 1));
  memcpy(part, text + pos - 1, len);
  part[len] = '\0';
  records::rec_release(out);
  out->type = records::R_STR;
  out->text = part;
}

void W7_index_substr_records(benchmark::State& state) {
  Rec args[3] = {}, index{}, part{};
  for (auto _ : state) {
    records::rec_string(&args[0], kText);
    records::rec_string(&args[1], kWord);
    records::rec_int(&args[2], 1);
    rec_index(args, &index);
    for (Rec& a : args) records::rec_release(&a);
    records::rec_string(&args[0], kText);
    records::rec_int(&args[1], index.num.ival);
    records::rec_int(&args[2], 8);
    rec_substr(args, &part);
    for (Rec& a : args) records::rec_release(&a);
    benchmark::DoNotOptimize(part);
  }
  if (index.num.ival != kFound || strcmp(part.text, "the lazy") != 0) state.SkipWithError("wrong answer");
  records::rec_release(&part);
}

Value* item_string(const char* text) {
  auto* v = static_cast<Value*>(malloc(sizeof(Value)));
  value_init(v);
  value_assign_string(v, strdup(text));
  return v;
}
Value* item_int(int n) {
  auto* v = static_cast<Value*>(malloc(sizeof(Value)));
  value_init(v);
  value_assign_int(v, n);
  return v;
}

void W7_index_substr_zinvalue(benchmark::State& state) {
  Value call, found;
  value_init(&call);
  value_init(&found);
  for (auto _ : state) {
    chain args = ch_create();
    ch_addtoend(args, item_string(kText));
    ch_addtoend(args, item_string(kWord));
    ch_addtoend(args, item_int(1));
    value_assign_list(&call, args);
    value_index(&call, nullptr);
    value_copy(&call, &found);
    args = ch_create();
    ch_addtoend(args, item_string(kText));
    ch_addtoend(args, item_int(found.number.ival));
    ch_addtoend(args, item_int(8));
    value_assign_list(&call, args);
    value_substr(&call, nullptr);
    benchmark::DoNotOptimize(call);
  }
  if (found.type != VALUE_NUMBER || found.number.ival != kFound || call.type != VALUE_STRING ||
      strcmp(call.text, "the lazy") != 0)
    state.SkipWithError("wrong answer");
  value_destroy(&call);
  value_destroy(&found);
}

BENCHMARK(W7_index_substr_records)->Name("W7_index_substr/records")->ComputeStatistics("min", zvbench::minimum);
BENCHMARK(W7_index_substr_zinvalue)->Name("W7_index_substr/zinvalue")->ComputeStatistics("min", zvbench::minimum);

const bool goals_set = [] {
  zvbench::set_goal("W7_index_substr", 3);
  return true;
}();

}  // namespace

ZV_BENCHMARK_MAIN();
