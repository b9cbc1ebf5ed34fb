// The value record's life: validity, release, assignment and deep copy.
//
// What each type owns and how it is validated, released and copied is one row per type code
// in kTypeRules; every operation here dispatches through that table. A code outside 0..11
// finds no row: it is never valid, owns nothing and copies no payload.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include <zinvalue/zinvalue.hpp>

#include "internal.h"
#include "fastpath.h"
#include "chain_nodes.h"
#include "walk.h"

// Entry 3 is spelled as hosts and their scripts have always seen it.
extern "C" const char* const value_type_names[12] = {
    "undefined", "number", "string",      "identifer", "regular expression", "glob regular expression",
    "logical",   "pipe",   "list",        "range",     "enumeration",        "boundednumber"};

namespace {

constexpr const char* kModule = zv::kValueModule;

struct TypeRule {
  ValueType code;
  bool (*valid)(const Value& v) noexcept;
  void (*release)(Value& v) noexcept;                   // null: the type owns nothing
  // `to` is cleared; false when the heap gave out (what was built is released). Null: no payload.
  bool (*copy)(const Value& from, Value& to) noexcept;
};

bool always_valid(const Value&) noexcept { return true; }
bool has_text(const Value& v) noexcept { return v.text != nullptr; }
bool logical_valid(const Value& v) noexcept { return v.logical <= 1; }
bool has_pipe(const Value& v) noexcept { return v.pipe != nullptr; }
bool enumeration_valid(const Value& v) noexcept { return v.enumeration.count != 0; }

// A null item is as invalid as an item that fails its own rule. The walk reads the nodes in
// place and leaves the cursor on the item that failed, or past the end. This one recurses:
// the walk of nested lists below falls back on it only when the heap cannot hold a level.
bool list_valid_recursive(const Value& v) noexcept {
  if (v.list == nullptr) return false;
  zin_chain::Node* prev = &v.list->head;
  for (zin_chain::Node* node = zin_chain::first(v.list); node != nullptr; prev = node, node = node->next) {
    auto* item = static_cast<Value*>(node->item);
    if (item == nullptr || !zv::okay(item)) {
      zin_chain::leave_cursor(v.list, prev, node);
      return false;
    }
  }
  zin_chain::leave_cursor_at_end(v.list);
  return true;
}

// The validity test of a list, at every depth.
struct ValidityWalk {
  zv::Step visit(const zv::ListFrame&, Value* item) noexcept {
    if (item == nullptr) return zv::Step::kStop;
    if (item->type == VALUE_LIST) return item->list != nullptr ? zv::Step::kEnter : zv::Step::kStop;
    return zv::okay(item) ? zv::Step::kNext : zv::Step::kStop;
  }
  void enter(Value*) noexcept {}
  void leave(chain) noexcept {}
  zv::Step deeper(Value* item) noexcept { return list_valid_recursive(*item) ? zv::Step::kNext : zv::Step::kStop; }
};

// Asked of nearly every list an operation meets, so the items of the outer list are tested
// in a plain loop, the common types first, and only a nested list starts the walk.
bool list_valid(const Value& v) noexcept {
  if (v.list == nullptr) return false;
  zin_chain::Node* prev = &v.list->head;
  for (zin_chain::Node* node = zin_chain::first(v.list); node != nullptr; prev = node, node = node->next) {
    auto* item = static_cast<Value*>(node->item);
    if (item != nullptr && zv::plainly_valid(*item)) continue;
    if (item != nullptr && item->type == VALUE_LIST && item->list != nullptr) {
      ValidityWalk walk;
      return zv::walk_nested_from(v.list, prev, node, walk);
    }
    if (item == nullptr || value_okay(item) == 0) {
      zin_chain::leave_cursor(v.list, prev, node);
      return false;
    }
  }
  zin_chain::leave_cursor_at_end(v.list);
  return true;
}

// free, zindestroy and ch_destroy all accept null, so an invalid record whose text or
// handle is missing releases as a no-op.
void release_text(Value& v) noexcept { std::free(v.text); }
void release_pipe(Value& v) noexcept { zindestroy(v.pipe); }
void report_bad_destroy() noexcept;

// What value_destroy_list_item does for every item, at every depth, without a frame of the
// machine stack per level: each invalid item (a list among them, found invalid once its own
// items are done) draws value_destroy's line, and every item is released and freed. The
// lines are the same however they are ordered, so they are written from the bottom up.
void release_list(Value& v) noexcept {
  struct Frame {
    chain list;
    zin_chain::Node* node;
    bool invalid;   // an item of this list failed its test
    Value* record;  // the item record whose list this is, freed with it; null at the root
  };
  if (v.list == nullptr) return;
  zv::FrameStack<Frame> stack;
  stack.push({v.list, zin_chain::first(v.list), false, nullptr});
  while (!stack.empty()) {
    Frame& frame = stack.top();
    if (frame.node == nullptr) {
      const Frame done = frame;
      stack.pop();
      ch_destroylist(done.list);
      if (done.record == nullptr) continue;
      if (done.invalid) report_bad_destroy();
      std::free(done.record);
      Frame& parent = stack.top();
      parent.invalid = parent.invalid || done.invalid;
      parent.node = parent.node->next;
      continue;
    }
    auto* item = static_cast<Value*>(frame.node->item);
    if (item != nullptr && item->type == VALUE_LIST && item->list != nullptr) {
      if (stack.push({item->list, zin_chain::first(item->list), false, item})) continue;
      const bool valid = zv::okay(item);
      value_destroy_list_item(item);  // no heap for a level: this one the recursive way
      if (!valid) frame.invalid = true;
      frame.node = frame.node->next;
      continue;
    }
    if (item == nullptr) {
      frame.invalid = true;  // a null item is nothing to release, but no valid item either
    } else {
      if (!zv::okay(item)) {
        report_bad_destroy();
        frame.invalid = true;
      }
      zv::release(item);
      std::free(item);
    }
    frame.node = frame.node->next;
  }
}
void release_enumeration(Value& v) noexcept {
  ch_destroy(v.enumeration.items, value_destroy_enum_item);
}

// An invalid source may hold a null text; its copy holds null too instead of crashing.
char* dup_text(const char* text) noexcept { return text ? strdup(text) : nullptr; }

bool copy_number_payload(const Value& from, Value& to) noexcept {
  zv::put_number(to.number, from.number);
  return true;
}
bool copy_text(const Value& from, Value& to) noexcept {
  to.text = dup_text(from.text);
  return to.text != nullptr || from.text == nullptr;
}
bool copy_logical(const Value& from, Value& to) noexcept {
  to.logical = from.logical;
  return true;
}
bool copy_pipe(const Value& from, Value& to) noexcept {
  to.pipe = clonePipe(from.pipe);
  return to.pipe != nullptr || from.pipe == nullptr;
}
bool copy_range(const Value& from, Value& to) noexcept {
  to.range = from.range;
  return true;
}

bool copy_bounded(const Value& from, Value& to) noexcept {
  zv::put_number(to.bounded.value, from.bounded.value);
  zv::put_number(to.bounded.lower, from.bounded.lower);
  zv::put_number(to.bounded.upper, from.bounded.upper);
  return true;
}

// The list service gives no answer when it cannot grow a list: its length tells. False
// leaves the item the caller's.
bool append(chain list, void* item) noexcept {
  const int before = ch_length(list);
  ch_addtoend(list, item);
  return ch_length(list) != before;
}

// Every item becomes a new heap record filled by value_copy, so each item is checked like
// any other source. A null item (only in an invalid list) stays a null item. An item whose
// copy the heap cannot supply fails the whole copy: a list never comes out short. This one
// takes a frame of the machine stack per level; copy_list below does the same without, and
// falls back on this only when the heap cannot hold what it needs.
bool copy_list_recursive(const Value& from, Value& to) noexcept {
  to.list = ch_create();
  if (to.list == nullptr) return false;
  for (ch_top(from.list); !ch_end(from.list); ch_next(from.list)) {
    if (!zv::append_copy(to.list, static_cast<Value*>(ch_get(from.list)))) return false;
  }
  return true;
}

bool copy_checked_list(const Value& from, Value& to) noexcept;

// The copy of a list that failed the validity test: as copy_list_recursive, level after level.
bool copy_list(const Value& from, Value& to) noexcept { return copy_checked_list(from, to); }

// An empty source item list leaves count and current at 0 whatever the source says.
bool copy_enumeration(const Value& from, Value& to) noexcept {
  chain items = from.enumeration.items;
  to.enumeration.items = ch_create();
  if (to.enumeration.items == nullptr) return false;
  if (ch_length(items) == 0) return true;
  for (ch_top(items); !ch_end(items); ch_next(items)) {
    const auto* name = static_cast<const char*>(ch_get(items));
    char* copy = dup_text(name);
    if ((copy == nullptr && name != nullptr) || !append(to.enumeration.items, copy)) {
      std::free(copy);
      return false;
    }
  }
  to.enumeration.count = from.enumeration.count;
  to.enumeration.current = from.enumeration.current;
  return true;
}

constexpr TypeRule kTypeRules[] = {
    {VALUE_UNDEFINED, zv::all_bytes_zero, nullptr, nullptr},
    {VALUE_NUMBER, always_valid, nullptr, copy_number_payload},
    {VALUE_STRING, has_text, release_text, copy_text},
    {VALUE_IDENTIFIER, has_text, release_text, copy_text},
    {VALUE_REGEXP, has_text, release_text, copy_text},
    {VALUE_GLOB, has_text, release_text, copy_text},
    {VALUE_LOGICAL, logical_valid, nullptr, copy_logical},
    {VALUE_PIPE, has_pipe, release_pipe, copy_pipe},
    {VALUE_LIST, list_valid, release_list, copy_list},
    {VALUE_RANGE, always_valid, nullptr, copy_range},
    {VALUE_ENUMERATION, enumeration_valid, release_enumeration, copy_enumeration},
    {VALUE_BOUNDEDNUMBER, always_valid, nullptr, copy_bounded},
};

static_assert(zv::rows_in_order<&TypeRule::code>(kTypeRules, zv::kTypeCount) &&
                  std::size(value_type_names) == zv::kTypeCount,
              "one rule per type code, in code order");

// The shortcuts of fastpath.h, of copy_valid_payload and of the C++ layer's records restate
// these rows; a row that changes without them stops the build here.
constexpr bool fast_paths_follow_rules() {
  for (int code = 0; code < zv::kTypeCount; ++code) {
    const bool owns = kTypeRules[code].release != nullptr;
    if (zv::owns_nothing(code) == owns || zv::owns_pointer(code) != owns) return false;
    if (zinvalue::detail::owns_nothing(code) == owns) return false;
  }
  return !zv::owns_nothing(-1) && !zv::owns_nothing(zv::kTypeCount) && !zv::owns_pointer(-1) &&
         !zv::owns_pointer(zv::kTypeCount);
}
static_assert(fast_paths_follow_rules(), "owns_nothing and owns_pointer must follow the release rules");
static_assert(kTypeRules[VALUE_NUMBER].valid == always_valid && kTypeRules[VALUE_STRING].valid == has_text,
              "plainly_valid must follow the validity rules of numbers and strings");
static_assert(kTypeRules[VALUE_NUMBER].copy == copy_number_payload && kTypeRules[VALUE_STRING].copy == copy_text,
              "copy_valid_payload's shortcuts must follow the copy rules of numbers and strings");

const TypeRule* rule_of(int32_t code) noexcept {
  if (!zv::known_type(code)) return nullptr;
  return &kTypeRules[code];
}

// The records that nearly every call releases (results, scratch records, arguments): an
// undefined record, a number, a range, a bounded number, a text. Their test and release
// need no look beyond the record, so they are decided here in a few instructions, without
// the table's indirect calls or a second test of the same record. True when the record was
// one of them, valid, and is now cleared; false leaves it untouched for the checked way.
inline bool release_if_plain(Value* v) noexcept {
  if (v == nullptr) return false;
  const int32_t type = v->type;
  if (zv::always_valid_plain(type)) {
    std::memset(static_cast<void*>(v), 0, sizeof *v);
    return true;
  }
  if (type == VALUE_UNDEFINED) return zv::all_bytes_zero(*v);  // cleared already
  if (zv::text_type(type) && v->text != nullptr) {
    std::free(v->text);
    std::memset(static_cast<void*>(v), 0, sizeof *v);
    return true;
  }
  return false;
}

// A valid source whose copy is its payload or a duplicate of its text.
inline bool copies_plainly(const Value& v) noexcept {
  return zv::always_valid_plain(v.type) || (zv::text_type(v.type) && v.text != nullptr);
}

constexpr bool plain_release_follows_rules() {
  for (int code = 0; code < zv::kTypeCount; ++code) {
    const TypeRule& rule = kTypeRules[code];
    if (zv::always_valid_plain(code) && (rule.valid != always_valid || rule.release != nullptr || rule.copy == nullptr))
      return false;
    if (zv::text_type(code) && (rule.valid != has_text || rule.release != release_text || rule.copy != copy_text))
      return false;
  }
  return kTypeRules[VALUE_UNDEFINED].valid == zv::all_bytes_zero && kTypeRules[VALUE_UNDEFINED].release == nullptr &&
         !zv::always_valid_plain(-1) && !zv::text_type(-1) && !zv::always_valid_plain(zv::kTypeCount) &&
         !zv::text_type(zv::kTypeCount);
}
static_assert(plain_release_follows_rules(), "release_if_plain must follow the validity and release rules");

// A destination release_if_plain could not clear goes through value_destroy, so an invalid
// one draws value_destroy's line after the operation's own.
void store_text(bool cleared, Value* v, ValueType type, char* text) noexcept {
  if (!cleared) value_destroy(v);
  zv::set_text(v, type, text);
}

// By value: the Number may lie inside the record itself (a bounded number's `value`, or
// its own `number`), and releasing the record clears it.
void store_number(bool cleared, Value* v, Number number) noexcept {
  if (!cleared) value_destroy(v);
  zv::set_number(v, number);
}

void store_logical(bool cleared, Value* v, int flag) noexcept {
  if (!cleared) value_destroy(v);
  zv::set_logical(v, flag != 0);
}

void store_pipe(bool cleared, Value* v, zinpipe pipe) noexcept {
  if (!cleared) value_destroy(v);
  v->type = VALUE_PIPE;
  v->pipe = pipe;
}

void store_list(bool cleared, Value* v, chain list) noexcept {
  if (!cleared) value_destroy(v);
  v->type = VALUE_LIST;
  v->list = list;
}

void store_range(bool cleared, Value* v, int low, int high) noexcept {
  if (!cleared) value_destroy(v);
  v->type = VALUE_RANGE;
  v->range.low = low;
  v->range.high = high;
}

// A null record has nowhere to keep what it was handed; the text is released instead, since
// the caller gave it up with the call.
bool refused(Value* v, char* text) noexcept {
  if (v != nullptr) return false;
  std::free(text);
  return true;
}

void copy_payload(const Value* from, Value* to) noexcept {
  to->type = from->type;
  const TypeRule* rule = rule_of(from->type);
  // A copy the heap could not finish is undone: the destination is left undefined.
  if (rule != nullptr && rule->copy != nullptr && !rule->copy(*from, *to)) zv::release(to);
}

// The destination is released before the source is read.
void copy_into(const Value* from, Value* to) noexcept {
  value_destroy(to);
  copy_payload(from, to);
}

// ---- Records known to be valid -----------------------------------------------------------
// A record that has passed value_okay holds only valid items at every depth, so the checks
// that copying or releasing its items would make cannot report: these skip them. Records
// that failed the test go the checked way above, which reports each invalid item.

bool copy_valid_payload(const Value& from, Value& to) noexcept;

void release_valid(Value* v) noexcept;

void report_bad_copy_source() noexcept;

// One item of a list that failed the validity test, other than a list with a handle, copied
// as value_copy would copy it into the cleared record item, which carries the source's type:
// an invalid item draws value_copy's line and is copied as it stands (a list of a null handle
// becomes an empty list). False when the heap gave out; what was built is the caller's.
bool copy_checked_item(const Value* source, Value* item) noexcept {
  if (source->type == VALUE_LIST) {
    report_bad_copy_source();
    item->list = ch_create();
    return item->list != nullptr;
  }
  const bool valid = zv::okay(const_cast<Value*>(source));
  if (valid) return copy_valid_payload(*source, *item);
  report_bad_copy_source();
  const TypeRule* rule = rule_of(source->type);
  return rule == nullptr || rule->copy == nullptr || rule->copy(*source, *item);
}

// False when the heap gave out: the caller releases what was built. Nested lists are copied
// level after level with a stack of their own. A nested copy joins its parent list only once
// it is whole, as a recursive copy's would: a source that is an item of the copy's own
// destination then reads as it stood before the copy began to fill it. The source's cursors
// end past the end of every list copied, or on the item whose copy failed.
//
// With invalid null, the copy of a valid list, whose items need no test; otherwise of a list
// that failed it, whose every item is tested as value_copy tests it.
bool copy_nested(const Value& from, Value& to, const zv::InvalidLists* invalid) noexcept {
  struct Frame {
    zv::ListFrame source;
    chain target;
    Value* whole;  // the record whose list target is, for the parent once filled; null at the root
  };
  to.list = ch_create();
  if (to.list == nullptr) return false;
  zv::FrameStack<Frame> stack;
  stack.push({{from.list, &from.list->head, zin_chain::first(from.list)}, to.list, nullptr});
  bool failed = false;
  while (!stack.empty() && !failed) {
    Frame& frame = stack.top();
    zin_chain::Node* prev = frame.source.prev;
    zin_chain::Node* node = frame.source.node;
    const chain target = frame.target;
    Value* nested = nullptr;
    for (; node != nullptr; prev = node, node = node->next) {
      const auto* source = static_cast<const Value*>(node->item);
      if (invalid != nullptr) {
        if (source == nullptr) {
          if (!zin_chain::append(target, nullptr)) {
            failed = true;
            break;
          }
          continue;
        }
        if (source->type != VALUE_LIST || source->list == nullptr) {
          Value* item = zv::new_cleared_record();
          if (item != nullptr) item->type = source->type;
          if (item == nullptr || !copy_checked_item(source, item) || !zin_chain::append(target, item)) {
            if (item != nullptr) {
              zv::release(item);
              std::free(item);
            }
            failed = true;
            break;
          }
          continue;
        }
        if (invalid->holds(source)) report_bad_copy_source();
      }
      Value* item = zv::new_cleared_record();
      if (item == nullptr) {
        failed = true;
        break;
      }
      item->type = source->type;
      if (source->type == VALUE_LIST) {
        item->list = ch_create();
        if (item->list == nullptr) {
          value_init(item);
          std::free(item);
          failed = true;
          break;
        }
        nested = item;
        break;
      }
      if (!copy_valid_payload(*source, *item) || !zin_chain::append(target, item)) {
        zv::release(item);
        std::free(item);
        failed = true;
        break;
      }
    }
    frame.source.prev = prev;
    frame.source.node = node;
    if (failed) break;
    if (nested != nullptr) {
      const chain inner = static_cast<const Value*>(node->item)->list;
      if (!stack.push({{inner, &inner->head, zin_chain::first(inner)}, nested->list, nested})) {
        release_valid(nested);
        std::free(nested);
        failed = true;
      }
      continue;
    }
    zin_chain::leave_cursor_at_end(frame.source.list);
    Value* whole = frame.whole;
    stack.pop();
    if (stack.empty()) break;
    Frame& parent = stack.top();
    if (!zin_chain::append(parent.target, whole)) {
      release_valid(whole);
      std::free(whole);
      failed = true;
      break;
    }
    parent.source.prev = parent.source.node;
    parent.source.node = parent.source.node->next;
  }
  if (!failed) return true;
  // What hangs from `to` is the caller's to release; the unfinished nested copies are not.
  for (size_t i = stack.size(); i-- > 0;) {
    Frame& frame = stack[i];
    zin_chain::leave_cursor(frame.source.list, frame.source.prev, frame.source.node);
    if (frame.whole != nullptr) {
      release_valid(frame.whole);
      std::free(frame.whole);
    }
  }
  return false;
}

bool copy_valid_list(const Value& from, Value& to) noexcept { return copy_nested(from, to, nullptr); }

bool copy_checked_list(const Value& from, Value& to) noexcept {
  if (from.list == nullptr) {  // copies nothing: an empty list
    to.list = ch_create();
    return to.list != nullptr;
  }
  zv::InvalidLists invalid;
  if (!invalid.find(from)) return copy_list_recursive(from, to);
  return copy_nested(from, to, &invalid);
}

// `to` is cleared and carries the source's type code already. False when the heap gave out
// under the copy; what was built is left in `to` for the caller to release.
bool copy_valid_payload(const Value& from, Value& to) noexcept {
  // The types lists mostly hold, without the table's indirect call.
  switch (from.type) {
    case VALUE_NUMBER:
      return copy_number_payload(from, to);
    case VALUE_STRING:
      return copy_text(from, to);
    case VALUE_LIST:
      return copy_valid_list(from, to);
    default:
      break;
  }
  const TypeRule* rule = rule_of(from.type);
  return rule == nullptr || rule->copy == nullptr || rule->copy(from, to);
}

// Lists nested to any depth are released without recursing: a list item's own list is put
// on a stack of lists still to release, and its record freed at once. Should the heap refuse
// the stack a level, that one list is released the recursive way.

void release_valid_item(void* item) noexcept {
  release_valid(static_cast<Value*>(item));
  std::free(item);
}

void release_valid(Value* v) noexcept {
  if (v->type != VALUE_LIST) {
    zv::release_quick(v);
    return;
  }
  zv::FrameStack<chain> pending;
  pending.push(v->list);
  value_init(v);
  while (!pending.empty()) {
    const chain list = pending.top();
    pending.pop();
    for (zin_chain::Node* node = zin_chain::first(list); node != nullptr; node = node->next) {
      auto* item = static_cast<Value*>(node->item);
      if (item->type == VALUE_LIST && item->list != nullptr && !pending.push(item->list)) {
        ch_destroy(item->list, release_valid_item);
      } else if (item->type != VALUE_LIST) {
        zv::release_quick(item);
      }
      std::free(item);
    }
    ch_destroylist(list);
  }
}

// One item of a list copied over an item of the list it replaces, both valid: a text goes
// into the old item's buffer where it fits without leaving more than about half of it
// unused; anything else is released and copied into the same record. False when the heap
// gave out: the item is then undefined.
bool refill_item(const Value& from, Value& to) noexcept {
  if (zv::text_type(from.type) && zv::text_type(to.type)) {
    const size_t need = std::strlen(from.text), have = std::strlen(to.text);
    if (need <= have && have <= 2 * need + 16) {
      std::memcpy(to.text, from.text, need + 1);
      to.type = from.type;
      return true;
    }
  }
  release_valid(&to);
  to.type = from.type;
  if (copy_valid_payload(from, to)) return true;
  zv::release(&to);  // what was built, so that the list holds only valid items
  return false;
}

// The copy of a valid list into a record that holds a valid list of its own, neither of
// them inside the other. Copying into a record that holds an earlier copy is what hosts do
// most (a list assigned to the same name again and again), and freeing the old items only
// to allocate as many new ones was two thirds of such a copy: the old list's record, nodes,
// item records and text buffers are used again, item for item, and only what the new list
// holds beyond the old is allocated. The result is as a fresh copy's: the same items in
// order, cursor past the end. False when the heap gave out; the caller releases `to`.
bool refill_list(const Value& from, Value& to) noexcept {
  const chain source = from.list, target = to.list;
  zin_chain::Node* prev = &source->head;
  zin_chain::Node* node = zin_chain::first(source);
  zin_chain::Node* last = &target->head;  // the last node of target filled so far
  int filled = 0;
  bool ok = true;
  for (; node != nullptr && last->next != nullptr; prev = node, node = node->next) {
    last = last->next;
    ++filled;
    if (!refill_item(*static_cast<const Value*>(node->item), *static_cast<Value*>(last->item))) {
      ok = false;
      break;
    }
  }
  if (ok && last->next != nullptr) {
    for (zin_chain::Node* rest = last->next; rest != nullptr; rest = rest->next) {
      auto* item = static_cast<Value*>(rest->item);
      release_valid(item);
      std::free(item);
    }
    zin_chain::keep_first(target, last, filled);
  }
  for (; ok && node != nullptr; prev = node, node = node->next) {
    const auto* item_from = static_cast<const Value*>(node->item);
    Value* item = zv::new_cleared_record();
    if (item == nullptr) {
      ok = false;
      break;
    }
    item->type = item_from->type;
    if (!copy_valid_payload(*item_from, *item) || !zin_chain::append(target, item)) {
      zv::release(item);
      std::free(item);
      ok = false;
    }
  }
  if (!ok) {
    zin_chain::leave_cursor(source, prev, node);
    return false;
  }
  zin_chain::leave_cursor_at_end(source);
  zin_chain::leave_cursor(target, &target->head, nullptr);  // where a new list has it
  return true;
}

// value_destroy's line, also for each invalid item that releasing a list meets.
void report_bad_destroy() noexcept { ZV_CHECK(false, "!!! value_destroy: bad value type"); }
// value_copy's line for its source, also for each invalid item that copying a list meets.
void report_bad_copy_source() noexcept { ZV_CHECK(false, "!!! value_copy: src is bad value"); }
// value_copy's line for its destination, also where a copy is made by moving.
void report_bad_copy_destination() noexcept { ZV_CHECK(false, "!!! value_copy: dest is bad value"); }

}  // namespace

namespace zv {

bool append_copy(chain list, Value* source) noexcept {
  if (source == nullptr) return append(list, nullptr);
  auto* item = static_cast<Value*>(std::malloc(sizeof(Value)));
  if (item == nullptr) return false;
  value_init(item);
  value_copy(source, item);  // undone, and so undefined, when the heap gave out under it
  if (item->type == source->type && append(list, item)) return true;
  // Released without a check: whatever the copy holds, the heap giving out is no argument
  // error to report.
  release(item);
  std::free(item);
  return false;
}

bool InvalidLists::add(const Value* record) noexcept {
  if (size_ == capacity_) {
    const size_t capacity = capacity_ == 0 ? 16 : capacity_ * 2;
    void* bigger = std::realloc(static_cast<void*>(records_), capacity * sizeof *records_);
    if (bigger == nullptr) return false;
    records_ = static_cast<const Value**>(bigger);
    capacity_ = capacity;
  }
  records_[size_++] = record;
  return true;
}

bool InvalidLists::find(const Value& root) noexcept {
  struct Frame {
    zin_chain::Node* node;
    bool invalid;
    const Value* record;
  };
  if (root.list == nullptr) return add(&root);
  FrameStack<Frame> stack;
  stack.push({zin_chain::first(root.list), false, &root});
  while (!stack.empty()) {
    Frame& frame = stack.top();
    if (frame.node == nullptr) {
      const Frame done = frame;
      stack.pop();
      if (done.invalid && !add(done.record)) return false;
      if (!stack.empty()) {
        Frame& parent = stack.top();
        parent.invalid = parent.invalid || done.invalid;
        parent.node = parent.node->next;
      }
      continue;
    }
    const auto* item = static_cast<const Value*>(frame.node->item);
    if (item != nullptr && item->type == VALUE_LIST && item->list != nullptr) {
      if (!stack.push({zin_chain::first(item->list), false, item})) return false;
      continue;
    }
    if (item == nullptr) {
      frame.invalid = true;
    } else if (item->type == VALUE_LIST) {  // of a null handle
      frame.invalid = true;
      if (!add(item)) return false;
    } else if (!okay(const_cast<Value*>(item))) {
      frame.invalid = true;
    }
    frame.node = frame.node->next;
  }
  std::sort(records_, records_ + size_);
  return true;
}

bool InvalidLists::holds(const Value* list_record) const noexcept {
  return std::binary_search(records_, records_ + size_, list_record);
}

// The validity test of a list (the answer of value_okay) that also finds, in the same walk,
// whether inner is one of its items at any depth. *inside is exact when the list is valid.
struct HoldingWalk : ValidityWalk {
  const Value* inner;
  bool* inside;
  zv::Step visit(const ListFrame& frame, Value* item) noexcept {
    if (item != nullptr && item == inner) *inside = true;
    return ValidityWalk::visit(frame, item);
  }
  zv::Step deeper(Value* item) noexcept {
    if (lies_within(*item, inner)) *inside = true;
    return ValidityWalk::deeper(item);
  }
};

bool valid_holding(const Value& v, const Value* inner, bool* inside) noexcept {
  if (v.list == nullptr) return false;
  HoldingWalk walk;
  walk.inner = inner;
  walk.inside = inside;
  return walk_nested(v.list, walk);
}

namespace {

bool lies_within_recursive(const Value& outer, const Value* inner) noexcept {
  if (outer.type != VALUE_LIST || outer.list == nullptr) return false;
  zin_chain::Node* prev = &outer.list->head;
  for (zin_chain::Node* node = zin_chain::first(outer.list); node != nullptr; prev = node, node = node->next) {
    auto* item = static_cast<const Value*>(node->item);
    if (item == inner || (item != nullptr && lies_within_recursive(*item, inner))) {
      zin_chain::leave_cursor(outer.list, prev, node);
      return true;
    }
  }
  zin_chain::leave_cursor_at_end(outer.list);
  return false;
}

// Stops at the item that is inner, or that holds it.
struct SearchWalk {
  const Value* inner;
  Step visit(const ListFrame&, Value* item) noexcept {
    if (item == inner) return Step::kStop;
    return item != nullptr && item->type == VALUE_LIST && item->list != nullptr ? Step::kEnter : Step::kNext;
  }
  void enter(Value*) noexcept {}
  void leave(chain) noexcept {}
  Step deeper(Value* item) noexcept { return lies_within_recursive(*item, inner) ? Step::kStop : Step::kNext; }
};

}  // namespace

bool lies_within(const Value& outer, const Value* inner) noexcept {
  if (outer.type != VALUE_LIST || outer.list == nullptr) return false;
  SearchWalk walk{inner};
  return !walk_nested(outer.list, walk);
}

void copy_by_moving(Value* from, Value* to) noexcept {
  if (from == to || !okay(from)) {
    value_copy(from, to);
    return;
  }
  bool inside = false;  // from lies in no list, so in none of to's either
  const bool to_ok = to != nullptr && to->type == VALUE_LIST ? valid_holding(*to, from, &inside) : okay(to);
  if (!to_ok) report_bad_copy_destination();
  if (to == nullptr) return;
  if (to_ok) {
    release_valid(to);
  } else {
    value_destroy(to);
  }
  std::memcpy(static_cast<void*>(to), from, sizeof(Value));
  std::memset(static_cast<void*>(from), 0, sizeof(Value));
}

void release(Value* v) noexcept {
  const TypeRule* rule = rule_of(v->type);
  if (rule != nullptr && rule->release != nullptr) rule->release(*v);
  value_init(v);
}

}  // namespace zv

extern "C" {

void value_init(Value* v) noexcept {
  if (v) std::memset(v, 0, sizeof *v);
}

int value_okay(Value* v) noexcept {
  if (v == nullptr) return 0;
  // The records asked about most, answered as release_if_plain reads them.
  const int32_t type = v->type;
  if (zv::always_valid_plain(type)) return 1;
  if (type == VALUE_UNDEFINED) return zv::all_bytes_zero(*v) ? 1 : 0;
  if (zv::text_type(type)) return v->text != nullptr ? 1 : 0;
  const TypeRule* rule = rule_of(type);
  return rule != nullptr && rule->valid(*v) ? 1 : 0;
}

void value_destroy(Value* v) noexcept {
  if (release_if_plain(v)) return;
  const bool ok = zv::okay(v);
  if (!ok) report_bad_destroy();
  if (ok) {
    release_valid(v);
  } else if (v) {
    zv::release(v);
  }
}

// The item record itself came from the C heap when it was put in the list.
void value_destroy_list_item(void* item) noexcept {
  if (item == nullptr) return;
  value_destroy(static_cast<Value*>(item));
  std::free(item);
}

void value_destroy_enum_item(void* item) noexcept { std::free(item); }

void value_assign_string(Value* v, char* text) noexcept {
  const bool cleared = release_if_plain(v);
  if (!cleared) ZV_CHECK(value_okay(v), "!!! value_assign_string: bad value type");
  if (refused(v, text)) return;
  store_text(cleared, v, VALUE_STRING, text);
}

void value_assign_id(Value* v, char* text) noexcept {
  const bool cleared = release_if_plain(v);
  if (!cleared) ZV_CHECK(value_okay(v), "!!! value_assign_id: bad value type");
  if (refused(v, text)) return;
  store_text(cleared, v, VALUE_IDENTIFIER, text);
}

void value_assign_regexp(Value* v, char* text) noexcept {
  const bool cleared = release_if_plain(v);
  if (!cleared) ZV_CHECK(value_okay(v), "!!! value_assign_regexp: bad value type");
  if (refused(v, text)) return;
  store_text(cleared, v, VALUE_REGEXP, text);
}

void value_assign_glob(Value* v, char* text) noexcept {
  const bool cleared = release_if_plain(v);
  if (!cleared) ZV_CHECK(value_okay(v), "!!! value_assign_glob: bad value type");
  if (refused(v, text)) return;
  store_text(cleared, v, VALUE_GLOB, text);
}

void value_assign_number(Value* v, const Number* number) noexcept {
  if (v != nullptr && number != nullptr) {
    const Number copy = *number;  // it may lie inside the record, which the release clears
    if (release_if_plain(v)) {
      zv::set_number(v, copy);
      return;
    }
  }
  ZV_CHECK(value_okay(v), "!!! value_assign_number: bad value type");
  if (v == nullptr || number == nullptr) return;
  store_number(false, v, *number);
}

void value_assign_double(Value* v, double rval, int ptype, int uom) noexcept {
  const bool cleared = release_if_plain(v);
  if (!cleared) ZV_CHECK(value_okay(v), "!!! value_assign_double: bad value type");
  if (v == nullptr) return;
  store_number(cleared, v, Number{0, rval, static_cast<int16_t>(ptype), static_cast<int16_t>(uom), 0, 0});
}

void value_assign_int(Value* v, int ival) noexcept {
  const bool cleared = release_if_plain(v);
  if (!cleared) ZV_CHECK(value_okay(v), "!!! value_assign_int: bad value type");
  if (v == nullptr) return;
  store_number(cleared, v, Number{ival, 0.0, static_cast<int16_t>(PTYPE_INTEGER), 0, 1, 0});
}

void value_assign_logical(Value* v, int flag) noexcept {
  const bool cleared = release_if_plain(v);
  if (!cleared) ZV_CHECK(value_okay(v), "!!! value_assign_logical: bad value type");
  if (v == nullptr) return;
  store_logical(cleared, v, flag);
}

void value_assign_pipe(Value* v, zinpipe pipe) noexcept {
  const bool cleared = release_if_plain(v);
  if (!cleared) ZV_CHECK(value_okay(v), "!!! value_assign_pipe: bad value_type");
  if (v == nullptr) {  // the handle was given up with the call
    zindestroy(pipe);
    return;
  }
  store_pipe(cleared, v, pipe);
}

// A null list is stored as given: the value then fails the validity test.
void value_assign_list(Value* v, chain list) noexcept {
  const bool cleared = release_if_plain(v);
  if (!cleared) ZV_CHECK(value_okay(v), "!!! value_assign_list: bad value type");
  ZV_CHECK(list != nullptr, "!!! value_assign_list: NULL list pointer");
  if (v == nullptr) {  // the list was given up with the call, items and all
    ch_destroy(list, value_destroy_list_item);
    return;
  }
  store_list(cleared, v, list);
}

void value_assign_range(Value* v, int low, int high) noexcept {
  const bool cleared = release_if_plain(v);
  if (!cleared) ZV_CHECK(value_okay(v), "!!! value_assign_range: bad value type");
  if (v == nullptr) return;
  store_range(cleared, v, low, high);
}

void value_copy(Value* source, Value* destination) noexcept {
  // A number or a text into a record release_if_plain clears (no list, so it cannot hold
  // the source): both are valid, and the payload is written straight in.
  if (source != nullptr && source != destination && copies_plainly(*source) && release_if_plain(destination)) {
    if (source->type == VALUE_NUMBER) {
      zv::set_number(destination, source->number);
      return;
    }
    destination->type = source->type;
    if (!kTypeRules[source->type].copy(*source, *destination)) value_init(destination);  // no heap for the text
    return;
  }
  // A source list is tested and searched for the destination in one walk.
  bool destination_inside = false;
  const bool source_ok = source != nullptr && source->type == VALUE_LIST
                             ? zv::valid_holding(*source, destination, &destination_inside)
                             : zv::okay(source);
  if (!source_ok) report_bad_copy_source();
  // A destination list is tested and searched for the source in one walk.
  bool inside = false;
  const bool destination_ok = destination != nullptr && destination->type == VALUE_LIST
                                  ? zv::valid_holding(*destination, source, &inside)
                                  : zv::okay(destination);
  if (!destination_ok) report_bad_copy_destination();
  if (source == nullptr || destination == nullptr) return;
  if (source == destination) return;  // releasing the destination would lose the source
  // A number into a valid record that owns nothing (which holds no source either): cleared
  // and filled, with nothing to release, search or walk.
  if (source_ok && destination_ok && source->type == VALUE_NUMBER && zv::owns_nothing(destination->type)) {
    const Number number = source->number;
    value_init(destination);
    zv::set_number(destination, number);
    return;
  }
  if (source_ok && destination_ok && !inside && !destination_inside && source->type == VALUE_LIST &&
      destination->type == VALUE_LIST) {
    if (!refill_list(*source, *destination)) zv::release(destination);  // undone, as a copy is
    return;
  }
  if (!destination_ok) inside = zv::lies_within(*destination, source);
  // The source may be an item of the destination's own list, which releasing the destination
  // would free: it is moved out of the list first.
  zv::Detached from(source, destination, inside);
  if (!source_ok) {
    copy_into(from.get(), destination);
    return;
  }
  // A valid destination would pass value_destroy's test as it passed the one above.
  if (destination_ok) {
    release_valid(destination);
  } else {
    value_destroy(destination);
  }
  destination->type = from.get()->type;
  // A copy the heap could not finish is undone: the destination is left undefined.
  if (!copy_valid_payload(*from.get(), *destination)) zv::release(destination);
}

}  // extern "C"
