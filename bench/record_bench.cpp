// Records and lists beside plain records, in one run:
//   W4           value_copy of a list (half reals with a unit, half 8-byte strings) into a
//                record that holds the previous copy, at 10, 1000 and 100000 items, against
//                copying an array of records with a malloc/memcpy per string
//   list_okay    value_okay of such a list, against a loop over the record array's types
//   list_memory  heap bytes a list of n numbers holds (records, nodes, list), counted by an
//                allocator wrapped around the C heap, per item and as a multiple of
//                n * sizeof(Value)
#include <zinvalue/zinvalue.h>

#include <malloc.h>

#include <cstdlib>

#include <cstring>

#include "ratio.h"
#include "workloads.h"

namespace {

using records::Rec;
using zvbench::Operands;

void W4_list_copy_records(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Rec source{}, copy{};
  zvbench::mixed_records(n, &source);
  for (auto _ : state) {
    records::rec_copy(&source, &copy);
    benchmark::DoNotOptimize(copy);
  }
  if (copy.type != records::R_LIST || copy.list.count != n) state.SkipWithError("wrong copy");
  state.counters["items"] = n;
  records::rec_release(&source);
  records::rec_release(&copy);
}
void W4_list_copy_zinvalue(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Operands ops;
  value_assign_list(&ops.left, zvbench::mixed_list(n));
  for (auto _ : state) {
    value_copy(&ops.left, &ops.result);
    benchmark::DoNotOptimize(ops.result);
  }
  if (ops.result.type != VALUE_LIST || ch_length(ops.result.list) != n) state.SkipWithError("wrong copy");
  state.counters["items"] = n;
}
BENCHMARK(W4_list_copy_records)->Name("W4_list_copy/records")->Arg(10)->Arg(1000)->Arg(100000);
BENCHMARK(W4_list_copy_zinvalue)->Name("W4_list_copy/zinvalue")->Arg(10)->Arg(1000)->Arg(100000);

__attribute__((noinline)) int rec_okay(const Rec* list) {
  for (int i = 0; i < list->list.count; ++i) {
    const Rec& item = list->list.items[i];
    if (item.type < records::R_UNDEF || item.type > records::R_LIST) return 0;
    if (item.type == records::R_STR && item.text == nullptr) return 0;
  }
  return 1;
}

void list_okay_records(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Rec list{};
  zvbench::mixed_records(n, &list);
  int ok = 0;
  for (auto _ : state) {
    ok = rec_okay(&list);
    benchmark::DoNotOptimize(ok);
  }
  if (!ok) state.SkipWithError("invalid");
  state.counters["items"] = n;
  records::rec_release(&list);
}
void list_okay_zinvalue(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Operands ops;
  value_assign_list(&ops.left, zvbench::mixed_list(n));
  int ok = 0;
  for (auto _ : state) {
    ok = value_okay(&ops.left);
    benchmark::DoNotOptimize(ok);
  }
  if (!ok) state.SkipWithError("invalid");
  state.counters["items"] = n;
}
BENCHMARK(list_okay_records)->Name("list_okay/records")->Arg(10)->Arg(1000)->Arg(100000);
BENCHMARK(list_okay_zinvalue)->Name("list_okay/zinvalue")->Arg(10)->Arg(1000)->Arg(100000);

// A counting allocator: while `counting` is set, every block the C heap hands out or takes
// back (the library's, the services', operator new's) is added to or taken from `held`, at
// the size of the chunk the allocator really uses: its usable size plus its size word.
bool counting = false;
long long held = 0;

long long chunk_bytes(void* p) { return p ? static_cast<long long>(malloc_usable_size(p) + sizeof(size_t)) : 0; }

// Bytes a list of n numbers holds, built the way a host builds one.
long long list_bytes(int n) {
  held = 0;
  counting = true;
  Value list;
  value_init(&list);
  chain items = ch_create();
  for (int i = 0; i < n; ++i) {
    auto* item = static_cast<Value*>(std::malloc(sizeof(Value)));
    value_init(item);
    value_assign_double(item, 0.5 * i, 5, 1);
    ch_addtoend(items, item);
  }
  value_assign_list(&list, items);
  counting = false;
  const long long bytes = held;
  value_destroy(&list);
  return bytes;
}

void list_memory(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  long long bytes = 0;
  for (auto _ : state) bytes = list_bytes(n);
  state.counters["bytes_per_item"] = static_cast<double>(bytes) / n;
  state.counters["of_sizeof_Value"] = static_cast<double>(bytes) / (static_cast<double>(n) * sizeof(Value));
}
BENCHMARK(list_memory)->Arg(10)->Arg(1000)->Arg(100000)->Iterations(1);

const bool goals_set = [] {
  zvbench::set_goal("W4_list_copy", 2);
  return true;
}();

}  // namespace

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
void __libc_free(void* p);

void* malloc(size_t size) {
  void* p = __libc_malloc(size);
  if (counting) held += chunk_bytes(p);
  return p;
}
void* calloc(size_t count, size_t size) {
  void* p = __libc_calloc(count, size);
  if (counting) held += chunk_bytes(p);
  return p;
}
void* realloc(void* old, size_t size) {
  const long long before = chunk_bytes(old);
  void* p = __libc_realloc(old, size);
  if (counting && (p || size == 0)) held += chunk_bytes(p) - before;
  return p;
}
void free(void* p) {
  if (counting) held -= chunk_bytes(p);
  __libc_free(p);
}
}

ZV_BENCHMARK_MAIN();
