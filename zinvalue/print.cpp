// The printed form of every value, and the names value_typeof gives the types.
//
// Texts that belong to a value (strings, item strings, pipe descriptions) are written raw
// with zinwrite, so a '%' in them is never read as a conversion; numbers, ranges and the
// marker texts go through zinprintf.
#include <cstring>

#include "internal.h"
#include "fastpath.h"
#include "walk.h"

namespace zv {

// Shared with the number text of coercion (coerce.cpp), so that a number prints in the
// unit and magnitude it converts to.
double display_magnitude(double rval, int ptype, int uom, int base_uom) noexcept;
const char* unit_name(int ptype, int uom) noexcept;

}  // namespace zv

namespace {

constexpr const char* kModule = zv::kValueModule;

void write_raw(zinpipe pipe, const char* text) noexcept {
  if (text) zinwrite(pipe, text, std::strlen(text));
}

// A real in its display unit; the base unit has been asked already.
void print_real(zinpipe pipe, const Number& n, int base_uom) noexcept {
  if (n.ptype == PTYPE_SSI) {
    zinprintf(pipe, "%g {ssi}", n.rval);
  } else if (n.ptype == PTYPE_SI && zinuom_uom_name(n.ptype, n.uom) == nullptr) {
    zinprintf(pipe, "%g {si}", n.rval);  // a dimension with no name: no unit read it in
  } else {
    const char* name = zv::unit_name(n.ptype, n.uom);
    zinprintf(pipe, "%g {%s}", zv::display_magnitude(n.rval, n.ptype, n.uom, base_uom), name);
  }
}

void print_number(zinpipe pipe, const Number& n) noexcept {
  if (n.is_bad) {
    zinprintf(pipe, "!!!Bad Number!!!");
  } else if (n.is_integer) {
    zinprintf(pipe, "%i", n.ival);
  } else {
    print_real(pipe, n, qtBaseUom(&n, n.ptype));
  }
}

// A real bounded number shows the reals of lower and upper in the display unit of its
// value, as "%g" like a real's magnitude and without a unit name. An integer one is built
// and changed through the ival fields of all three records alone, so it shows those, as
// "%i"; its reals would read 0 however the bounds were set.
void print_bounded(zinpipe pipe, const Value& v) noexcept {
  const Number& value = v.bounded.value;
  const Number& lower = v.bounded.lower;
  const Number& upper = v.bounded.upper;
  if (value.is_bad) {
    zinprintf(pipe, "!!!Bad Number!!!");
    return;
  }
  const int base = qtBaseUom(&value, value.ptype);  // asked once, kept for the bounds
  if (value.is_integer) {
    zinprintf(pipe, "%i", value.ival);
    zinprintf(pipe, " Lowerbound = %i : Upperbound= %i", lower.ival, upper.ival);
    return;
  }
  print_real(pipe, value, base);
  // Converted one after the other, lower first: the order of arguments is not fixed.
  const double shown_lower = zv::display_magnitude(lower.rval, value.ptype, value.uom, base);
  const double shown_upper = zv::display_magnitude(upper.rval, value.ptype, value.uom, base);
  zinprintf(pipe, " Lowerbound = %g : Upperbound= %g", shown_lower, shown_upper);
}

// "[", " " before the first item and " , " before every later one, then " ]".
template <typename WriteItem>
void print_bracketed(zinpipe pipe, chain list, WriteItem write_item) noexcept {
  zinwrite(pipe, "[", 1);
  bool first = true;
  for (ch_top(list); !ch_end(list); ch_next(list)) {
    if (first) {
      zinwrite(pipe, " ", 1);
    } else {
      zinwrite(pipe, " , ", 3);
    }
    first = false;
    write_item(ch_get(list));
  }
  zinwrite(pipe, " ]", 2);
}

using Printer = void (*)(zinpipe pipe, Value* v) noexcept;

void print_undefined(zinpipe pipe, Value*) noexcept { zinprintf(pipe, "!!!UNDEFINED!!!"); }
void print_number_value(zinpipe pipe, Value* v) noexcept { print_number(pipe, v->number); }
void print_text(zinpipe pipe, Value* v) noexcept { write_raw(pipe, v->text); }
void print_identifier(zinpipe pipe, Value* v) noexcept {
  if (v->text) sx_write_id(pipe, v->text);
}
void print_logical(zinpipe pipe, Value* v) noexcept {
  if (v->logical) {
    zinwrite(pipe, "TRUE", 4);
  } else {
    zinwrite(pipe, "FALSE", 5);
  }
}
void print_pipe(zinpipe pipe, Value* v) noexcept { write_raw(pipe, zindesc(v->pipe)); }
// A null item (only in a list that failed the validity test) holds nothing: it shows as an
// undefined value does.
void print_list(zinpipe pipe, Value* v) noexcept {
  print_bracketed(pipe, v->list, [pipe](void* item) {
    if (item == nullptr)
      print_undefined(pipe, nullptr);
    else
      value_print(pipe, static_cast<Value*>(item));
  });
}
void print_range(zinpipe pipe, Value* v) noexcept {
  zinprintf(pipe, "%d : %d", v->range.low, v->range.high);
}
void print_enumeration(zinpipe pipe, Value* v) noexcept {
  print_bracketed(pipe, v->enumeration.items,
                  [pipe](void* item) { write_raw(pipe, static_cast<const char*>(item)); });
  const char* current = value_enum_getvalue_asString(v);
  zinprintf(pipe, " The Current Element is %s", current ? current : "");
}
void print_bounded_value(zinpipe pipe, Value* v) noexcept { print_bounded(pipe, *v); }

struct PrintRow {
  ValueType type;
  Printer print;
};

constexpr PrintRow kPrinters[] = {
    {VALUE_UNDEFINED, print_undefined},   {VALUE_NUMBER, print_number_value},
    {VALUE_STRING, print_text},           {VALUE_IDENTIFIER, print_identifier},
    {VALUE_REGEXP, print_text},           {VALUE_GLOB, print_text},
    {VALUE_LOGICAL, print_logical},       {VALUE_PIPE, print_pipe},
    {VALUE_LIST, print_list},             {VALUE_RANGE, print_range},
    {VALUE_ENUMERATION, print_enumeration}, {VALUE_BOUNDEDNUMBER, print_bounded_value},
};

// ---- Type names -------------------------------------------------------------------------------

using Namer = const char* (*)(const Value& v) noexcept;

const char* number_type_name(const Value& v) noexcept {
  if (v.number.is_bad) return "BAD_NUMBER";
  return v.number.is_integer ? "INTEGER" : "REAL";
}

template <const char* Name>
const char* fixed_name(const Value&) noexcept {
  return Name;
}

constexpr char kUndefinedName[] = "UNDEFINED";
constexpr char kStringName[] = "STRING";
constexpr char kIdentifierName[] = "IDENTIFIER";
constexpr char kRegexpName[] = "REGEXP";
constexpr char kGlobName[] = "GLOB";
constexpr char kBooleanName[] = "BOOLEAN";
constexpr char kPipeName[] = "PIPE";
constexpr char kListName[] = "LIST";
constexpr char kRangeName[] = "RANGE";
constexpr char kEnumerationName[] = "ENUMERATION";
constexpr char kBoundedName[] = "BOUNDEDNUMBER";

struct NameRow {
  ValueType type;
  Namer name;
};

// The identifier's row is the answer when the context leaves the question unchanged.
constexpr NameRow kTypeNames[] = {
    {VALUE_UNDEFINED, fixed_name<kUndefinedName>},   {VALUE_NUMBER, number_type_name},
    {VALUE_STRING, fixed_name<kStringName>},         {VALUE_IDENTIFIER, fixed_name<kIdentifierName>},
    {VALUE_REGEXP, fixed_name<kRegexpName>},         {VALUE_GLOB, fixed_name<kGlobName>},
    {VALUE_LOGICAL, fixed_name<kBooleanName>},       {VALUE_PIPE, fixed_name<kPipeName>},
    {VALUE_LIST, fixed_name<kListName>},             {VALUE_RANGE, fixed_name<kRangeName>},
    {VALUE_ENUMERATION, fixed_name<kEnumerationName>}, {VALUE_BOUNDEDNUMBER, fixed_name<kBoundedName>},
};

static_assert(zv::rows_in_order<&PrintRow::type>(kPrinters, zv::kTypeCount),
              "one printer per type code, in code order");
static_assert(zv::rows_in_order<&NameRow::type>(kTypeNames, zv::kTypeCount),
              "one type name per type code, in code order");

void print_value(zinpipe pipe, Value* v) noexcept {
  if (zv::known_type(v->type)) kPrinters[v->type].print(pipe, v);
}

void report_bad_print() noexcept { ZV_CHECK(false, "!!! value_print: bad value type"); }

// A list, nested to any depth, printed as print_list prints it, without a frame of the
// machine stack per level. The items of a valid list are valid and need no check; in a list
// that failed the test (invalid not null) each item draws value_print's line when it fails
// its own, as value_print of each item would.
struct PrintWalk {
  zinpipe pipe;
  const zv::InvalidLists* invalid;
  zv::Step visit(const zv::ListFrame& frame, Value* item) noexcept {
    if (frame.prev == &frame.list->head)
      zinwrite(pipe, " ", 1);
    else
      zinwrite(pipe, " , ", 3);
    if (invalid != nullptr) {
      if (item == nullptr) {
        print_undefined(pipe, nullptr);
        return zv::Step::kNext;
      }
      const bool valid = item->type == VALUE_LIST ? !invalid->holds(item) : zv::okay(item);
      if (!valid) report_bad_print();
      if (item->type == VALUE_LIST && item->list == nullptr) {
        print_value(pipe, item);
        return zv::Step::kNext;
      }
    }
    if (item->type == VALUE_LIST) return zv::Step::kEnter;
    print_value(pipe, item);
    return zv::Step::kNext;
  }
  void enter(Value*) noexcept { zinwrite(pipe, "[", 1); }
  void leave(chain) noexcept { zinwrite(pipe, " ]", 2); }
  zv::Step deeper(Value* item) noexcept {
    print_list(pipe, item);
    return zv::Step::kNext;
  }
};

void print_nested_list(zinpipe pipe, Value* v, const zv::InvalidLists* invalid) noexcept {
  zinwrite(pipe, "[", 1);
  PrintWalk walk{pipe, invalid};
  zv::walk_nested(v->list, walk);
}

// value_print of a record that failed the test and has been reported.
void print_invalid(zinpipe pipe, Value* v) noexcept {
  zv::InvalidLists invalid;
  if (v->type == VALUE_LIST && v->list != nullptr && invalid.find(*v))
    print_nested_list(pipe, v, &invalid);
  else
    print_value(pipe, v);  // no heap for the search: item by item, the recursive way
}

// The context may leave the question as it is or replace it by a value of any type; with
// no context to ask, or no name to ask about (an invalid identifier), the question stands
// as the answer.
void type_of(Value* v, EvalContext* context) noexcept {
  if (v->type != VALUE_IDENTIFIER) {
    const char* name = zv::known_type(v->type) ? kTypeNames[v->type].name(*v) : kUndefinedName;
    if (char* copy = strdup(name)) value_assign_id(v, copy);  // no heap: the value stays
    return;
  }
  char* question = strdup(kIdentifierName);
  if (question == nullptr) return;
  zv::TempValue answer;
  value_assign_id(answer.get(), question);
  if (context && v->text) context->identifier_type(v->text, answer.get());
  value_copy(answer.get(), v);
}

}  // namespace

extern "C" {

void value_print(zinpipe pipe, Value* v) noexcept {
  const bool valid = value_okay(v) != 0;
  if (!valid) report_bad_print();  // reported, then printed anyway
  if (v == nullptr) return;
  if (!valid)
    print_invalid(pipe, v);
  else if (v->type == VALUE_LIST)
    print_nested_list(pipe, v, nullptr);
  else
    print_value(pipe, v);
}

// A null record is reported by the assignment that would have written the answer.
void value_typeof(Value* v, EvalContext* context) noexcept {
  if (v == nullptr) {
    value_assign_id(v, nullptr);
    return;
  }
  type_of(v, context);
}

}  // extern "C"
