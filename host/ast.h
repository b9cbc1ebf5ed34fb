// The parsed form of a script: expressions and statements as a tree the evaluator walks.
// Literals and plain identifiers carry their Value, built once at parse time and only read
// afterwards, so evaluating them costs nothing but a pointer.
#ifndef ZINSH_AST_H
#define ZINSH_AST_H

#include <memory>
#include <string>
#include <vector>

#include <zinvalue/zinvalue.h>

#include "packed.h"

namespace zinsh {

struct Builtin;

enum class Op {
  kOr, kAnd, kNot,
  kLess, kGreater, kEqual, kNotEqual, kLessEqual, kGreaterEqual,
  kRange, kConcat,
  kAdd, kSubtract, kMultiply, kDivide, kNegate,
  kChangeUom, kCoerceUom,  // # and ##
  kPower,
};

enum class ExprKind {
  kLiteral,     // constant: numbers, strings, bare units
  kIdentifier,  // constant identifier value; with '&' references, expanded when evaluated
  kList,        // [a, b, ...]
  kUnary,       // -x, not x
  kBinary,      // every two-operand operator, the range included
  kCall,        // built-in(args)
};

struct Expr {
  ExprKind kind;
  Op op = Op::kAdd;
  int line = 0, column = 0;
  int height = 1;                    // levels of the tree below and including this node
  std::string text;                  // identifier text as written
  bool has_reference = false;        // identifier text holds '&'
  mutable Value constant;            // literal or plain identifier, owned; read only but
                                     // for a unit literal read again
  // A number with a unit is read again when the ambient pressure has changed since it was
  // read, since a gauge unit counts from the ambient pressure of the moment.
  std::string unit_literal;          // its text, for a number with a unit
  mutable double read_at_ambient = 0;
  const Builtin* builtin = nullptr;  // for calls
  std::vector<std::unique_ptr<Expr>> operands;
  std::unique_ptr<PackedItems> packed;  // a list's items, when all are constants; else null

  explicit Expr(ExprKind k) : kind(k) { value_init(&constant); }
  ~Expr() { value_destroy(&constant); }
  Expr(const Expr&) = delete;
  Expr& operator=(const Expr&) = delete;
};
using ExprPtr = std::unique_ptr<Expr>;

enum class StmtKind {
  kAssign,   // NAME = expr
  kLocal,    // local NAME [= expr]
  kUndef,    // undef NAME
  kShow,     // show | show local
  kPrint,    // print expr, ...   and a bare expression
  kWrite,    // write PIPE, expr, ...
  kIf,       // if expr then ... [else ...] end
  kWhile,    // while expr do ... end
  kDo,       // do ... end
  kHelp,     // help
  kUnits,    // units | units PTYPE
};

struct Stmt;
using StmtPtr = std::unique_ptr<Stmt>;
using Block = std::vector<StmtPtr>;

struct Stmt {
  StmtKind kind;
  int line = 0;
  std::string name;                 // assigned, local or undefined name; units' ptype
  bool has_reference = false;       // name holds '&'
  bool local_only = false;          // show local
  std::vector<ExprPtr> exprs;       // value, condition, print list (pipe first for write)
  Block body, otherwise;

  explicit Stmt(StmtKind k) : kind(k) {}
};

}  // namespace zinsh

#endif
