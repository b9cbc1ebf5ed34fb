// The script's parameters: the library's global table and one local table per open block.
// A name is looked up from the innermost block outwards, then globally; a function's call
// sees its own blocks and the globals, never its caller's locals.
#ifndef ZINSH_SCOPES_H
#define ZINSH_SCOPES_H

#include <string>
#include <unordered_map>
#include <vector>

#include <zinvalue/zinvalue.h>

#include "ast.h"

namespace zinsh {

// A list a parameter holds, indexed by the shell so that appending an item and reading one
// by position cost the same for the 100 000th item as for the first. The list itself stays
// in the parameter's table entry (param_entry_value), so every reader of the table, the
// library's and other hosts' included, sees it; the shell forgets the index whenever it
// assigns or removes the name, the only ways the entry's record is replaced.
struct StoredList {
  Value* value = nullptr;      // the table entry's VALUE_LIST, owned by the table
  std::vector<Value*> items;   // the list's items in order, owned by the list
  StoredList() = default;
  StoredList(const StoredList&) = delete;
  StoredList& operator=(const StoredList&) = delete;
  // Appends copies of the items of the list more; false when the heap gave out.
  bool append(Value* more);
  // The same for a list no one else holds, whose items move over instead (more is left
  // empty, or holding what the heap would not take).
  bool take(Value* more);
  // Appends an item record the list takes over; false, the record still the caller's, when
  // the heap gave out.
  bool adopt(Value* item);
};

class Scopes {
 public:
  Scopes() = default;
  ~Scopes();
  Scopes(const Scopes&) = delete;
  Scopes& operator=(const Scopes&) = delete;

  void set_context(EvalContext* context) { context_ = context; }

  // A block begins and ends. Its table is made when the block first needs it. A function's
  // call begins with enter(true): lookups stop at that block.
  void enter(bool function_call = false);
  void leave();

  bool is_parameter(const char* name);
  // Copies the parameter's value into out; false (out untouched) when no table holds it.
  bool read(const char* name, Value* out);
  // Reads a name no table holds, so that the library says so when it is no valid name.
  void read_unknown(const char* name, Value* out);
  // Assigns where the name is found (innermost local table first), else globally.
  void set(const char* name, Value* value);
  void define_local(const char* name);
  // True when the innermost block's table holds the one local name and nothing else.
  bool holds_only(const char* name);
  void undef(const char* name);
  // The record the name's table entry holds, where it stands, to be read or assigned in
  // place; null when no table holds the name, when it is linked, read-only or typed, and when
  // it holds a list (which the shell keeps).
  Value* record_of(const char* name);
  // The same, answered by the use's own cache while it is current: a name used again costs
  // one comparison. Only records are kept, so a name that has none is asked for each time.
  Value* record_of(const char* name, const NameCache& cache) {
    if (cache.generation == generation_) return cache.record;
    return fill(name, cache);
  }
  // The same for a text that lies somewhere new at each use (the identifier an item of a
  // list holds): the last such name with a record is known again by its bytes.
  Value* record_of_text(const char* name) {
    if (text_cache_.generation == generation_ && text_key_ == name) return text_cache_.record;
    Value* record = record_of(name);
    if (record) {
      text_key_ = name;
      text_cache_.record = record;
      text_cache_.generation = generation_;
    }
    return record;
  }
  // Bumped whenever a table visible from somewhere may have gained or lost a name, or a
  // name's record may have moved.
  unsigned long generation() const { return generation_; }
  // The list the parameter holds, where it stands; null when it holds none.
  StoredList* list_of(const char* name);
  // The same, answered by the use's own cache while the generation stands.
  StoredList* list_of(const char* name, const NameCache& cache) {
    if (cache.list_generation != generation_) {
      cache.list = list_of(name);
      cache.list_generation = generation_;
    }
    return cache.list;
  }
  // Every parameter of the global table, or of the innermost block, with its value.
  void show(zinpipe pipe, bool local_only, int digits);
  // Every parameter name, for completion.
  std::vector<std::string> names();

 private:
  struct Place {
    const char* key = nullptr;  // the text the answer was asked with; checked byte for byte
    std::string name;
    unsigned long generation = 0;
    ParamTable table = nullptr;
    size_t frame = 0;  // index in frames_ + 1; 0: the global table
    Value* record = nullptr;  // the entry's record, once asked for
    bool record_known = false;
  };
  using Lists = std::unordered_map<std::string, StoredList>;
  struct Frame {
    ParamTable table = nullptr;
    bool function_call = false;
    Lists lists;
  };
  ParamTable innermost_table();
  // Where a name is defined: true with its local table and frame (null, null: the global
  // table), false when no table visible from here holds it. Answers are kept between calls
  // until a table visible from here may have gained or lost a name (a local defined, a name
  // undefined, a block with a table left, a function's call begun or ended), so a name used
  // again costs one comparison, not a lookup in every table on the way out.
  bool locate(const char* name, ParamTable& table, Frame*& frame, Place** place = nullptr);
  void forget_places() { generation_ = fresh_generation(); }
  // Generations are drawn from one count for every Scopes of the process: a tree run by one
  // interpreter and then by another never takes the first one's records for its own.
  static unsigned long fresh_generation();
  Value* fill(const char* name, const NameCache& cache);
  // The local table that holds the name, null for none; frame receives its frame.
  ParamTable owner(const char* name, Frame** frame = nullptr);
  Lists& lists_of(Frame* frame) { return frame ? frame->lists : global_lists_; }
  static void forget(Lists& lists, const char* name);

  static constexpr size_t kPlaces = 64;

  EvalContext* context_ = nullptr;
  std::vector<Frame> frames_;
  Place places_[kPlaces];
  unsigned long generation_ = fresh_generation();
  Lists global_lists_;
  std::string text_key_;
  NameCache text_cache_;
};

}  // namespace zinsh

#endif
