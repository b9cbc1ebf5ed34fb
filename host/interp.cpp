#include "interp.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <iterator>
#include <strings.h>
#include <string>

#include "builtins.h"
#include "keywords.h"
#include "lexer.h"
#include "operators.h"
#include "units_cmd.h"
#include "value_slot.h"

namespace zinsh {

volatile std::sig_atomic_t g_interrupted = 0;

namespace {

std::string g_source;  // what SCRIPT reads: the name of the text being run

// Ways out of the statements running, past the expressions and calls between.
struct StopScript {};      // strict met an error, quit or exit ran, Ctrl-C
struct StopStatement {};   // calls nested too deep: the top-level statement ends

// Expressions, blocks and calls nest at most this deep in all, so that no script exhausts
// the stack however its functions call each other.
constexpr int kMaxNestingInAll = 2500;

bool failed(const Value* v) {
  return v->type == VALUE_UNDEFINED || (v->type == VALUE_NUMBER && v->number.is_bad);
}

double magnitude(const Number& n) { return n.is_integer ? n.ival : n.rval; }

// The record as value_assign_number and value_assign_logical leave it: what it held
// released, the payload written field by field into a cleared record.
// The record as value_destroy leaves one that is valid: released and cleared.
[[gnu::always_inline]] inline void clear(Value* v) {
  if (owns_nothing(*v))
    std::memset(static_cast<void*>(v), 0, sizeof *v);
  else
    value_destroy(v);
}

void store_number(Value* v, const Number& n) {
  clear(v);
  v->number.ival = n.ival;
  v->number.rval = n.rval;
  v->number.ptype = n.ptype;
  v->number.uom = n.uom;
  v->number.is_integer = n.is_integer;
  v->number.is_bad = n.is_bad;
  v->type = VALUE_NUMBER;
}

void store_logical(Value* v, bool flag) {
  clear(v);
  v->logical = flag ? 1 : 0;
  v->type = VALUE_LOGICAL;
}

// An integer as value_assign_int stores it.
Number whole_number(int n) { return Number{n, 0.0, static_cast<int16_t>(PTYPE_INTEGER), 0, 1, 0}; }

constexpr unsigned bit(Op op) { return 1u << static_cast<unsigned>(op); }

constexpr unsigned kArithmetic =
    bit(Op::kAdd) | bit(Op::kSubtract) | bit(Op::kMultiply) | bit(Op::kDivide) | bit(Op::kPower);
constexpr unsigned comparison_bits() {
  unsigned bits = 0;
  for (const Operator& row : kOperators) {
    if (is_comparison(row.op)) bits |= bit(row.op);
  }
  return bits;
}
constexpr unsigned kComparisons = comparison_bits();
constexpr unsigned kUnitOps = bit(Op::kChangeUom) | bit(Op::kCoerceUom);

// Whether Interpreter::in_place could take the node: an operator it computes, on operands
// with nothing to run. Asked first where most nodes are of another shape (a concatenation,
// a call as an operand), which then skip the call.
bool may_be_in_place(const Expr& e) {
  auto plain = [](const Expr& x) {
    return x.kind == ExprKind::kLiteral || (x.kind == ExprKind::kIdentifier && !x.has_reference);
  };
  const unsigned b = bit(e.op);
  if ((b & (kArithmetic | kComparisons | kUnitOps)) == 0 || !plain(*e.operands[0])) return false;
  return (b & kUnitOps) != 0 || plain(*e.operands[1]);
}


// An identifier an expression gave (an item elem read, a function's answer) is resolved by
// the library's operator through the context, which reads the parameter's record first: a
// record holding a number is that answer already.
Value* named_number(Scopes& scopes, Value* v) {
  if (v->type != VALUE_IDENTIFIER || !v->text || std::strchr(v->text, '&')) return v;
  Value* record = scopes.record_of_text(v->text);
  return record && record->type == VALUE_NUMBER ? record : v;
}

// elem(L, i) of a list the shell keeps, with an integer index that has nothing to evaluate
// (a literal, or a name whose record holds one) and an item at it: that item, where it
// stands; null for anything else, which the call itself then answers.
Value* kept_item(Scopes& scopes, const Builtin* elem, const Expr& e) {
  if (!elem || e.kind != ExprKind::kCall || e.builtin != elem || e.operands.size() != 2) {
    return nullptr;
  }
  const Expr& list_expr = *e.operands[0];
  const Expr& index = *e.operands[1];
  if (list_expr.kind != ExprKind::kIdentifier || list_expr.has_reference) return nullptr;
  StoredList* list = scopes.list_of(list_expr.text.c_str(), list_expr.name);
  if (!list) return nullptr;
  const Value* at = nullptr;
  if (index.kind == ExprKind::kLiteral && index.unit_literal.empty()) {
    at = &index.constant;
  } else if (index.kind == ExprKind::kIdentifier && !index.has_reference) {
    at = scopes.record_of(index.text.c_str(), index.name);
  }
  if (!at || at->type != VALUE_NUMBER) return nullptr;
  const Number& n = at->number;
  if (!n.is_integer || n.is_bad || n.ival < 1 || static_cast<size_t>(n.ival) > list->items.size()) {
    return nullptr;
  }
  return list->items[n.ival - 1];
}

// A cleared record appended to list, for an item evaluated into it once it is there; null
// when the heap has no room for it or the list none for its node.
Value* new_item(chain list) {
  auto* v = static_cast<Value*>(std::malloc(sizeof(Value)));
  if (!v) return nullptr;
  value_init(v);
  int before = ch_length(list);
  ch_addtoend(list, v);
  if (ch_length(list) == before) {
    std::free(v);
    return nullptr;
  }
  return v;
}

// Two whole numbers whose sum (or difference) is one, the commonest case (a counter, an
// index): the integer the number service writes for it, into r. False for a sum past the int
// range, and for every other pair, which are the service's.
[[gnu::always_inline]] inline bool whole_sum(const Number& a, const Number& b, bool subtract, Number& r) {
  if ((a.is_integer & b.is_integer) == 0 || (a.is_bad | b.is_bad) != 0) return false;
  const int64_t sum = subtract ? int64_t{a.ival} - b.ival : int64_t{a.ival} + b.ival;
  if (sum < INT32_MIN || sum > INT32_MAX) return false;
  r = Number{static_cast<int32_t>(sum), static_cast<double>(sum), static_cast<int16_t>(PTYPE_INTEGER), 0, 1, 0};
  return true;
}

// The magnitude the number service compares a plain number by (an integer, or a real with
// no ptype): false for a bad or a typed number, whose reading needs the service itself.
inline bool plain_magnitude(const Number& n, double& x) {
  if (n.is_bad) return false;
  if (n.is_integer) {
    x = n.ival;
    return true;
  }
  if (n.ptype != PTYPE_UNTYPED && n.ptype != PTYPE_INTEGER) return false;
  x = n.rval;
  return true;
}

// compare_numbers for numbers the number service has to read (typed, or bad).
[[gnu::noinline]] bool compare_by_service(Op op, const Number& a, const Number& b, bool& holds) {
  const bool less = qtLess(&a, &b) != 0;
  const bool greater = !less && qtGreater(&a, &b) != 0;
  const bool equal = !less && !greater && qtEqual(&a, &b) != 0;
  if (!less && !greater && !equal) return false;
  const Op asked = comparison_asked(op);
  const bool answer = asked == Op::kLess ? less : asked == Op::kGreater ? greater : equal;
  holds = is_negated(op) ? !answer : answer;
  return true;
}

// Whether a op b holds for the comparison op, as the library's operator answers it for two
// numbers; false (holds untouched) for a pair that is neither less, greater nor equal,
// which does not compare.
inline bool compare_numbers(Op op, const Number& a, const Number& b, bool& holds) {
  double x, y;
  if (plain_magnitude(a, x) && plain_magnitude(b, y)) {
    // Magnitudes that are ordered are less, greater or equal; the negations read as <=, >=
    // and <> then.
    if (std::isunordered(x, y)) return false;
    switch (op) {
      case Op::kLess: holds = x < y; return true;
      case Op::kGreater: holds = x > y; return true;
      case Op::kEqual: holds = x == y; return true;
      case Op::kNotEqual: holds = x != y; return true;
      case Op::kLessEqual: holds = x <= y; return true;
      case Op::kGreaterEqual: holds = x >= y; return true;
      default: return false;
    }
  }
  return compare_by_service(op, a, b, holds);
}

// The same out of line, for numbers(), whose arithmetic would otherwise carry its frame.
[[gnu::noinline]] bool compared_numbers(Op op, const Number& a, const Number& b, bool& holds) {
  return compare_numbers(op, a, b, holds);
}

// What the library's operator gives for two numbers, computed by the number service as the
// operator computes it: written to out, or false (out untouched) for a bad number or a pair
// that does not compare, which the operator itself and the diagnosis after it then take.
bool numbers(Op op, const Number& a, const Number& b, Value* out) {
  Number r;
  switch (op) {
    case Op::kAdd:
      if (whole_sum(a, b, false, r)) break;
      if (!qtAdd(&a, &b, &r)) return false;
      break;
    case Op::kSubtract:
      if (whole_sum(a, b, true, r)) break;
      if (!qtSub(&a, &b, &r)) return false;
      break;
    case Op::kMultiply:
      if (!qtMult(&a, &b, &r)) return false;
      break;
    case Op::kDivide:
      if (!qtDiv(&a, &b, &r)) return false;
      break;
    case Op::kPower:
      if (!qtPow(&a, &b, &r)) return false;
      break;
    default: {
      bool holds = false;
      if (!compared_numbers(op, a, b, holds)) return false;
      store_logical(out, holds);
      return true;
    }
  }
  store_number(out, r);
  return true;
}

// Leaves a block's scope on every way out.
class BlockScope {
 public:
  explicit BlockScope(Scopes& scopes, bool function_call = false) : scopes_(scopes) {
    scopes_.enter(function_call);
  }
  ~BlockScope() { scopes_.leave(); }
  BlockScope(const BlockScope&) = delete;
  BlockScope& operator=(const BlockScope&) = delete;

 private:
  Scopes& scopes_;
};

// Counts nesting on the way down and back up.
class Deeper {
 public:
  explicit Deeper(int& depth) : depth_(depth) { ++depth_; }
  ~Deeper() { --depth_; }
  Deeper(const Deeper&) = delete;
  Deeper& operator=(const Deeper&) = delete;

 private:
  int& depth_;
};

struct HelpRow {
  const char* topic;  // the word help TOPIC finds it by
  const char* syntax;
  const char* description;
  const char* example;
};

// Written after the operators in the listing: what they operate on.
const HelpRow kOperands[] = {
    {kLogicals[0], "2.5 {KG}  'text'  TRUE  NAME  [a, b]  (x)",
     "literals, logicals, identifiers, lists, grouping", "print [TRUE, 'a', 2.5 {KG}]"},
    {"&", "&NAME  &<name>", "parameter references inside an identifier", "print CASE&N"},
};

// The operator rows that one help entry tells of: the entry's row and the rows after it
// that have none of their own.
struct OperatorEntry {
  const Operator* first;
  const Operator* last;  // excluded
  std::string syntax;
};

std::vector<OperatorEntry> operator_entries() {
  std::vector<OperatorEntry> out;
  for (const Operator& row : kOperators) {
    if (row.description) {
      out.push_back({&row, &row + 1, row.syntax ? row.syntax : ""});
    } else {
      out.back().last = &row + 1;
    }
    if (!out.back().first->syntax) {
      if (!out.back().syntax.empty()) out.back().syntax += "  ";
      out.back().syntax += row.text;
    }
  }
  return out;
}

// The entry of an operator written so: of the row that has an entry of its own before the
// rows that belong to another's (- is negation, and + tells of the other -).
const OperatorEntry* operator_entry(const std::vector<OperatorEntry>& entries,
                                    const std::string& text) {
  for (const OperatorEntry& entry : entries) {
    if (text == entry.first->text) return &entry;
  }
  for (const OperatorEntry& entry : entries) {
    for (const Operator* row = entry.first; row != entry.last; ++row) {
      if (text == row->text) return &entry;
    }
  }
  return nullptr;
}

// The statement help tells of for the topic: a statement's own, or for a word within
// another's statement (then, end), that one's.
const Keyword* statement_entry(const std::string& topic) {
  for (const Keyword& row : kKeywords) {
    if (topic != row.text) continue;
    if (row.word != Word::kContinues) return &row;
    for (const Keyword& begun : kKeywords) {
      if (begun.word == Word::kBegins && begun.kind == row.kind) return &begun;
    }
  }
  return nullptr;
}

}  // namespace

Interpreter::Interpreter(Model& model, zinpipe out)
    : model_(model), context_(model, scopes_), out_(out), caught_(zinpipe_create_memory()) {
  value_init(&return_value_);
  elem_ = find_builtin("elem");
  list_num_ = find_builtin("list_num");
  builtin_rows_ = builtins().data();
  for (const Builtin& b : builtins()) {
    reading_.push_back(reading_call(b));
    // The reading forms take no more arguments than their records are found for.
    if (reading_.back() && (b.max_args == kAnyCount || b.max_args > static_cast<int>(kMaxReadInPlace))) {
      reading_.back() = nullptr;
    }
  }
  scopes_.set_context(&context_);
  scopes_.enter();  // the scripts' own scope, for local at the top level
  // Two read-only parameters of the shell's own, read through their getters: the script
  // running and the line of the statement (the context's link argument).
  if (!param_defined("SCRIPT", nullptr, nullptr)) {
    param_create_linked("SCRIPT", 1, VALUE_STRING, nullptr, [](Value* v, int) {
      value_assign_string(v, strdup(g_source.c_str()));
    });
  }
  if (!param_defined("LINE", nullptr, nullptr)) {
    param_create_linked("LINE", 1, VALUE_NUMBER, nullptr,
                        [](Value* v, int line) { value_assign_int(v, line); });
  }
}

Interpreter::~Interpreter() {
  value_destroy(&return_value_);
  zindestroy(caught_);
}

void Interpreter::run(const ParseResult& parsed, const std::string& source, int first_line) {
  Source s{parsed.text, source, first_line};
  run_statements(parsed.statements, s);
}

void Interpreter::run(const Block& statements, const std::string& source) {
  Source s{nullptr, source, 1};
  run_statements(statements, s);
}

void Interpreter::run_statements(const Block& statements, const Source& source) {
  if (exit_requested_) return;
  g_source = source.name;
  const Source* outer = source_;
  source_ = &source;
  // The library's messages are caught while the script runs, to go with the report of the
  // operation that drew them.
  zinpipe host_history = zinHisDev;
  history_ = host_history;
  zinHisDev = caught_;
  for (const StmtPtr& s : statements) {
    if (s->kind == StmtKind::kFunction) {
      s->function->source = source.name;
      s->function->first_line = source.first_line;
      functions_[s->function->name] = s->function;
    }
  }
  try {
    // An interrupt or a signal to end stops the text at its next statement, not only loops.
    for (const StmtPtr& s : statements) {
      if (g_interrupted) break;
      try {
        exec(*s);
      } catch (const StopStatement&) {
      }
      if (has_messages()) {
        context_.set_line(s->line);
        runtime_error(s->line, s->column, "the library reports an error");
      }
    }
  } catch (const StopScript&) {
  }
  // What the text printed last may still wait in the buffer: it is lost at the last print.
  if (zinpipe_flush(out_) != 0 && last_print_line_ > 0) {
    try {
      output_lost(last_print_line_, last_print_column_);
    } catch (const StopScript&) {
    }
  }
  last_print_line_ = 0;
  drop_messages();
  zinHisDev = host_history;
  source_ = outer;
}

void Interpreter::output_lost(int line, int column) {
  exit_requested_ = true;
  if (output_lost_) return;  // told once: every later line is refused by the same failure
  output_lost_ = true;
  runtime_error(line, column, cat("print: standard output cannot be written: ",
                                  std::strerror(zinpipe_error(out_))));
}

std::vector<std::string> Interpreter::function_names() const {
  std::vector<std::string> out;
  for (const auto& [name, f] : functions_) out.push_back(name);
  return out;
}

// ---- Reports ---------------------------------------------------------------------------

std::string Interpreter::messages() {
  std::string text = zinpipe_memory_text(caught_);
  zinpipe_memory_clear(caught_);
  return text;
}
void Interpreter::drop_messages() { zinpipe_memory_clear(caught_); }
bool Interpreter::has_messages() { return zinpipe_memory_size(caught_) != 0; }

void Interpreter::runtime_error(int line, int column, const std::string& reason) {
  std::string library = messages();
  // Printed lines so far come first when both streams go to one place. Through the pipe, so
  // that a failure is kept there and told at the print it belongs to.
  zinpipe_flush(out_);
  const char* name = source_ ? source_->name.c_str() : "zinsh";
  int first = source_ ? source_->first_line : 1;
  zinpipe to = history_ ? history_ : zinHisDev;
  const std::string said = error_line(ErrorKind::kRuntime, name, first + line - 1, column, reason);
  zinwrite(to, said.data(), said.size());
  if (!library.empty()) zinwrite(to, library.data(), library.size());
  ++errors_;
  if (strict_) throw StopScript{};
}

void Interpreter::report(const Expr& at, const std::string& reason) {
  runtime_error(at.line, at.column, reason);
}

// Conditions and other whole expressions are reported where they begin.
void Interpreter::report_at_start(const Expr& e, const std::string& reason) {
  int line = e.line, column = e.column;
  if (source_ && source_->text && e.outer_begin <= source_->text->size()) {
    const std::string& t = *source_->text;
    line = 1;
    size_t line_start = 0;
    for (size_t i = 0; i < e.outer_begin; ++i) {
      if (t[i] == '\n') {
        ++line;
        line_start = i + 1;
      }
    }
    column = static_cast<int>(e.outer_begin - line_start) + 1;
  }
  runtime_error(line, column, reason);
}

// The expression as written, on one line: runs of blanks, line ends and comments outside
// strings become one blank.
std::string Interpreter::text_of(const Expr& e) const {
  if (!source_ || !source_->text || e.end > source_->text->size() || e.begin >= e.end) {
    return e.text.empty() ? std::string("the expression") : e.text;
  }
  std::string_view t(*source_->text);
  t = t.substr(e.begin, e.end - e.begin);
  std::string out;
  char quote = 0;
  bool blank = false;
  for (size_t i = 0; i < t.size(); ++i) {
    char c = t[i];
    if (quote) {
      out += c;
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '-' && i + 1 < t.size() && t[i + 1] == '-') {
      while (i < t.size() && t[i] != '\n') ++i;
      blank = true;
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      blank = true;
      continue;
    }
    if (blank && !out.empty()) out += ' ';
    blank = false;
    if (c == '\'' || c == '"') quote = c;
    out += c;
  }
  return printable(out, 200);
}

bool Interpreter::names_nothing(const Expr& at, const Value* v) {
  if (v->type != VALUE_IDENTIFIER || !v->text || names_value(v)) return false;
  report(at, cat(printable(v->text, 200), " names nothing"));
  return true;
}

bool Interpreter::names_nothing(const Expr& at, const std::string& name) {
  if (scopes_.is_parameter(name.c_str()) || model_.is_variable(name)) return false;
  report(at, cat(printable(name, 200), " names nothing"));
  return true;
}

Value* Interpreter::resolved(Value* v, Value* scratch) {
  if (v->type != VALUE_IDENTIFIER) return v;
  value_copy(v, scratch);
  value_deref(scratch, &context_);
  return scratch;
}

// ---- Statements --------------------------------------------------------------------------

Interpreter::Flow Interpreter::exec_statements(const Block& block) {
  for (const StmtPtr& s : block) {
    if (g_interrupted) throw StopScript{};
    if (s->kind == StmtKind::kAssign) {
      exec_assign(*s);
      continue;
    }
    Flow flow = s->kind == StmtKind::kIf ? exec_if(*s) : exec(*s);
    if (flow != Flow::kNext) return flow;
  }
  return Flow::kNext;
}

Interpreter::Flow Interpreter::exec_block(const Block& block) {
  // An empty block would open and close a scope that nothing can see.
  if (block.empty()) return Flow::kNext;
  BlockScope scope(scopes_);
  return exec_statements(block);
}

// Identifiers with & references are expanded each time they are evaluated, since the
// parameters they name change.
std::string Interpreter::target_name(const Stmt& s) {
  if (!s.has_reference) return s.name;
  char* expanded = zinidex_expand_params(s.name.c_str(), &context_);
  std::string name = expanded ? expanded : "";
  std::free(expanded);
  if (name.empty()) {
    runtime_error(s.line, s.column, cat("the name ", s.name, " does not expand to a valid identifier"));
  }
  return name;
}

void Interpreter::reread(const Expr& literal) {
  Slot text;
  value_assign_string(text.get(), strdup(literal.unit_literal.c_str()));
  value_coerce(text.get(), &literal.constant, VALUE_NUMBER, nullptr);
  literal.read_at_ambient = ptab_ambient_pressure;
}

void Interpreter::nested_too_deep(const Stmt& s) {
  runtime_error(s.line, s.column, cat("blocks and calls nested deeper than ",
                                      std::to_string(kMaxNestingInAll)));
  throw StopStatement{};
}

// An assignment, the statement a loop's body repeats most, without the frame that exec's
// other statements need.
void Interpreter::exec_assign(const Stmt& s) {
  Deeper deeper(nesting_);
  if (nesting_ > kMaxNestingInAll) nested_too_deep(s);
  context_.set_line(s.line);
  assign(s);
}

// An if, the other statement a loop's body repeats most, without exec's frame either.
Interpreter::Flow Interpreter::exec_if(const Stmt& s) {
  Deeper deeper(nesting_);
  if (nesting_ > kMaxNestingInAll) nested_too_deep(s);
  context_.set_line(s.line);
  return branch(s);
}

Interpreter::Flow Interpreter::branch(const Stmt& s) {
  bool ok = true;
  bool holds = truth(*s.exprs[0], ok);
  if (!ok) return Flow::kNext;
  return exec_block(holds ? s.body : s.otherwise);
}

Interpreter::Flow Interpreter::exec(const Stmt& s) {
  Deeper deeper(nesting_);
  if (nesting_ > kMaxNestingInAll) nested_too_deep(s);
  context_.set_line(s.line);
  switch (s.kind) {
    case StmtKind::kAssign:
      assign(s);
      return Flow::kNext;
    case StmtKind::kLocal: {
      std::string name = target_name(s);
      if (name.empty()) return Flow::kNext;
      Slot v;
      if (!s.exprs.empty()) eval_resolved(*s.exprs[0], v.get());
      scopes_.define_local(name.c_str());
      if (!s.exprs.empty()) scopes_.set(name.c_str(), v.get());
      if (has_messages()) runtime_error(s.line, s.column, cat("local ", name, " is refused"));
      return Flow::kNext;
    }
    case StmtKind::kUndef: {
      std::string name = target_name(s);
      if (!name.empty()) scopes_.undef(name.c_str());
      return Flow::kNext;
    }
    case StmtKind::kShow:
      scopes_.show(out_, s.local_only, digits_);
      return Flow::kNext;
    case StmtKind::kPrint:
      // Standard output stays buffered: every report flushes it before it writes, and so
      // does the end of each text and the prompt, so the two streams keep their order when
      // they go to one file.
      print_values(out_, s.exprs, 0);
      last_print_line_ = s.line;
      last_print_column_ = s.column;
      // A line that spilled the buffer and could not be written: nothing more can be shown.
      if (zinpipe_error(out_) != 0) {
        output_lost(s.line, s.column);
        throw StopScript{};
      }
      return Flow::kNext;
    case StmtKind::kWrite: {
      Slot pipe;
      eval_resolved(*s.exprs[0], pipe.get());
      if (pipe->type != VALUE_PIPE) {
        if (!failed(pipe.get())) {
          report_at_start(*s.exprs[0], cat("write needs a pipe first, and ", text_of(*s.exprs[0]),
                                           " is ", type_words(pipe.get())));
        }
        return Flow::kNext;
      }
      // A pipe that failed keeps its errno and takes nothing more. The write at which it
      // failed is the error; the ones after it are refused by the same failure, already told.
      int before = zinpipe_error(pipe->pipe);
      print_values(pipe->pipe, s.exprs, 1);
      if (int err = zinpipe_error(pipe->pipe); err != 0 && before == 0) {
        runtime_error(s.line, s.column, cat("write to ", text_of(*s.exprs[0]),
                                            " failed: ", std::strerror(err)));
      }
      return Flow::kNext;
    }
    case StmtKind::kIf:
      return branch(s);
    case StmtKind::kWhile:
      for (;;) {
        if (g_interrupted) throw StopScript{};
        bool ok = true;
        if (!truth(*s.exprs[0], ok) || !ok) return Flow::kNext;
        Flow flow = exec_block(s.body);
        if (flow == Flow::kBreak) return Flow::kNext;
        if (flow == Flow::kReturn) return flow;
      }
    case StmtKind::kFor: {
      Slot items;
      eval_resolved(*s.exprs[0], items.get());
      // Each round is a block of its own, but making and freeing its table was most of the
      // cost of a short body: a round that leaves nothing in the table but the loop's name
      // hands the table on to the next one, which assigns the name again.
      BlockScope scope(scopes_);
      bool fresh = true;
      // The name's record once a round has set it. While no table has gained or lost a name
      // since, the round's table still holds that name alone, and the next round assigns
      // the record where it stands, as param_set would.
      Value* kept = nullptr;
      unsigned long kept_at = 0;
      auto round = [&](Value* item) {
        if (g_interrupted) throw StopScript{};
        if (!fresh && !scopes_.holds_only(s.name.c_str())) {
          scopes_.leave();
          scopes_.enter();
          fresh = true;
        }
        if (fresh) scopes_.define_local(s.name.c_str());
        fresh = false;
        scopes_.set(s.name.c_str(), item);
        kept = scopes_.record_of(s.name.c_str(), s.target);
        kept_at = scopes_.generation();
        return exec_statements(s.body);
      };
      auto again = [&] { return kept && kept_at == scopes_.generation(); };
      if (items->type == VALUE_RANGE) {
        for (long long n = items->range.low; n <= items->range.high; ++n) {
          Flow flow;
          if (again()) {
            if (g_interrupted) throw StopScript{};
            store_number(kept, whole_number(static_cast<int>(n)));
            flow = exec_statements(s.body);
          } else {
            Slot item;
            value_assign_int(item.get(), static_cast<int>(n));
            flow = round(item.get());
          }
          if (flow == Flow::kBreak) break;
          if (flow == Flow::kReturn) return flow;
        }
        return Flow::kNext;
      }
      if (items->type == VALUE_LIST) {
        // The list is the loop's own copy: nothing the body does can change it.
        for (ch_top(items->list); !ch_end(items->list); ch_next(items->list)) {
          auto* item = static_cast<Value*>(ch_get(items->list));
          Flow flow;
          if (item && item->type != VALUE_LIST && again()) {
            if (g_interrupted) throw StopScript{};
            value_copy(item, kept);
            flow = exec_statements(s.body);
          } else {
            flow = round(item);
          }
          if (flow == Flow::kBreak) break;
          if (flow == Flow::kReturn) return flow;
        }
        return Flow::kNext;
      }
      if (!failed(items.get()) && !names_nothing(*s.exprs[0], items.get())) {
        report_at_start(*s.exprs[0], cat("for needs a list or a range, and ", text_of(*s.exprs[0]),
                                         " is ", type_words(items.get())));
      }
      return Flow::kNext;
    }
    case StmtKind::kDo:
      return exec_block(s.body);
    case StmtKind::kBreak:
      return Flow::kBreak;
    case StmtKind::kContinue:
      return Flow::kContinue;
    case StmtKind::kFunction:
      return Flow::kNext;  // defined before the text ran
    case StmtKind::kReturn: {
      // Evaluated apart: the expression may call functions that return values themselves.
      Slot v;
      if (!s.exprs.empty()) eval_resolved(*s.exprs[0], v.get());
      value_destroy(&return_value_);
      return_value_ = v.take();
      return Flow::kReturn;
    }
    case StmtKind::kQuit:
      exit_requested_ = true;
      throw StopScript{};
    case StmtKind::kExit: {
      int status = -1;
      if (!s.exprs.empty()) {
        Slot v;
        eval_resolved(*s.exprs[0], v.get());
        if (v->type == VALUE_NUMBER && v->number.is_integer && v->number.ival >= 0 &&
            v->number.ival <= 255) {
          status = v->number.ival;
        } else if (!failed(v.get())) {
          report_at_start(*s.exprs[0], cat("exit takes a status from 0 to 255, not ",
                                           value_text(v.get())));
        }
      }
      exit_requested_ = true;
      exit_status_ = status;
      throw StopScript{};
    }
    case StmtKind::kStrict:
      strict_ = s.local_only;
      return Flow::kNext;
    case StmtKind::kDigits: {
      Slot v;
      eval_resolved(*s.exprs[0], v.get());
      if (v->type == VALUE_NUMBER && v->number.is_integer && v->number.ival >= 1 &&
          v->number.ival <= 17) {
        digits_ = v->number.ival;
      } else if (!failed(v.get())) {
        report_at_start(*s.exprs[0], cat("digits takes 1 to 17, not ", value_text(v.get())));
      }
      return Flow::kNext;
    }
    case StmtKind::kHelp:
      help(s);
      return Flow::kNext;
    case StmtKind::kUnits:
      units(s.name);
      if (has_messages()) {
        bool search = s.name.rfind("search ", 0) == 0;
        runtime_error(s.line, s.column,
                      search ? cat("units ", s.name, ": no property type or unit holds ", s.name.substr(7))
                             : cat("units ", s.name, ": no such property type or unit"));
      }
      return Flow::kNext;
  }
  return Flow::kNext;
}

Stmt::Shape Interpreter::shape_of(const Stmt& s) {
  const Expr& e = *s.exprs[0];
  if (s.has_reference) return Stmt::Shape::kGeneral;
  // X = a op b that needs no evaluation. Only operators in_place computes are asked for: a
  // name holding a list has no record to keep, and would be looked for at every append. (The
  // left operand is in_place's own question; a call on the right is the commonest shape it
  // never takes.)
  const bool binary = e.kind == ExprKind::kBinary;
  if (binary && (bit(e.op) & (kArithmetic | kComparisons | kUnitOps)) != 0 &&
      ((bit(e.op) & kUnitOps) != 0 || stands_for_itself(*e.operands[1]))) {
    return Stmt::Shape::kOperands;
  }
  if (s.appends || stands_for_itself(e)) return Stmt::Shape::kText;
  if (binary && (bit(e.op) & kArithmetic) != 0 && stands_for_itself(*e.operands[0])) {
    return Stmt::Shape::kSum;
  }
  return Stmt::Shape::kGeneral;
}

void Interpreter::assign(const Stmt& s) {
  if (s.shape == Stmt::Shape::kUnknown) s.shape = shape_of(s);
  if (s.shape == Stmt::Shape::kOperands) {
    // The parameter's record takes the result where it stands, as the move below would
    // leave it.
    Value* record = scopes_.record_of(s.name.c_str(), s.target);
    if (record && in_place(*s.exprs[0], record)) return;
  } else if (s.shape == Stmt::Shape::kText) {
    if (text_in_place(s)) return;
  } else if (s.shape == Stmt::Shape::kSum) {
    assign_sum(s);
    return;
  }
  // The tree's own text when there is nothing to expand: the scopes know a name again by
  // where its text lies.
  std::string expanded = s.has_reference ? target_name(s) : std::string();
  const std::string& name = s.has_reference ? expanded : s.name;
  if (name.empty()) return;
  const Expr& value = *s.exprs[0];
  Slot v;
  if (s.appends) {
    // NAME = NAME // [x]: the list NAME holds grows where it stands.
    const Expr& more = *value.operands[1];
    StoredList* kept = scopes_.list_of(name.c_str(), s.target);
    if (kept && more.kind == ExprKind::kList && more.operands.empty()) {
      // Constant items, which have nothing to run: each joins the list as it is unpacked,
      // with no list built around it to be taken apart again.
      size_t count = more.packed ? more.packed->size() : 0;
      if (kept->items.size() + count > kMaxListItems) {
        report(value, cat(text_of(value), ": out of memory"));
        return;
      }
      bool lost = false;
      if (more.packed) {
        more.packed->unpack([&](Value* item) {
          if (lost || !kept->adopt(item)) {
            lost = true;
            if (item) value_destroy_list_item(item);
          }
        });
      }
      if (lost) report(value, cat(text_of(value), ": out of memory"));
      return;
    }
    Slot right_slot, named;
    Value* right = named_value(eval(*value.operands[1], right_slot.get()), named.get());
    // The list the statement found last, while no table has gained or lost a name.
    StoredList* list = scopes_.list_of(name.c_str(), s.target);
    if (list && right->type == VALUE_LIST) {
      // A list built for this statement alone gives its items up rather than copies.
      bool own = right == right_slot.get() || right == named.get();
      if (list->items.size() + static_cast<size_t>(ch_length(right->list)) > kMaxListItems ||
          !(own ? list->take(right) : list->append(right))) {
        report(value, cat(text_of(value), ": out of memory"));
      }
      return;
    }
    Value* result = concat(value, &value.operands[0]->constant, right, v.get());
    if (result != v.get()) value_copy(result, v.get());
  } else {
    eval_resolved(value, v.get());
  }
  store_assigned(s, name, v.get());
}

void Interpreter::store_assigned(const Stmt& s, const std::string& name, Value* v) {
  // A parameter's own record takes the new value where it stands, when param_set would do
  // no more than that: no list for the shell to keep, nothing said about the value so far.
  if (v->type != VALUE_LIST && !has_messages()) {
    Value* record = s.has_reference ? scopes_.record_of(name.c_str())
                                    : scopes_.record_of(name.c_str(), s.target);
    if (record) {
      value_destroy(record);
      *record = *v;
      value_init(v);
      return;
    }
  }
  // Reading looks at parameters before the model, so writing does too.
  if (!scopes_.is_parameter(name.c_str()) && assign_model(s, name, v)) return;
  scopes_.set(name.c_str(), v);
  if (has_messages()) {
    runtime_error(s.op_line, s.op_column, cat(name, " = ", text_of(*s.exprs[0]), ": the assignment is refused"));
  }
}

// X = a op expr, evaluated as binary evaluates it: a number the name's record takes where it
// stands, found once the right side has run (which may move it).
void Interpreter::assign_sum(const Stmt& s) {
  const Expr& value = *s.exprs[0];
  Slot v;
  {
    Deeper deeper(nesting_);
    Slot right_slot;
    Value* left = eval(*value.operands[0], nullptr);
    // elem(L, i) read where its item stands, which a number, or a name holding one, is used
    // as: the copy elem would give is made only for the operator's own way.
    Value* item = kept_item(scopes_, elem_, *value.operands[1]);
    Value* right = item ? right_slot.get() : eval(*value.operands[1], right_slot.get());
    Value* l = number_in_place(*value.operands[0], left);
    Value* r = item ? named_number(scopes_, item)
                    : named_number(scopes_, number_in_place(*value.operands[1], right));
    if (l->type == VALUE_NUMBER && r->type == VALUE_NUMBER && !has_messages()) {
      Value* record = scopes_.record_of(s.name.c_str(), s.target);
      if (record && numbers(value.op, l->number, r->number, record)) return;
    }
    if (item) value_copy(item, right);
    arithmetic_of(value, left, right, v.get());
  }
  store_assigned(s, s.name, v.get());
}

namespace {

// Whether a heap text of need bytes may be written into text's block as it is: it holds
// them, and is not so much larger that a short text would keep a long one's memory.
bool fits(char* text, size_t need) {
#ifdef __GLIBC__
  const size_t usable = malloc_usable_size(text);
  return need <= usable && usable <= 2 * need + 64;
#else
  (void)text;
  (void)need;
  return false;
#endif
}

}  // namespace

// What the copy (or the join) and the release of the old text would leave, without either: a
// text is resized where the heap can, so a name rewritten or appended to in a loop costs no
// allocation most rounds. Any case the general path reports on (a text too long, a heap with
// no room, a message pending) is left to it.
bool Interpreter::text_in_place(const Stmt& s) {
  const Expr& e = *s.exprs[0];
  const Value* from = text_operand(s.appends ? *e.operands[1] : e);
  if (!from) return false;
  Value* record = scopes_.record_of(s.name.c_str(), s.target);
  // The name's own text as the operand (S = S, S = S // S) would move under the copy.
  if (!record || record == from || record->type != VALUE_STRING || !record->text || has_messages()) {
    return false;
  }
  const size_t keep = s.appends ? std::strlen(record->text) : 0;
  const size_t more = std::strlen(from->text);
  if (keep + more > kMaxTextBytes) return false;
  const size_t need = keep + more + 1;
  char* text = record->text;
  if (!fits(text, need)) {
    // A text appended to grows by half again, so that a loop's appends find room most
    // rounds rather than moving the text each time; fits() keeps it within twice its size.
    text = static_cast<char*>(std::realloc(text, s.appends ? need + need / 2 + 16 : need));
    if (!text) return false;
    record->text = text;
  }
  std::memcpy(text + keep, from->text, more + 1);
  return true;
}

Value* Interpreter::text_operand(const Expr& x) {
  if (x.kind == ExprKind::kLiteral) {
    const Value& c = x.constant;
    return x.unit_literal.empty() && c.type == VALUE_STRING && c.text ? &x.constant : nullptr;
  }
  Value* record = parameter_record(x);
  return record && record->type == VALUE_STRING && record->text ? record : nullptr;
}

// A model variable keeps its property type: a plain number is read in the variable's
// display unit, anything else of another type is refused.
bool Interpreter::assign_model(const Stmt& s, const std::string& name, Value* v) {
  int first = 0, last = 0;
  if (!model_.entries_of(name, first, last)) return false;
  Slot current;
  model_.read(model_.entry_name(first), current.get());
  bool typed = current->type == VALUE_NUMBER && !current->number.is_bad && !is_plain(current->number);
  if (!typed || failed(v)) return model_.assign(name, v);
  const Number& now = current->number;
  auto refuse = [&](const std::string& what) {
    runtime_error(s.op_line, s.op_column, cat(name, " = ", text_of(*s.exprs[0]), ": ", name, " is ",
                                              ptype_name(now), ", not ", what));
    return true;
  };
  if (v->type != VALUE_NUMBER) return refuse(type_words(v));
  const Number& n = v->number;
  if (is_plain(n)) {
    Slot typed_value;
    value_assign_double(typed_value.get(), zinuom_pair2si(magnitude(n), now.ptype, now.uom),
                        now.ptype, now.uom);
    return model_.assign(name, typed_value.get());
  }
  if (n.ptype != now.ptype) return refuse(kind_words(n));
  return model_.assign(name, v);
}

void Interpreter::print_values(zinpipe pipe, const std::vector<ExprPtr>& exprs, size_t first) {
  for (size_t i = first; i < exprs.size(); ++i) {
    Slot v;
    eval_resolved(*exprs[i], v.get());
    if (i > first) zinwrite(pipe, " ", 1);
    print_value(pipe, v.get(), digits_);
  }
  zinwrite(pipe, "\n", 1);
}

// ---- Expressions -------------------------------------------------------------------------

Value* Interpreter::eval(const Expr& e, Value* scratch) {
  // The cases that run more than a lookup have frames of their own, so that a literal, a
  // name or a call read in place pays for none of them.
  switch (e.kind) {
    case ExprKind::kLiteral:
      if (!e.unit_literal.empty() && e.read_at_ambient != ptab_ambient_pressure) reread(e);
      return &e.constant;
    case ExprKind::kIdentifier:
      if (!e.has_reference) return &e.constant;
      return expand_identifier(e, scratch);
    case ExprKind::kList:
      return eval_list(e, scratch);
    case ExprKind::kUnary:
      return eval_unary(e, scratch);
    case ExprKind::kBinary: {
      Deeper deeper(nesting_);
      return binary(e, scratch);
    }
    case ExprKind::kCall: {
      Deeper deeper(nesting_);
      if (nesting_ > kMaxNestingInAll) calls_too_deep(e);
      return call(e, scratch);
    }
  }
  return scratch;
}

Value* Interpreter::expand_identifier(const Expr& e, Value* scratch) {
  value_destroy(scratch);
  if (char* expanded = zinidex_expand_params(e.text.c_str(), &context_)) {
    value_assign_id(scratch, expanded);
  } else {
    report(e, cat(printable(e.text, 200), " does not expand to a valid identifier"));
  }
  return scratch;
}

Value* Interpreter::eval_list(const Expr& e, Value* scratch) {
  // Each item joins the list before it is evaluated, so that a strict stop inside an
  // item leaves nothing unowned.
  value_destroy(scratch);
  value_assign_list(scratch, ch_create());
  if (e.packed) {
    chain items = scratch->list;
    e.packed->unpack([items](Value* v) {
      if (v == nullptr) return;
      int before = ch_length(items);
      ch_addtoend(items, v);
      if (ch_length(items) == before) value_destroy_list_item(v);
    });
  }
  for (const ExprPtr& item : e.operands) {
    Value* v = new_item(scratch->list);
    if (!v) break;
    eval_into(*item, v);
  }
  return scratch;
}

Value* Interpreter::eval_unary(const Expr& e, Value* scratch) {
  Deeper deeper(nesting_);
  Slot arg;
  Value* operand = eval(*e.operands[0], arg.get());
  if (e.op == Op::kNot) {
    value_not(operand, scratch, &context_);
  } else {
    if (operand != scratch) value_copy(operand, scratch);
    value_negate(scratch, &context_);
  }
  if (failed(scratch) || has_messages()) check_binary(e, operand, nullptr, scratch);
  return scratch;
}

void Interpreter::calls_too_deep(const Expr& e) {
  report(e, cat("expressions and calls nested deeper than ", std::to_string(kMaxNestingInAll)));
  throw StopStatement{};
}

void Interpreter::eval_into(const Expr& e, Value* out) {
  Value* v = eval(e, out);
  if (v != out) value_copy(v, out);
}

void Interpreter::eval_resolved(const Expr& e, Value* out) {
  // What resolving the name would copy, copied from where it stands.
  if (Value* record = resolved_record(e)) {
    value_copy(record, out);
    return;
  }
  eval_into(e, out);
  if (out->type != VALUE_IDENTIFIER) return;
  std::string name = out->text ? out->text : "";
  value_deref(out, &context_);
  // The library refuses to read the name (TRAY.T[11], a name no parameter can have).
  if (has_messages()) report(e, cat(printable(name, 200), " names nothing"));
}

bool Interpreter::names_value(const Value* v) {
  return v->type == VALUE_IDENTIFIER && v->text &&
         (scopes_.is_parameter(v->text) || model_.is_variable(v->text));
}

Value* Interpreter::named_value(Value* v, Value* scratch) {
  if (!names_value(v)) return v;
  value_copy(v, scratch);
  value_deref(scratch, &context_);
  return scratch;
}

// A condition must be TRUE or FALSE: anything else would make a silent else.
bool Interpreter::truth(const Expr& e, bool& ok) {
  const int before = errors_;
  bool holds = false;
  if (condition_in_place(e, holds, ok)) return holds;
  Slot value;
  eval_resolved(e, value.get());
  return judged(e, value.get(), before, ok);
}

bool Interpreter::judged(const Expr& e, Value* value, int before, bool& ok) {
  if (value->type == VALUE_LOGICAL) {
    const bool holds = value->logical != 0;
    // What value_destroy leaves of a valid logical, without the call.
    if (value->logical <= 1) std::memset(static_cast<void*>(value), 0, sizeof(Value));
    return holds;
  }
  ok = false;
  if (errors_ != before) return false;
  if (value->type == VALUE_IDENTIFIER && value->text && !names_value(value)) {
    report_at_start(e, cat(printable(value->text, 200), " names nothing"));
  } else {
    report_at_start(e, cat("the condition ", text_of(e), " is ", type_words(value),
                           ", not TRUE or FALSE"));
  }
  return false;
}

// The condition f(args) op n, with f a built-in read in place (length, index, ...) and n a
// number that needs no evaluation, as binary answers it: the call's answer is compared with
// n where the two stand. False, with nothing run, for a condition of another shape. Once
// the call has run, an answer that is not a number, a message or a pair that does not
// compare goes binary's way from that answer, and truth's after it.
bool Interpreter::condition_in_place(const Expr& e, bool& holds, bool& ok) {
  const int before = errors_;
  if (e.kind != ExprKind::kBinary || !is_comparison(e.op)) return false;
  const Expr& call = *e.operands[0];
  if (call.kind != ExprKind::kCall || !call.builtin) return false;
  ReadingCall reads = reading_of(call);
  // binary and the call each go one level deeper, and the call would report a level too many.
  if (!reads || nesting_ + 2 > kMaxNestingInAll) return false;
  Value* records[kMaxReadInPlace];
  if (!records_in_place(call, records)) return false;
  const Value* number = number_operand(*e.operands[1]);
  if (!number) return false;
  if (g_interrupted) throw StopScript{};
  // A record of the stack's until it holds more than a number: nothing between the call and
  // the test can leave this frame.
  Value answer;
  std::memset(static_cast<void*>(&answer), 0, sizeof answer);
  reads(records, static_cast<int>(call.operands.size()), &answer, &context_);
  if (answer.type == VALUE_NUMBER && !answer.number.is_bad && !has_messages() &&
      compare_numbers(e.op, answer.number, number->number, holds)) {
    return true;
  }
  Slot left;
  std::memcpy(static_cast<void*>(left.get()), &answer, sizeof answer);
  Slot value;
  {
    Deeper binary_level(nesting_);
    if (failed(left.get()) || has_messages()) {
      Deeper call_level(nesting_);
      read_refused(call, records, left.get());
    }
    Slot right_slot;
    compare(e, left.get(), eval(*e.operands[1], right_slot.get()), value.get());
  }
  holds = judged(e, value.get(), before, ok);
  return true;
}

Value* Interpreter::binary(const Expr& e, Value* out) {
  if (may_be_in_place(e) && in_place(e, out)) return out;
  Slot left_slot, right_slot;
  Value* left = eval(*e.operands[0], left_slot.get());
  switch (e.op) {
    case Op::kAnd:
    case Op::kOr: {
      // The right side is evaluated only when the left one leaves the answer open, so a
      // call there runs (and reports) only when it counts.
      Slot decided;
      value_coerce(left, decided.get(), VALUE_LOGICAL, &context_);
      bool open = decided->type == VALUE_LOGICAL && (decided->logical != 0) == (e.op == Op::kAnd);
      Value* right = open ? eval(*e.operands[1], right_slot.get()) : nullptr;
      (e.op == Op::kAnd ? value_and : value_or)(left, right ? right : right_slot.get(), out, &context_);
      if (failed(out) || has_messages()) check_binary(e, left, right, out);
      return out;
    }
    case Op::kNotEqual:
    case Op::kLessEqual:
    case Op::kGreaterEqual:
    case Op::kLess:
    case Op::kGreater:
    case Op::kEqual:
      return compare(e, left, eval(*e.operands[1], right_slot.get()), out);
    case Op::kRange: {
      Value* right = eval(*e.operands[1], right_slot.get());
      Slot low, high;
      value_coerce(left, low.get(), VALUE_NUMBER, &context_);
      value_coerce(right, high.get(), VALUE_NUMBER, &context_);
      value_destroy(out);
      bool whole = low->type == VALUE_NUMBER && low->number.is_integer && !low->number.is_bad &&
                   high->type == VALUE_NUMBER && high->number.is_integer && !high->number.is_bad;
      if (whole) value_assign_range(out, low->number.ival, high->number.ival);
      if (failed(out) || has_messages()) check_binary(e, left, right, out);
      return out;
    }
    case Op::kConcat:
      return concat(e, left, eval(*e.operands[1], right_slot.get()), out);
    case Op::kChangeUom:
    case Op::kCoerceUom: {
      // A bracketed unit is the text of what it evaluates to, a parameter's included.
      const Expr& unit = *e.operands[1];
      Value* right = eval(unit, right_slot.get());
      Slot named, plain;
      if (unit.bracketed) right = resolved(right, named.get());
      // ## reads an integer as the plain number it is.
      Slot left_named;
      Value* number = left;
      if (e.op == Op::kCoerceUom && right->type == VALUE_STRING) {
        Value* lv = resolved(left, left_named.get());
        int ptype = 0, uom = 0;
        zinuom_locate(right->text, &ptype, &uom);
        if (lv->type == VALUE_NUMBER && lv->number.is_integer && !lv->number.is_bad &&
            ptype != PTYPE_UNTYPED) {
          value_assign_double(plain.get(), lv->number.ival, PTYPE_UNTYPED, 1);
          number = plain.get();
        }
      }
      binary_fn(e.op)(number, right, out, &context_);
      if (failed(out) || has_messages()) check_binary(e, left, right, out);
      return out;
    }
    default:
      return arithmetic_of(e, left, eval(*e.operands[1], right_slot.get()), out);
  }
}

// The comparison e of its evaluated operands, into out (or where the library leaves it),
// with its diagnosis.
Value* Interpreter::compare(const Expr& e, Value* left, Value* right, Value* out) {
  left = number_in_place(*e.operands[0], left);
  right = number_in_place(*e.operands[1], right);
  if (left->type == VALUE_NUMBER && right->type == VALUE_NUMBER && !has_messages() &&
      numbers(e.op, left->number, right->number, out)) {
    return out;
  }
  // Pairs the library cannot compare for equality are refused here, before it writes
  // past the history pipe.
  if (e.op == Op::kEqual || e.op == Op::kNotEqual) {
    Slot l, r;
    Value* lv = resolved(left, l.get());
    Value* rv = resolved(right, r.get());
    int t = lv->type;
    bool same_name = left->type == VALUE_IDENTIFIER && right->type == VALUE_IDENTIFIER &&
                     left->text && right->text && std::strcmp(left->text, right->text) == 0;
    if (!same_name && t == rv->type &&
        (t == VALUE_PIPE || t == VALUE_ENUMERATION || t == VALUE_BOUNDEDNUMBER ||
         t == VALUE_UNDEFINED)) {
      value_destroy(out);
      check_binary(e, left, right, out);
      return out;
    }
  }
  // <>, <= and >= are built from the three comparisons and not: a <= b is not (a > b).
  // A pair that does not compare stays undefined rather than becoming TRUE.
  const bool negated = is_negated(e.op);
  BinaryFn fn = binary_fn(comparison_asked(e.op));
  if (!negated) {
    fn(left, right, out, &context_);
  } else {
    Slot compared;
    fn(left, right, compared.get(), &context_);
    if (compared->type == VALUE_UNDEFINED) {
      value_destroy(out);
    } else {
      value_not(compared.get(), out, &context_);
    }
  }
  // Numbers that do not compare give FALSE from the library (TRUE once negated): only
  // that answer needs a second look.
  bool suspect = out->type == VALUE_LOGICAL && (out->logical != 0) == negated;
  if (failed(out) || has_messages() || suspect) check_binary(e, left, right, out);
  return out;
}

Value* Interpreter::arithmetic_of(const Expr& e, Value* left, Value* right, Value* out) {
  // A name written as the operand was asked for by number_in_place already.
  auto operand = [&](const Expr& x, Value* v) {
    Value* n = number_in_place(x, v);
    return n == &x.constant ? n : named_number(scopes_, n);
  };
  left = operand(*e.operands[0], left);
  right = operand(*e.operands[1], right);
  if (left->type == VALUE_NUMBER && right->type == VALUE_NUMBER && !has_messages() &&
      numbers(e.op, left->number, right->number, out)) {
    return out;
  }
  binary_fn(e.op)(left, right, out, &context_);
  if (failed(out) || has_messages()) check_binary(e, left, right, out);
  return out;
}

// The library would resolve the name into a copy of the number and read that; both operands
// are evaluated first, so that nothing the right one runs can move the record of the left.
Value* Interpreter::number_in_place(const Expr& x, Value* v) {
  if (x.kind != ExprKind::kIdentifier || x.has_reference || v != &x.constant) return v;
  Value* record = scopes_.record_of(x.text.c_str(), x.name);
  return record && record->type == VALUE_NUMBER ? record : v;
}

bool Interpreter::in_place(const Expr& e, Value* out) {
  if ((bit(e.op) & (kArithmetic | kComparisons | kUnitOps)) == 0) return false;
  bool unit_op = (bit(e.op) & kUnitOps) != 0;
  Value* l = number_operand(*e.operands[0]);
  if (!l || has_messages()) return false;
  if (!unit_op) {
    Value* r = number_operand(*e.operands[1]);
    return r && numbers(e.op, l->number, r->number, out);
  }
  int lp = 0, lu = 0;
  if (!constant_unit(e, lp, lu)) return false;
  Number num = l->number;
  if (num.is_bad) return false;
  Number result{};
  if (e.op == Op::kChangeUom) {
    // The number shown in a unit of its own ptype; every other pairing (a relabelling, a
    // unit of the difference, a dimension to check) is the library's.
    if (num.ptype != lp || (lp == PTYPE_SI && !num.is_integer)) return false;
    result = num;
    result.uom = static_cast<int16_t>(lu);
  } else {
    // ## reads an integer as the plain number it is; one side must be typed, the other not.
    if (num.is_integer && lp != 0) num = Number{0, static_cast<double>(num.ival), 0, 1, 0, 0};
    double x = num.is_integer ? num.ival : num.rval;
    if ((num.ptype == 0) == (lp == 0)) return false;
    if (num.ptype == 0) {
      result.rval = zinuom_pair2si(x, lp, lu);
      result.ptype = static_cast<int16_t>(lp);
      result.uom = static_cast<int16_t>(lu);
    } else {
      result.rval = zinuom_si2pair(x, num.ptype, num.uom);
      result.uom = 1;
    }
  }
  store_number(out, result);
  return true;
}

// The unit of # or ## when it is written as a constant: located once, then known by its node.
bool Interpreter::constant_unit(const Expr& e, int& ptype, int& uom) {
  const Expr& unit = *e.operands[1];
  if (unit.unit_uom == 0) {
    const Value& c = unit.constant;
    bool text = c.type == VALUE_STRING || (c.type == VALUE_IDENTIFIER && e.op == Op::kChangeUom);
    if (unit.kind != ExprKind::kLiteral || unit.bracketed || !text || !c.text) return false;
    int p = 0, u = 0;
    zinuom_locate(c.text, &p, &u);
    if (u == 0) {
      drop_messages();  // the operator says it again, in its own words
      return false;
    }
    unit.unit_ptype = p;
    unit.unit_uom = u;
  }
  ptype = unit.unit_ptype;
  uom = unit.unit_uom;
  return true;
}

bool Interpreter::stands_for_itself(const Expr& x) {
  return x.kind == ExprKind::kLiteral || (x.kind == ExprKind::kIdentifier && !x.has_reference);
}

Value* Interpreter::number_operand(const Expr& x) {
  if (x.kind == ExprKind::kLiteral) {
    if (!x.unit_literal.empty() && x.read_at_ambient != ptab_ambient_pressure) reread(x);
    return x.constant.type == VALUE_NUMBER ? &x.constant : nullptr;
  }
  Value* record = parameter_record(x);
  return record && record->type == VALUE_NUMBER ? record : nullptr;
}

Value* Interpreter::parameter_record(const Expr& x) {
  if (x.kind != ExprKind::kIdentifier || x.has_reference) return nullptr;
  return scopes_.record_of(x.text.c_str(), x.name);
}

// The library resolves a name that holds nothing to the name itself, so only a record with a
// value stands for what the name resolves to.
Value* Interpreter::resolved_record(const Expr& x) {
  Value* record = parameter_record(x);
  return record && record->type != VALUE_UNDEFINED ? record : nullptr;
}

// The library joins an identifier as its own name; an operand that names a parameter or a
// model variable is joined as its value, so that L // [X] grows a list held in L and
// 'Duty: ' // Q shows the duty.
Value* Interpreter::concat(const Expr& e, Value* left, Value* right, Value* out) {
  Slot named_left, named_right;
  // The library only reads its operands: a parameter's value joins from its own record.
  Value* l = left == &e.operands[0]->constant ? resolved_record(*e.operands[0]) : nullptr;
  Value* r = right == &e.operands[1]->constant ? resolved_record(*e.operands[1]) : nullptr;
  if (!l) l = named_value(left, named_left.get());
  if (!r) r = named_value(right, named_right.get());
  bool too_big = false;
  if (l->type == VALUE_STRING && r->type == VALUE_STRING) {
    too_big = std::strlen(l->text) + std::strlen(r->text) > kMaxTextBytes;
  } else if (l->type == VALUE_LIST && r->type == VALUE_LIST) {
    too_big = static_cast<size_t>(ch_length(l->list)) + ch_length(r->list) > kMaxListItems;
  }
  if (too_big) {
    value_destroy(out);
    report(e, cat(text_of(e), ": out of memory"));
    return out;
  }
  value_concat(l, r, out, &context_);
  if (failed(out) || has_messages()) check_binary(e, left, right, out);
  return out;
}

void Interpreter::check_binary(const Expr& e, Value* left, Value* right, Value* out) {
  Slot l_slot, r_slot;
  const Expr& left_expr = *e.operands[0];
  const Expr* right_expr = e.operands.size() > 1 ? e.operands[1].get() : nullptr;
  bool unit_op = e.op == Op::kChangeUom || e.op == Op::kCoerceUom;
  // A name that names nothing is the mistake, whatever the operator made of it.
  if (e.op != Op::kConcat && !(e.op == Op::kEqual && left && right && left->type == right->type)) {
    if (names_nothing(e, left)) return;
    if (right && !unit_op && names_nothing(e, right)) return;
  }
  Value* l = resolved(left, l_slot.get());
  // A unit written bare after # is its own text, never a name to look up.
  bool bare_unit = unit_op && right_expr && !right_expr->bracketed;
  Value* r = right ? (bare_unit ? right : resolved(right, r_slot.get())) : nullptr;
  if (failed(l) || (r && failed(r) && !(unit_op && r->type == VALUE_UNDEFINED))) {
    drop_messages();  // an operand already reported
    return;
  }
  // Most second looks at a comparison find numbers that compared after all, which needs no
  // text of the expression.
  bool compares = is_comparison(e.op);
  if (compares && out->type == VALUE_LOGICAL && l->type == VALUE_NUMBER && r &&
      r->type == VALUE_NUMBER && !has_messages()) {
    if (qtLess(&l->number, &r->number) || qtGreater(&l->number, &r->number) ||
        qtEqual(&l->number, &r->number)) {
      return;
    }
  }
  std::string text = text_of(e);
  auto operand_is = [&](const Expr& x, Value* v, const char* wanted) {
    // A parameter that holds nothing resolves to its own name.
    if (v->type == VALUE_IDENTIFIER && names_value(v)) {
      return report(e, cat(text, ": ", printable(v->text, 200), " holds no value"));
    }
    report(e, cat(text, ": ", text_of(x), " is ", type_words(v), ", not ", wanted));
  };
  switch (e.op) {
    case Op::kOr:
    case Op::kAnd:
    case Op::kNot: {
      Slot lt;
      value_coerce(l, lt.get(), VALUE_LOGICAL, &context_);
      if (lt->type != VALUE_LOGICAL) return operand_is(left_expr, l, "a logical");
      if (r) return operand_is(*right_expr, r, "a logical");
      break;
    }
    case Op::kLess:
    case Op::kGreater:
    case Op::kEqual:
    case Op::kNotEqual:
    case Op::kLessEqual:
    case Op::kGreaterEqual: {
      if (out->type == VALUE_LOGICAL) {
        // Numbers of different dimensions are neither less, greater nor equal: the library
        // answers FALSE, which would read as an answer.
        if (l->type != VALUE_NUMBER || r->type != VALUE_NUMBER) return;
        const Number* a = &l->number;
        const Number* b = &r->number;
        if (qtLess(a, b) || qtGreater(a, b) || qtEqual(a, b)) return;
        return report(e, cat(text, ": ", kind_words(*a), " and ", kind_words(*b), " do not compare"));
      }
      Slot ln, rn;
      if (l->type == VALUE_NUMBER && r->type == VALUE_STRING) {
        return operand_is(*right_expr, r, "a number");
      }
      if (r->type == VALUE_NUMBER && l->type == VALUE_STRING) {
        return operand_is(left_expr, l, "a number");
      }
      std::string lw = type_words(l), rw = type_words(r);
      if (l->type == r->type) return report(e, cat(text, ": two ", lw.substr(lw.find(' ') + 1), "s do not compare"));
      return report(e, cat(text, ": ", lw, " and ", rw, " do not compare"));
    }
    case Op::kRange: {
      for (auto [x, v] : {std::pair{&left_expr, l}, std::pair{right_expr, r}}) {
        Slot n;
        value_coerce(v, n.get(), VALUE_NUMBER, &context_);
        if (n->type != VALUE_NUMBER || !n->number.is_integer) {
          if (n->type == VALUE_NUMBER) {
            return report(e, cat(text, ": a range needs integers, not ", value_text(n.get())));
          }
          return report(e, cat(text, ": a range needs integers, and ", text_of(*x), " is ",
                               type_words(v)));
        }
      }
      break;
    }
    case Op::kConcat: {
      if ((l->type == VALUE_LIST) != (r->type == VALUE_LIST)) {
        return report(e, cat(text, ": a list joins only a list, and ",
                             text_of(l->type == VALUE_LIST ? *right_expr : left_expr), " is ",
                             type_words(l->type == VALUE_LIST ? r : l)));
      }
      Slot ls, rs;
      value_coerce(l, ls.get(), VALUE_STRING, &context_);
      value_coerce(r, rs.get(), VALUE_STRING, &context_);
      if (ls->type != VALUE_STRING) return operand_is(left_expr, l, "a text");
      if (rs->type != VALUE_STRING) return operand_is(*right_expr, r, "a text");
      return report(e, cat(text, ": out of memory"));
    }
    case Op::kChangeUom:
    case Op::kCoerceUom: {
      Slot n;
      value_coerce(l, n.get(), VALUE_NUMBER, &context_);
      if (n->type != VALUE_NUMBER) return operand_is(left_expr, l, "a number");
      Slot unit_text;
      if (e.op == Op::kCoerceUom && r->type != VALUE_STRING) {
        return report(e, cat(text, ": ## takes its unit as a string, as in ## 'BAR'"));
      }
      value_coerce(r, unit_text.get(), VALUE_STRING, &context_);
      if (unit_text->type != VALUE_STRING) return operand_is(*right_expr, r, "a unit");
      const char* unit = unit_text->text;
      int ptype = 0, uom = 0;
      zinuom_locate(unit, &ptype, &uom);
      if (uom == 0) {
        return report(e, cat(text, ": ", *unit ? printable(unit, 60) : std::string("''"), " is no unit"));
      }
      Number unit_kind{};
      unit_kind.ptype = static_cast<int16_t>(ptype);
      if (e.op == Op::kChangeUom) {
        return report(e, cat(text, ": ", kind_words(n->number), " cannot be shown in ",
                             printable(unit, 60), " (", ptype_name(unit_kind), ")"));
      }
      bool typed = !(n->number.ptype == PTYPE_UNTYPED && !n->number.is_integer);
      if (typed && ptype != PTYPE_UNTYPED) {
        return report(e, cat(text, ": both sides are typed (", ptype_name(n->number), " and ",
                             printable(unit, 60), ")"));
      }
      if (!typed && ptype == PTYPE_UNTYPED) return report(e, cat(text, ": both sides are untyped"));
      break;
    }
    case Op::kAdd:
    case Op::kSubtract:
    case Op::kMultiply:
    case Op::kDivide:
    case Op::kPower:
    case Op::kNegate: {
      Slot ln, rn;
      value_coerce(l, ln.get(), VALUE_NUMBER, &context_);
      if (ln->type != VALUE_NUMBER) return operand_is(left_expr, l, "a number");
      if (r) {
        value_coerce(r, rn.get(), VALUE_NUMBER, &context_);
        if (rn->type != VALUE_NUMBER) return operand_is(*right_expr, r, "a number");
      }
      if (ln->number.is_bad || (r && rn->number.is_bad)) {
        drop_messages();
        return;
      }
      const Number& a = ln->number;
      if (e.op == Op::kNegate) return report(e, cat(text, ": ", kind_words(a), " cannot be negated"));
      const Number& b = rn->number;
      double x = magnitude(a), y = magnitude(b);
      switch (e.op) {
        case Op::kAdd:
        case Op::kSubtract:
          if (!std::isfinite(std::fabs(x) + std::fabs(y))) break;
          return report(e, cat(text, ": ", kind_words(a), " and ", kind_words(b),
                               e.op == Op::kAdd ? " do not add" : " do not subtract"));
        case Op::kDivide:
          if (y == 0) return report(e, cat(text, ": division by zero"));
          break;
        case Op::kPower:
          if (!is_plain(b) && b.ptype != PTYPE_FRACTION && b.ptype != PTYPE_ANGLE) {
            return report(e, cat(text, ": the exponent is ", kind_words(b), ", not a plain number"));
          }
          if (!is_plain(a) && y != std::floor(y)) {
            return report(e, cat(text, ": ", kind_words(a), " cannot be raised to a fractional power"));
          }
          if (x < 0 && y != std::floor(y)) {
            return report(e, cat(text, ": not defined for ", value_text(ln.get()), " ^ ",
                                 value_text(rn.get())));
          }
          if (x == 0 && y < 0) return report(e, cat(text, ": division by zero"));
          break;
        default:
          break;
      }
      return report(e, cat(text, ": the result is out of range"));
    }
  }
  report(e, cat(text, ": the library gives no value"));
}

// ---- Calls -------------------------------------------------------------------------------

Value* Interpreter::call(const Expr& e, Value* out) {
  if (g_interrupted) throw StopScript{};
  return e.builtin ? call_builtin(e, out) : call_function(e, out);
}

// elem(L, n) and list_num(L) read a parameter's list where it stands.
bool Interpreter::list_in_place(const Expr& e, Value* out) {
  const Builtin& fn = *e.builtin;
  bool candidate = (&fn == elem_ && e.operands.size() == 2) ||
                   (&fn == list_num_ && e.operands.size() == 1);
  if (!candidate) return false;
  const Expr& list_expr = *e.operands[0];
  if (list_expr.kind != ExprKind::kIdentifier || list_expr.has_reference) return false;
  StoredList* list = scopes_.list_of(list_expr.text.c_str(), list_expr.name);
  if (!list) return false;
  if (e.operands.size() == 1) {
    value_assign_int(out, static_cast<int>(list->items.size()));
    return true;
  }
  // An integer index (a literal, or a parameter holding one) is read where it stands: it
  // has nothing to evaluate, so the list is the one just found.
  if (const Value* at = number_operand(*e.operands[1])) {
    const Number& i = at->number;
    if (i.is_integer && !i.is_bad && i.ival >= 1 && static_cast<size_t>(i.ival) <= list->items.size()) {
      value_copy(list->items[i.ival - 1], out);
      return true;
    }
  }
  Slot index_slot, n;
  eval_resolved(*e.operands[1], index_slot.get());
  value_coerce(index_slot.get(), n.get(), VALUE_NUMBER, &context_);
  // Evaluating the index may have assigned or removed the list.
  list = scopes_.list_of(list_expr.text.c_str(), list_expr.name);
  if (list && n->type == VALUE_NUMBER && n->number.is_integer && !n->number.is_bad &&
      n->number.ival >= 1 && static_cast<size_t>(n->number.ival) <= list->items.size()) {
    value_copy(list->items[n->number.ival - 1], out);
    return true;
  }
  // Anything else goes the library's way, with the index already evaluated.
  chain items = ch_create();
  Value* copy = static_cast<Value*>(std::malloc(sizeof(Value)));
  Value* index = static_cast<Value*>(std::malloc(sizeof(Value)));
  if (copy) value_init(copy);
  if (index) value_init(index);
  if (copy) scopes_.read(list_expr.text.c_str(), copy);
  if (index) value_copy(index_slot.get(), index);
  if (copy) ch_addtoend(items, copy);
  if (index) ch_addtoend(items, index);
  ArgFacts args[2];
  size_t known = 0;
  if (copy) facts_of(copy, false, args[known++]);
  facts_of(index_slot.get(), false, args[known++]);
  value_destroy(out);
  value_assign_list(out, items);
  std::string why;
  fn.call(out, &context_, why);
  if (failed(out) || has_messages() || !why.empty()) check_call(e, {args, known}, out, why);
  return true;
}

// The string built-ins read a parameter's record or a literal where it stands: nothing runs
// between finding the records and the call, so none can move. Any other argument is
// evaluated into the argument list as before.
bool Interpreter::records_in_place(const Expr& e, Value** records) {
  const size_t n = e.operands.size();
  if (n == 0 || n > kMaxReadInPlace) return false;
  for (size_t i = 0; i < n; ++i) {
    const Expr& arg = *e.operands[i];
    if (arg.kind == ExprKind::kLiteral) {
      // A literal's own record; only a unit literal may need reading again first.
      if (!arg.unit_literal.empty() && arg.read_at_ambient != ptab_ambient_pressure) reread(arg);
      records[i] = &arg.constant;
      if (records[i]->type == VALUE_IDENTIFIER) return false;
    } else if (!(records[i] = resolved_record(arg))) {
      return false;
    }
  }
  return true;
}

bool Interpreter::read_in_place(const Expr& e, ReadingCall reads, Value* out) {
  Value* records[kMaxReadInPlace];
  if (!records_in_place(e, records)) return false;
  const size_t n = e.operands.size();
  reads(records, static_cast<int>(n), out, &context_);
  if (failed(out) || has_messages()) read_refused(e, records, out);
  return true;
}

void Interpreter::read_refused(const Expr& e, Value* const* records, Value* out) {
  const size_t n = e.operands.size();
  ArgFacts args[kMaxReadInPlace];
  for (size_t i = 0; i < n; ++i) facts_of(records[i], e.builtin->gives == Gives::kNumber, args[i]);
  check_call(e, {args, n}, out, std::string());
}

ReadingCall Interpreter::reading_of(const Expr& e) const {
  const Builtin& fn = *e.builtin;
  const int count = static_cast<int>(e.operands.size());
  // A wrong count goes the call's way, which reports it.
  if (count < fn.min_args || count > fn.max_args) return nullptr;
  return reading_[static_cast<size_t>(&fn - builtin_rows_)];
}

Value* Interpreter::call_builtin(const Expr& e, Value* out) {
  if (ReadingCall reads = reading_of(e); reads && read_in_place(e, reads, out)) return out;
  return call_listed(e, out);
}

Value* Interpreter::call_listed(const Expr& e, Value* out) {
  const Builtin& fn = *e.builtin;
  int count = static_cast<int>(e.operands.size());
  // A wrong count still reaches the library, which may say so in its own words too.
  bool wrong_count = count < fn.min_args || (fn.max_args != kAnyCount && count > fn.max_args);
  if (!wrong_count && (&fn == elem_ || &fn == list_num_) && list_in_place(e, out)) return out;
  auto argument = [&](const Expr& arg, Value* into) {
    if (fn.args != Args::kAsWritten) {
      if (Value* record = resolved_record(arg)) {
        value_copy(record, into);
        return;
      }
    }
    eval_into(arg, into);
    if (into->type != VALUE_IDENTIFIER || fn.args == Args::kAsWritten) return;
    if (fn.args == Args::kResolved || names_value(into)) value_deref(into, &context_);
  };
  // What each argument was, for the report when the call fails: the library consumes them.
  bool numeric = fn.gives == Gives::kNumber;
  // A call's few arguments keep theirs on the stack.
  ArgFacts few[3];
  std::vector<ArgFacts> many;
  if (e.operands.size() > std::size(few)) many.resize(e.operands.size());
  ArgFacts* args = many.empty() ? few : many.data();
  size_t known = 0;
  clear(out);
  if (e.operands.size() == 1) {
    argument(*e.operands[0], out);
    facts_of(out, numeric, args[known++]);
  } else if (e.operands.size() > 1) {
    // Each argument joins the list before it is evaluated, so that nothing is unowned when a
    // strict stop leaves from inside one.
    value_assign_list(out, ch_create());
    for (const ExprPtr& arg : e.operands) {
      Value* v = new_item(out->list);
      if (!v) break;
      argument(*arg, v);
      facts_of(v, numeric, args[known++]);
    }
  }
  std::string why;
  fn.call(out, &context_, why);
  if (wrong_count) {
    report(e, cat(arity_text(fn), ", got ", std::to_string(count)));
  } else if (failed(out) || has_messages() || !why.empty()) {
    check_call(e, {args, known}, out, why);
  }
  return out;
}

void Interpreter::facts_of(Value* v, bool numeric, ArgFacts& f) {
  f.type = v->type;
  if (v->type == VALUE_NUMBER) f.number = v->number;
  if (v->type == VALUE_IDENTIFIER && v->text) f.name = v->text;
  if (v->type == VALUE_LIST) f.items = ch_length(v->list);
  if (numeric && v->type != VALUE_NUMBER) {
    Slot n;
    value_coerce(v, n.get(), VALUE_NUMBER, &context_);
    f.converts = n->type == VALUE_NUMBER;
  }
}

void Interpreter::check_call(const Expr& e, std::span<const ArgFacts> args, Value* out,
                             const std::string& why) {
  const Builtin* fn = e.builtin;
  for (const ArgFacts& arg : args) {
    if (arg.type == VALUE_IDENTIFIER && names_nothing(e, arg.name)) return;
  }
  for (const ArgFacts& arg : args) {
    bool bad = arg.type == VALUE_UNDEFINED || (arg.type == VALUE_NUMBER && arg.number.is_bad);
    if (bad && !(fn && fn->args == Args::kAsWritten)) {
      drop_messages();  // an argument already reported
      return;
    }
  }
  std::string text = text_of(e);
  if (!why.empty()) return report(e, why[0] == ':' ? cat(text, why) : why);
  auto written = [&](size_t i) { return i < e.operands.size() ? text_of(*e.operands[i]) : text; };
  if (fn && fn->gives == Gives::kNumber) {
    std::string values;
    for (size_t i = 0; i < args.size(); ++i) {
      const ArgFacts& arg = args[i];
      if (!arg.converts) {
        Value typed;
        value_init(&typed);
        typed.type = static_cast<ValueType>(arg.type);  // for its type's words only
        return report(e, cat(text, ": ", written(i), " is ", type_words(&typed), ", not a number"));
      }
      if (!values.empty()) values += ", ";
      if (arg.type == VALUE_NUMBER) {
        Slot number;
        value_assign_number(number.get(), &arg.number);
        values += value_text(number.get());
      } else {
        values += written(i);
      }
    }
    if (out->type == VALUE_NUMBER && out->number.is_bad) {
      return report(e, cat(text, ": not defined for ", values));
    }
  }
  if (has_messages()) return report(e, cat(text, " failed"));
  // An index beyond the list is the common slip with elem and repl_elem.
  if (fn && (std::strcmp(fn->name, "elem") == 0 || std::strcmp(fn->name, "repl_elem") == 0) &&
      args.size() >= 2 && args[0].type == VALUE_LIST && args[1].type == VALUE_NUMBER &&
      args[1].number.is_integer) {
    int n = args[0].items;
    return report(e, cat(text, ": no item ", std::to_string(args[1].number.ival), " in a list of ",
                         std::to_string(n), n == 1 ? " item" : " items"));
  }
  report(e, cat(text, ": no value for these arguments"));
}

Value* Interpreter::call_function(const Expr& e, Value* out) {
  value_destroy(out);
  auto found = functions_.find(e.text);
  if (found == functions_.end()) {
    report(e, cat(printable(e.text, 100), " is no function"));
    return out;
  }
  std::shared_ptr<Function> f = found->second;
  if (e.operands.size() != f->params.size()) {
    size_t n = f->params.size();
    report(e, cat(f->name, " takes ", std::to_string(n), n == 1 ? " argument" : " arguments",
                  ", got ", std::to_string(e.operands.size())));
    return out;
  }
  if (call_depth_ >= kMaxCallDepth) {
    report(e, cat(f->name, ": recursion deeper than ", std::to_string(kMaxCallDepth), " calls"));
    throw StopStatement{};
  }
  std::vector<Slot> values(e.operands.size());
  for (size_t i = 0; i < e.operands.size(); ++i) eval_resolved(*e.operands[i], values[i].get());
  Deeper deeper(call_depth_);
  Source source{f->text, f->source, f->first_line};
  const Source* caller = source_;
  source_ = &source;
  struct Restore {
    const Source*& at;
    const Source* was;
    ~Restore() { at = was; }
  } restore{source_, caller};
  BlockScope scope(scopes_, true);
  for (size_t i = 0; i < f->params.size(); ++i) {
    scopes_.define_local(f->params[i].c_str());
    scopes_.set(f->params[i].c_str(), values[i].get());
  }
  value_destroy(&return_value_);
  if (exec_statements(f->body) == Flow::kReturn) {
    std::memcpy(out, &return_value_, sizeof(Value));
    value_init(&return_value_);
  }
  return out;
}

// ---- help and units ----------------------------------------------------------------------

void Interpreter::help(const Stmt& s) {
  if (s.name.empty()) {
    zinprintf(out_, "Statements (one a line, or separated by ';'; -- starts a comment):\n");
    for (const Keyword& row : kKeywords) {
      if (row.syntax) zinprintf(out_, "  %-34s %s\n", row.syntax, row.description);
    }
    zinprintf(out_, "Operators, loosest first:\n");
    for (const OperatorEntry& entry : operator_entries()) {
      zinprintf(out_, "  %-34s %s\n", entry.syntax.c_str(), entry.first->description);
    }
    for (const auto& row : kOperands) zinprintf(out_, "  %-34s %s\n", row.syntax, row.description);
    zinprintf(out_, "Built-in functions (several arguments reach the library as one list):\n");
    for (const Builtin& b : builtins()) zinprintf(out_, "  %-34s %s\n", b.synopsis, b.description);
    std::vector<std::string> names = function_names();
    if (!names.empty()) {
      std::sort(names.begin(), names.end());
      zinprintf(out_, "Functions of the script:\n");
      for (const std::string& name : names) {
        const Function& f = *functions_.at(name);
        std::string params;
        for (const std::string& p : f.params) params += (params.empty() ? "" : ", ") + p;
        std::string synopsis = cat(name, "(", params, ")");
        zinprintf(out_, "  %-34s defined in %s, line %d\n", synopsis.c_str(), f.source.c_str(),
                  f.first_line + f.line - 1);
      }
    }
    zinprintf(out_, "help TOPIC shows one entry with an example: help for, help #, help round.\n");
    return;
  }
  // The two logicals are one entry.
  const std::string topic = s.name == kLogicals[1] ? kLogicals[0] : s.name;
  auto entry = [&](const char* syntax, const char* description, const char* example) {
    zinprintf(out_, "%s\n  %s\n  example: %s\n", syntax, description, example);
  };
  if (const Keyword* row = statement_entry(topic)) {
    return entry(row->syntax, row->description, row->example);
  }
  std::vector<OperatorEntry> operators = operator_entries();
  if (const OperatorEntry* op = operator_entry(operators, topic)) {
    return entry(op->syntax.c_str(), op->first->description, op->first->example);
  }
  for (const auto& row : kOperands) {
    if (topic == row.topic) return entry(row.syntax, row.description, row.example);
  }
  if (const Builtin* b = find_builtin(topic)) return entry(b->synopsis, b->description, b->example);
  if (auto f = functions_.find(topic); f != functions_.end()) {
    std::string params;
    for (const std::string& p : f->second->params) params += (params.empty() ? "" : ", ") + p;
    zinprintf(out_, "%s(%s)\n  a function of the script, defined in %s, line %d\n", topic.c_str(),
              params.c_str(), f->second->source.c_str(), f->second->first_line + f->second->line - 1);
    return;
  }
  runtime_error(s.line, s.column, cat("help has no entry for ", printable(s.name, 60),
                                      "; help alone lists the topics"));
}

void Interpreter::units(const std::string& argument) { units_command(out_, argument); }

}  // namespace zinsh
