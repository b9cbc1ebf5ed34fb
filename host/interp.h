// Runs parsed statements. Every value lives in a Value record and every operation on one is
// a call into the library; the interpreter only decides which call to make, and says so
// when a call fails on operands that were fine.
#ifndef ZINSH_INTERP_H
#define ZINSH_INTERP_H

#include <csignal>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include <zinvalue/zinvalue.h>

#include "ast.h"
#include "builtins.h"
#include "context.h"
#include "describe.h"
#include "model.h"
#include "parser.h"
#include "scopes.h"

namespace zinsh {

// Set by the interactive shell's SIGINT handler: loops stop at their next test.
extern volatile std::sig_atomic_t g_interrupted;

// Calls of the script's functions nest at most this deep.
inline constexpr int kMaxCallDepth = 200;
// A text or a list the shell will not build beyond, so that a runaway script meets a
// runtime error instead of the machine's memory limits.
inline constexpr size_t kMaxTextBytes = size_t{1} << 24;
inline constexpr size_t kMaxListItems = size_t{1} << 20;
// The most arguments a built-in read in place takes.
inline constexpr size_t kMaxReadInPlace = 3;

class Interpreter {
 public:
  // Prints go to out, which stays the caller's.
  Interpreter(Model& model, zinpipe out);
  ~Interpreter();
  Interpreter(const Interpreter&) = delete;
  Interpreter& operator=(const Interpreter&) = delete;

  // Runs the statements of a parsed text named source (which SCRIPT then reads);
  // first_line is the text's first line in it, for the positions of runtime errors.
  void run(const ParseResult& parsed, const std::string& source, int first_line = 1);
  // The same for statements whose text is not at hand: errors quote no expressions.
  void run(const Block& statements, const std::string& source);
  Scopes& scopes() { return scopes_; }
  Model& model() { return model_; }

  // The value of an expression. The result is either scratch or a record the tree owns
  // (a literal, a plain identifier), which the caller only reads.
  Value* eval(const Expr& e, Value* scratch);

  // --strict, and the statement strict on|off: the first runtime error ends the script.
  void set_strict(bool on) { strict_ = on; }
  // Runtime errors reported so far (exit status 3 when there were any).
  int runtime_errors() const { return errors_; }
  // quit or exit ran: nothing more is to run. exit_status() is exit's status, or -1.
  bool exit_requested() const { return exit_requested_; }
  int exit_status() const { return exit_status_; }
  // The script's functions, for completion and help.
  std::vector<std::string> function_names() const;
  bool has_function(const std::string& name) const { return functions_.count(name) != 0; }

  // The one place a runtime error is reported: "FILE:LINE:COLUMN: error: REASON" on the
  // history pipe the host had, followed by what the library wrote about it. It counts for
  // the exit status and, under strict, ends the script.
  void runtime_error(int line, int column, const std::string& reason);
  // Standard output cannot take what was printed: told once, at the print, and every script ends.
  void output_lost(int line, int column);

 private:
  struct Source {
    std::shared_ptr<const std::string> text;
    std::string name;
    int first_line = 1;
  };
  enum class Flow { kNext, kBreak, kContinue, kReturn };

  void run_statements(const Block& statements, const Source& source);
  Flow exec(const Stmt& s);
  // An if statement, out of line so that a block's loop keeps the small frame an
  // assignment needs; branch, its condition and its block, runs in exec_if's frame.
  [[gnu::noinline]] Flow exec_if(const Stmt& s);
  [[gnu::always_inline]] inline Flow branch(const Stmt& s);
  void exec_assign(const Stmt& s);
  [[noreturn, gnu::cold]] void nested_too_deep(const Stmt& s);
  Flow exec_block(const Block& block);
  Flow exec_statements(const Block& block);
  // eval's cases that do more than a lookup.
  Value* expand_identifier(const Expr& e, Value* scratch);
  Value* eval_list(const Expr& e, Value* scratch);
  Value* eval_unary(const Expr& e, Value* scratch);
  [[noreturn, gnu::cold]] void calls_too_deep(const Expr& e);
  // An owned copy of the expression's value in out.
  void eval_into(const Expr& e, Value* out);
  // As eval_into, with a top-level identifier replaced by what it names.
  void eval_resolved(const Expr& e, Value* out);
  // The truth of a condition; false with a report when it is neither TRUE nor FALSE.
  bool truth(const Expr& e, bool& ok);
  // A condition answered where its operands stand, as truth answers it (holds, and ok);
  // false when it cannot be, with nothing run. In truth's frame.
  [[gnu::always_inline]] inline bool condition_in_place(const Expr& e, bool& holds, bool& ok);
  // truth's answer from the condition's value; errors_ was before when it was evaluated.
  bool judged(const Expr& e, Value* value, int before, bool& ok);
  // True for an identifier that names a parameter or a model variable.
  bool names_value(const Value* v);
  // v, or for such an identifier what it names, resolved into scratch.
  Value* named_value(Value* v, Value* scratch);
  // Reads a number-with-unit literal's text again (the tree's own record).
  [[gnu::cold, gnu::noinline]] void reread(const Expr& e);
  Value* binary(const Expr& e, Value* out);
  // The comparison e of its evaluated operands.
  Value* compare(const Expr& e, Value* left, Value* right, Value* out);
  // The operand v of an arithmetic or comparison, evaluated from x; for a plain name of a
  // parameter holding a number, that number where it stands.
  Value* number_in_place(const Expr& x, Value* v);
  // For a plain name of an ordinary parameter that holds no list, its table entry's record
  // where it stands; null for any other expression.
  Value* parameter_record(const Expr& x);
  // The same when the record holds a value: what resolving the name gives.
  Value* resolved_record(const Expr& x);
  // A number literal, or a plain name of a parameter holding a number: the number where it
  // stands, with nothing to evaluate; null for anything else.
  [[gnu::always_inline]] inline Value* number_operand(const Expr& x);
  // The binary operation e on operands that need no evaluation (numbers and constant units),
  // computed as the library's operator computes it and written to out: false, with out
  // untouched, when it needs the operator itself (or its diagnosis).
  bool in_place(const Expr& e, Value* out);
  // NAME = TEXT and NAME = NAME // TEXT, NAME holding a text and TEXT a text that needs no
  // evaluation: NAME's own buffer takes the result. False, nothing changed, for anything else.
  bool text_in_place(const Stmt& s);
  // Which of the ways below an assignment can take, from its tree.
  static Stmt::Shape shape_of(const Stmt& s);
  // X = a op expr with a plain left operand and a right one to evaluate.
  void assign_sum(const Stmt& s);
  // What an assignment does with the value v it computed for name: the record kept where it
  // stands, a model variable's own rules, or the table's; and the report of a refusal.
  void store_assigned(const Stmt& s, const std::string& name, Value* v);
  // A string literal, or a plain name of a parameter whose record holds a text: the text's
  // record where it stands; null for anything else.
  Value* text_operand(const Expr& x);
  // A literal, or a plain name: its value is the tree's own record, with nothing to run.
  static bool stands_for_itself(const Expr& x);
  // left op right of the arithmetic node e, both evaluated, into out (or where the library
  // leaves it), with its diagnosis.
  Value* arithmetic_of(const Expr& e, Value* left, Value* right, Value* out);
  bool constant_unit(const Expr& e, int& ptype, int& uom);
  Value* concat(const Expr& e, Value* left, Value* right, Value* out);
  Value* call(const Expr& e, Value* out);
  Value* call_builtin(const Expr& e, Value* out);
  // call_builtin's way for a call that is not read in place: the argument list built.
  Value* call_listed(const Expr& e, Value* out);
  // The reading form of the call's built-in when the call has a count it takes; else null.
  ReadingCall reading_of(const Expr& e) const;
  // The records of the call's arguments where they stand (a literal's own, a parameter's
  // with a value); false when one needs evaluating. In its caller's frame, as is
  // read_in_place: a call read in place runs in one.
  [[gnu::always_inline]] inline bool records_in_place(const Expr& e, Value** records);
  // The report of a reading call that failed on the records it read.
  [[gnu::cold]] void read_refused(const Expr& e, Value* const* records, Value* out);
  Value* call_function(const Expr& e, Value* out);
  bool list_in_place(const Expr& e, Value* out);
  [[gnu::always_inline]] inline bool read_in_place(const Expr& e, ReadingCall reads, Value* out);
  // The name a statement writes to, with its & references expanded; empty when that fails.
  std::string target_name(const Stmt& s);
  void assign(const Stmt& s);
  bool assign_model(const Stmt& s, const std::string& name, Value* v);
  void print_values(zinpipe pipe, const std::vector<ExprPtr>& exprs, size_t first);
  void help(const Stmt& s);
  void units(const std::string& ptype_name);

  // Diagnosis of a failed operation.
  void check_binary(const Expr& e, Value* left, Value* right, Value* out);
  // What a report needs of an argument once the library has consumed it.
  struct ArgFacts {
    int type = VALUE_UNDEFINED;
    Number number{};    // a number's
    std::string name;   // an identifier's
    int items = 0;      // a list's length
    bool converts = true;  // converts to a number (asked of the functions of numbers only)
  };
  void facts_of(Value* v, bool numeric, ArgFacts& into);
  void check_call(const Expr& e, std::span<const ArgFacts> args, Value* out, const std::string& why);
  // True (after reporting it) when v is an identifier naming nothing.
  bool names_nothing(const Expr& at, const Value* v);
  bool names_nothing(const Expr& at, const std::string& name);
  // What an operand is once resolved: v itself or its value in scratch.
  Value* resolved(Value* v, Value* scratch);
  void report(const Expr& at, const std::string& reason);
  void report_at_start(const Expr& e, const std::string& reason);
  std::string text_of(const Expr& e) const;
  std::string messages();
  void drop_messages();
  bool has_messages();

  Model& model_;
  Scopes scopes_;
  ShellContext context_;
  zinpipe out_;
  zinpipe caught_;          // the library's messages while a script runs
  zinpipe history_ = nullptr;  // where reports go: the history pipe the host had
  const Source* source_ = nullptr;
  std::unordered_map<std::string, std::shared_ptr<Function>> functions_;
  Value return_value_;
  int digits_ = kDefaultDigits;
  int errors_ = 0;
  int last_print_line_ = 0, last_print_column_ = 0;  // of the text running
  bool output_lost_ = false;
  int call_depth_ = 0;
  int nesting_ = 0;
  bool strict_ = false;
  bool exit_requested_ = false;
  // The built-ins that read a parameter's kept list where it stands.
  const Builtin* elem_ = nullptr;
  const Builtin* list_num_ = nullptr;
  std::vector<ReadingCall> reading_;  // by the row of builtins(): its reading form, or null
  const Builtin* builtin_rows_ = nullptr;  // builtins().data()
  int exit_status_ = -1;
};

}  // namespace zinsh

#endif
