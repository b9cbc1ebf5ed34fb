/*
 * Finds script names in a stack of block tables and then in the global table, and remembers the
 * answers. Lookups go through locate(), whose small cache is valid for one generation number;
 * record_of(), read(), set() and list_of() build on it. Operations that can change what a name
 * means call forget_places(), which draws a new number and so makes the remembered answers stale
 * at once. Lists have a second form, a StoredList of item pointers beside the table's own list,
 * and the two must change together. The index never owns the items, so it is dropped before the
 * table replaces or removes the entry.
 */
#include "scopes.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <type_traits>

#include "describe.h"
#include "value_slot.h"

namespace zinsh {

// On failure the copies already added stay, both in the list and in items, so the two still agree.
bool StoredList::append(Value* more) {
  if (!value || value->type != VALUE_LIST || more->type != VALUE_LIST) return false;
  std::vector<Value*> copies;
  for (ch_top(more->list); !ch_end(more->list); ch_next(more->list)) {
    auto* item = static_cast<Value*>(ch_get(more->list));
    auto* copy = static_cast<Value*>(std::malloc(sizeof(Value)));
    if (!copy || !item) {
      std::free(copy);
      return false;
    }
    value_init(copy);
    value_copy(item, copy);
    // The length before and after is the only sign of whether the list took the record; if it did
    // not, the copy is still ours to destroy.
    int before = ch_length(value->list);
    ch_addtoend(value->list, copy);
    if (ch_length(value->list) == before) {
      value_destroy_list_item(copy);
      return false;
    }
    items.push_back(copy);
  }
  return true;
}

// Each item joins this list before it leaves the other, so a refused item still has its old owner.
// The loop has no ch_next: it counts on the unlink to bring up the following item.
bool StoredList::take(Value* more) {
  if (!value || value->type != VALUE_LIST || more->type != VALUE_LIST) return false;
  ch_top(more->list);
  while (!ch_end(more->list)) {
    auto* item = static_cast<Value*>(ch_get(more->list));
    if (!item) return false;
    int before = ch_length(value->list);
    ch_addtoend(value->list, item);
    if (ch_length(value->list) == before) return false;  // still more's
    ch_unlinkcur(more->list);
    items.push_back(item);
  }
  return true;
}

bool StoredList::adopt(Value* item) {
  if (!value || value->type != VALUE_LIST || !item) return false;
  int before = ch_length(value->list);
  ch_addtoend(value->list, item);
  if (ch_length(value->list) == before) return false;
  items.push_back(item);
  return true;
}

// The first number handed out is 1, so a Place still at its initial 0 never looks current. Relaxed
// order is enough because the numbers need only be distinct.
unsigned long Scopes::fresh_generation() {
  static std::atomic<unsigned long> last{0};
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

// A Frame does not destroy its table by itself; leave() does.
Scopes::~Scopes() {
  while (!frames_.empty()) leave();
}

// The test for empty spares building a std::string key from name in the usual case of no lists.
void Scopes::forget(Lists& lists, const char* name) {
  if (!lists.empty()) lists.erase(name);
}

void Scopes::enter(bool function_call) {
  // A use keeps the address of a name's StoredList while the generation stands, and a block
  // begun may move frames_: the frames must move their lists, never copy them.
  static_assert(std::is_nothrow_move_constructible_v<Frame>);
  frames_.emplace_back();
  frames_.back().function_call = function_call;
  // A call hides its caller's locals; a plain block changes nothing until it defines one.
  if (function_call) forget_places();
}

void Scopes::leave() {
  // A plain block that never got a table defined no names, so the remembered answers outlive it.
  if (frames_.back().table || frames_.back().function_call) forget_places();
  if (frames_.back().table) param_destroy(frames_.back().table);
  frames_.pop_back();
}

// On false, table and frame are null, which callers use as "global". A miss is not remembered, so
// a global that set() creates later is found without a new generation.
bool Scopes::locate(const char* name, ParamTable& table, Frame*& frame, Place** found) {
  // Texts lie at least 16 bytes apart; the multiply spreads neighbours over all lines.
  uint64_t key = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(name) >> 4);
  // The top six bits give 0 to 63, one for each of the 64 places.
  size_t line = static_cast<size_t>((key * 0x9E3779B97F4A7C15u) >> 58) % kPlaces;
  Place& place = places_[line];
  if (found) *found = &place;
  // The same address may hold other text by now, so the bytes are compared too.
  if (place.generation == generation_ && place.key == name && place.name == name) {
    table = place.table;
    frame = place.frame ? &frames_[place.frame - 1] : nullptr;
    return true;
  }
  table = owner(name, &frame);
  if (!table && !param_defined(name, nullptr, nullptr)) return false;
  place.key = name;
  place.name = name;
  place.generation = generation_;
  place.table = table;
  // An index survives a move of frames_, where a pointer would not: frames_[2] is kept as 3, and 0
  // means the global table.
  place.frame = frame ? static_cast<size_t>(frame - frames_.data()) + 1 : 0;
  place.record = nullptr;
  place.record_known = false;
  return true;
}

Value* Scopes::record_of(const char* name) {
  ParamTable table = nullptr;
  Frame* frame = nullptr;
  Place* place = nullptr;
  if (!locate(name, table, frame, &place)) return nullptr;
  // The flag lets a null answer be remembered as well, so a name without a usable record is not
  // looked up in the table again.
  if (!place->record_known) {
    Lists& lists = lists_of(frame);
    bool kept = !lists.empty() && lists.count(name) != 0;
    place->record = kept ? nullptr : param_entry_value(name, table);
    if (place->record && place->record->type == VALUE_LIST) place->record = nullptr;
    place->record_known = true;
  }
  return place->record;
}

// A null result leaves the cache's old generation in place, so the next use asks again.
Value* Scopes::fill(const char* name, const NameCache& cache) {
  Value* record = record_of(name);
  if (record) {
    cache.record = record;
    cache.generation = generation_;
  }
  return record;
}

// Needs an open block, as frames_.back() is read unchecked.
ParamTable Scopes::innermost_table() {
  Frame& f = frames_.back();
  if (!f.table) f.table = param_init(1);
  return f.table;
}

ParamTable Scopes::owner(const char* name, Frame** frame) {
  if (frame) *frame = nullptr;
  for (auto f = frames_.rbegin(); f != frames_.rend(); ++f) {
    // A hit counts only with in_local set, which says that this very table holds the name.
    int in_local = 0;
    if (f->table && param_defined(name, f->table, &in_local) && in_local) {
      if (frame) *frame = &*f;
      return f->table;
    }
    // The test comes after the lookup, so the call's own block is still searched. With blocks A,
    // call B and inner C, the search sees C and B but not A.
    if (f->function_call) break;
  }
  return nullptr;
}

bool Scopes::is_parameter(const char* name) {
  ParamTable table = nullptr;
  Frame* frame = nullptr;
  return locate(name, table, frame);
}

bool Scopes::read(const char* name, Value* out) {
  // A plain value is copied straight from its record; lists and linked, read-only or typed
  // parameters go through param_read below.
  if (Value* record = record_of(name)) {
    value_copy(record, out);
    return true;
  }
  Frame* frame = nullptr;
  ParamTable table = nullptr;
  if (!locate(name, table, frame)) return false;
  param_read(name, out, table, context_);
  return true;
}

void Scopes::read_unknown(const char* name, Value* out) {
  param_read(name, out, nullptr, context_);
}

void Scopes::set(const char* name, Value* value) {
  Frame* frame = nullptr;
  ParamTable table = nullptr;
  // The result may be ignored: a name not found leaves table null, and the assignment goes to the
  // global table.
  locate(name, table, frame);
  Lists& held_lists = lists_of(frame);
  // A list kept or dropped by the shell changes where the name's value stands.
  if (value->type == VALUE_LIST || (!held_lists.empty() && held_lists.count(name))) forget_places();
  // Must precede param_set, since the index points at items of the entry about to be replaced.
  forget(held_lists, name);
  param_set(name, value, table, context_);
  if (value->type != VALUE_LIST) return;
  // The entry the table made, where the list now stands; a linked, read-only or typed
  // parameter gives none and is read through the table as any other.
  table = owner(name, &frame);
  Value* entry = param_entry_value(name, table);
  if (!entry || entry->type != VALUE_LIST) return;
  // The old index was erased above, so this one starts empty and items[0] becomes the list's first
  // item.
  StoredList& stored = lists_of(frame)[name];
  stored.value = entry;
  for (ch_top(entry->list); !ch_end(entry->list); ch_next(entry->list)) {
    stored.items.push_back(static_cast<Value*>(ch_get(entry->list)));
  }
}

// The pointer holds until the name's index is erased or its block ends; unordered_map keeps its
// elements in place when it grows or is moved.
StoredList* Scopes::list_of(const char* name) {
  Frame* frame = nullptr;
  ParamTable table = nullptr;
  locate(name, table, frame);
  Lists& lists = lists_of(frame);
  if (lists.empty()) return nullptr;
  auto found = lists.find(name);
  return found == lists.end() ? nullptr : &found->second;
}

// Needs an open block. The new local may hide an outer name, so earlier answers are dropped first.
void Scopes::define_local(const char* name) {
  forget_places();
  innermost_table();
  forget(frames_.back().lists, name);
  param_define_local(name, frames_.back().table, context_);
}

bool Scopes::holds_only(const char* name) {
  ParamTable table = frames_.back().table;
  int in_local = 0;
  return table && param_num_defined(table) == 1 && param_defined(name, table, &in_local) && in_local;
}

// With no local owner, table and frame are null and the global name is removed.
void Scopes::undef(const char* name) {
  forget_places();
  Frame* frame = nullptr;
  ParamTable table = owner(name, &frame);
  forget(lists_of(frame), name);
  param_undef(name, table);
}

void Scopes::show(zinpipe pipe, bool local_only, int digits) {
  ParamTable table = local_only ? innermost_table() : nullptr;
  const char* word = local_only ? "locally" : "globally";
  // Names are copied out first, so values are read only after the iteration has ended.
  std::vector<std::string> names;
  param_iterate(&names, table, [](void* user, const char* name) {
    static_cast<std::vector<std::string>*>(user)->push_back(name);
    return 0;
  });
  if (names.empty()) {
    zinprintf(pipe, "There are no %s defined parameters\n", word);
    return;
  }
  zinprintf(pipe, "The following parameters are %s defined\n", word);
  for (const std::string& name : names) {
    Slot value;
    param_read(name.c_str(), value.get(), table, context_);
    // DATE's text ends its own line; the listing keeps one line a parameter.
    std::string text = value_text(value.get(), digits);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    zinprintf(pipe, "   %s = %s%s\n", name.c_str(), text.c_str(),
              param_read_only(name.c_str(), table) ? " - read only" : "");
  }
}

// Unlike a lookup, this does not stop at a function's call, and a local that hides a global
// appears twice.
std::vector<std::string> Scopes::names() {
  std::vector<std::string> out;
  auto collect = [](void* user, const char* name) {
    static_cast<std::vector<std::string>*>(user)->push_back(name);
    return 0;
  };
  param_iterate(&out, nullptr, collect);
  for (Frame& f : frames_) {
    if (f.table) param_iterate(&out, f.table, collect);
  }
  return out;
}

}  // namespace zinsh
