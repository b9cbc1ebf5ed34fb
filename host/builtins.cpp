#include "builtins.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "value_slot.h"

namespace zinsh {
namespace {

// ---- Adapters for the library's shapes --------------------------------------------------

template <void (*F)(Value*) noexcept>
void without_context(Value* v, EvalContext*) {
  F(v);
}

template <ValueType kTarget>
void coerce_to(Value* v, EvalContext* context) {
  Slot result;
  value_coerce(v, result.get(), kTarget, context);
  value_copy(result.get(), v);
}

// The items of an argument list, in order; empty for a value that is no list.
std::vector<Value*> items_of(Value* v) {
  std::vector<Value*> out;
  if (v->type != VALUE_LIST) return out;
  for (ch_top(v->list); !ch_end(v->list); ch_next(v->list)) {
    out.push_back(static_cast<Value*>(ch_get(v->list)));
  }
  return out;
}

// A pattern made from the text of a string: regexp('a+b') and glob('*.T').
template <void (*Assign)(Value*, char*) noexcept>
void pattern_from_text(Value* v, EvalContext* context) {
  Slot text;
  value_coerce(v, text.get(), VALUE_STRING, context);
  if (text->type != VALUE_STRING) {
    value_destroy(v);
    return;
  }
  Assign(v, strdup(text->text));
}

// regexp() of a glob pattern is the library's translation; of text, the text itself.
void make_regexp(Value* v, EvalContext* context) {
  if (v->type == VALUE_GLOB) {
    coerce_to<VALUE_REGEXP>(v, context);
  } else {
    pattern_from_text<value_assign_regexp>(v, context);
  }
}

// ---- Enumerations and bounded numbers: records the host builds ------------------------------

// enum('OFF', 'ON', ...) from the names as strings; enum(L) from a list of strings.
void make_enum(Value* v, EvalContext* context) {
  std::vector<Value*> args = v->type == VALUE_LIST ? items_of(v) : std::vector<Value*>{v};
  bool one_list = args.size() == 1 && args[0]->type == VALUE_LIST;
  std::vector<Value*> names = one_list ? items_of(args[0]) : args;
  std::vector<Slot> texts(names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    value_coerce(names[i], texts[i].get(), VALUE_STRING, context);
    if (texts[i]->type != VALUE_STRING) {
      value_destroy(v);
      return;
    }
  }
  if (names.empty()) {
    value_destroy(v);
    return;
  }
  if (one_list) {
    chain strings = ch_create();
    for (Slot& t : texts) ch_addtoend(strings, strdup(t->text));
    value_assign_enum(v, strings);
    return;
  }
  std::vector<const char*> array;
  for (Slot& t : texts) array.push_back(t->text);
  // The record is built as an empty enumeration that then takes its size and its names.
  value_destroy(v);
  v->type = VALUE_ENUMERATION;
  value_setenum_size(v, static_cast<int>(array.size()));
  value_assign_enum_as_char(v, array.data());
}

// enum_set(E, 2) selects by 0-based index, enum_set(E, 'ON') by name (any case).
void enum_set(Value* v, EvalContext* context) {
  std::vector<Value*> args = items_of(v);
  if (args.size() != 2 || args[0]->type != VALUE_ENUMERATION) {
    value_destroy(v);
    return;
  }
  Slot e, choice;
  value_copy(args[0], e.get());
  value_coerce(args[1], choice.get(), VALUE_NUMBER, context);
  if (choice->type == VALUE_NUMBER && choice->number.is_integer) {
    value_enum_setvalue_asInt(e.get(), choice->number.ival);
  } else {
    value_coerce(args[1], choice.get(), VALUE_STRING, context);
    if (choice->type == VALUE_STRING) value_enum_setvalue_asString(e.get(), choice->text);
  }
  value_copy(e.get(), v);
}

void enum_index(Value* v, EvalContext*) {
  if (v->type != VALUE_ENUMERATION) {
    value_destroy(v);
    return;
  }
  value_assign_int(v, value_enum_getvalue_asInt(v));
}

void enum_name(Value* v, EvalContext*) {
  if (v->type != VALUE_ENUMERATION) {
    value_destroy(v);
    return;
  }
  const char* name = value_enum_getvalue_asString(v);
  value_assign_string(v, strdup(name ? name : ""));
}

// The number a bounded-number argument gives: false when it is none.
bool number_arg(Value* arg, Slot& n, EvalContext* context) {
  value_coerce(arg, n.get(), VALUE_NUMBER, context);
  return n->type == VALUE_NUMBER && !n->number.is_bad;
}

using IntSetter = void (*)(Value*, int) noexcept;
using RealSetter = void (*)(Value*, double) noexcept;

// Hands a number to the setter of the bounded number's form: its integer for an integer
// bounded number (a real is rounded by value_int), its SI magnitude for a real one.
void set_bound(Value* b, Value* arg, IntSetter as_int, RealSetter as_real, EvalContext* context) {
  Slot n;
  if (!number_arg(arg, n, context)) return;
  if (b->bounded.value.is_integer) {
    if (!n->number.is_integer) value_int(n.get(), context);
    as_int(b, n->number.ival);
  } else {
    as_real(b, n->number.is_integer ? n->number.ival : n->number.rval);
  }
}

// bounded(x, low, high): a bounded number of x's form, unit and type.
void make_bounded(Value* v, EvalContext* context) {
  std::vector<Value*> args = items_of(v);
  Slot x;
  if (args.size() != 3 || !number_arg(args[0], x, context)) {
    value_destroy(v);
    return;
  }
  Value b;
  value_init(&b);
  b.bounded.value = b.bounded.lower = b.bounded.upper = x->number;
  b.type = VALUE_BOUNDEDNUMBER;
  set_bound(&b, args[1], boundednumSetLowerAsInt, boundednumSetLowerAsReal, context);
  set_bound(&b, args[2], boundednumSetUpperAsInt, boundednumSetUpperAsReal, context);
  value_copy(&b, v);
}

template <IntSetter AsInt, RealSetter AsReal>
void bounded_change(Value* v, EvalContext* context) {
  std::vector<Value*> args = items_of(v);
  if (args.size() != 2 || args[0]->type != VALUE_BOUNDEDNUMBER) {
    value_destroy(v);
    return;
  }
  Slot b;
  value_copy(args[0], b.get());
  set_bound(b.get(), args[1], AsInt, AsReal, context);
  value_copy(b.get(), v);
}

// ---- Queries and files whose result is no value of their own -------------------------------

// names_query(x): the "name=A or name=B" text the by-variable queries would ask with.
void names_query(Value* v, EvalContext*) {
  char* buffer = nullptr;
  char* end = nullptr;
  int capacity = 0;
  uint8_t ok = value_build_names_query(v, &buffer, &end, &capacity);
  if (ok && buffer) {
    value_assign_string(v, strdup(buffer));
  } else if (ok) {
    value_assign_string(v, strdup(""));
  } else {
    value_destroy(v);
  }
  value_destroy_names_query(buffer);
}

// ---- Parameters ----------------------------------------------------------------------------

// linked(NAME) and read_only(NAME): a parameter's flags, as a logical.
template <int (*Flag)(const char*, ParamTable) noexcept>
void parameter_flag(Value* v, EvalContext* context) {
  Slot name;
  value_coerce(v, name.get(), VALUE_STRING, context);
  value_assign_logical(v, name->type == VALUE_STRING && Flag(name->text, nullptr));
}

// parameters(): the names of the global parameters, as identifiers in the table's order.
void parameters(Value* v, EvalContext*) {
  chain names = ch_create();
  param_iterate(names, nullptr, [](void* list, const char* name) {
    Value* item = static_cast<Value*>(std::malloc(sizeof(Value)));
    value_init(item);
    value_assign_id(item, strdup(name));
    ch_addtoend(static_cast<chain>(list), item);
    return 0;
  });
  value_assign_list(v, names);
}

void num_defined(Value* v, EvalContext*) { value_assign_int(v, param_num_defined(nullptr)); }

// closeall(): the number of streams closed.
void close_all(Value* v, EvalContext*) { value_assign_int(v, value_close_all_files_opened_by_zinvalue()); }

// ---- The table ---------------------------------------------------------------------------

constexpr Args R = Args::kResolved;
constexpr Args W = Args::kAsWritten;
constexpr Args N = Args::kResolvedWhenNamed;

const Builtin kBuiltins[] = {
    // Mathematical functions and rounding.
    {"abs", "abs(x)", "absolute value", R, value_abs},
    {"sqrt", "sqrt(x)", "square root (halves the dimension of a typed number)", R, value_sqrt},
    {"exp", "exp(x)", "e to the power x", R, value_exp},
    {"log", "log(x)", "natural logarithm", R, value_log},
    {"log10", "log10(x)", "decimal logarithm", R, value_log10},
    {"sin", "sin(x)", "sine (radians, or an ANGLE in any unit)", R, value_sin},
    {"cos", "cos(x)", "cosine", R, value_cos},
    {"tan", "tan(x)", "tangent", R, value_tan},
    {"int", "int(x)", "nearest integer in the number's own unit, halves away from zero", R,
     value_int},
    // String functions.
    {"length", "length(s)", "the length of the string form, in bytes", R, value_length},
    {"tolower", "tolower(s)", "the string form in lower case", R, value_tolower},
    {"toupper", "toupper(s)", "the string form in upper case", R, value_toupper},
    {"substr", "substr(s, pos[, len])", "len bytes from pos (from 1; -1 is the last)", R,
     value_substr},
    {"index", "index(s, sub[, pos])", "where the last sub at or after pos begins, or 0", R,
     value_index},
    {"insertstr", "insertstr(s, sub, pos)", "s with sub put before the byte at pos", R,
     value_insertstr},
    {"removestr", "removestr(s, pos, len)", "s without len bytes from pos", R, value_removestr},
    // List functions.
    {"head", "head(list)", "the first item", R, without_context<value_head>},
    {"tail", "tail(list)", "every item but the first", R, without_context<value_tail>},
    {"list_num", "list_num(list)", "the number of items", R, without_context<value_list_num>},
    {"elem", "elem(list, n)", "item n (from 1)", R, without_context<value_elem>},
    {"repl_elem", "repl_elem(list, n, x)", "the list with item n replaced by x", R,
     without_context<value_repl_elem>},
    // Types and conversions.
    {"typeof", "typeof(x)", "the type of a value; for a name, what it names", W, value_typeof},
    {"deref", "deref(NAME)", "what an identifier names (itself when it names nothing)", W,
     value_deref},
    {"string2id", "string2id(x)", "an identifier of the upper-cased text, & references expanded",
     R, value_string2id},
    {"id2string", "id2string(NAME)", "the identifier's name as a string", W, value_id2string},
    {"number", "number(x)", "x converted to a number ('2.5 {KG}' reads its unit)", R,
     coerce_to<VALUE_NUMBER>},
    {"string", "string(x)", "x converted to a string", R, coerce_to<VALUE_STRING>},
    {"logical", "logical(x)", "the truth of x", R, coerce_to<VALUE_LOGICAL>},
    {"regexp", "regexp('text')", "a regular expression (of a glob: its translation)", R,
     make_regexp},
    {"glob", "glob('text')", "a glob pattern", R, pattern_from_text<value_assign_glob>},
    // Enumerations and bounded numbers.
    {"enum", "enum('A', 'B', ...)", "an enumeration of the names (or of a list of names)", R,
     make_enum},
    {"enum_set", "enum_set(e, i | 'NAME')", "e with element i (from 0) or NAME current", R,
     enum_set},
    {"enum_index", "enum_index(e)", "the index of e's current element, from 0", R, enum_index},
    {"enum_name", "enum_name(e)", "the name of e's current element", R, enum_name},
    {"bounded", "bounded(x, low, high)", "a bounded number (integer or real, as x is)", R,
     make_bounded},
    {"bounded_set", "bounded_set(b, x)", "b with the value x, when x lies within the bounds", R,
     bounded_change<boundednumSetValAsInt, boundednumSetValAsReal>},
    {"bounded_lower", "bounded_lower(b, x)", "b with the lower bound x (the value follows)", R,
     bounded_change<boundednumSetLowerAsInt, boundednumSetLowerAsReal>},
    {"bounded_upper", "bounded_upper(b, x)", "b with the upper bound x (the value follows)", R,
     bounded_change<boundednumSetUpperAsInt, boundednumSetUpperAsReal>},
    // Parameters.
    {"linked", "linked(NAME)", "TRUE for a linked parameter (P_AMB, DATE, SCRIPT, LINE)", W,
     parameter_flag<param_linked>},
    {"read_only", "read_only(NAME)", "TRUE for a read-only parameter", W,
     parameter_flag<param_read_only>},
    {"parameters", "parameters()", "the names of the global parameters", W, parameters},
    {"num_defined", "num_defined()", "the number of global parameters", W, num_defined},
    // Questions about names and the model.
    {"defined", "defined(NAME)", "TRUE when the name is a parameter or a part of the model", W,
     value_defined},
    {"variables", "variables(NAME)", "the model variables a name stands for", W, value_variables},
    {"query_variables", "query_variables('GLOB')", "the model variables whose names match", W,
     value_query_variables},
    {"names_query", "names_query(names, ...)", "the query text the by-variable queries ask with",
     W, names_query},
    {"specgroups_by_var", "specgroups_by_var(vars, ...)", "specification groups of the variables",
     W, value_specgroups_by_var},
    {"measurements_by_var", "measurements_by_var(vars, ...)", "measurements of the variables", W,
     value_measurements_by_var},
    {"connections_by_var", "connections_by_var(vars, ...)", "connections of the variables", W,
     value_connections_by_var},
    {"aliases_by_var", "aliases_by_var(vars, ...)", "aliases of the variables", W,
     value_aliases_by_var},
    {"active_conn", "active_conn()", "the active connections", W, value_active_conn},
    {"inactive_conn", "inactive_conn()", "the inactive connections", W, value_inactive_conn},
    {"active_specgroups", "active_specgroups()", "the active specification groups", W,
     value_active_specgroups},
    {"inactive_specgroups", "inactive_specgroups()", "the inactive specification groups", W,
     value_inactive_specgroups},
    {"active_meas", "active_meas()", "the active measurements", W, value_active_meas},
    {"inactive_meas", "inactive_meas()", "the inactive measurements", W, value_inactive_meas},
    // Files and pipes.
    {"openfile", "openfile(file[, MODE])", "a text pipe on a file ('path' or NAME; WRITE ...)", N,
     without_context<value_openfile>},
    {"openbinary", "openbinary(file[, MODE])", "a binary pipe on a file", N,
     without_context<value_openbinary>},
    {"opentee", "opentee(pipe, ...)", "one pipe that writes to all of them", R,
     without_context<value_opentee>},
    {"devinfo", "devinfo(pipe)", "the description of a pipe", R, value_devinfo},
    {"closeall", "closeall()", "close every file the library opened; how many it closed", W,
     close_all},
};

}  // namespace

std::span<const Builtin> builtins() { return kBuiltins; }

const Builtin* find_builtin(std::string_view name) {
  for (const Builtin& b : kBuiltins) {
    if (name == b.name) return &b;
  }
  return nullptr;
}

}  // namespace zinsh
