// The script's parameters: the library's global table and one local table per open block.
// A name is looked up from the innermost block outwards, then globally.
#ifndef ZINSH_SCOPES_H
#define ZINSH_SCOPES_H

#include <string>
#include <vector>

#include <zinvalue/zinvalue.h>

namespace zinsh {

class Scopes {
 public:
  Scopes() = default;
  ~Scopes();
  Scopes(const Scopes&) = delete;
  Scopes& operator=(const Scopes&) = delete;

  void set_context(EvalContext* context) { context_ = context; }

  // A block begins and ends. Its table is made when the block first needs it.
  void enter();
  void leave();
  size_t depth() const { return frames_.size(); }

  bool is_parameter(const char* name);
  // Copies the parameter's value into out; false (out untouched) when no table holds it.
  bool read(const char* name, Value* out);
  // Reads a name no table holds, so that the library says so when it is no valid name.
  void read_unknown(const char* name, Value* out);
  // Assigns where the name is found (innermost local table first), else globally.
  void set(const char* name, Value* value);
  void define_local(const char* name);
  void undef(const char* name);
  void show(zinpipe pipe, bool local_only);
  // Every parameter name, for completion.
  std::vector<std::string> names();

 private:
  struct Frame {
    ParamTable table = nullptr;
  };
  ParamTable innermost_table();
  ParamTable owner(const char* name);

  EvalContext* context_ = nullptr;
  std::vector<Frame> frames_;
};

}  // namespace zinsh

#endif
