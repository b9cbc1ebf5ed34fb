// The shell's evaluation context: what the library asks about names is answered from the
// parameter scopes first, then from the model.
#ifndef ZINSH_CONTEXT_H
#define ZINSH_CONTEXT_H

#include <zinvalue/zinvalue.h>

#include "model.h"
#include "scopes.h"

namespace zinsh {

class ShellContext final : public EvalContext {
 public:
  ShellContext(Model& model, Scopes& scopes) : model_(model), scopes_(scopes) {}

  void resolve_identifier(const char* name, Value* result) override;
  void identifier_type(const char* name, Value* type) override;
  bool lookup_variable(const char* name, VariableInfo* info) override;
  VariableDirectory* variable_directory() override { return &model_; }
  bool is_defined(const char* name) override;
  void expand_reference(const char* name, Value* value) override;
  bool specgroups_by_query(const char* query, NameVector* names) override;
  bool measurements_by_query(const char* query, NameVector* names) override;
  bool connections_by_query(const char* query, NameVector* names) override;
  bool aliases_by_query(const char* query, NameVector* names) override;
  bool active_connections(NameVector* names) override;
  bool inactive_connections(NameVector* names) override;
  bool active_specgroups(NameVector* names) override;
  bool inactive_specgroups(NameVector* names) override;
  bool active_measurements(NameVector* names) override;
  bool inactive_measurements(NameVector* names) override;

  // Linked parameters get the line of the statement running.
  int link_argument() override { return line_; }
  void set_line(int line) { line_ = line; }

 private:
  Model& model_;
  Scopes& scopes_;
  int line_ = 0;
};

}  // namespace zinsh

#endif
