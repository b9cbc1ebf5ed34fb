// The operands the workloads share, built once for the library and once as records.
#ifndef ZV_BENCH_WORKLOADS_H
#define ZV_BENCH_WORKLOADS_H

#include <zinvalue/zinvalue.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "records.h"

namespace zvbench {

// Scratch records for one operation, released when the benchmark ends.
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
  Operands(const Operands&) = delete;
  Operands& operator=(const Operands&) = delete;
};

struct RecOperands {
  records::Rec left{}, right{}, result{};
  ~RecOperands() {
    records::rec_release(&left);
    records::rec_release(&right);
    records::rec_release(&result);
  }
};

// The eight-byte text of item i: "item0000", "item0001", ...
inline void item_text(int i, char out[9]) { std::snprintf(out, 9, "item%04u", static_cast<unsigned>(i) % 10000u); }

// n items, even ones reals with a unit, odd ones eight-byte strings.
inline chain mixed_list(int n) {
  chain items = ch_create();
  for (int i = 0; i < n; ++i) {
    auto* item = static_cast<Value*>(std::malloc(sizeof(Value)));
    value_init(item);
    if (i % 2 == 0) {
      value_assign_double(item, 0.5 * i, 5, 1);
    } else {
      char text[9];
      item_text(i, text);
      value_assign_string(item, strdup(text));
    }
    ch_addtoend(items, item);
  }
  return items;
}

inline void mixed_records(int n, records::Rec* list) {
  records::rec_release(list);
  list->type = records::R_LIST;
  list->list.count = n;
  list->list.items = static_cast<records::Rec*>(std::calloc(n ? n : 1, sizeof(records::Rec)));
  for (int i = 0; i < n; ++i) {
    if (i % 2 == 0) {
      records::rec_real(&list->list.items[i], 0.5 * i, 5, 1);
    } else {
      char text[9];
      item_text(i, text);
      records::rec_string(&list->list.items[i], text);
    }
  }
}

}  // namespace zvbench

#endif
