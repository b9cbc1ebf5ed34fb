#include "interp.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <string>

#include "builtins.h"
#include "units_cmd.h"
#include "value_slot.h"

namespace zinsh {

volatile std::sig_atomic_t g_interrupted = 0;

namespace {

std::string g_source;  // what SCRIPT reads: the name of the text being run

using BinaryFn = void (*)(Value*, Value*, Value*, EvalContext*) noexcept;

// The operators that are one library call each, by Op.
struct BinaryRow {
  Op op;
  BinaryFn fn;
};
constexpr BinaryRow kBinary[] = {
    {Op::kLess, value_less},           {Op::kGreater, value_greater},
    {Op::kEqual, value_equal},
    {Op::kAdd, value_add},             {Op::kSubtract, value_subtract},
    {Op::kMultiply, value_mult},       {Op::kDivide, value_divide},
    {Op::kChangeUom, value_change_uom}, {Op::kCoerceUom, value_coerce_uom},
    {Op::kPower, value_power},
};

BinaryFn binary_fn(Op op) {
  for (const BinaryRow& row : kBinary) {
    if (row.op == op) return row.fn;
  }
  return nullptr;
}

// Leaves a block's scope on every way out.
class BlockScope {
 public:
  explicit BlockScope(Scopes& scopes) : scopes_(scopes) { scopes_.enter(); }
  ~BlockScope() { scopes_.leave(); }
  BlockScope(const BlockScope&) = delete;
  BlockScope& operator=(const BlockScope&) = delete;

 private:
  Scopes& scopes_;
};

const struct {
  const char* syntax;
  const char* description;
} kStatements[] = {
    {"NAME = expr", "set a parameter, or the value of a model variable of that name"},
    {"local NAME [= expr]", "define a parameter in the current block"},
    {"undef NAME", "remove a parameter"},
    {"show | show local", "list the global parameters, or those of the current block"},
    {"print expr, ...", "print the values, separated by a blank, and end the line"},
    {"expr", "print the value of the expression"},
    {"write PIPE, expr, ...", "print the values to a pipe"},
    {"if expr then ... [else ...] end", "run a block when the condition is TRUE"},
    {"while expr do ... end", "run a block as long as the condition is TRUE"},
    {"do ... end", "run a block with its own local parameters"},
    {"units [PTYPE|UNIT]", "the property types, the units of one, or what a unit is ('KG/H')"},
    {"units search TEXT", "the property types and units whose names hold TEXT"},
    {"help", "show this list"},
};

const struct {
  const char* syntax;
  const char* description;
} kOperators[] = {
    {"or  and  not", "logic (TRUE when the library's logic says so)"},
    {"<  >  ==  <>  <=  >=", "comparisons"},
    {"low .. high", "an integer range"},
    {"//", "concatenation of strings, or of lists"},
    {"+  -  *  /", "arithmetic with units"},
    {"- x", "negation"},
    {"x # UNIT", "show a number in another unit (bare name, 'text' or (expr))"},
    {"x ## 'UNIT'", "read an untyped number in a unit, or a typed one as untyped"},
    {"x ^ y", "power (right-associative)"},
    {"2.5 {KG}  'text'  NAME  [a, b]  (x)", "literals, identifiers, lists, grouping"},
    {"&NAME  &<name>", "parameter references inside an identifier"},
};

}  // namespace

Interpreter::Interpreter(Model& model, zinpipe out)
    : model_(model), context_(model, scopes_), out_(out) {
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

Interpreter::~Interpreter() = default;

void Interpreter::run(const Block& statements, const std::string& source) {
  g_source = source;
  for (const StmtPtr& s : statements) exec(*s);
}

void Interpreter::exec_block(const Block& block) {
  BlockScope scope(scopes_);
  for (const StmtPtr& s : block) exec(*s);
}

// Identifiers with & references are expanded each time they are evaluated, since the
// parameters they name change. Null when the expansion fails.
char* Interpreter::expand(const std::string& written) {
  return zinidex_expand_params(written.c_str(), &context_);
}

std::string Interpreter::target_name(const std::string& written, bool has_reference) {
  if (!has_reference) return written;
  char* expanded = expand(written);
  std::string name = expanded ? expanded : "";
  std::free(expanded);
  if (name.empty()) {
    zinprintf(zinHisDev, "!! the name %s does not expand to a valid identifier\n", written.c_str());
  }
  return name;
}

void Interpreter::reread(const Expr& literal) {
  Slot text;
  value_assign_string(text.get(), strdup(literal.unit_literal.c_str()));
  value_coerce(text.get(), &literal.constant, VALUE_NUMBER, nullptr);
  literal.read_at_ambient = ptab_ambient_pressure;
}

Value* Interpreter::eval(const Expr& e, Value* scratch) {
  switch (e.kind) {
    case ExprKind::kLiteral:
      if (!e.unit_literal.empty() && e.read_at_ambient != ptab_ambient_pressure) reread(e);
      return &e.constant;
    case ExprKind::kIdentifier: {
      if (!e.has_reference) return &e.constant;
      value_destroy(scratch);
      if (char* expanded = expand(e.text)) value_assign_id(scratch, expanded);
      return scratch;
    }
    case ExprKind::kList: {
      chain items = ch_create();
      for (const ExprPtr& item : e.operands) {
        Value* v = static_cast<Value*>(std::malloc(sizeof(Value)));
        value_init(v);
        eval_into(*item, v);
        ch_addtoend(items, v);
      }
      value_assign_list(scratch, items);
      return scratch;
    }
    case ExprKind::kUnary: {
      if (e.op == Op::kNot) {
        Slot arg;
        value_not(eval(*e.operands[0], arg.get()), scratch, &context_);
      } else {
        eval_into(*e.operands[0], scratch);
        value_negate(scratch, &context_);
      }
      return scratch;
    }
    case ExprKind::kBinary:
      return binary(e, scratch);
    case ExprKind::kCall:
      return call(e, scratch);
  }
  return scratch;
}

void Interpreter::eval_into(const Expr& e, Value* out) {
  Value* v = eval(e, out);
  if (v != out) value_copy(v, out);
}

void Interpreter::eval_resolved(const Expr& e, Value* out) {
  eval_into(e, out);
  if (out->type == VALUE_IDENTIFIER) value_deref(out, &context_);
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

bool Interpreter::truth(const Expr& e) {
  Slot value, logical;
  value_coerce(eval(e, value.get()), logical.get(), VALUE_LOGICAL, &context_);
  return logical->type == VALUE_LOGICAL && logical->logical;
}

Value* Interpreter::binary(const Expr& e, Value* out) {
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
      Value* right = open ? eval(*e.operands[1], right_slot.get()) : right_slot.get();
      (e.op == Op::kAnd ? value_and : value_or)(left, right, out, &context_);
      return out;
    }
    case Op::kNotEqual:
    case Op::kLessEqual:
    case Op::kGreaterEqual: {
      // Built from the three comparisons and not: a <= b is not (a > b). A pair that does not
      // compare stays undefined rather than becoming TRUE.
      BinaryFn fn = e.op == Op::kNotEqual  ? value_equal
                    : e.op == Op::kLessEqual ? value_greater
                                             : value_less;
      Slot compared;
      fn(left, eval(*e.operands[1], right_slot.get()), compared.get(), &context_);
      if (compared->type == VALUE_UNDEFINED) {
        value_destroy(out);
      } else {
        value_not(compared.get(), out, &context_);
      }
      return out;
    }
    case Op::kRange: {
      Slot low, high;
      value_coerce(left, low.get(), VALUE_NUMBER, &context_);
      value_coerce(eval(*e.operands[1], right_slot.get()), high.get(), VALUE_NUMBER, &context_);
      value_destroy(out);
      bool whole = low->type == VALUE_NUMBER && low->number.is_integer && !low->number.is_bad &&
                   high->type == VALUE_NUMBER && high->number.is_integer && !high->number.is_bad;
      if (whole) value_assign_range(out, low->number.ival, high->number.ival);
      return out;
    }
    case Op::kConcat: {
      // The library joins an identifier as its own name; an operand that names a parameter
      // or a model variable is joined as its value, so that L // [X] grows a list held in L
      // and 'Duty: ' // Q shows the duty.
      Value* right = eval(*e.operands[1], right_slot.get());
      Slot named_left, named_right;
      value_concat(named_value(left, named_left.get()), named_value(right, named_right.get()), out,
                   &context_);
      return out;
    }
    default: {
      Value* right = eval(*e.operands[1], right_slot.get());
      binary_fn(e.op)(left, right, out, &context_);
      return out;
    }
  }
}

Value* Interpreter::call(const Expr& e, Value* out) {
  const Builtin& fn = *e.builtin;
  auto argument = [&](const Expr& arg, Value* into) {
    eval_into(arg, into);
    if (into->type != VALUE_IDENTIFIER || fn.args == Args::kAsWritten) return;
    if (fn.args == Args::kResolved || names_value(into)) value_deref(into, &context_);
  };
  value_destroy(out);
  if (e.operands.size() == 1) {
    argument(*e.operands[0], out);
  } else if (e.operands.size() > 1) {
    chain items = ch_create();
    for (const ExprPtr& arg : e.operands) {
      Value* v = static_cast<Value*>(std::malloc(sizeof(Value)));
      value_init(v);
      argument(*arg, v);
      ch_addtoend(items, v);
    }
    value_assign_list(out, items);
  }
  fn.call(out, &context_);
  return out;
}

void Interpreter::print_values(zinpipe pipe, const std::vector<ExprPtr>& exprs, size_t first) {
  for (size_t i = first; i < exprs.size(); ++i) {
    Slot v;
    eval_resolved(*exprs[i], v.get());
    if (i > first) zinwrite(pipe, " ", 1);
    value_print(pipe, v.get());
  }
  zinwrite(pipe, "\n", 1);
}

void Interpreter::exec(const Stmt& s) {
  context_.set_line(s.line);
  switch (s.kind) {
    case StmtKind::kAssign: {
      std::string name = target_name(s.name, s.has_reference);
      if (name.empty()) return;
      Slot v;
      eval_resolved(*s.exprs[0], v.get());
      // Reading looks at parameters before the model, so writing does too.
      if (!scopes_.is_parameter(name.c_str()) && model_.assign(name, v.get())) return;
      scopes_.set(name.c_str(), v.get());
      return;
    }
    case StmtKind::kLocal: {
      std::string name = target_name(s.name, s.has_reference);
      if (name.empty()) return;
      Slot v;
      if (!s.exprs.empty()) eval_resolved(*s.exprs[0], v.get());
      scopes_.define_local(name.c_str());
      if (!s.exprs.empty()) scopes_.set(name.c_str(), v.get());
      return;
    }
    case StmtKind::kUndef: {
      std::string name = target_name(s.name, s.has_reference);
      if (!name.empty()) scopes_.undef(name.c_str());
      return;
    }
    case StmtKind::kShow:
      scopes_.show(out_, s.local_only);
      return;
    case StmtKind::kPrint:
      print_values(out_, s.exprs, 0);
      // The library's messages go to standard error at once; printed lines follow them at
      // once too, so the two stay in order when both go to one file.
      std::fflush(stdout);
      return;
    case StmtKind::kWrite: {
      Slot pipe;
      eval_resolved(*s.exprs[0], pipe.get());
      if (pipe->type != VALUE_PIPE) {
        zinprintf(zinHisDev, "!! write: the first value is not a pipe\n");
        return;
      }
      print_values(pipe->pipe, s.exprs, 1);
      return;
    }
    case StmtKind::kIf:
      exec_block(truth(*s.exprs[0]) ? s.body : s.otherwise);
      return;
    case StmtKind::kWhile:
      while (!g_interrupted && truth(*s.exprs[0])) exec_block(s.body);
      return;
    case StmtKind::kDo:
      exec_block(s.body);
      return;
    case StmtKind::kHelp:
      help();
      return;
    case StmtKind::kUnits:
      units(s.name);
      return;
  }
}

void Interpreter::help() {
  zinprintf(out_, "Statements (one a line, or separated by ';'; -- starts a comment):\n");
  for (const auto& row : kStatements) zinprintf(out_, "  %-34s %s\n", row.syntax, row.description);
  zinprintf(out_, "Operators, loosest first:\n");
  for (const auto& row : kOperators) zinprintf(out_, "  %-34s %s\n", row.syntax, row.description);
  zinprintf(out_, "Built-in functions (several arguments reach the library as one list):\n");
  for (const Builtin& b : builtins()) zinprintf(out_, "  %-34s %s\n", b.synopsis, b.description);
}

void Interpreter::units(const std::string& argument) { units_command(out_, argument); }

}  // namespace zinsh
