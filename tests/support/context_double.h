// A test double of the evaluation context: it answers from tables the test fills and
// records every question it is asked, so tests can check what was (not) resolved.
#ifndef ZV_TESTS_SUPPORT_CONTEXT_DOUBLE_H
#define ZV_TESTS_SUPPORT_CONTEXT_DOUBLE_H

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <zinvalue/zinvalue.h>

namespace zvtest {

class ContextDouble : public EvalContext {
 public:
  ContextDouble() = default;
  ContextDouble(const ContextDouble&) = delete;
  ContextDouble& operator=(const ContextDouble&) = delete;
  ~ContextDouble() {
    for (auto& entry : values_) value_destroy(&entry.second);
  }

  // The context takes over what v holds; v is left undefined.
  void define(const std::string& name, Value* v) {
    auto [it, fresh] = values_.try_emplace(name);
    if (!fresh) value_destroy(&it->second);
    it->second = *v;
    value_init(v);
  }
  void define_int(const std::string& name, int n) {
    Value v;
    value_init(&v);
    value_assign_int(&v, n);
    define(name, &v);
  }
  void define_real(const std::string& name, double x, int ptype = 0, int uom = 0) {
    Value v;
    value_init(&v);
    value_assign_double(&v, x, ptype, uom);
    define(name, &v);
  }
  void define_string(const std::string& name, const char* text) {
    Value v;
    value_init(&v);
    value_assign_string(&v, strdup(text));
    define(name, &v);
  }
  void define_id(const std::string& name, const char* text) {
    Value v;
    value_init(&v);
    value_assign_id(&v, strdup(text));
    define(name, &v);
  }
  void define_logical(const std::string& name, bool flag) {
    Value v;
    value_init(&v);
    value_assign_logical(&v, flag ? 1 : 0);
    define(name, &v);
  }
  // What identifier_type answers for name (as an identifier).
  void define_type(const std::string& name, const std::string& type) { types_[name] = type; }

  // Every name resolve_identifier was asked for, in order.
  std::vector<std::string> resolved;
  // Every name identifier_type was asked for, in order.
  std::vector<std::string> typed;

  void resolve_identifier(const char* name, Value* result) override {
    resolved.emplace_back(name);
    auto it = values_.find(name);
    if (it != values_.end()) value_copy(&it->second, result);
  }
  void identifier_type(const char* name, Value* type) override {
    typed.emplace_back(name);
    auto it = types_.find(name);
    if (it != types_.end()) value_assign_id(type, strdup(it->second.c_str()));
  }

 private:
  std::map<std::string, Value> values_;
  std::map<std::string, std::string> types_;
};

}  // namespace zvtest

#endif
