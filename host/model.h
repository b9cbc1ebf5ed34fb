// The process model the shell's context answers from: variables with their values, and the
// specification groups, measurements, connections and aliases that go with them. It is read
// from a plain text file (see the README) or from the example compiled into the shell.
#ifndef ZINSH_MODEL_H
#define ZINSH_MODEL_H

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <zinvalue/zinvalue.h>

namespace zinsh {

enum class ObjectKind { kSpecGroup, kMeasurement, kConnection };

class Model final : public VariableDirectory {
 public:
  Model() = default;
  ~Model();
  Model(const Model&) = delete;
  Model& operator=(const Model&) = delete;

  // Reads the model text; on a bad line leaves error as "FILE:LINE: expected ..." and
  // returns false (the model is then empty).
  bool load(std::string_view text, const std::string& file_name, std::string& error);

  // Directory entries: one per variable, one per index of an indexed variable (TRAY.T[3]).
  int entry_count() const { return static_cast<int>(entries_.size()); }
  const std::string& entry_name(int index) const { return entries_[index].name; }

  // A variable's entries by name: FEED.T, TRAY.T (all its indexes), TRAY.T[3],
  // TRAY.T[2..5], or an alias of one of them. False when the name is none of these.
  bool entries_of(const std::string& name, int& first, int& last) const;
  bool is_variable(const std::string& name) const;
  // The value a variable name stands for: an entry's value, or a list of the values of an
  // indexed variable's entries. False when the name is no variable.
  bool read(const std::string& name, Value* out);
  // Sets every entry the name stands for to a copy of value; false when it is no variable.
  bool assign(const std::string& name, Value* value);

  // "SPECGROUP", "MEASUREMENT", "CONNECTION", "ALIAS", "VARIABLE", or null.
  const char* kind_of(const std::string& name) const;

  // Objects of a kind that go with a variable matching one of the query's names (glob
  // patterns, in "name=A or name=B" form), in model order.
  void objects_by_query(ObjectKind kind, const char* query, NameVector* names) const;
  void aliases_by_query(const char* query, NameVector* names) const;
  void objects_by_state(ObjectKind kind, bool active, NameVector* names) const;

  // Every name a script may write, for completion.
  std::vector<std::string> names() const;

  // VariableDirectory
  void name_of(int index, VariableNameRecord* record, int flag) override;
  VariableSet* find_variables(const char* query) override;

 private:
  struct Entry {
    std::string name;
    Value value;
  };
  struct Variable {
    std::string name;
    int first, last;  // entries
  };
  struct Object {
    ObjectKind kind;
    std::string name;
    bool active;
    std::vector<std::string> variables;
  };
  struct Alias {
    std::string name, target;  // once loaded, target is a variable, never another alias
    std::string written;       // the target as the file gives it, for messages
    int line;                  // where it is defined, for what is wrong with its target
  };

  void clear();
  std::string resolve_alias(const std::string& name) const;
  // Variable names (entry names and indexed names) matching any name of a query.
  static std::vector<std::string> query_patterns(const char* query);
  bool matches(const std::vector<std::string>& patterns, const std::vector<std::string>& vars) const;

  std::vector<Entry> entries_;
  std::vector<Variable> variables_;
  std::vector<Object> objects_;
  std::vector<Alias> aliases_;
  std::unordered_map<std::string, int> entry_by_name_, variable_by_name_, alias_by_name_,
      object_by_name_;
};

// The example plant compiled into the shell (the same text as examples/plant.zm).
extern const char kBuiltinModel[];
inline constexpr const char kBuiltinModelName[] = "<built-in model>";

}  // namespace zinsh

#endif
