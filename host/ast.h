// The parsed form of a script: expressions and statements as a tree the evaluator walks.
// Literals and plain identifiers carry their Value, built once at parse time and only read
// afterwards, so evaluating them costs nothing but a pointer.
#ifndef ZINSH_AST_H
#define ZINSH_AST_H

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include <zinvalue/zinvalue.h>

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
  kList,        // [a, b, ...]: its operands, or its packed constants
  kUnary,       // -x, not x
  kBinary,      // every two-operand operator, the range included
  kCall,        // built-in(args)
};

// The constant items of a list literal, packed: a number as its Number, a logical as a byte,
// a string or an identifier as its text. A tree node costs some 300 bytes an item, so a
// 10 MB line of numbers would not parse; packed, an item costs 25 bytes or its text.
class PackedItems {
 public:
  // Packs a copy of a number, logical, string or identifier record; false for any other.
  bool add(const Value& v) {
    switch (v.type) {
      case VALUE_NUMBER: {
        char raw[sizeof(Number)];
        std::memcpy(raw, &v.number, sizeof raw);
        bytes_.push_back(static_cast<char>(v.type));
        bytes_.insert(bytes_.end(), raw, raw + sizeof raw);
        break;
      }
      case VALUE_LOGICAL:
        bytes_.push_back(static_cast<char>(v.type));
        bytes_.push_back(static_cast<char>(v.logical != 0));
        break;
      case VALUE_STRING:
      case VALUE_IDENTIFIER:
        if (v.text == nullptr) return false;
        bytes_.push_back(static_cast<char>(v.type));
        bytes_.insert(bytes_.end(), v.text, v.text + std::strlen(v.text) + 1);
        break;
      default:
        return false;
    }
    ++count_;
    return true;
  }
  size_t size() const { return count_; }
  // Calls each(Value*) for every item in order with a new heap record, which each then
  // owns; null when the heap has no room for one.
  template <typename Each>
  void unpack(Each&& each) const {
    std::string text;
    for (auto at = bytes_.begin(); at != bytes_.end();) {
      int type = *at++;
      auto* v = static_cast<Value*>(std::malloc(sizeof(Value)));
      if (v) value_init(v);
      if (type == VALUE_NUMBER) {
        char raw[sizeof(Number)];
        std::copy(at, at + sizeof raw, raw);
        at += sizeof raw;
        Number n;
        std::memcpy(&n, raw, sizeof n);
        if (v) value_assign_number(v, &n);
      } else if (type == VALUE_LOGICAL) {
        if (v) value_assign_logical(v, *at);
        ++at;
      } else {
        text.clear();
        while (*at != '\0') text += *at++;
        ++at;
        char* copy = v ? strdup(text.c_str()) : nullptr;
        if (copy && type == VALUE_STRING) value_assign_string(v, copy);
        if (copy && type == VALUE_IDENTIFIER) value_assign_id(v, copy);
      }
      each(v);
    }
  }

 private:
  std::deque<char> bytes_;
  size_t count_ = 0;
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
