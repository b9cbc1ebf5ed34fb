// A test double of the host's model behind the evaluation context: variables by index, the
// variable directory and sets, and the ten name queries. Every call the library makes is
// written to one log, with the arguments and what the records held on arrival, so a test
// compares the whole conversation at once.
#ifndef ZV_TESTS_SUPPORT_MODEL_DOUBLE_H
#define ZV_TESTS_SUPPORT_MODEL_DOUBLE_H

#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <zinvalue/zinvalue.h>

#include "support/context_double.h"

namespace zvtest {

class ModelContext : public ContextDouble {
 public:
  ModelContext() : directory_(this), set_(this) {}

  // Every call, in order, such as "lookup_variable(FEED) leading 0" or "name_of(3, 1, 1)"
  // (index, the record's leading word on arrival, the flag).
  std::vector<std::string> calls;

  // ---- What the model answers ----
  std::vector<std::string> defined;                      // names is_defined accepts
  std::map<std::string, std::pair<int, int>> variables;  // lookup_variable: first, last
  std::map<int, std::string> names;                      // name_of: index -> name
  bool name_without_nul = false;  // name_of fills all 236 bytes with 'N', leaving no NUL
  int scribble_leading_word = 0;  // when not 0, name_of leaves this in the leading word
  bool has_set = true;            // find_variables gives the set (else null)
  int member_count_answer = 0;
  std::vector<int> members;       // index_at(i) -> members[i]
  bool answer = true;             // what slots 8 to 17 return
  std::vector<std::string> answer_names;  // what they put in the vector, true or false
  std::string last_query;                 // the whole text of the last by-query call

  // ---- The context's slots ----
  bool is_defined(const char* name) override {
    log(std::string("is_defined(").append(name).append(")"));
    for (const std::string& d : defined)
      if (d == name) return true;
    return false;
  }
  bool lookup_variable(const char* name, VariableInfo* info) override {
    log(std::string("lookup_variable(").append(name).append(") leading ").append(std::to_string(info->leading_word)));
    auto it = variables.find(name);
    if (it == variables.end()) return false;
    info->first_index = it->second.first;
    info->last_index = it->second.second;
    return true;
  }
  VariableDirectory* variable_directory() override {
    log("variable_directory");
    return &directory_;
  }
  bool specgroups_by_query(const char* q, NameVector* n) override { return named("specgroups_by_query", q, n); }
  bool measurements_by_query(const char* q, NameVector* n) override { return named("measurements_by_query", q, n); }
  bool connections_by_query(const char* q, NameVector* n) override { return named("connections_by_query", q, n); }
  bool aliases_by_query(const char* q, NameVector* n) override { return named("aliases_by_query", q, n); }
  bool active_connections(NameVector* n) override { return named("active_connections", nullptr, n); }
  bool inactive_connections(NameVector* n) override { return named("inactive_connections", nullptr, n); }
  bool active_specgroups(NameVector* n) override { return named("active_specgroups", nullptr, n); }
  bool inactive_specgroups(NameVector* n) override { return named("inactive_specgroups", nullptr, n); }
  bool active_measurements(NameVector* n) override { return named("active_measurements", nullptr, n); }
  bool inactive_measurements(NameVector* n) override { return named("inactive_measurements", nullptr, n); }

 private:
  class Directory : public VariableDirectory {
   public:
    explicit Directory(ModelContext* model) : model_(model) {}
    void name_of(int index, VariableNameRecord* record, int flag) override {
      model_->log(std::string("name_of(")
                      .append(std::to_string(index))
                      .append(", ")
                      .append(std::to_string(record->leading_word))
                      .append(", ")
                      .append(std::to_string(flag))
                      .append(")"));
      if (model_->name_without_nul) {
        std::memset(record->name, 'N', sizeof record->name);
      } else {
        auto it = model_->names.find(index);
        const std::string name = it == model_->names.end() ? "" : it->second;
        std::strncpy(record->name, name.c_str(), sizeof record->name - 1);
        record->name[sizeof record->name - 1] = '\0';
      }
      if (model_->scribble_leading_word != 0) record->leading_word = model_->scribble_leading_word;
    }
    VariableSet* find_variables(const char* query) override {
      model_->log(std::string("find_variables(").append(query).append(")"));
      return model_->has_set ? &model_->set_ : nullptr;
    }

   private:
    ModelContext* model_;
  };

  class Set : public VariableSet {
   public:
    explicit Set(ModelContext* model) : model_(model) {}
    void release() override { model_->log("release"); }
    int member_count() override {
      model_->log("member_count");
      return model_->member_count_answer;
    }
    int index_at(int position) override {
      model_->log(std::string("index_at(").append(std::to_string(position)).append(")"));
      return position >= 0 && position < static_cast<int>(model_->members.size()) ? model_->members[position] : -1;
    }

   private:
    ModelContext* model_;
  };

  // Large answers log only their first calls, so a test of 100 000 names stays cheap.
  void log(const std::string& call) {
    if (calls.size() < kLogLimit) calls.push_back(call);
  }
  static constexpr size_t kLogLimit = 64;

  bool named(const char* slot, const char* query, NameVector* out) {
    std::string call = slot;
    if (query) last_query = query;
    call.append("(").append(query ? query : "").append(")");
    if (!out->empty()) call += " handed a vector that is not empty";
    log(call);
    out->insert(out->end(), answer_names.begin(), answer_names.end());
    return answer;
  }

  Directory directory_;
  Set set_;
};

}  // namespace zvtest

#endif
