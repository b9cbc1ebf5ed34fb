// The built-in functions of the language: one row each, in the order help lists them.
#ifndef ZINSH_BUILTINS_H
#define ZINSH_BUILTINS_H

#include <span>
#include <string_view>

#include <zinvalue/zinvalue.h>

namespace zinsh {

// How the shell hands a call's arguments over. The library resolves identifiers itself
// where a conversion needs it, but a string conversion takes an identifier's own name, so
// functions that work on values get their top-level identifier arguments resolved first;
// functions that ask about names (typeof, defined, the model queries, files named by an
// identifier) get them as written.
// Files are named by a path string or by an identifier the library looks up in any case, so
// an identifier there is resolved only when it names a parameter or a model variable.
enum class Args { kResolved, kAsWritten, kResolvedWhenNamed };

struct Builtin {
  const char* name;
  const char* synopsis;     // as help shows it: "substr(s, pos[, len])"
  const char* description;  // one line
  Args args;
  // Takes the argument (undefined for none, the value for one, a list of them for more) and
  // leaves the result in the same record.
  void (*call)(Value* v, EvalContext* context);
};

std::span<const Builtin> builtins();
const Builtin* find_builtin(std::string_view name);

}  // namespace zinsh

#endif
