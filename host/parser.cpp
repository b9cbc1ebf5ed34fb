#include "parser.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <unordered_set>

#include "builtins.h"
#include "keywords.h"
#include "lexer.h"
#include "operators.h"

namespace zinsh {
namespace {

struct SyntaxError {
  Token at;
  std::string message;
};

bool is_lower(char c) { return c >= 'a' && c <= 'z'; }

bool is_logical(const std::string& word) { return word == kLogicals[0] || word == kLogicals[1]; }

// A name a parameter can have: a capital first, then capitals, digits and _.
bool is_parameter_name(const std::string& name) {
  if (name.empty() || name[0] < 'A' || name[0] > 'Z') return false;
  for (char c : name) {
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
  }
  return true;
}

class Parser {
 public:
  Parser(std::string_view text, const std::function<bool(const std::string&)>& known)
      : t_(text), known_(known) {}

  Block script() {
    Block out = block({});
    if (peek().kind != Tok::kEnd) fail("expected a statement");
    // Functions may be called before they are defined, so calls are checked once the
    // whole text is read.
    for (const Token& call : calls_) {
      if (!defined_.count(call.text) && !(known_ && known_(call.text))) {
        throw SyntaxError{call, cat("unknown function '", printable(call.text), "'")};
      }
    }
    return out;
  }

  void keep_text(const std::shared_ptr<const std::string>& text) { text_ = text; }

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

  const Token& peek(size_t ahead = 0) const { return t_.at(pos_ + ahead); }
  const Token& take() {
    const Token& tok = peek();
    if (tok.kind != Tok::kEnd && tok.kind != Tok::kError) {
      ++pos_;
      last_end_ = tok.end;
    }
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
    s->column = at.column;
    return s;
  }

  // Reads the block of an if, while, for, do or function up to its 'end'.
  void close_block(Block& into, const Token& opener, std::initializer_list<const char*> end_words) {
    ++blocks_;
    into = block(end_words);
    --blocks_;
    if (peek().kind == Tok::kEnd || peek().kind == Tok::kError) {
      fail(cat("expected 'end' to close '", opener.text, "' on line ", std::to_string(opener.line)));
    }
  }

  void loop_body(Block& into, const Token& opener) {
    ++loops_;
    close_block(into, opener, {"end"});
    --loops_;
  }

  StmtPtr statement() {
    const Token& first = peek();
    if (first.kind != Tok::kIdent) return expression_statement();
    const std::string& w = first.text;
    if (const Keyword* word = keyword(w)) {
      if (word->word == Word::kContinues) fail("expected a statement");
      return keyword_statement(*word);
    }
    if (!is_keyword(w) && is_op("=", 1)) {
      if (is_logical(w)) {
        throw SyntaxError{first, cat("'", w, "' is a logical and cannot be assigned")};
      }
      StmtPtr s = make(StmtKind::kAssign, first);
      s->name = take().text;
      s->has_reference = s->name.find('&') != std::string::npos;
      const Token& eq = take();
      s->op_line = eq.line;
      s->op_column = eq.column;
      s->exprs.push_back(expression());
      const Expr& value = *s->exprs[0];
      s->appends = !s->has_reference && value.kind == ExprKind::kBinary &&
                   value.op == Op::kConcat && !value.bracketed &&
                   value.operands[0]->kind == ExprKind::kIdentifier &&
                   !value.operands[0]->bracketed && value.operands[0]->text == s->name;
      return s;
    }
    // A lower-case word alone is a mistyped statement, never a name: a parameter starts
    // with a capital.
    if (!is_keyword(w) && is_lower(w[0]) && w.find_first_of(".&[") == std::string::npos) {
      Tok k = peek(1).kind;
      if (k == Tok::kNewline || k == Tok::kEnd) {
        throw SyntaxError{first, cat("unknown statement '", printable(w), "'")};
      }
    }
    return expression_statement();
  }

  // A statement that begins with a keyword.
  StmtPtr keyword_statement(const Keyword& word) {
    const StmtKind kind = word.kind;
    switch (kind) {
      case StmtKind::kIf:
      case StmtKind::kWhile:
      case StmtKind::kDo: {
        Nest nest(*this);
        Token opener = take();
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
        } else if (kind == StmtKind::kWhile) {
          loop_body(s->body, opener);
        } else {
          close_block(s->body, opener, {"end"});
        }
        take();  // end
        return s;
      }
      case StmtKind::kFor: {
        Nest nest(*this);
        Token opener = take();
        StmtPtr s = make(StmtKind::kFor, opener);
        s->name = name("for");
        if (!is_parameter_name(s->name)) {
          throw SyntaxError{t_.at(pos_ - 1), cat("expected a parameter name after 'for', found '",
                                                 printable(s->name), "'")};
        }
        expect_word("in", " after the name of 'for'");
        s->exprs.push_back(expression());
        expect_word("do", " after the list or range of 'for'");
        loop_body(s->body, opener);
        take();  // end
        return s;
      }
      case StmtKind::kBreak:
      case StmtKind::kContinue: {
        Token at = take();
        if (loops_ == 0) throw SyntaxError{at, cat("'", at.text, "' outside a loop")};
        return make(kind, at);
      }
      case StmtKind::kFunction:
        return function();
      case StmtKind::kReturn: {
        Token at = take();
        if (!in_function_) throw SyntaxError{at, "'return' outside a function"};
        StmtPtr s = make(StmtKind::kReturn, at);
        if (!ends_statement()) s->exprs.push_back(expression());
        return s;
      }
      case StmtKind::kQuit:
        return make(kind, take());
      case StmtKind::kExit: {
        StmtPtr s = make(kind, take());
        if (!ends_statement()) s->exprs.push_back(expression());
        return s;
      }
      case StmtKind::kStrict: {
        StmtPtr s = make(kind, take());
        if (!is_word("on") && !is_word("off")) fail("expected 'on' or 'off' after 'strict'");
        s->local_only = take().text == "on";
        return s;
      }
      case StmtKind::kDigits: {
        StmtPtr s = make(kind, take());
        s->exprs.push_back(expression());
        return s;
      }
      case StmtKind::kLocal:
      case StmtKind::kUndef: {
        StmtPtr s = make(kind, take());
        s->name = name(word.text);
        s->has_reference = s->name.find('&') != std::string::npos;
        if (s->kind == StmtKind::kLocal && is_op("=")) {
          const Token& eq = take();
          s->op_line = eq.line;
          s->op_column = eq.column;
          s->exprs.push_back(expression());
        }
        return s;
      }
      case StmtKind::kShow: {
        StmtPtr s = make(kind, take());
        if (is_word("local")) {
          take();
          s->local_only = true;
        }
        return s;
      }
      case StmtKind::kPrint:
      case StmtKind::kWrite: {
        bool is_write = kind == StmtKind::kWrite;
        StmtPtr s = make(kind, take());
        if (is_write || !ends_statement()) {
          s->exprs.push_back(expression());
          while (is_op(",")) {
            take();
            s->exprs.push_back(expression());
          }
        }
        return s;
      }
      case StmtKind::kHelp: {
        StmtPtr s = make(kind, take());
        const Token& topic = peek();
        if (!ends_statement() && (topic.kind == Tok::kIdent || topic.kind == Tok::kOp ||
                                  topic.kind == Tok::kString || topic.kind == Tok::kUnit)) {
          s->name = take().text;
        }
        return s;
      }
      case StmtKind::kUnits: {
        StmtPtr s = make(kind, take());
        if (peek().kind == Tok::kIdent && !is_keyword(peek().text)) {
          s->name = take().text;
          // A compound written bare, KG/H or W/M2-K: the tokens that touch each other are
          // one name.
          for (;;) {
            const Token& next = peek();
            bool joins = next.kind == Tok::kIdent || next.kind == Tok::kNumber ||
                         (next.kind == Tok::kOp && (next.text == "/" || next.text == "-" ||
                                                    next.text == "*" || next.text == "^"));
            if (!joins || next.begin != last_end_) break;
            s->name += take().text;
          }
        }
        // units search TEXT, and a unit's name that is no identifier: units 'KG/M2'
        if (s->name == "search" && (peek().kind == Tok::kIdent || peek().kind == Tok::kString))
          s->name += " " + take().text;
        else if (s->name.empty() && peek().kind == Tok::kString)
          s->name = take().text;
        return s;
      }
      default:
        break;
    }
    fail("expected a statement");
  }

  StmtPtr function() {
    Token opener = take();
    if (blocks_ > 0 || in_function_) {
      throw SyntaxError{opener, "a function is defined at the top level of a script only"};
    }
    const Token& name_token = peek();
    if (name_token.kind != Tok::kIdent || is_keyword(name_token.text)) {
      fail("expected a name after 'function'");
    }
    Token fn = take();
    if (fn.text.find_first_of(".&[") != std::string::npos || is_logical(fn.text)) {
      throw SyntaxError{fn, cat("'", printable(fn.text), "' cannot name a function")};
    }
    if (find_builtin(fn.text)) {
      throw SyntaxError{fn, cat("'", fn.text, "' is a built-in and cannot be redefined")};
    }
    StmtPtr s = make(StmtKind::kFunction, opener);
    auto f = std::make_shared<Function>();
    f->name = fn.text;
    f->line = opener.line;
    f->text = text_;
    expect_op("(", cat(" after the name of function '", fn.text, "'"));
    if (!is_op(")")) {
      for (;;) {
        const Token& p = peek();
        if (p.kind != Tok::kIdent || !is_parameter_name(p.text)) {
          fail(cat("expected a parameter name (a capital, then capitals, digits and _) in '",
                   fn.text, "('"));
        }
        if (std::find(f->params.begin(), f->params.end(), p.text) != f->params.end()) {
          throw SyntaxError{p, cat("'", p.text, "' is a parameter of '", fn.text, "' twice")};
        }
        f->params.push_back(take().text);
        if (!is_op(",")) break;
        take();
      }
    }
    expect_op(")", cat(" to close '", fn.text, "('"));
    in_function_ = true;
    int loops = loops_;
    loops_ = 0;
    close_block(f->body, opener, {"end"});
    loops_ = loops;
    in_function_ = false;
    take();  // end
    defined_.insert(f->name);
    s->name = f->name;
    s->function = std::move(f);
    return s;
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
    e->begin = e->outer_begin = at.begin;
    e->end = e->outer_end = at.end;
    return e;
  }
  // Stretches an expression's span to the last token read.
  ExprPtr spans_to_here(ExprPtr e) {
    e->end = e->outer_end = std::max(e->end, last_end_);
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
    e->begin = e->outer_begin = left->outer_begin;
    e->end = e->outer_end = right->outer_end;
    e->operands.push_back(std::move(left));
    e->operands.push_back(std::move(right));
    return e;
  }

  ExprPtr expression() {
    Nest nest(*this);
    return operators_from(kLevelOr);
  }

  // The operator the next token writes, as an infix or as a prefix operator, or null.
  const Operator* operator_here(bool prefix) const {
    const Token& tok = peek();
    if (tok.kind != Tok::kOp && tok.kind != Tok::kIdent) return nullptr;
    const Operator* row = operator_written(tok.text, prefix);
    // and, or, not are words; every other operator is punctuation.
    if (row && (tok.kind == Tok::kIdent) != is_word_operator(*row)) return nullptr;
    return row;
  }

  // An expression whose operators bind at the level or tighter, by precedence climbing over
  // the operator table. A prefix operator looser than the level is no operand here (1 ==
  // not X is an error, not X == 1 is not (X == 1)).
  ExprPtr operators_from(Level loosest) {
    ExprPtr left;
    // The tightest operator that may still take what is read so far as its left operand:
    // after A # KW, or after a range, an operator tighter than the one read stops the
    // expression instead of reaching into it.
    int tightest = kLevelPower;
    const Operator* prefix = operator_here(true);
    if (prefix && prefix->level >= loosest) {
      left = prefixed(*prefix);
      tightest = prefix->level;
    } else {
      left = primary();
    }
    while (const Operator* row = operator_here(false)) {
      if (row->level < loosest || row->level > tightest) break;
      // An operand read at a level no tighter than the operator's own nests as deep as the
      // chain is long (2 ^ 2 ^ ...), so it counts as nesting.
      std::optional<Nest> nest;
      if (row->operand <= row->level) nest.emplace(*this);
      Token at = take();
      ExprPtr right = row->shape == Shape::kInfixUnit ? unit_operand(at) : operators_from(row->operand);
      left = binary(row->op, at, std::move(left), std::move(right));
      tightest = row->shape == Shape::kInfixOnce ? row->level - 1 : row->level;
    }
    return left;
  }

  ExprPtr prefixed(const Operator& row) {
    Nest nest(*this);
    Token at = take();
    // A minus straight before a number literal belongs to the literal, so that -40 {C} is
    // read as the temperature it writes rather than as the negation of 40 {C} (which the
    // number service refuses for an absolute temperature). Not before ^: -2^2 is -(2^2).
    if (row.op == Op::kNegate && peek().kind == Tok::kNumber && !is_op("^", 1)) {
      Token literal = take();
      literal.text = negated(literal.text);
      return spans_to_here(number(literal, at));
    }
    ExprPtr e = node(ExprKind::kUnary, at);
    e->op = row.op;
    e->operands.push_back(operators_from(row.operand));
    return spans_to_here(measured(std::move(e)));
  }

  // What # and ## take on their right. A bare unit is an identifier value: # uses its text;
  // ## wants a string and says so.
  ExprPtr unit_operand(const Token& at) {
    const Token& next = peek();
    if (next.kind == Tok::kUnit) {
      ExprPtr unit = node(ExprKind::kLiteral, next);
      value_assign_id(&unit->constant, strdup(next.text.c_str()));
      take();
      return unit;
    }
    if (next.kind == Tok::kString || is_op("(")) return primary();
    fail(cat("expected a unit after '", at.text, "'"));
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
        if (is_logical(tok.text)) {
          ExprPtr e = node(ExprKind::kLiteral, tok);
          value_assign_logical(&e->constant, tok.text == kLogicals[0]);
          take();
          return e;
        }
        ExprPtr e = node(ExprKind::kIdentifier, tok);
        e->text = tok.text;
        e->has_reference = tok.text.find('&') != std::string::npos;
        if (!e->has_reference) value_assign_id(&e->constant, strdup(tok.text.c_str()));
        take();
        return e;
      }
      case Tok::kOp:
        if (tok.text == "(") {
          Token open = take();  // a copy: tokens far behind are released while e is read
          ExprPtr e = expression();
          expect_op(")", cat(" to close '(' on line ", std::to_string(open.line)));
          e->bracketed = true;
          e->outer_begin = open.begin;
          e->outer_end = last_end_;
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
    // Constant items are packed as they are read, until one is not a constant: the items
    // packed so far then become nodes again.
    auto packed = std::make_unique<PackedItems>();
    if (!is_op("]")) {
      for (;;) {
        ExprPtr item = expression();
        bool constant = (item->kind == ExprKind::kLiteral && item->unit_literal.empty()) ||
                        (item->kind == ExprKind::kIdentifier && !item->has_reference);
        bool packed_list = item->kind == ExprKind::kList && item->operands.empty();
        if (packed && packed_list) {
          packed->add_list(item->packed ? *item->packed : PackedItems());
        } else if (!packed || !constant || !packed->add(item->constant)) {
          if (packed) unpack(*packed, open, e->operands);
          packed.reset();
          e->operands.push_back(std::move(item));
        }
        if (!is_op(",")) break;
        take();
      }
    }
    expect_op("]", cat(" to close '[' on line ", std::to_string(open.line)));
    if (packed && packed->size() > 0) {
      packed->shrink();
      e->packed = std::move(packed);
    }
    return spans_to_here(measured(std::move(e)));
  }

  // The packed items as literal nodes at the list's bracket.
  static void unpack(const PackedItems& packed, const Token& at, std::vector<ExprPtr>& into) {
    into.reserve(packed.size() + 1);
    packed.unpack([&](Value* v) {
      // Nothing undefined is ever packed: an undefined item is one the heap had no room for.
      if (v != nullptr && v->type == VALUE_UNDEFINED) {
        std::free(v);
        v = nullptr;
      }
      if (v == nullptr) throw std::bad_alloc();
      // A list item is a list literal's constant as a literal node.
      ExprPtr e = node(v->type == VALUE_IDENTIFIER ? ExprKind::kIdentifier : ExprKind::kLiteral, at);
      e->constant = *v;
      std::free(v);
      if (e->kind == ExprKind::kIdentifier) e->text = e->constant.text;
      into.push_back(std::move(e));
    });
  }

  ExprPtr call() {
    Token fn = take();
    const Builtin* builtin = find_builtin(fn.text);
    if (!builtin) calls_.push_back(fn);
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
    return spans_to_here(measured(std::move(e)));
  }

  mutable TokenStream t_;
  const std::function<bool(const std::string&)>& known_;
  std::shared_ptr<const std::string> text_;
  size_t pos_ = 0;
  uint32_t last_end_ = 0;
  int depth_ = 0;
  int blocks_ = 0;  // open blocks around the statement being read
  int loops_ = 0;   // open loops, within the function being read
  bool in_function_ = false;
  std::vector<Token> calls_;  // calls of names that are no built-in
  std::unordered_set<std::string> defined_;
};

}  // namespace

namespace {

// The keywords gathered from the two tables: the statements' words and the word operators.
template <typename Visit>
constexpr void for_each_keyword(Visit visit) {
  for (const Keyword& row : kKeywords) {
    if (row.word != Word::kNone) visit(row.text);
  }
  for (const Operator& row : kOperators) {
    if (is_word_operator(row)) visit(row.text);
  }
}

constexpr size_t keyword_count() {
  size_t n = 0;
  for_each_keyword([&n](const char*) { ++n; });
  return n;
}

constexpr std::array<const char*, keyword_count()> kWords = [] {
  std::array<const char*, keyword_count()> words{};
  size_t n = 0;
  for_each_keyword([&](const char* word) { words[n++] = word; });
  return words;
}();

}  // namespace

std::span<const char* const> keywords() { return kWords; }

bool is_keyword(const std::string& word) {
  for (const char* k : kWords) {
    if (word == k) return true;
  }
  return false;
}

ParseResult parse(std::string_view text, const std::function<bool(const std::string&)>& known_function) {
  ParseResult result;
  auto shared = std::make_shared<const std::string>(text);
  result.text = shared;
  Parser parser(*shared, known_function);
  parser.keep_text(shared);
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
