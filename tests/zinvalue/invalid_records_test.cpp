// Every exported function of the value library handed every kind of invalid record in each
// of its record arguments in turn: it writes exactly its assertion lines, in order, goes on
// without crashing, and leaves records that can still be released (the sanitizer and
// valgrind runs of this suite find any leak or stray access).
//
// One row per function: how to call it, the valid records that fill its other roles, and,
// per role, the lines an invalid record there draws. Most kinds of invalid record draw the
// same lines; where a kind is walked further (a list whose items are copied or released one
// by one) the row lists the kind's own lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "support/capture.h"
#include "support/context_double.h"
#include "support/values.h"

namespace {

using Lines = std::vector<std::string>;

// ---- The kinds of invalid record ------------------------------------------------------------

enum Kind {
  kStrayByte,
  kNullText,
  kLogicalTwo,
  kListBadItem,
  kListNullItem,
  kEnumCountZero,
  kType12,
  kTypeMinus1
};

struct KindRow {
  Kind kind;
  const char* name;
  void (*make)(Value* cleared);
};

Value* heap_string_without_text() {
  auto* item = static_cast<Value*>(std::malloc(sizeof(Value)));
  value_init(item);
  item->type = VALUE_STRING;
  return item;
}

const KindRow kKinds[] = {
    {kStrayByte, "type 0 with a stray byte", [](Value* v) { reinterpret_cast<unsigned char*>(v)[13] = 1; }},
    {kNullText, "string with a null text", [](Value* v) { v->type = VALUE_STRING; }},
    {kLogicalTwo, "logical of 2",
     [](Value* v) {
       v->type = VALUE_LOGICAL;
       v->logical = 2;
     }},
    {kListBadItem, "list holding an invalid item",
     [](Value* v) {
       v->type = VALUE_LIST;
       v->list = ch_create();
       ch_addtoend(v->list, heap_string_without_text());
     }},
    {kListNullItem, "list holding a null item",
     [](Value* v) {
       v->type = VALUE_LIST;
       v->list = ch_create();
       ch_addtoend(v->list, nullptr);
     }},
    {kEnumCountZero, "enumeration with count 0", [](Value* v) { value_assign_enum(v, ch_create()); }},
    {kType12, "type code 12", [](Value* v) { v->type = static_cast<ValueType>(12); }},
    {kTypeMinus1, "type code -1", [](Value* v) { v->type = static_cast<ValueType>(-1); }},
};

// Releases whatever an invalid record still owns, without reports: the lines it would draw
// are not the call's. A list's items are invalid on purpose, so they are freed by hand.
void release_quietly(Value* v) {
  zvtest::StderrCapture quiet;
  value_destroy(v);
}

// ---- The functions ----------------------------------------------------------------------------

using zvtest::Make;

void make_int(Value* v) { value_assign_int(v, 2); }
void make_text(Value* v) { value_assign_string(v, strdup("2.5 {KG}")); }
void make_unit(Value* v) { value_assign_string(v, strdup("G")); }
void make_enum(Value* v) { zvtest::make_enum(v, {"OFF", "ON"}, 1); }
void make_bounded(Value* v) {
  v->type = VALUE_BOUNDEDNUMBER;
  v->bounded.value = Number{5, 0, PTYPE_INTEGER, 0, 1, 0};
  v->bounded.lower = Number{0, 0, PTYPE_INTEGER, 0, 1, 0};
  v->bounded.upper = Number{9, 0, PTYPE_INTEGER, 0, 1, 0};
}

struct Role {
  Lines lines;                      // what an invalid record in this role draws
  std::map<Kind, Lines> by_kind{};  // kinds that draw other lines
};

struct Row {
  const char* function;
  std::vector<Make> valid;  // a valid record for every role, in argument order
  std::function<void(Value** records)> call;
  std::vector<Role> roles;
  std::vector<Kind> outside{};  // kinds of record the function's contract excludes
};

using Binary = void (*)(Value*, Value*, Value*, EvalContext*) noexcept;
using Unary = void (*)(Value*, EvalContext*) noexcept;

const std::string kDestroy = "!!! value_destroy: bad value type";
const std::string kCoerceArg = "!!! value_coerce: arg is a bad value";
const std::string kCoerceResult = "!!! value_coerce: result is a bad value";
const std::string kCopySource = "!!! value_copy: src is bad value";

// The lines of a destroy that releases a list whose one item is invalid: the list's own
// line, then the item's.
// The arithmetic operators convert both operands with value_coerce, so an invalid operand
// draws the operator's line and then the coercion's; an invalid result draws the operator's
// line and then value_destroy's.
Row arithmetic(const char* name, Binary f) {
  const std::string n = name;
  return {name,
          {make_int, make_int, make_int},
          [f](Value** v) { f(v[0], v[1], v[2], nullptr); },
          {{{"!!! " + n + ": bad left hand side", kCoerceArg}},
           {{"!!! " + n + ": bad right hand side", kCoerceArg}},
           {{"!!! " + n + ": bad result", kDestroy}}}};
}

Row one_argument(const char* name, Unary f) {
  const std::string n = name;
  return {name,
          {make_int},
          [f](Value** v) { f(v[0], nullptr); },
          {{{"!!! " + n + ": bad argument", kCoerceArg, kDestroy},
            {{kListBadItem, {"!!! " + n + ": bad argument", kCoerceArg, kDestroy, kDestroy}}}}}};
}

// The enumeration's count and the bounded number's fields are written whatever the record's
// type, after the report: a record of another type that owns a text or a handle at those
// bytes would be overwritten, so such records are outside what these functions take.
const std::vector<Kind> kOwnsAnotherPayload = {kNullText, kListBadItem, kListNullItem, kEnumCountZero};

std::vector<Row> rows() {
  std::vector<Row> r = {
      arithmetic("value_add", value_add),       arithmetic("value_subtract", value_subtract),
      arithmetic("value_mult", value_mult),     arithmetic("value_divide", value_divide),
      arithmetic("value_power", value_power),   one_argument("value_negate", value_negate),
      one_argument("value_abs", value_abs),     one_argument("value_log", value_log),
      one_argument("value_log10", value_log10), one_argument("value_cos", value_cos),
      one_argument("value_sin", value_sin),     one_argument("value_tan", value_tan),
      one_argument("value_sqrt", value_sqrt),   one_argument("value_exp", value_exp),
  };
  auto add = [&r](Row row) { r.push_back(std::move(row)); };
  const Lines none;
  // Lifecycle, assignment and copy.
  add({"value_okay", {make_int}, [](Value** v) { EXPECT_EQ(value_okay(v[0]), 0); }, {{none}}});
  add({"value_destroy",
       {make_int},
       [](Value** v) { value_destroy(v[0]); },
       {{{kDestroy}, {{kListBadItem, {kDestroy, kDestroy}}}}}});
  add({"value_destroy_list_item",
       {make_int},
       [](Value** v) {
         auto* item = static_cast<Value*>(std::malloc(sizeof(Value)));
         *item = *v[0];
         value_init(v[0]);
         value_destroy_list_item(item);
       },
       {{{kDestroy}, {{kListBadItem, {kDestroy, kDestroy}}}}}});
  auto assign = [&add, &none](const char* name, std::function<void(Value*)> f,
                              const char* type = "bad value type") {
    const std::string line = std::string("!!! ") + name + ": " + type;
    add({name,
         {make_int},
         [f](Value** v) { f(v[0]); },
         {{{line, kDestroy}, {{kListBadItem, {line, kDestroy, kDestroy}}}}}});
    (void)none;
  };
  assign("value_assign_string", [](Value* v) { value_assign_string(v, strdup("s")); });
  assign("value_assign_id", [](Value* v) { value_assign_id(v, strdup("s")); });
  assign("value_assign_regexp", [](Value* v) { value_assign_regexp(v, strdup("s")); });
  assign("value_assign_glob", [](Value* v) { value_assign_glob(v, strdup("s")); });
  assign("value_assign_number", [](Value* v) {
    const Number n{0, 1.5, 0, 0, 0, 0};
    value_assign_number(v, &n);
  });
  assign("value_assign_double", [](Value* v) { value_assign_double(v, 1.5, 0, 0); });
  assign("value_assign_int", [](Value* v) { value_assign_int(v, 1); });
  assign("value_assign_logical", [](Value* v) { value_assign_logical(v, 1); });
  assign(
      "value_assign_pipe", [](Value* v) { value_assign_pipe(v, zinpipe_create_memory()); }, "bad value_type");
  assign("value_assign_list", [](Value* v) { value_assign_list(v, ch_create()); });
  assign("value_assign_range", [](Value* v) { value_assign_range(v, 1, 2); });
  assign("value_assign_enum", [](Value* v) { value_assign_enum(v, zvtest::strings({"A"})); });
  add({"value_copy",
       {make_text, make_int},
       [](Value** v) { value_copy(v[0], v[1]); },
       {{{kCopySource}, {{kListBadItem, {kCopySource, kCopySource}}}},
        {{"!!! value_copy: dest is bad value", kDestroy},
         {{kListBadItem, {"!!! value_copy: dest is bad value", kDestroy, kDestroy}}}}}});
  // Enumerations and bounded numbers.
  add({"value_assign_enum_as_char",
       {make_int},
       [](Value** v) {
         const char* names[] = {"A", "B"};
         value_assign_enum_as_char(v[0], names);
       },
       // It reads its count from the record and releases nothing first, so records that
       // own a list (whose handle its count would read) are outside what it takes.
       {{{"!!! value_assign_enum_as_char: bad value type"}}},
       {kListBadItem, kListNullItem, kEnumCountZero}});
  const std::string not_enum = ": value not an enum_value";
  auto enum_op = [&add, &not_enum](const char* name, std::function<void(Value*)> f,
                                   std::vector<Kind> outside = {}) {
    const std::string n = std::string("!!! ") + name;
    add({name,
         {make_enum},
         [f](Value** v) { f(v[0]); },
         {{{n + ": bad value type", n + not_enum}, {{kEnumCountZero, {n + ": bad value type"}}}}},
         outside});
  };
  enum_op(
      "value_enum_setvalue_asInt", [](Value* v) { value_enum_setvalue_asInt(v, 0); }, kOwnsAnotherPayload);
  enum_op("value_enum_setvalue_asString", [](Value* v) { value_enum_setvalue_asString(v, "ON"); });
  enum_op("value_enum_getvalue_asInt", [](Value* v) { value_enum_getvalue_asInt(v); });
  enum_op("value_enum_getvalue_asString", [](Value* v) { value_enum_getvalue_asString(v); });
  add({"value_setenum_size",
       {make_enum},
       [](Value** v) { value_setenum_size(v[0], v[0]->enumeration.count); },
       {{{"!!! value_setenum_size" + not_enum}, {{kEnumCountZero, {}}}}},
       kOwnsAnotherPayload});
  auto bounded_op = [&add](const char* name, std::function<void(Value*)> f) {
    const std::string n = std::string("!!! ") + name;
    add({name,
         {make_bounded},
         [f](Value** v) { f(v[0]); },
         {{{n + ": bad value type", n + ": value not an boundednumber_value"}}},
         kOwnsAnotherPayload});
  };
  bounded_op("boundednumSetValAsInt", [](Value* v) { boundednumSetValAsInt(v, 0); });
  bounded_op("boundednumSetValAsReal", [](Value* v) { boundednumSetValAsReal(v, 0); });
  bounded_op("boundednumSetLowerAsInt", [](Value* v) { boundednumSetLowerAsInt(v, 0); });
  bounded_op("boundednumSetLowerAsReal", [](Value* v) { boundednumSetLowerAsReal(v, 0); });
  bounded_op("boundednumSetUpperAsInt", [](Value* v) { boundednumSetUpperAsInt(v, 0); });
  bounded_op("boundednumSetUpperAsReal", [](Value* v) { boundednumSetUpperAsReal(v, 0); });
  // Coercion, printing and type names.
  add({"value_coerce",
       {make_text, make_int},
       [](Value** v) { value_coerce(v[0], v[1], VALUE_NUMBER, nullptr); },
       {{{kCoerceArg}}, {{kCoerceResult, kDestroy}, {{kListBadItem, {kCoerceResult, kDestroy, kDestroy}}}}}});
  add({"value_deref",
       {make_int},
       [](Value** v) { value_deref(v[0], nullptr); },
       {{{"!!! value_deref: bad argument"}}}});
  add({"value_print",
       {make_int},
       [](Value** v) { zvtest::printed(v[0]); },
       {{{"!!! value_print: bad value type"},
         // Items print as values, and an enumeration's current element is read through
         // value_enum_getvalue_asString, which validates too.
         {{kListBadItem, {"!!! value_print: bad value type", "!!! value_print: bad value type"}},
          {kEnumCountZero,
           {"!!! value_print: bad value type", "!!! value_enum_getvalue_asString: bad value type"}}}}}});
  add({"value_typeof",
       {make_int},
       [](Value** v) { value_typeof(v[0], nullptr); },
       {{{"!!! value_assign_id: bad value type", kDestroy}}}});
  add({"value_int", {make_int}, [](Value** v) { value_int(v[0], nullptr); }, {{{kCoerceArg, kDestroy}}}});
  // Logic, comparison and concatenation: each converts or copies its operands as its
  // algorithm says, and what it copies or converts of an invalid operand reports again.
  const std::string copied = kCopySource;
  const std::string deref = "!!! value_deref: bad argument";
  auto three = [&add](const char* name, Binary f, std::array<Role, 3> roles) {
    add({name,
         {make_int, make_int, make_int},
         [f](Value** v) { f(v[0], v[1], v[2], nullptr); },
         {roles[0], roles[1], roles[2]}});
  };
  auto bad = [](const char* name, const char* role) {
    return std::string("!!! ") + name + ": " + role + " is a bad value";
  };
  struct Named {
    const char* name;
    Binary f;
  };
  for (auto [name, f] : {Named{"value_and", value_and}, Named{"value_or", value_or}}) {
    const std::string left = bad(name, "left hand side"), right = bad(name, "right hand side");
    const bool is_and = std::string(name) == "value_and";
    // The logical 2 is copied into the scratch record that then receives the right operand.
    three(name, f,
          {Role{{left, kCoerceArg}, {{kLogicalTwo, {left, kCoerceArg, copied, kCoerceResult, kDestroy}}}},
           // The left operand 2 is TRUE: and goes on to the right operand, or is decided.
           is_and ? Role{{right, kCoerceArg}, {{kLogicalTwo, {right, kCoerceArg, copied}}}} : Role{{right}},
           Role{{bad(name, "result"), kDestroy}}});
  }
  for (auto [name, f] : {Named{"value_less", value_less}, Named{"value_greater", value_greater},
                         Named{"value_equal", value_equal}}) {
    // Undefined operands decide at once; the others are copied and resolved, and a string
    // without a text beside a number is converted for equality.
    const bool is_equal = std::string(name) == "value_equal";
    auto operand = [&](const std::string& line) {
      // The scratch copy of a list with an invalid item reports that item as it goes.
      Role role{{line, copied, deref},
                {{kStrayByte, {line}}, {kListBadItem, {line, copied, copied, deref, kDestroy}}}};
      if (is_equal) role.by_kind[kNullText] = {line, copied, deref, kCoerceArg};
      return role;
    };
    three(name, f,
          {operand(bad(name, "left hand side")), operand(bad(name, "right hand side")),
           Role{{bad(name, "result"), kDestroy}}});
  }
  {
    auto operand = [&](const std::string& line) {
      return Role{{line, kCoerceArg}, {{kNullText, {line, kCoerceArg, copied}}}};
    };
    three("value_concat", value_concat,
          {operand(bad("value_concat", "left hand side")), operand(bad("value_concat", "right hand side")),
           Role{{bad("value_concat", "result"), kDestroy}}});
  }
  add({"value_not",
       {make_int, make_int},
       [](Value** v) { value_not(v[0], v[1], nullptr); },
       {{{"!!! value_not: argument is a bad value", kCoerceArg},
         {{kLogicalTwo, {"!!! value_not: argument is a bad value", kCoerceArg, copied}}}},
        {{"!!! value_not: result is a bad value", kDestroy}}}});
  // The unit operators validate nothing of their own; the right operand of # is converted
  // to a string, that of ## only looked at.
  add({"value_change_uom",
       {make_text, make_unit, make_int},
       [](Value** v) { value_change_uom(v[0], v[1], v[2], nullptr); },
       {{{kCoerceArg}}, {{kCoerceArg}, {{kNullText, {kCoerceArg, copied}}}}, {{kDestroy}}}});
  add({"value_coerce_uom",
       {make_text, make_unit, make_int},
       [](Value** v) { value_coerce_uom(v[0], v[1], v[2], nullptr); },
       {{{kCoerceArg}}, {none}, {{kDestroy}}}});
  // One-record built-ins, model queries and files: the record is the argument and receives
  // the result.
  auto one = [&add](const char* name, Make valid, std::function<void(Value*)> f, Role role) {
    add({name, {valid}, [f](Value** v) { f(v[0]); }, {role}});
  };
  auto args_of = [](std::vector<Make> makers) -> Make {
    return [makers](Value* v) { zvtest::make_list(v, makers); };
  };
  const Make text_abc = [](Value* v) { value_assign_string(v, strdup("abc")); };
  const Make one_int = [](Value* v) { value_assign_int(v, 1); };
  const Make list_of_two = args_of({make_int, make_int});
  const Make ident = [](Value* v) { value_assign_id(v, strdup("FEED")); };
  // The string functions convert first, so the conversion reports; length then assigns its
  // integer over the record it read, whose own check reports a logical 2 once more. A string
  // with no text is copied as it is, so its scratch copy reports again when it is released.
  one("value_length", text_abc, [](Value* v) { value_length(v, nullptr); },
      {{kCoerceArg, kDestroy},
       {{kNullText, {kCoerceArg, copied, kDestroy, kDestroy}},
        {kLogicalTwo, {kCoerceArg, "!!! value_assign_int: bad value type", kDestroy}}}});
  one("value_tolower", text_abc, [](Value* v) { value_tolower(v, nullptr); },
      {{kCoerceArg, kDestroy}, {{kNullText, {kCoerceArg, copied, kDestroy, kDestroy}}}});
  one("value_toupper", text_abc, [](Value* v) { value_toupper(v, nullptr); },
      {{kCoerceArg, kDestroy}, {{kNullText, {kCoerceArg, copied, kDestroy, kDestroy}}}});
  // The argument-list functions validate nothing: what reports is the release of the list.
  one("value_substr", args_of({text_abc, one_int}), [](Value* v) { value_substr(v, nullptr); },
      {{{kDestroy}}});
  one("value_index", args_of({text_abc, text_abc}), [](Value* v) { value_index(v, nullptr); },
      {{{kDestroy}}});
  one("value_insertstr", args_of({text_abc, text_abc, one_int}),
      [](Value* v) { value_insertstr(v, nullptr); }, {{{kDestroy}}});
  one("value_removestr", args_of({text_abc, one_int, one_int}), [](Value* v) { value_removestr(v, nullptr); },
      {{{kDestroy}}});
  // Their reading forms release no argument: an argument is reported by its conversion
  // alone (a string with no text also by the copy the conversion makes and its release),
  // and the result by its release, made only after the arguments are read.
  // texts: 't' for each argument read as a text, 'i' as an integer.
  auto reading = [&add, &copied](const char* name, const char* texts, std::vector<Make> valid,
                                 std::function<void(Value* const*, int, Value*)> f) {
    std::vector<Role> roles;
    for (const char* t = texts; *t != '\0'; ++t) {
      if (*t == 't')
        roles.push_back({{kCoerceArg}, {{kNullText, {kCoerceArg, copied, kDestroy}}}});
      else
        roles.push_back({{kCoerceArg}});
    }
    roles.push_back({{kDestroy}});
    const int count = static_cast<int>(valid.size()) - 1;
    add({name, std::move(valid), [f, count](Value** v) { f(v, count, v[count]); }, roles});
  };
  reading("value_substr_of", "ti", {text_abc, one_int, make_int},
          [](Value* const* a, int n, Value* out) { value_substr_of(a, n, out, nullptr); });
  reading("value_index_of", "tt", {text_abc, text_abc, make_int},
          [](Value* const* a, int n, Value* out) { value_index_of(a, n, out, nullptr); });
  reading("value_insertstr_of", "tti", {text_abc, text_abc, one_int, make_int},
          [](Value* const* a, int n, Value* out) { value_insertstr_of(a, n, out, nullptr); });
  reading("value_removestr_of", "tii", {text_abc, one_int, one_int, make_int},
          [](Value* const* a, int n, Value* out) { value_removestr_of(a, n, out, nullptr); });
  reading("value_length_of", "t", {text_abc, make_int},
          [](Value* const* a, int, Value* out) { value_length_of(a[0], out, nullptr); });
  // head unlinks the first item before it releases the rest: a null first item leaves an
  // empty, valid list behind, which releases without a report.
  one("value_head", list_of_two, [](Value* v) { value_head(v); },
      {{kDestroy}, {{kListBadItem, {copied, kDestroy}}, {kListNullItem, {}}}});
  one("value_tail", list_of_two, [](Value* v) { value_tail(v); },
      {{kDestroy},
       {{kListBadItem, {"!!! value_assign_list: bad value type", kDestroy, kDestroy}},
        {kListNullItem, {"!!! value_assign_list: bad value type", kDestroy}}}});
  one("value_list_num", list_of_two, [](Value* v) { value_list_num(v); },
      {{kDestroy},
       {{kListBadItem, {"!!! value_assign_int: bad value type", kDestroy, kDestroy}},
        {kListNullItem, {"!!! value_assign_int: bad value type", kDestroy}}}});
  one("value_elem", args_of({list_of_two, one_int}), [](Value* v) { value_elem(v); }, {{{kDestroy}}});
  one("value_repl_elem", args_of({list_of_two, one_int, one_int}), [](Value* v) { value_repl_elem(v); },
      {{{kDestroy}}});
  one("value_string2id", text_abc, [](Value* v) { value_string2id(v, nullptr); },
      {{kCoerceArg, kDestroy}, {{kNullText, {kCoerceArg, copied, kDestroy, kDestroy}}}});
  one("value_id2string", ident, [](Value* v) { value_id2string(v, nullptr); }, {{{kCoerceArg, kDestroy}}});
  one("value_defined", ident, [](Value* v) { value_defined(v, nullptr); },
      {{{"!!! value_defined: bad argument", kCoerceArg, "!!! value_assign_logical: bad value type",
         kDestroy}}});
  one("value_variables", ident, [](Value* v) { value_variables(v, nullptr); },
      {{{"!!! value_variables: bad argument", kCoerceArg, kDestroy}}});
  one("value_query_variables", ident, [](Value* v) { value_query_variables(v, nullptr); },
      {{"!!! value_query_variables: bad argument", kCoerceArg, "!!! value_assign_list: bad value type",
        kDestroy},
       {{kNullText,
         {"!!! value_query_variables: bad argument", kCoerceArg, copied,
          "!!! value_assign_list: bad value type", kDestroy}}}});
  // The names query reads texts as they stand: a missing text adds no name and draws nothing.
  one("value_build_names_query", ident,
      [](Value* v) {
        char* buffer = nullptr;
        char* end = nullptr;
        int capacity = 0;
        value_build_names_query(v, &buffer, &end, &capacity);
        value_destroy_names_query(buffer);
      },
      {{kCoerceArg}, {{kNullText, {}}, {kListBadItem, {}}, {kListNullItem, {}}}});
  one("value_specgroups_by_var", ident, [](Value* v) { value_specgroups_by_var(v, nullptr); },
      {{"!!! value_specgroups_by_var: bad argument", kCoerceArg, "!!! value_assign_list: bad value type",
        kDestroy},
       {{kNullText,
         {"!!! value_specgroups_by_var: bad argument", "!!! value_assign_list: bad value type", kDestroy}},
        {kListBadItem,
         {"!!! value_specgroups_by_var: bad argument", "!!! value_assign_list: bad value type", kDestroy,
          kDestroy}},
        {kListNullItem,
         {"!!! value_specgroups_by_var: bad argument", "!!! value_assign_list: bad value type", kDestroy}}}});
  one("value_measurements_by_var", ident, [](Value* v) { value_measurements_by_var(v, nullptr); },
      {{"!!! value_measurements_by_var: bad argument", kCoerceArg, "!!! value_assign_list: bad value type",
        kDestroy},
       {{kNullText,
         {"!!! value_measurements_by_var: bad argument", "!!! value_assign_list: bad value type", kDestroy}},
        {kListBadItem,
         {"!!! value_measurements_by_var: bad argument", "!!! value_assign_list: bad value type", kDestroy,
          kDestroy}},
        {kListNullItem,
         {"!!! value_measurements_by_var: bad argument", "!!! value_assign_list: bad value type",
          kDestroy}}}});
  one("value_connections_by_var", ident, [](Value* v) { value_connections_by_var(v, nullptr); },
      {{"!!! value_connections_by_var: bad argument", kCoerceArg, "!!! value_assign_list: bad value type",
        kDestroy},
       {{kNullText,
         {"!!! value_connections_by_var: bad argument", "!!! value_assign_list: bad value type", kDestroy}},
        {kListBadItem,
         {"!!! value_connections_by_var: bad argument", "!!! value_assign_list: bad value type", kDestroy,
          kDestroy}},
        {kListNullItem,
         {"!!! value_connections_by_var: bad argument", "!!! value_assign_list: bad value type",
          kDestroy}}}});
  one("value_aliases_by_var", ident, [](Value* v) { value_aliases_by_var(v, nullptr); },
      {{"!!! value_aliases_by_var: bad argument", kCoerceArg, "!!! value_assign_list: bad value type",
        kDestroy},
       {{kNullText,
         {"!!! value_aliases_by_var: bad argument", "!!! value_assign_list: bad value type", kDestroy}},
        {kListBadItem,
         {"!!! value_aliases_by_var: bad argument", "!!! value_assign_list: bad value type", kDestroy,
          kDestroy}},
        {kListNullItem,
         {"!!! value_aliases_by_var: bad argument", "!!! value_assign_list: bad value type", kDestroy}}}});
  one("value_active_conn", ident, [](Value* v) { value_active_conn(v, nullptr); },
      {{{"!!! value_active_conn: bad argument", "!!! value_assign_list: bad value type", kDestroy}}});
  one("value_inactive_conn", ident, [](Value* v) { value_inactive_conn(v, nullptr); },
      {{{"!!! value_inactive_conn: bad argument", "!!! value_assign_list: bad value type", kDestroy}}});
  one("value_active_specgroups", ident, [](Value* v) { value_active_specgroups(v, nullptr); },
      {{{"!!! value_active_specgroups: bad argument", "!!! value_assign_list: bad value type", kDestroy}}});
  one("value_inactive_specgroups", ident, [](Value* v) { value_inactive_specgroups(v, nullptr); },
      {{{"!!! value_inactive_specgroups: bad argument", "!!! value_assign_list: bad value type", kDestroy}}});
  one("value_active_meas", ident, [](Value* v) { value_active_meas(v, nullptr); },
      {{{"!!! value_active_meas: bad argument", "!!! value_assign_list: bad value type", kDestroy}}});
  one("value_inactive_meas", ident, [](Value* v) { value_inactive_meas(v, nullptr); },
      {{{"!!! value_inactive_meas: bad argument", "!!! value_assign_list: bad value type", kDestroy}}});
  one("value_openfile", text_abc, [](Value* v) { value_openfile(v); },
      {{{"!!! value_openfile: bad argument", kDestroy}}});
  // Unlike openfile, openbinary leaves a record of another type as it is.
  one("value_openbinary", text_abc, [](Value* v) { value_openbinary(v); },
      {{"!!! value_openbinary: bad argument"},
       {{kNullText, {"!!! value_openbinary: bad argument", kDestroy}},
        {kListBadItem, {"!!! value_openbinary: bad argument", kDestroy, kDestroy}},
        {kListNullItem, {"!!! value_openbinary: bad argument", kDestroy}}}});
  one("value_opentee", text_abc, [](Value* v) { value_opentee(v); },
      {{{"!!! value_opentee: bad argument", kDestroy}}});
  one("value_devinfo", text_abc, [](Value* v) { value_devinfo(v, nullptr); },
      {{{"!!! value_devinfo: bad argument", kCoerceArg, kDestroy}}});
  // The parameter holds a copy as invalid as the record (an undefined one with a stray byte
  // copies clean), which undefining it releases, and so reports, like any value.
  one("param_set", make_int,
      [](Value* v) {
        param_set("SWEEP_P", v, nullptr, nullptr);
        param_undef("SWEEP_P", nullptr);
      },
      {{copied, kDestroy}, {{kStrayByte, {copied}}, {kListBadItem, {copied, copied, kDestroy, kDestroy}}}});
  one("param_read", make_int, [](Value* v) { param_read("DATE", v, nullptr, nullptr); },
      {{{"param_read: bad value for result", "!!! value_assign_string: bad value type", kDestroy}}});
  return r;
}

// ---- The sweep ----------------------------------------------------------------------------------

// A list whose item is invalid reports the item too wherever the list is released or
// copied, since both walk it item by item: the item's line follows the list's.
Lines walked(const Lines& lines, Kind kind) {
  if (kind != kListBadItem) return lines;
  Lines out;
  for (const std::string& line : lines) {
    out.push_back(line);
    if (line == kDestroy || line == kCopySource) out.push_back(line);
  }
  return out;
}

// Exactly these assertion lines, in order: the parameter functions report as the module
// zinvalue/zinparam, every other function as zinvalue/zinvalue.
::testing::AssertionResult lines_are(const std::string& text, const Lines& messages) {
  std::string pattern;
  for (const std::string& m : messages) {
    const bool param = m.rfind("param_", 0) == 0 || m.rfind("!!! param_", 0) == 0;
    pattern += "Assertion '" + zvtest::escape_regex(m) + "' failed in zinvalue/" +
               (param ? "zinparam" : "zinvalue") + ":[0-9]+\n";
  }
  if (std::regex_match(text, std::regex(pattern))) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "standard error was:\n" << text;
}

std::string quoted(const Lines& lines) {
  std::string out;
  for (const std::string& l : lines) out += "\"" + l + "\", ";
  return out;
}

TEST(InvalidRecords, EveryFunctionEveryKindEveryRole) {
  zvtest::HistoryCapture history;  // messages a function may add go there, not to the test
  for (const Row& row : rows()) {
    for (size_t role = 0; role < row.roles.size(); ++role) {
      for (const KindRow& kind : kKinds) {
        if (std::find(row.outside.begin(), row.outside.end(), kind.kind) != row.outside.end()) continue;
        SCOPED_TRACE(std::string(row.function) + ", role " + std::to_string(role) + ": " + kind.name);
        std::vector<Value> records(row.valid.size());
        std::vector<Value*> pointers;
        for (size_t i = 0; i < records.size(); ++i) {
          value_init(&records[i]);
          if (i == role)
            kind.make(&records[i]);
          else
            row.valid[i](&records[i]);
          pointers.push_back(&records[i]);
        }
        std::string text;
        {
          zvtest::StderrCapture err;
          row.call(pointers.data());
          text = err.text();
        }
        const Role& expected = row.roles[role];
        auto special = expected.by_kind.find(kind.kind);
        const Lines lines =
            special == expected.by_kind.end() ? walked(expected.lines, kind.kind) : special->second;
        EXPECT_TRUE(lines_are(text, lines)) << quoted(lines);
        for (Value& v : records) release_quietly(&v);
      }
    }
  }
}

}  // namespace

// A list holding a null item is invalid, and every operation that walks a list's items
// meets it: it is reported once by the operation's own check and then passed over, never
// handed on as a record.
TEST(InvalidRecords, ListsWithANullItemAreWalkedSafely) {
  auto null_then_one = [](Value* v) {
    chain items = ch_create();
    ch_addtoend(items, nullptr);
    Value* two = zvtest::heap_value();
    make_int(two);
    ch_addtoend(items, two);
    v->type = VALUE_LIST;
    v->list = items;
  };
  zvtest::Val bad(zvtest::Val::kClearInvalid), good, result;
  null_then_one(bad.get());
  zvtest::make_list(good.get(), {make_int, make_int});
  {
    zvtest::StderrCapture err;
    EXPECT_EQ(zvtest::printed(bad.get()), "[ !!!UNDEFINED!!! , 2 ]");
    EXPECT_TRUE(lines_are(err.text(), {"!!! value_print: bad value type"}));
  }
  {
    zvtest::StderrCapture err;
    value_equal(bad.get(), good.get(), result.get(), nullptr);
    ASSERT_EQ(result->type, VALUE_LOGICAL);
    EXPECT_EQ(result->logical, 0) << "a null item equals nothing";
    EXPECT_TRUE(lines_are(err.text(), {"!!! value_equal: left hand side is a bad value", kCopySource,
                                       "!!! value_deref: bad argument"}));
  }
  {
    zvtest::StderrCapture err;
    value_concat(good.get(), bad.get(), result.get(), nullptr);
    ASSERT_EQ(result->type, VALUE_LIST);
    ASSERT_EQ(ch_length(result->list), 4);
    ch_top(result->list);
    ch_next(result->list);
    ch_next(result->list);
    EXPECT_EQ(ch_get(result->list), nullptr) << "the null item stays a null item in the join";
    EXPECT_TRUE(lines_are(err.text(), {"!!! value_concat: right hand side is a bad value"}));
  }
  release_quietly(result.get());
  release_quietly(bad.get());
}
