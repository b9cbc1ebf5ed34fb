/*
 * Keeps named values in one process-wide table and in tables that callers create and destroy; a
 * null handle means the process-wide one. Set, read and undefine use the local table only if it
 * already holds the name, so a name must be defined locally before a set can land there.
 */
#include "param_shim.h"

#include <map>
#include <string>

namespace zinsh::shim {
namespace {

struct Table {
  std::map<std::string, Value> entries;
  ~Table() {
    for (auto& e : entries) value_destroy(&e.second);
  }
};
Table* global() {
  static Table g;
  return &g;
}
Table* of(ParamTable t) { return t ? reinterpret_cast<Table*>(t) : global(); }

}  // namespace

ParamTable param_init(int) { return reinterpret_cast<ParamTable>(new Table); }
void param_destroy(ParamTable table) {
  Table* t = of(table);
  // A null handle resolved to the static table, which must not be deleted.
  if (table) delete t;
}
void param_set(const char* name, Value* value, ParamTable local, EvalContext*) {
  Table* t = local && of(local)->entries.count(name) ? of(local) : global();
  auto [it, fresh] = t->entries.try_emplace(name);
  if (fresh) value_init(&it->second);
  value_copy(value, &it->second);
}
void param_define_local(const char* name, ParamTable local, EvalContext*) {
  auto [it, fresh] = of(local)->entries.try_emplace(name);
  if (fresh) value_init(&it->second);
  // A name already present loses its value but keeps its entry, so later sets still land here.
  value_destroy(&it->second);
}
void param_read(const char* name, Value* result, ParamTable local, EvalContext*) {
  value_destroy(result);
  Table* t = local && of(local)->entries.count(name) ? of(local) : global();
  auto it = t->entries.find(name);
  if (it != t->entries.end()) value_copy(&it->second, result);
}
int param_defined(const char* name, ParamTable local, int* in_local) {
  *in_local = local && of(local)->entries.count(name) ? 1 : 0;
  return *in_local || global()->entries.count(name);
}
// Removes one entry at most: undefining a local X uncovers a global X.
void param_undef(const char* name, ParamTable local) {
  Table* t = local && of(local)->entries.count(name) ? of(local) : global();
  auto it = t->entries.find(name);
  if (it == t->entries.end()) return;
  value_destroy(&it->second);
  t->entries.erase(it);
}
int param_iterate(void* user_data, ParamTable local, int (*callback)(void*, const char*)) {
  int last = 0;
  // No result stops the walk: callbacks returning 1 then 0 give 0, as does an empty table. The
  // callback must not erase the entry being visited, which the loop still stands on.
  for (auto& e : of(local)->entries) last = callback(user_data, e.first.c_str());
  return last;
}
void param_show(zinpipe pipe, ParamTable local) {
  const char* word = local ? "locally" : "globally";
  Table* t = of(local);
  if (t->entries.empty()) {
    zinprintf(pipe, "There are no %s defined parameters\n", word);
    return;
  }
  zinprintf(pipe, "The following parameters are %s defined\n", word);
  for (auto& e : t->entries) zinprintf(pipe, "   %s\n", e.first.c_str());
}

}  // namespace zinsh::shim
