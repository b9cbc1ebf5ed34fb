// Questions about the host's model, asked through the evaluation context: whether an
// identifier is defined, which variables it or a query text stands for, and which
// specification groups, measurements, connections and aliases go with variables or are
// (in)active. The library keeps nothing of the answers: each name is copied into a new
// identifier of the result list, in the host's order.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "internal.h"

namespace {

constexpr const char* kModule = zv::kValueModule;

// The host writes at most this many characters into a VariableNameRecord; one that leaves
// no NUL is read no further.
constexpr size_t kNameBound = sizeof(VariableNameRecord::name) - 1;
static_assert(kNameBound == 235);

// A new heap identifier holding a copy of the text, appended to the list; left out when the
// heap has no room.
void append_identifier(chain list, const char* text, size_t length) noexcept {
  char* copy = strndup(text, length);
  auto* item = copy ? static_cast<Value*>(std::malloc(sizeof(Value))) : nullptr;
  if (item == nullptr) {
    std::free(copy);
    return;
  }
  value_init(item);
  value_assign_id(item, copy);
  const int before = ch_length(list);
  ch_addtoend(list, item);
  if (ch_length(list) == before) value_destroy_list_item(item);  // the list could not grow
}

void append_record_name(chain list, const VariableNameRecord& record) noexcept {
  append_identifier(list, record.name, strnlen(record.name, kNameBound));
}

// ---- Identifier and variable queries ---------------------------------------------------------

void defined(Value* v, EvalContext* context) noexcept {
  zv::TempValue id;
  value_coerce(v, id.get(), VALUE_IDENTIFIER, context);
  value_assign_logical(v, 0);
  if (id->type == VALUE_IDENTIFIER && context != nullptr && context->is_defined(id->text))
    value_assign_logical(v, 1);
}

void variables(Value* v, EvalContext* context) noexcept {
  zv::TempValue id;
  value_coerce(v, id.get(), VALUE_IDENTIFIER, context);
  if (id->type != VALUE_IDENTIFIER) {
    value_destroy(v);
    return;
  }
  chain list = ch_create();
  if (list == nullptr) {  // no heap for the answer: the record is left undefined
    value_destroy(v);
    return;
  }
  VariableInfo info{};  // the leading word is 0, as the host expects
  if (context != nullptr && context->lookup_variable(id->text, &info)) {
    VariableNameRecord record{};
    // Counted in 64 bits: a last index of INT32_MAX must end the walk, not wrap it.
    for (int64_t i = info.first_index; i <= info.last_index; ++i) {
      record.leading_word = 1;
      VariableDirectory* directory = context->variable_directory();
      if (directory == nullptr) break;  // a host that breaks its promise gets what was read
      directory->name_of(static_cast<int>(i), &record, 1);
      append_record_name(list, record);
    }
  }
  value_assign_list(v, list);
}

void query_variables(Value* v, EvalContext* context) noexcept {
  zv::TempValue query;
  value_coerce(v, query.get(), VALUE_STRING, context);
  chain list = ch_create();
  if (list == nullptr) {
    value_destroy(v);
    return;
  }
  VariableDirectory* directory =
      query->type == VALUE_STRING && context != nullptr ? context->variable_directory() : nullptr;
  if (VariableSet* set = directory ? directory->find_variables(query->text) : nullptr) {
    const int count = set->member_count();
    VariableNameRecord record{};
    record.leading_word = 1;
    for (int i = 0; i < count; ++i) {
      const int index = set->index_at(i);
      directory = context->variable_directory();
      if (directory == nullptr) break;
      directory->name_of(index, &record, 1);
      append_record_name(list, record);
    }
    set->release();
  }
  value_assign_list(v, list);
}

// ---- The names-query text ---------------------------------------------------------------------

// The buffer comes from the library's own free store: only value_destroy_names_query may
// release it.
char* new_buffer(size_t capacity) noexcept { return new (std::nothrow) char[capacity]; }
void delete_buffer(char* buffer) noexcept { delete[] buffer; }

// Adds the clause "name=<text>", with " or " before it unless it is the first. The growth
// rule is the one hosts have always seen (capacities 13, 26, 52, 104 for 3-byte names);
// since a growth at least doubles the capacity, building n bytes copies O(n) bytes in all.
// False only when the heap has no room or the text would outgrow an int capacity.
bool names_query_append(const char* text, char** buffer, char** end, int* capacity) noexcept {
  if (text == nullptr) return true;
  const size_t used = *buffer ? static_cast<size_t>(*end - *buffer) : 0;
  const size_t len = std::strlen(text);
  const size_t cap = static_cast<size_t>(*capacity);
  if (len + 9 >= cap - used) {
    const size_t grown = len + 10 < cap ? 2 * cap : cap + len + 10;
    if (grown > static_cast<size_t>(INT32_MAX)) return false;
    char* fresh = new_buffer(grown);
    if (fresh == nullptr) return false;
    if (*buffer) std::memcpy(fresh, *buffer, used);
    delete_buffer(*buffer);
    *buffer = fresh;
    *end = fresh + used;
    *capacity = static_cast<int>(grown);
  }
  if (used != 0) {
    std::memcpy(*end, " or ", 4);
    *end += 4;
  }
  std::memcpy(*end, "name=", 5);
  *end += 5;
  std::memcpy(*end, text, len + 1);
  *end += len;
  return true;
}

// Texts contribute themselves; lists contribute their items in order, to any depth; every
// other value its string form. Lists are walked with an explicit stack of the lists being
// read (each list has its own cursor), so deep nesting costs heap, not call stack.
bool add_names(Value* v, char** buffer, char** end, int* capacity) noexcept {
  std::vector<chain> open;
  Value* next = v;
  for (;;) {
    if (next != nullptr) {
      switch (next->type) {
        case VALUE_STRING:
        case VALUE_IDENTIFIER:
        case VALUE_GLOB:
          if (!names_query_append(next->text, buffer, end, capacity)) return false;
          break;
        case VALUE_LIST:
          try {
            open.push_back(next->list);
          } catch (...) {
            return false;
          }
          ch_top(next->list);
          break;
        default: {
          zv::TempValue text;
          value_coerce(next, text.get(), VALUE_STRING, nullptr);
          if (text->type != VALUE_STRING) return false;
          if (!names_query_append(text->text, buffer, end, capacity)) return false;
        }
      }
    }
    while (!open.empty() && ch_end(open.back())) open.pop_back();
    if (open.empty()) return true;
    next = static_cast<Value*>(ch_get(open.back()));
    ch_next(open.back());
    if (next == nullptr) return false;  // a null item (only in an invalid list) names nothing
  }
}

bool build_names_query(Value* v, char** buffer, char** end, int* capacity) noexcept {
  if (add_names(v, buffer, end, capacity)) return true;
  // Everything built so far goes; the end pointer means nothing any more.
  delete_buffer(*buffer);
  *buffer = nullptr;
  *capacity = 0;
  return false;
}

// ---- The ten model-object queries -------------------------------------------------------------

using ByQuery = bool (EvalContext::*)(const char* query, NameVector* names);
using StateList = bool (EvalContext::*)(NameVector* names);

void append_names(chain list, const NameVector& names) noexcept {
  for (const std::string& name : names) append_identifier(list, name.c_str(), std::strlen(name.c_str()));
}

enum ByVar { kSpecgroups, kMeasurements, kConnections, kAliases, kByVarCount };

struct ByVarQuery {
  ByVar query;
  ByQuery ask;
  const char* bad_argument;
};

constexpr ByVarQuery kByVar[] = {
    {kSpecgroups, &EvalContext::specgroups_by_query, "!!! value_specgroups_by_var: bad argument"},
    {kMeasurements, &EvalContext::measurements_by_query, "!!! value_measurements_by_var: bad argument"},
    {kConnections, &EvalContext::connections_by_query, "!!! value_connections_by_var: bad argument"},
    {kAliases, &EvalContext::aliases_by_query, "!!! value_aliases_by_var: bad argument"},
};

static_assert(zv::rows_in_order<&ByVarQuery::query>(kByVar, kByVarCount), "kByVar rows must follow ByVar");

enum State {
  kActiveConn,
  kInactiveConn,
  kActiveSpecgroups,
  kInactiveSpecgroups,
  kActiveMeas,
  kInactiveMeas,
  kStateCount
};

struct StateQuery {
  State query;
  StateList ask;
  const char* bad_argument;
};

constexpr StateQuery kState[] = {
    {kActiveConn, &EvalContext::active_connections, "!!! value_active_conn: bad argument"},
    {kInactiveConn, &EvalContext::inactive_connections, "!!! value_inactive_conn: bad argument"},
    {kActiveSpecgroups, &EvalContext::active_specgroups, "!!! value_active_specgroups: bad argument"},
    {kInactiveSpecgroups, &EvalContext::inactive_specgroups, "!!! value_inactive_specgroups: bad argument"},
    {kActiveMeas, &EvalContext::active_measurements, "!!! value_active_meas: bad argument"},
    {kInactiveMeas, &EvalContext::inactive_measurements, "!!! value_inactive_meas: bad argument"},
};

static_assert(zv::rows_in_order<&StateQuery::query>(kState, kStateCount), "kState rows must follow State");

// Names that do not all convert ask nothing and give the empty list; no names at all ask
// for every object ("*.*").
void by_var(const ByVarQuery& row, Value* v, EvalContext* context) noexcept {
  ZV_CHECK(v != nullptr && value_okay(v), row.bad_argument);
  if (v == nullptr) return;
  char* buffer = nullptr;
  char* end = nullptr;
  int capacity = 0;
  chain list = ch_create();
  if (list == nullptr) {
    value_destroy(v);
    return;
  }
  bool built = build_names_query(v, &buffer, &end, &capacity);
  if (built && buffer == nullptr) built = names_query_append("*.*", &buffer, &end, &capacity);
  if (built && context != nullptr) {
    NameVector names;
    const bool answered = (context->*row.ask)(buffer, &names);
    delete_buffer(buffer);
    buffer = nullptr;
    if (answered) append_names(list, names);
  }
  delete_buffer(buffer);
  value_assign_list(v, list);
}

void state_list(const StateQuery& row, Value* v, EvalContext* context) noexcept {
  ZV_CHECK(v != nullptr && value_okay(v), row.bad_argument);
  if (v == nullptr) return;
  chain list = ch_create();
  if (list == nullptr) {
    value_destroy(v);
    return;
  }
  NameVector names;
  if (context != nullptr && (context->*row.ask)(&names)) append_names(list, names);
  value_assign_list(v, list);
}

}  // namespace

extern "C" {

void value_defined(Value* v, EvalContext* context) noexcept {
  ZV_CHECK(v != nullptr && value_okay(v), "!!! value_defined: bad argument");
  if (v != nullptr) defined(v, context);
}

void value_variables(Value* v, EvalContext* context) noexcept {
  ZV_CHECK(v != nullptr && value_okay(v), "!!! value_variables: bad argument");
  if (v != nullptr) variables(v, context);
}

void value_query_variables(Value* v, EvalContext* context) noexcept {
  ZV_CHECK(v != nullptr && value_okay(v), "!!! value_query_variables: bad argument");
  if (v != nullptr) query_variables(v, context);
}

uint8_t value_build_names_query(Value* v, char** buffer, char** end, int* capacity) noexcept {
  if (v == nullptr || buffer == nullptr || end == nullptr || capacity == nullptr) return 0;
  return build_names_query(v, buffer, end, capacity) ? 1 : 0;
}

void value_destroy_names_query(char* buffer) noexcept { delete_buffer(buffer); }

void value_specgroups_by_var(Value* v, EvalContext* context) noexcept {
  by_var(kByVar[kSpecgroups], v, context);
}
void value_measurements_by_var(Value* v, EvalContext* context) noexcept {
  by_var(kByVar[kMeasurements], v, context);
}
void value_connections_by_var(Value* v, EvalContext* context) noexcept {
  by_var(kByVar[kConnections], v, context);
}
void value_aliases_by_var(Value* v, EvalContext* context) noexcept {
  by_var(kByVar[kAliases], v, context);
}

void value_active_conn(Value* v, EvalContext* context) noexcept {
  state_list(kState[kActiveConn], v, context);
}
void value_inactive_conn(Value* v, EvalContext* context) noexcept {
  state_list(kState[kInactiveConn], v, context);
}
void value_active_specgroups(Value* v, EvalContext* context) noexcept {
  state_list(kState[kActiveSpecgroups], v, context);
}
void value_inactive_specgroups(Value* v, EvalContext* context) noexcept {
  state_list(kState[kInactiveSpecgroups], v, context);
}
void value_active_meas(Value* v, EvalContext* context) noexcept {
  state_list(kState[kActiveMeas], v, context);
}
void value_inactive_meas(Value* v, EvalContext* context) noexcept {
  state_list(kState[kInactiveMeas], v, context);
}

}  // extern "C"
