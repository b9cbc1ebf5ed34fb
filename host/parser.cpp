#include "parser.h"

#include <algorithm>
#include <cstring>

#include "builtins.h"
#include "lexer.h"

namespace zinsh {
namespace {

struct SyntaxError {
  Token at;
  std::string message;
};

// Words that begin or end statements and blocks, and the word operators: never names.
constexpr const char* kKeywords[] = {"if",    "then", "else", "end",  "while", "do",
                                     "local", "undef", "show", "print", "write", "help",
                                     "units", "and",  "or",   "not"};

bool is_keyword(const std::string& word) {
  for (const char* k : kKeywords) {
    if (word == k) return true;
  }
  return false;
}

class Parser {
 public:
  explicit Parser(std::string_view text) : t_(text) {}

  Block script() {
    Block out = block({});
    if (peek().kind != Tok::kEnd) fail("expected a statement");
    return out;
  }

 private:
  // Counts nesting on the way down, so brackets and blocks deeper than kMaxNesting stop
  // with a message instead of exhausting the stack.
  class Nest {
   public:
    explicit Nest(Parser& p) : p_(p) {
      if (++p_.depth_ > kMaxNesting) {
        p_.fail(cat("nesting deeper than ", std::to_string(kMaxNesting), " levels"));
      }
    }
    ~Nest() { --p_.depth_; }

   private:
    Parser& p_;
  };

  const Token& peek(size_t ahead = 0) const {
    return t_.at(pos_ + ahead);
  }
  const Token& take() {
    const Token& tok = peek();
    if (tok.kind != Tok::kEnd && tok.kind != Tok::kError) ++pos_;
    return tok;
  }
  [[noreturn]] void fail(const std::string& expected) {
    const Token& at = peek();
    if (at.kind == Tok::kError) throw SyntaxError{at, at.text};
    throw SyntaxError{at, cat(expected, ", found ", describe(at))};
  }
  bool is_op(const char* op, size_t ahead = 0) const {
    const Token& tok = peek(ahead);
    return tok.kind == Tok::kOp && tok.text == op;
  }
  bool is_word(const char* word) const {
    return peek().kind == Tok::kIdent && peek().text == word;
  }
  void expect_op(const char* op, const std::string& why) {
    if (!is_op(op)) fail(cat("expected '", std::string(op), "'", why));
    take();
  }
  void expect_word(const char* word, const std::string& why) {
    if (!is_word(word)) fail(cat("expected '", std::string(word), "'", why));
    take();
  }

  // Statements up to one of the end words (not taken), or to the end of the text.
  Block block(std::initializer_list<const char*> end_words) {
    Block out;
    for (;;) {
      while (peek().kind == Tok::kNewline) take();
      if (peek().kind == Tok::kEnd || peek().kind == Tok::kError) return out;
      for (const char* w : end_words) {
        if (is_word(w)) return out;
      }
      out.push_back(statement());
      Tok k = peek().kind;
      bool at_end_word = false;
      for (const char* w : end_words) at_end_word = at_end_word || is_word(w);
      if (k != Tok::kNewline && k != Tok::kEnd && !at_end_word) {
        fail("expected the end of the statement");
      }
    }
  }

  std::string name(const char* after) {
    const Token& tok = peek();
    if (tok.kind != Tok::kIdent || is_keyword(tok.text)) {
      fail(cat("expected a name after '", std::string(after), "'"));
    }
    return take().text;
  }

  StmtPtr make(StmtKind kind, const Token& at) {
    auto s = std::make_unique<Stmt>(kind);
    s->line = at.line;
    return s;
  }

  // Reads the block of an if, while or do up to its 'end'.
  void close_block(Block& into, const Token& opener, std::initializer_list<const char*> end_words) {
    into = block(end_words);
    if (peek().kind == Tok::kEnd || peek().kind == Tok::kError) {
      fail(cat("expected 'end' to close '", opener.text, "' on line ", std::to_string(opener.line)));
    }
  }

  StmtPtr statement() {
    const Token& first = peek();
    if (first.kind != Tok::kIdent) return expression_statement();
    const std::string& w = first.text;
    if (w == "if" || w == "while" || w == "do") {
      Nest nest(*this);
      Token opener = take();
      StmtKind kind = w == "if" ? StmtKind::kIf : w == "while" ? StmtKind::kWhile : StmtKind::kDo;
      StmtPtr s = make(kind, opener);
      if (kind != StmtKind::kDo) {
        s->exprs.push_back(expression());
        if (kind == StmtKind::kIf) {
          expect_word("then", " after the condition of 'if'");
        } else {
          expect_word("do", " after the condition of 'while'");
        }
      }
      if (kind == StmtKind::kIf) {
        close_block(s->body, opener, {"else", "end"});
        if (is_word("else")) {
          take();
          close_block(s->otherwise, opener, {"end"});
        }
      } else {
        close_block(s->body, opener, {"end"});
      }
      take();  // end
      return s;
    }
    if (w == "local" || w == "undef") {
      StmtPtr s = make(w == "local" ? StmtKind::kLocal : StmtKind::kUndef, take());
      s->name = name(w == "local" ? "local" : "undef");
      s->has_reference = s->name.find('&') != std::string::npos;
      if (s->kind == StmtKind::kLocal && is_op("=")) {
        take();
        s->exprs.push_back(expression());
      }
      return s;
    }
    if (w == "show") {
      StmtPtr s = make(StmtKind::kShow, take());
      if (is_word("local")) {
        take();
        s->local_only = true;
      }
      return s;
    }
    if (w == "print" || w == "write") {
      bool is_write = w == "write";
      StmtPtr s = make(is_write ? StmtKind::kWrite : StmtKind::kPrint, take());
      if (is_write || !ends_statement()) {
        s->exprs.push_back(expression());
        while (is_op(",")) {
          take();
          s->exprs.push_back(expression());
        }
      }
      return s;
    }
    if (w == "help") return make(StmtKind::kHelp, take());
    if (w == "units") {
      StmtPtr s = make(StmtKind::kUnits, take());
      if (peek().kind == Tok::kIdent && !is_keyword(peek().text)) s->name = take().text;
      // units search TEXT, and a unit's name that is no identifier: units 'KG/M2'
      if (s->name == "search" && (peek().kind == Tok::kIdent || peek().kind == Tok::kString))
        s->name += " " + take().text;
      else if (s->name.empty() && peek().kind == Tok::kString)
        s->name = take().text;
      return s;
    }
    if (w == "then" || w == "else" || w == "end") fail("expected a statement");
    if (!is_keyword(w) && is_op("=", 1)) {
      StmtPtr s = make(StmtKind::kAssign, first);
      s->name = take().text;
      s->has_reference = s->name.find('&') != std::string::npos;
      take();  // =
      s->exprs.push_back(expression());
      return s;
    }
    return expression_statement();
  }

  bool ends_statement() const {
    Tok k = peek().kind;
    return k == Tok::kNewline || k == Tok::kEnd || is_word("else") || is_word("end");
  }

  StmtPtr expression_statement() {
    StmtPtr s = make(StmtKind::kPrint, peek());
    s->exprs.push_back(expression());
    return s;
  }

  // ---- Expressions, loosest first ------------------------------------------------------

  static ExprPtr node(ExprKind kind, const Token& at) {
    auto e = std::make_unique<Expr>(kind);
    e->line = at.line;
    e->column = at.column;
    return e;
  }
  // The text of a literal with its minus (built up, since g++ 12 at -O3 takes an insert at
  // the front for an overlapping copy).
  static std::string negated(const std::string& text) {
    std::string out("-");
    out += text;
    return out;
  }
  static ExprPtr measured(ExprPtr e) {
    for (const ExprPtr& operand : e->operands) e->height = std::max(e->height, operand->height + 1);
    return e;
  }
  ExprPtr binary(Op op, const Token& at, ExprPtr left, ExprPtr right) {
    ExprPtr e = node(ExprKind::kBinary, at);
    e->height = std::max(left->height, right->height) + 1;
    if (e->height > kMaxExpressionDepth) {
      throw SyntaxError{at, cat("expression deeper than ", std::to_string(kMaxExpressionDepth),
                                " operators")};
    }
    e->op = op;
    e->operands.push_back(std::move(left));
    e->operands.push_back(std::move(right));
    return e;
  }

  ExprPtr expression() {
    Nest nest(*this);
    return logical_or();
  }

  ExprPtr logical_or() {
    ExprPtr left = logical_and();
    while (is_word("or")) {
      Token at = take();
      left = binary(Op::kOr, at, std::move(left), logical_and());
    }
    return left;
  }

  ExprPtr logical_and() {
    ExprPtr left = logical_not();
    while (is_word("and")) {
      Token at = take();
      left = binary(Op::kAnd, at, std::move(left), logical_not());
    }
    return left;
  }

  ExprPtr logical_not() {
    if (!is_word("not")) return comparison();
    Nest nest(*this);
    Token at = take();
    ExprPtr e = node(ExprKind::kUnary, at);
    e->op = Op::kNot;
    e->operands.push_back(logical_not());
    return measured(std::move(e));
  }

  ExprPtr comparison() {
    static const struct {
      const char* text;
      Op op;
    } kOps[] = {{"<", Op::kLess},       {">", Op::kGreater},      {"==", Op::kEqual},
                {"<>", Op::kNotEqual}, {"<=", Op::kLessEqual}, {">=", Op::kGreaterEqual}};
    ExprPtr left = range();
    for (;;) {
      const Op* found = nullptr;
      for (const auto& row : kOps) {
        if (is_op(row.text)) found = &row.op;
      }
      if (!found) return left;
      Op op = *found;
      Token at = take();
      left = binary(op, at, std::move(left), range());
    }
  }

  ExprPtr range() {
    ExprPtr left = concat();
    if (!is_op("..")) return left;
    Token at = take();
    return binary(Op::kRange, at, std::move(left), concat());
  }

  ExprPtr concat() {
    ExprPtr left = additive();
    while (is_op("//")) {
      Token at = take();
      left = binary(Op::kConcat, at, std::move(left), additive());
    }
    return left;
  }

  ExprPtr additive() {
    ExprPtr left = multiplicative();
    while (is_op("+") || is_op("-")) {
      Op op = is_op("+") ? Op::kAdd : Op::kSubtract;
      Token at = take();
      left = binary(op, at, std::move(left), multiplicative());
    }
    return left;
  }

  ExprPtr multiplicative() {
    ExprPtr left = unary();
    while (is_op("*") || is_op("/")) {
      Op op = is_op("*") ? Op::kMultiply : Op::kDivide;
      Token at = take();
      left = binary(op, at, std::move(left), unary());
    }
    return left;
  }

  ExprPtr unary() {
    if (!is_op("-")) return unit();
    Nest nest(*this);
    Token at = take();
    // A minus straight before a number literal belongs to the literal, so that -40 {C} is
    // read as the temperature it writes rather than as the negation of 40 {C} (which the
    // number service refuses for an absolute temperature). Not before ^: -2^2 is -(2^2).
    if (peek().kind == Tok::kNumber && !is_op("^", 1)) {
      Token literal = take();
      literal.text = negated(literal.text);
      return unit_operators(number(literal, at));
    }
    ExprPtr e = node(ExprKind::kUnary, at);
    e->op = Op::kNegate;
    e->operands.push_back(unary());
    return measured(std::move(e));
  }

  ExprPtr unit() { return unit_operators(power()); }

  ExprPtr unit_operators(ExprPtr left) {
    while (is_op("#") || is_op("##")) {
      Op op = is_op("#") ? Op::kChangeUom : Op::kCoerceUom;
      Token at = take();
      ExprPtr right;
      const Token& next = peek();
      if (next.kind == Tok::kUnit) {
        // A bare unit is an identifier value: # uses its text; ## wants a string and says so.
        right = node(ExprKind::kLiteral, next);
        value_assign_id(&right->constant, strdup(next.text.c_str()));
        take();
      } else if (next.kind == Tok::kString) {
        right = primary();
      } else if (is_op("(")) {
        right = primary();
      } else {
        fail(cat("expected a unit after '", at.text, "'"));
      }
      left = binary(op, at, std::move(left), std::move(right));
    }
    return left;
  }

  ExprPtr power() {
    ExprPtr base = primary();
    if (!is_op("^")) return base;
    Nest nest(*this);
    Token at = take();
    return binary(Op::kPower, at, std::move(base), unary_power());
  }

  // The exponent: right-associative, and may carry its own minus (2 ^ -1).
  ExprPtr unary_power() {
    if (!is_op("-")) return power();
    Nest nest(*this);
    Token at = take();
    if (peek().kind == Tok::kNumber && !is_op("^", 1)) {
      Token literal = take();
      literal.text = negated(literal.text);
      return number(literal, at);
    }
    ExprPtr e = node(ExprKind::kUnary, at);
    e->op = Op::kNegate;
    e->operands.push_back(unary_power());
    return measured(std::move(e));
  }

  // The literal's text becomes a number through the library's own coercion, once.
  ExprPtr number(const Token& literal, const Token& at) {
    ExprPtr e = node(ExprKind::kLiteral, at);
    Value text;
    value_init(&text);
    value_assign_string(&text, strdup(literal.text.c_str()));
    value_coerce(&text, &e->constant, VALUE_NUMBER, nullptr);
    value_destroy(&text);
    if (e->constant.type != VALUE_NUMBER) {
      throw SyntaxError{literal, cat("the number ", describe(literal), " is not understood")};
    }
    size_t brace = literal.text.find('{');
    if (brace != std::string::npos) {
      std::string unit = literal.text.substr(brace + 1, literal.text.size() - brace - 2);
      int ptype = 0, uom = 0;
      zinuom_locate(unit.c_str(), &ptype, &uom);
      if (uom == 0) throw SyntaxError{literal, cat("unknown unit '", printable(unit), "'")};
      e->unit_literal = literal.text;
      e->read_at_ambient = ptab_ambient_pressure;
    }
    return e;
  }

  ExprPtr primary() {
    const Token& tok = peek();
    switch (tok.kind) {
      case Tok::kNumber: {
        Token literal = take();
        return number(literal, literal);
      }
      case Tok::kString: {
        ExprPtr e = node(ExprKind::kLiteral, tok);
        value_assign_string(&e->constant, strdup(tok.text.c_str()));
        take();
        return e;
      }
      case Tok::kIdent: {
        if (is_keyword(tok.text)) fail("expected an expression");
        if (is_op("(", 1)) return call();
        ExprPtr e = node(ExprKind::kIdentifier, tok);
        e->text = tok.text;
        e->has_reference = tok.text.find('&') != std::string::npos;
        if (!e->has_reference) value_assign_id(&e->constant, strdup(tok.text.c_str()));
        take();
        return e;
      }
      case Tok::kOp:
        if (tok.text == "(") {
          take();
          ExprPtr e = expression();
          expect_op(")", cat(" to close '(' on line ", std::to_string(tok.line)));
          return e;
        }
        if (tok.text == "[") return list();
        break;
      default:
        break;
    }
    fail("expected an expression");
  }

  ExprPtr list() {
    Token open = take();
    ExprPtr e = node(ExprKind::kList, open);
    if (!is_op("]")) {
      e->operands.push_back(expression());
      while (is_op(",")) {
        take();
        e->operands.push_back(expression());
      }
    }
    expect_op("]", cat(" to close '[' on line ", std::to_string(open.line)));
    return measured(std::move(e));
  }

  ExprPtr call() {
    Token fn = take();
    const Builtin* builtin = find_builtin(fn.text);
    if (!builtin) throw SyntaxError{fn, cat("unknown built-in '", printable(fn.text), "'")};
    ExprPtr e = node(ExprKind::kCall, fn);
    e->builtin = builtin;
    e->text = fn.text;
    Token open = take();
    if (!is_op(")")) {
      e->operands.push_back(expression());
      while (is_op(",")) {
        take();
        e->operands.push_back(expression());
      }
    }
    expect_op(")", cat(" to close '", fn.text, "(' on line ", std::to_string(open.line)));
    return measured(std::move(e));
  }

  mutable TokenStream t_;
  size_t pos_ = 0;
  int depth_ = 0;
};

}  // namespace

ParseResult parse(std::string_view text) {
  ParseResult result;
  Parser parser(text);
  try {
    result.statements = parser.script();
  } catch (const SyntaxError& e) {
    result.ok = false;
    result.statements.clear();
    result.line = e.at.line;
    result.column = e.at.column;
    result.message = e.message;
    // Text that stops inside a block or an open bracket may go on in the next line.
    result.incomplete = e.at.kind == Tok::kEnd;
  }
  return result;
}

}  // namespace zinsh
