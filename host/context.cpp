/*
 * Answers the library's questions about names during evaluation by passing them to the parameter
 * scopes and the model, keeping no results here. Value lookups go through resolve_identifier,
 * which expand_reference also uses after clearing its target. The query and state methods skip the
 * scopes and have the model fill the caller's name vector.
 */
#include "context.h"

#include <cstring>

namespace zinsh {

// A local parameter, then a global one, then a variable of the model.
void ShellContext::resolve_identifier(const char* name, Value* result) {
  // Short-circuiting sets the precedence: the model is read only when the scopes have no answer. A
  // null name leaves result untouched.
  if (!name || scopes_.read(name, result) || model_.read(name, result)) return;
  scopes_.read_unknown(name, result);
}

void ShellContext::identifier_type(const char* name, Value* type) {
  if (!name) return;
  const char* kind = scopes_.is_parameter(name) ? "PARAMETER" : model_.kind_of(name);
  // The value takes over the heap copy, so it must not be freed here. An unknown name leaves type
  // as it was.
  if (kind) value_assign_id(type, strdup(kind));
}

bool ShellContext::lookup_variable(const char* name, VariableInfo* info) {
  int first = 0, last = 0;
  // Only the model is asked, so a parameter of the same name does not hide the variable here; info
  // is written only on success.
  if (!name || !model_.entries_of(name, first, last)) return false;
  info->first_index = first;
  info->last_index = last;
  return true;
}

bool ShellContext::is_defined(const char* name) {
  return name && (scopes_.is_parameter(name) || model_.kind_of(name));
}

void ShellContext::expand_reference(const char* name, Value* value) {
  // Cleared first, so a null or empty name leaves no old value behind.
  value_destroy(value);
  if (name && *name) resolve_identifier(name, value);
}

bool ShellContext::specgroups_by_query(const char* query, NameVector* names) {
  model_.objects_by_query(ObjectKind::kSpecGroup, query, names);
  // True even when nothing matched; callers must look at names.
  return true;
}
bool ShellContext::measurements_by_query(const char* query, NameVector* names) {
  model_.objects_by_query(ObjectKind::kMeasurement, query, names);
  return true;
}
bool ShellContext::connections_by_query(const char* query, NameVector* names) {
  model_.objects_by_query(ObjectKind::kConnection, query, names);
  return true;
}
bool ShellContext::aliases_by_query(const char* query, NameVector* names) {
  model_.aliases_by_query(query, names);
  return true;
}
bool ShellContext::active_connections(NameVector* names) {
  // The flag picks the state: true lists active objects, false inactive ones.
  model_.objects_by_state(ObjectKind::kConnection, true, names);
  return true;
}
bool ShellContext::inactive_connections(NameVector* names) {
  model_.objects_by_state(ObjectKind::kConnection, false, names);
  return true;
}
bool ShellContext::active_specgroups(NameVector* names) {
  model_.objects_by_state(ObjectKind::kSpecGroup, true, names);
  return true;
}
bool ShellContext::inactive_specgroups(NameVector* names) {
  model_.objects_by_state(ObjectKind::kSpecGroup, false, names);
  return true;
}
bool ShellContext::active_measurements(NameVector* names) {
  model_.objects_by_state(ObjectKind::kMeasurement, true, names);
  return true;
}
bool ShellContext::inactive_measurements(NameVector* names) {
  model_.objects_by_state(ObjectKind::kMeasurement, false, names);
  return true;
}

}  // namespace zinsh
