// Runs parsed statements. Every value lives in a Value record and every operation on one is
// a call into the library; the interpreter only decides which call to make.
#ifndef ZINSH_INTERP_H
#define ZINSH_INTERP_H

#include <csignal>

#include <zinvalue/zinvalue.h>

#include "ast.h"
#include "context.h"
#include "model.h"
#include "scopes.h"

namespace zinsh {

// Set by the interactive shell's SIGINT handler: loops stop at their next test.
extern volatile std::sig_atomic_t g_interrupted;

class Interpreter {
 public:
  // Prints go to out, which stays the caller's.
  Interpreter(Model& model, zinpipe out);
  ~Interpreter();
  Interpreter(const Interpreter&) = delete;
  Interpreter& operator=(const Interpreter&) = delete;

  // Runs the statements of the text named source (which SCRIPT then reads).
  void run(const Block& statements, const std::string& source);
  EvalContext* context() { return &context_; }
  Scopes& scopes() { return scopes_; }
  Model& model() { return model_; }

  // The value of an expression. The result is either scratch or a record the tree owns
  // (a literal, a plain identifier), which the caller only reads.
  Value* eval(const Expr& e, Value* scratch);

 private:
  void exec(const Stmt& s);
  void exec_block(const Block& block);
  // An owned copy of the expression's value in out.
  void eval_into(const Expr& e, Value* out);
  // As eval_into, with a top-level identifier replaced by what it names.
  void eval_resolved(const Expr& e, Value* out);
  bool truth(const Expr& e);
  // True for an identifier that names a parameter or a model variable.
  bool names_value(const Value* v);
  // v, or for such an identifier what it names, resolved into scratch.
  Value* named_value(Value* v, Value* scratch);
  // Reads a number-with-unit literal's text again (the tree's own record).
  void reread(const Expr& e);
  Value* binary(const Expr& e, Value* out);
  Value* call(const Expr& e, Value* out);
  // The name a statement writes to, with its & references expanded; empty when that fails.
  char* expand(const std::string& written);
  std::string target_name(const std::string& written, bool has_reference);
  void print_values(zinpipe pipe, const std::vector<ExprPtr>& exprs, size_t first);
  void help();
  void units(const std::string& ptype_name);

  Model& model_;
  Scopes scopes_;
  ShellContext context_;
  zinpipe out_;
};

}  // namespace zinsh

#endif
