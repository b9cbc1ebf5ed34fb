// The built-in functions of the language: one row each, in the order help lists them.
#ifndef ZINSH_BUILTINS_H
#define ZINSH_BUILTINS_H

#include <span>
#include <string>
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

// What a call's failure says: a function of numbers that gives a bad number is not
// defined for its argument; other functions only give no value.
enum class Gives { kNumber, kValue };

inline constexpr int kAnyCount = -1;

struct Builtin {
  const char* name;
  const char* synopsis;     // as help shows it: "substr(s, pos[, len])"
  const char* description;  // one line
  const char* example;      // a line that runs, for help NAME
  Args args;
  int min_args, max_args;   // max kAnyCount: no limit
  Gives gives;
  // Takes the argument (undefined for none, the value for one, a list of them for more) and
  // leaves the result in the same record. A function of the shell's own may leave in why
  // what made it refuse its arguments (said after the call as written when it begins with
  // ':'); the library's leave it empty.
  void (*call)(Value* v, EvalContext* context, std::string& why);
};

// The library's form of a built-in that reads its arguments where they stand and writes
// its result into a record of its own (the string functions that take text); null for the
// others. Same results and messages as the row's call.
using ReadingCall = void (*)(Value* const* args, int count, Value* result, EvalContext* context);
ReadingCall reading_call(const Builtin& b);

std::span<const Builtin> builtins();
const Builtin* find_builtin(std::string_view name);

// "sqrt takes 1 argument", "substr takes 2 or 3 arguments", ...
std::string arity_text(const Builtin& b);

}  // namespace zinsh

#endif
