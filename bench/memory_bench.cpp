// Memory of a list: the heap bytes that a list of n numbers holds (records, nodes, list),
// counted by an allocator wrapped around the C heap, per item and as a multiple of
// n * sizeof(Value), at 10, 1000 and 100000 items. The counted size of a block is the chunk
// the allocator really uses for it. A program of its own, so that the wrapped allocator
// slows down no other benchmark.
#include <zinvalue/zinvalue.h>

#include <malloc.h>

#include <cstdlib>

#include "ratio.h"

namespace {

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
BENCHMARK(list_memory)->Arg(10)->Arg(1000)->Arg(100000)->Iterations(1)->ComputeStatistics("min", zvbench::minimum);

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
