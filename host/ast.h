// The parsed form of a script: expressions and statements as a tree the evaluator walks.
// Literals and plain identifiers carry their Value, built once at parse time and only read
// afterwards, so evaluating them costs nothing but a pointer.
#ifndef ZINSH_AST_H
#define ZINSH_AST_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <zinvalue/zinvalue.h>

#include "packed.h"

namespace zinsh {

struct Builtin;
struct StoredList;

// Where a plain name was last found: the record its parameter's table entry holds, good as
// long as the scopes' generation is still the one noted (no table visible from the use has
// gained or lost a name since). A generation of 0 is never current.
struct NameCache {
  mutable unsigned long generation = 0;
  mutable Value* record = nullptr;
  // The list the shell keeps for the name, or none, noted at list_generation: a name only
  // comes to hold a kept list, or loses one, when the generation moves on, so no list is an
  // answer to keep as well.
  mutable unsigned long list_generation = 0;
  mutable StoredList* list = nullptr;
};

enum class Op {
  kOr, kAnd, kNot,
  kLess, kGreater, kEqual, kNotEqual, kLessEqual, kGreaterEqual,
  kRange, kConcat,
  kChangeUom, kCoerceUom,  // # and ##
  kAdd, kSubtract, kMultiply, kDivide, kNegate,
  kPower,
};

enum class ExprKind {
  kLiteral,     // constant: numbers, strings, bare units, TRUE and FALSE
  kIdentifier,  // constant identifier value; with '&' references, expanded when evaluated
  kList,        // [a, b, ...]
  kUnary,       // -x, not x
  kBinary,      // every two-operand operator, the range included
  kCall,        // built-in(args), or a function of the script when builtin is null
};

struct Expr {
  ExprKind kind;
  Op op = Op::kAdd;
  int line = 0, column = 0;          // of the operator, the call's name or the literal
  // Where the expression stands in the source text (byte offsets, end excluded), so that a
  // runtime error can quote what the engineer wrote. outer_* takes in the brackets around it.
  uint32_t begin = 0, end = 0, outer_begin = 0, outer_end = 0;
  int height = 1;                    // levels of the tree below and including this node
  std::string text;                  // identifier text as written; a call's name
  bool has_reference = false;        // identifier text holds '&'
  bool bracketed = false;            // written in ( ), as the unit of # (expr)
  mutable Value constant;            // literal or plain identifier, owned; read only but
                                     // for a unit literal read again
  // A number with a unit is read again when the ambient pressure has changed since it was
  // read, since a gauge unit counts from the ambient pressure of the moment.
  std::string unit_literal;          // its text, for a number with a unit
  mutable double read_at_ambient = 0;
  const Builtin* builtin = nullptr;  // for calls
  NameCache name;                    // a plain identifier's parameter record
  // A unit written after # or ## as a constant, located once: the located ptype and unit
  // (unit 0: not located yet, or the text names no unit and is read each time).
  mutable int unit_ptype = 0, unit_uom = 0;
  std::vector<std::unique_ptr<Expr>> operands;
  std::unique_ptr<PackedItems> packed;  // a list's items, when all are constants; else null

  explicit Expr(ExprKind k) : kind(k) { value_init(&constant); }
  ~Expr() { value_destroy(&constant); }
  Expr(const Expr&) = delete;
  Expr& operator=(const Expr&) = delete;
};
using ExprPtr = std::unique_ptr<Expr>;

enum class StmtKind {
  kAssign,    // NAME = expr
  kLocal,     // local NAME [= expr]
  kUndef,     // undef NAME
  kShow,      // show | show local
  kPrint,     // print expr, ...   and a bare expression
  kWrite,     // write PIPE, expr, ...
  kIf,        // if expr then ... [else ...] end
  kWhile,     // while expr do ... end
  kDo,        // do ... end
  kFor,       // for NAME in expr do ... end
  kBreak,     // break
  kContinue,  // continue
  kFunction,  // function NAME(A, B) ... end
  kReturn,    // return [expr]
  kQuit,      // quit
  kExit,      // exit [expr]
  kStrict,    // strict on | off
  kDigits,    // digits expr
  kHelp,      // help [TOPIC]
  kUnits,     // units | units PTYPE
};

struct Stmt;
using StmtPtr = std::unique_ptr<Stmt>;
using Block = std::vector<StmtPtr>;

// A function of the script. Its body outlives the text it was parsed from, which it keeps
// for the runtime errors that quote it.
struct Function {
  std::string name;
  std::vector<std::string> params;
  Block body;
  int line = 0;
  std::shared_ptr<const std::string> text;
  std::string source;  // the script's name, set when the function is defined
  int first_line = 1;  // the text's first line in that script (an entry at the prompt)
};

struct Stmt {
  StmtKind kind;
  int line = 0, column = 0;
  int op_line = 0, op_column = 0;   // of '=' in an assignment
  std::string name;                 // assigned, local or undefined name; units' ptype;
                                    // the loop's name; help's topic
  bool has_reference = false;       // name holds '&'
  bool local_only = false;          // show local; strict on
  bool appends = false;             // NAME = NAME // expr: may grow NAME's list in place
  // An assignment's shape, found at its first run (the tree alone decides it): which of the
  // interpreter's ways of storing a value where it stands may take it.
  enum class Shape : unsigned char { kUnknown, kOperands, kText, kSum, kGeneral };
  mutable Shape shape = Shape::kUnknown;
  NameCache target;                 // the record of the assigned name, or of the loop's
  std::vector<ExprPtr> exprs;       // value, condition, print list (pipe first for write)
  Block body, otherwise;
  std::shared_ptr<Function> function;

  explicit Stmt(StmtKind k) : kind(k) {}
};

}  // namespace zinsh

#endif
