// Parameter tables: the global table and the host's local ones, ordinary and linked
// parameters, the two built-in linked parameters and the load and unload hook.
//
// A table is a bucket of heap ParamEntry records keyed by name. Host code runs inside these
// operations (linked callbacks, the context's link_argument, param_iterate's callback) and
// may call any parameter operation, so nothing read from an entry or a table before such a
// call is used after it.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "internal.h"
#include "fastpath.h"

namespace {

constexpr const char* kModule = zv::kParamModule;

constexpr char kInvalidNameTail[] =
    "!!! Parameters must start with A-Z and contain only A-Z, 0-9, and _.\n";

// The library's one piece of global state that a host can tell: the lines of names found
// before (below) make lookups quicker and change no answer.
ParamTable global_table = nullptr;

// Names as messages show them; a null name is refused, never formatted.
const char* shown(const char* name) noexcept { return name ? name : "(null)"; }

// A type code the host made up has no entry in value_type_names.
const char* type_name(int32_t code) noexcept {
  return code >= 0 && code < int32_t(std::size(value_type_names)) ? value_type_names[code] : "unknown";
}

const ParamEntry* as_entry(const void* item) noexcept { return static_cast<const ParamEntry*>(item); }

// The name of an entry made here lies just behind it (new_entry). Taken from there, behind a
// test that it is so, the text is fetched while the entry's name field is still on its way,
// instead of after it; for any other entry the field is followed.
const char* name_of(const ParamEntry* entry) noexcept {
  const char* behind = reinterpret_cast<const char*>(entry + 1);
  if (__builtin_expect(entry->name == behind, 1)) {
    __asm__("" : "+r"(behind));  // keeps the compiler from reading it through the field after all
    return behind;
  }
  return entry->name;
}

// A lookup's probe carries the hash of its name, worked out once for both tables; no entry
// a table holds has this mark (linked is 0 or 1 there).
constexpr uint8_t kProbeMark = 0xFF;

unsigned int entry_hash(const void* item) {
  const ParamEntry* entry = as_entry(item);
  if (entry->linked == kProbeMark) return static_cast<unsigned int>(entry->required_type);
  return bkt_pjw(name_of(entry));
}

int entry_compare(const void* a, const void* b) {
  int c = std::strcmp(name_of(as_entry(a)), as_entry(b)->name);
  return (c > 0) - (c < 0);
}

ParamTable create_table() noexcept { return bktCreate(50, entry_hash, 0, entry_compare, 1, 0); }

// ---- Names found before ---------------------------------------------------------------------
//
// A host hands the same name texts over again and again (a script's names live in its tree, a
// program's in its own arrays), and hashing a name costs more than all the rest of a lookup.
// So the entry that a text was found as is kept, keyed by the text's address and the table.
// The address alone proves nothing (a host may rewrite a text in place, or free it and get the
// block back for another name): a line answers only while the text's bytes equal the entry's
// name, which makes it the entry the table's own lookup would give, names being unique in a
// table. An entry leaves a table only through param_undef and param_destroy, which may free
// it: each counts a removal, and a line kept before the last removal says nothing, so no line
// ever leads to a freed entry. Absence is never kept, since any assignment may end it.

struct KeptName {
  const char* text;    // the host's, compared, never written or freed
  ParamTable table;
  ParamEntry* entry;   // in table when kept
  uint64_t removals;   // the count when kept
};
static_assert(sizeof(KeptName) == 32, "two lines to a cache line");

constexpr unsigned kKeptSetBits = 10;  // 1024 sets of two lines: 64 KiB, room for the names of a large script
alignas(64) KeptName kept_names[size_t{1} << kKeptSetBits][2];
uint64_t removals = 1;  // never 0, which a line that was never filled holds; 64 bits never wrap

// Fibonacci hashing of the address: texts laid out at any regular stride (an array of
// strings, a tree's nodes, the heap's blocks of one size) spread evenly over the sets.
KeptName* kept_set(const char* text) noexcept {
  const uint64_t address = reinterpret_cast<uintptr_t>(text);
  return kept_names[(address * 0x9E3779B97F4A7C15u) >> (64 - kKeptSetBits)];
}

bool same_name(const char* stored, const char* text) noexcept { return std::strcmp(stored, text) == 0; }

ParamEntry* kept_entry(const KeptName* set, ParamTable table, const char* name) noexcept {
  for (int way = 0; way < 2; ++way) {
    const KeptName& line = set[way];
    if (line.text == name && line.table == table && line.removals == removals &&
        same_name(name_of(line.entry), name))
      return line.entry;
  }
  return nullptr;
}

// The newer line stays first, so a set holds the two names found last in it.
void keep_entry(KeptName* set, ParamTable table, const char* name, ParamEntry* entry) noexcept {
  if (!(set[0].text == name && set[0].table == table)) set[1] = set[0];
  set[0] = {name, table, entry, removals};
}

// Called before an entry leaves its table.
void count_removal() noexcept { ++removals; }

ParamEntry* bucket_find(ParamTable table, const char* name, unsigned int hash) noexcept {
  ParamEntry probe;
  probe.name = const_cast<char*>(name);  // with the hash, all that is read
  probe.required_type = static_cast<int32_t>(hash);
  probe.linked = kProbeMark;
  return static_cast<ParamEntry*>(bktFindItem(table, &probe));
}

// One name looked up in one table or two: hashed only when a table is asked that has no line
// for it, and then once.
class NameLookup {
 public:
  explicit NameLookup(const char* name) noexcept : name_(name), set_(kept_set(name)) {}

  ParamEntry* in(ParamTable table) noexcept {
    if (table == nullptr) return nullptr;
    if (ParamEntry* entry = kept_entry(set_, table, name_)) return entry;
    if (!hashed_) {
      hash_ = bkt_pjw(name_);
      hashed_ = true;
    }
    ParamEntry* entry = bucket_find(table, name_, hash_);
    if (entry != nullptr) keep_entry(set_, table, name_, entry);
    return entry;
  }

 private:
  const char* name_;
  KeptName* set_;
  unsigned int hash_ = 0;
  bool hashed_ = false;
};

ParamEntry* find_in(ParamTable table, const char* name) noexcept {
  if (name == nullptr) return nullptr;
  return NameLookup(name).in(table);
}

struct Found {
  ParamEntry* entry;  // null: defined in neither table
  ParamTable table;   // the table it was found in
  bool in_local;
};

Found lookup(const char* name, ParamTable local) noexcept {
  if (name == nullptr) return {nullptr, global_table, false};
  NameLookup names(name);
  if (ParamEntry* entry = names.in(local)) return {entry, local, true};
  return {names.in(global_table), global_table, false};
}

// An entry with its name copied, or null. The name lives in the entry's own block, just
// behind it: a lookup that reaches the entry finds the text beside it rather than behind
// another pointer, and an entry costs one allocation. calloc: the flags are 0 and the stored
// value is undefined.
ParamEntry* new_entry(const char* name) noexcept {
  const size_t length = std::strlen(name);
  auto* entry = static_cast<ParamEntry*>(std::calloc(1, sizeof(ParamEntry) + length + 1));
  if (entry == nullptr) return nullptr;
  entry->name = reinterpret_cast<char*>(entry + 1);
  std::memcpy(entry->name, name, length + 1);
  return entry;
}

// The name goes with the entry's block.
void free_entry(void* item) noexcept {
  auto* entry = static_cast<ParamEntry*>(item);
  ZV_CHECK(entry != nullptr, "!!! param_destroy_ind: destroying null param");
  if (entry == nullptr) return;
  // Released as any value is, so a parameter that was handed an invalid value still reports.
  if (!entry->linked) value_destroy(&entry->stored_value);
  std::free(entry);
}

// value_copy, with a number copied onto a number or a cleared record (the usual assignment
// and read) done in place: both records pass the validity test and own nothing, so there is
// nothing to report or release, and the destination ends as value_copy leaves it.
void copy_value(Value* source, Value* destination) noexcept {
  if (source->type == VALUE_NUMBER && source != destination &&
      (destination->type == VALUE_NUMBER || (destination->type == VALUE_UNDEFINED && value_okay(destination)))) {
    // Written straight into the destination: a record built aside and copied over would be
    // read back in pieces wider than they were stored, which stalls the stores behind them.
    const Number from = source->number;
    std::memset(static_cast<void*>(destination), 0, sizeof *destination);
    zv::set_number(destination, from);
    return;
  }
  value_copy(source, destination);
}

int link_argument(EvalContext* context) noexcept { return context ? context->link_argument() : 0; }

// An existing parameter takes a new value, or refuses it.
void assign_entry(ParamEntry* entry, Value* value, EvalContext* context) noexcept {
  if (entry->read_only) {
    zv::history("!!! param_set: assignment to read-only parameter %s\n", entry->name);
    return;
  }
  if (entry->required_type != 0 && value->type != entry->required_type) {
    zv::history("!!! param_set: assignment of a %s value to a %s parameter\n", type_name(value->type),
                type_name(entry->required_type));
    return;
  }
  if (entry->linked) {
    // Read before the context runs: its link_argument may undefine this very parameter.
    ParamCallback setter = entry->callbacks.setter;
    int link = link_argument(context);
    if (setter) setter(value, link);
    return;
  }
  copy_value(value, &entry->stored_value);
}

// A name the table does not hold becomes an ordinary parameter holding a copy of value.
void add_entry(ParamTable table, const char* name, Value* value) noexcept {
  if (!sx_valid_name(name)) {
    zv::history("!!! param_set: invalid parameter name %s.\n%s", shown(name), kInvalidNameTail);
    return;
  }
  if (table == nullptr) {
    ZV_CHECK(false, "!!! param_set: NULL param_hash_table");
    return;
  }
  ParamEntry* entry = new_entry(name);
  if (entry == nullptr) {
    ZV_CHECK(false, "!!! param_set memory allocation failed");
    return;
  }
  copy_value(value, &entry->stored_value);
  if (!bktAddItem(table, entry)) {
    free_entry(entry);
    ZV_CHECK(false, "!!! param_set memory allocation failed");
  }
}

// Assignment into one table alone.
void assign_in(ParamTable table, ParamEntry* entry, const char* name, Value* value,
               EvalContext* context) noexcept {
  if (entry != nullptr)
    assign_entry(entry, value, context);
  else
    add_entry(table, name, value);
}

// ---- The built-in linked parameters ---------------------------------------------------------

// The ambient pressure lives in the unit service, so a gauge unit converts against a new
// value at once. It takes a pressure (absolute, gauge or difference: the magnitude is pascal
// whatever unit it is shown in) or an untyped number, read as pascal, that is positive and
// not bad. Anything else (a mass, a length, 0/0, -1 {BAR}) would make every gauge reading
// wrong from then on: it is refused with a line naming it, and the pressure stays.
void set_ambient_pressure(Value* value, int /*link_argument*/) {
  if (value == nullptr || value->type != VALUE_NUMBER) return;
  const Number& n = value->number;
  const double pascal = n.is_integer ? double(n.ival) : n.rval;
  const bool untyped = n.is_integer || n.ptype == 0;
  const bool pressure = untyped || n.ptype == PTYPE_PRESSURE || n.ptype == PTYPE_PRESSURE_DIFFERENCE;
  if (!n.is_bad && pressure && std::isfinite(pascal) && pascal > 0) {
    zinuom_modify_p_amb(pascal);
    return;
  }
  zv::history("!!! param_set: P_AMB refused ");
  value_print(zinHisDev, value);
  zv::history(": not a positive pressure\n");
}

void get_ambient_pressure(Value* result, int /*link_argument*/) {
  value_assign_double(result, ptab_ambient_pressure, 20, 0);
}

// strftime never writes past the buffer; when the text would not fit (an unusual locale) or
// the clock cannot be read, DATE is the empty string.
void get_date(Value* result, int /*link_argument*/) {
  char text[128];
  std::time_t now = std::time(nullptr);
  std::tm local{};
  if (now == std::time_t(-1) || localtime_r(&now, &local) == nullptr ||
      std::strftime(text, sizeof text, "%A, %b  %d,  %Y, %H:%M.\n", &local) == 0)
    text[0] = '\0';
  if (char* copy = strdup(text))
    value_assign_string(result, copy);
  else
    value_destroy(result);  // no heap for the text: no date
}

// ---- Walks ----------------------------------------------------------------------------------

struct ShowWalk {
  zinpipe pipe;
  const char* word;
  int count;
};

int show_entry(void* user_data, void* item) {
  auto* walk = static_cast<ShowWalk*>(user_data);
  const ParamEntry* entry = as_entry(item);
  if (walk->count++ == 0) zinprintf(walk->pipe, "The following parameters are %s defined\n", walk->word);
  zinprintf(walk->pipe, "   %s%s\n", entry->name, entry->read_only ? " - read only" : "");
  return 0;
}

// The names of a table, each with its NUL, one after another.
struct NameSnapshot {
  std::string texts;
  std::vector<size_t> starts;
  bool incomplete = false;  // the heap could not hold every name
};

int snapshot_entry(void* user_data, void* item) {
  auto* snapshot = static_cast<NameSnapshot*>(user_data);
  const char* name = as_entry(item)->name;
  try {
    snapshot->starts.push_back(snapshot->texts.size());
    snapshot->texts.append(name, std::strlen(name) + 1);
  } catch (const std::bad_alloc&) {
    snapshot->incomplete = true;
    return 1;  // ends the walk
  }
  return 0;
}

// ---- The load and unload hook ---------------------------------------------------------------

// Run by the loader when the library enters and leaves a process; in a program that links
// this source statically, before main and after exit. The early priority makes the table
// before any C++ static object of such a program is constructed, and frees it only after the
// last one is destroyed, so that their constructors and destructors may use parameters.
[[gnu::constructor(101)]] void load_hook() { param_init(0); }
[[gnu::destructor(101)]] void unload_hook() { param_destroy(nullptr); }

}  // namespace

extern "C" {

ParamTable param_init(int local) noexcept {
  if (local != 0) return create_table();
  ZV_CHECK(global_table == nullptr, "!!! param_init called twice");
  global_table = create_table();
  param_create_linked("P_AMB", 0, VALUE_NUMBER, set_ambient_pressure, get_ambient_pressure);
  param_create_linked("DATE", 1, VALUE_STRING, nullptr, get_date);
  return global_table;
}

void param_destroy(ParamTable table) noexcept {
  if (table == nullptr) {
    ZV_CHECK(global_table != nullptr, "!!! param_destroy: NULL param_hash_table");
    table = global_table;
  }
  if (table == global_table) global_table = nullptr;  // never left dangling
  count_removal();
  bktDestroy(table, free_entry);
}

void param_set(const char* name, Value* value, ParamTable local, EvalContext* context) noexcept {
  if (value == nullptr) {
    ZV_CHECK(false, "!!! param_set: NULL value pointer");
    return;
  }
  // Found in the local table: assigned there. Otherwise (found globally or nowhere) into the
  // global table, so only param_define_local makes local parameters.
  Found found = lookup(name, local);
  assign_in(found.in_local ? local : global_table, found.entry, name, value, context);
}

void param_define_local(const char* name, ParamTable local, EvalContext* context) noexcept {
  if (local == nullptr) {
    ZV_CHECK(false, "!!! param_create_local: NULL local_hash_table");
    return;
  }
  zv::TempValue undefined;
  assign_in(local, find_in(local, name), name, undefined.get(), context);
}

void param_read(const char* name, Value* result, ParamTable local, EvalContext* context) noexcept {
  if (result == nullptr) {
    ZV_CHECK(false, "param_read: bad value for result");
    return;
  }
  ZV_CHECK(zv::okay(result), "param_read: bad value for result");
  ParamEntry* entry = lookup(name, local).entry;
  if (entry == nullptr) {
    value_destroy(result);
    // A valid name that is simply not defined says nothing but the undefined result.
    if (!sx_valid_name(name)) zv::history("!! param_read: invalid parameter name %s\n", shown(name));
    return;
  }
  if (entry->linked) {
    ParamCallback getter = entry->callbacks.getter;  // before the context runs, as for setters
    int link = link_argument(context);
    if (getter)
      getter(result, link);
    else
      value_destroy(result);
    return;
  }
  copy_value(&entry->stored_value, result);
}

int param_defined(const char* name, ParamTable local, int* found_local) noexcept {
  Found found = lookup(name, local);
  if (found_local) *found_local = found.in_local ? 1 : 0;
  return found.entry != nullptr ? 1 : 0;
}

int param_linked(const char* name, ParamTable local) noexcept {
  const ParamEntry* entry = lookup(name, local).entry;
  return entry != nullptr && entry->linked ? 1 : 0;
}

int param_read_only(const char* name, ParamTable local) noexcept {
  const ParamEntry* entry = lookup(name, local).entry;
  return entry != nullptr && entry->read_only ? 1 : 0;
}

void param_undef(const char* name, ParamTable local) noexcept {
  Found found = lookup(name, local);
  if (found.entry == nullptr) return;
  count_removal();
  bktRemoveItem(found.table, found.entry);
  free_entry(found.entry);
}

void param_create_linked(const char* name, int read_only, int required_type, ParamCallback setter,
                         ParamCallback getter) noexcept {
  if (find_in(global_table, name) != nullptr) {
    zv::history("!!! param_create_linked: unable to add linked parameter %s\n", name);
    zv::history("!!! param_create_linked: variable of that name already exists\n");
    return;
  }
  if (!sx_valid_name(name)) {
    zv::history("!!! param_create_linked: Invalid parameter name %s\n%s", shown(name), kInvalidNameTail);
    return;
  }
  if (global_table == nullptr) {
    ZV_CHECK(false, "!!! param_create_linked: NULL param_hash_table");
    return;
  }
  ParamEntry* entry = new_entry(name);
  if (entry == nullptr) {
    ZV_CHECK(false, "!!! param_create_linked: unable to allocate memory for parameter\n");
    return;
  }
  entry->required_type = required_type;
  entry->read_only = read_only != 0 ? 1 : 0;  // a byte: 256 must not read as 0
  entry->linked = 1;
  entry->callbacks.setter = setter;
  entry->callbacks.getter = getter;
  if (!bktAddItem(global_table, entry)) {
    free_entry(entry);
    ZV_CHECK(false, "!!! param_create_linked: unable to allocate memory for parameter\n");
  }
}

// The callback may undefine, define or destroy anything, the table walked included, so the
// walk runs over a copy of the names and never touches the table once the first call is made.
int param_iterate(void* user_data, ParamTable local, ParamIterator callback) noexcept {
  ParamTable table = local ? local : global_table;
  if (table == nullptr || callback == nullptr) return 0;
  NameSnapshot snapshot;
  bktDataIterate(table, &snapshot, snapshot_entry);
  // A walk over part of the names would pass for the whole table: none is walked instead.
  if (snapshot.incomplete) return 0;
  int result = 0;
  for (size_t start : snapshot.starts) {
    result = callback(user_data, snapshot.texts.data() + start);
    if (result != 0) break;  // as a walk of the table itself would end
  }
  return result;
}

void param_show(zinpipe pipe, ParamTable local) noexcept {
  ShowWalk walk{pipe, local ? "locally" : "globally", 0};
  bktDataIterate(local ? local : global_table, &walk, show_entry);
  if (walk.count == 0) zinprintf(pipe, "There are no %s defined parameters\n", walk.word);
}

int param_num_defined(ParamTable local) noexcept { return bktNum(local ? local : global_table); }

Value* param_entry_value(const char* name, ParamTable local) noexcept {
  ParamEntry* entry = lookup(name, local).entry;
  if (entry == nullptr || entry->linked || entry->read_only || entry->required_type != 0) return nullptr;
  return &entry->stored_value;
}

}  // extern "C"
