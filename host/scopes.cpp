#include "scopes.h"

namespace zinsh {

Scopes::~Scopes() {
  while (!frames_.empty()) leave();
}

void Scopes::enter() { frames_.push_back(Frame{}); }

void Scopes::leave() {
  if (frames_.back().table) param_destroy(frames_.back().table);
  frames_.pop_back();
}

ParamTable Scopes::innermost_table() {
  Frame& f = frames_.back();
  if (!f.table) f.table = param_init(1);
  return f.table;
}

ParamTable Scopes::owner(const char* name) {
  for (auto f = frames_.rbegin(); f != frames_.rend(); ++f) {
    int in_local = 0;
    if (f->table && param_defined(name, f->table, &in_local) && in_local) return f->table;
  }
  return nullptr;
}

bool Scopes::is_parameter(const char* name) {
  return owner(name) || param_defined(name, nullptr, nullptr);
}

bool Scopes::read(const char* name, Value* out) {
  ParamTable table = owner(name);
  if (!table && !param_defined(name, nullptr, nullptr)) return false;
  param_read(name, out, table, context_);
  return true;
}

void Scopes::read_unknown(const char* name, Value* out) {
  param_read(name, out, nullptr, context_);
}

void Scopes::set(const char* name, Value* value) { param_set(name, value, owner(name), context_); }

void Scopes::define_local(const char* name) {
  param_define_local(name, innermost_table(), context_);
}

void Scopes::undef(const char* name) { param_undef(name, owner(name)); }

void Scopes::show(zinpipe pipe, bool local_only) {
  param_show(pipe, local_only ? innermost_table() : nullptr);
}

std::vector<std::string> Scopes::names() {
  std::vector<std::string> out;
  auto collect = [](void* user, const char* name) {
    static_cast<std::vector<std::string>*>(user)->push_back(name);
    return 0;
  };
  param_iterate(&out, nullptr, collect);
  for (Frame& f : frames_) {
    if (f.table) param_iterate(&out, f.table, collect);
  }
  return out;
}

}  // namespace zinsh
