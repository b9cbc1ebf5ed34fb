// The list built-ins: head, tail, list_num, elem and repl_elem. None writes a message:
// whatever does not fit leaves the record undefined, with the whole argument list gone.
//
// A null item can only stand in an invalid list (the host built it); it is refused where an
// argument is read and kept as a null item where items are copied, never dereferenced.
#include <cstdint>
#include <cstdlib>

#include "chain_nodes.h"
#include "fastpath.h"
#include "internal.h"

namespace {

void head(Value* v) noexcept {
  if (v == nullptr || v->type != VALUE_LIST || ch_length(v->list) == 0) {
    value_destroy(v);
    return;
  }
  ch_top(v->list);
  auto* first = static_cast<Value*>(ch_unlinkcur(v->list));
  if (first == nullptr) {
    value_destroy(v);
    return;
  }
  // Releases the rest of the list first: first is no longer in it, and being nobody else's,
  // its contents move into v instead of being copied (the record is then freed undefined).
  zv::copy_by_moving(first, v);
  value_destroy_list_item(first);
}

void tail(Value* v) noexcept {
  if (v == nullptr || v->type != VALUE_LIST) {
    value_destroy(v);
    return;
  }
  // A valid list's tail is the list itself without its first item: copying the later items
  // into a new list and releasing the old one with all its items gives the same value, and
  // neither would report anything. Only the first item is released; no heap is needed.
  if (zv::okay(v)) {
    const chain list = v->list;
    ch_top(list);
    if (!ch_end(list)) value_destroy_list_item(ch_unlinkcur(list));
    zin_chain::leave_cursor(list, &list->head, nullptr);  // where a new list has it
    return;
  }
  // A tail the heap cannot finish is no tail: the record is left undefined, never short.
  chain rest = ch_create();
  bool whole = rest != nullptr;
  ch_top(v->list);
  if (!ch_end(v->list)) ch_next(v->list);
  for (; whole && !ch_end(v->list); ch_next(v->list))
    whole = zv::append_copy(rest, static_cast<Value*>(ch_get(v->list)));
  if (!whole || !ch_end(v->list)) {
    ch_destroy(rest, value_destroy_list_item);
    value_destroy(v);
    return;
  }
  value_assign_list(v, rest);
}

void list_num(Value* v) noexcept {
  if (v != nullptr && v->type == VALUE_LIST)
    value_assign_int(v, ch_length(v->list));
  else
    value_destroy(v);
}

// The arguments of elem and repl_elem: args is a list of `want` items, item 1 a list and
// item 2 an integer from 1 to that list's length. On success the cursor of item 1's list
// stands on the chosen item.
struct Indexed {
  Value* items[3] = {};
  chain target = nullptr;
  zv::LazyTempValue index_scratch;
};

bool read_indexed(Value* args, int want, Indexed& out) noexcept {
  if (args == nullptr || args->type != VALUE_LIST || ch_length(args->list) != want) return false;
  ch_top(args->list);
  for (int i = 0; i < want; ++i, ch_next(args->list)) out.items[i] = static_cast<Value*>(ch_get(args->list));
  if (out.items[0] == nullptr || out.items[0]->type != VALUE_LIST) return false;
  int32_t index = 0;
  if (!zv::integer_argument(out.items[1], out.index_scratch, &index)) return false;
  out.target = out.items[0]->list;
  if (index < 1 || index > ch_length(out.target)) return false;
  ch_top(out.target);
  for (int32_t step = 1; step < index; ++step) ch_next(out.target);
  return true;
}

// The chosen item is copied out into a scratch record, since args owns it, and the copy
// then moves into args: a second copy would be the same value.
void elem(Value* args) noexcept {
  Indexed a;
  if (!read_indexed(args, 2, a) || ch_get(a.target) == nullptr) {
    value_destroy(args);
    return;
  }
  zv::LazyTempValue chosen;
  value_copy(static_cast<Value*>(ch_get(a.target)), chosen.get());
  zv::copy_by_moving(chosen.get(), args);
}

// Item 3's record itself goes into item 1's list, and that list becomes the result: the
// argument list's nodes are freed, item 2 and the replaced item are released, and item 1's
// record is freed without touching the list it handed on.
void repl_elem(Value* args) noexcept {
  Indexed a;
  if (!read_indexed(args, 3, a) || a.items[2] == nullptr) {
    value_destroy(args);
    return;
  }
  value_destroy_list_item(a.items[1]);
  value_destroy_list_item(ch_replcur(a.target, a.items[2]));
  ch_destroylist(args->list);
  args->list = a.target;
  value_init(a.items[0]);
  std::free(a.items[0]);
}

}  // namespace

// A null record goes the way of a record that is no list: the release reports it, and
// nothing is written through it.
extern "C" {

void value_head(Value* v) noexcept { head(v); }
void value_tail(Value* v) noexcept { tail(v); }
void value_list_num(Value* v) noexcept { list_num(v); }
void value_elem(Value* args) noexcept { elem(args); }
void value_repl_elem(Value* args) noexcept { repl_elem(args); }

}  // extern "C"
