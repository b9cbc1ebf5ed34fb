#include "describe.h"

#include <cstdio>

namespace zinsh {

bool is_plain(const Number& n) {
  return n.is_integer || n.ptype == PTYPE_UNTYPED || n.ptype == PTYPE_INTEGER;
}

namespace {

void print_number(zinpipe pipe, const Number& n, int digits) {
  if (n.is_bad) {
    zinprintf(pipe, "!!!Bad Number!!!");
  } else if (n.is_integer) {
    zinprintf(pipe, "%i", n.ival);
  } else if (n.ptype == PTYPE_SSI || (n.ptype == PTYPE_SI && !zinuom_uom_name(n.ptype, n.uom))) {
    // A dimension no unit was read in has no name to show; a compound's unit has one.
    zinprintf(pipe, "%.*g {%s}", digits, n.rval, n.ptype == PTYPE_SSI ? "ssi" : "si");
  } else {
    // rval is the SI magnitude (the number service's base unit is always unit 1).
    double shown = zinuom_si2pair(n.rval, n.ptype, n.uom);
    const char* unit = zinuom_uom_name(n.ptype, n.uom);
    if (n.ptype == PTYPE_UNTYPED || n.ptype == PTYPE_INTEGER || !unit) {
      zinprintf(pipe, "%.*g", digits, shown);
    } else {
      zinprintf(pipe, "%.*g {%s}", digits, shown, unit);
    }
  }
}

}  // namespace

void print_value(zinpipe pipe, Value* v, int digits) {
  if (v->type == VALUE_NUMBER) {
    print_number(pipe, v->number, digits);
  } else if (v->type == VALUE_LIST) {
    // The library's list layout, with the shell's numbers inside. The walk uses the list's
    // own cursor, which nothing else is moving while a value prints.
    zinwrite(pipe, "[", 1);
    bool first = true;
    for (ch_top(v->list); !ch_end(v->list); ch_next(v->list)) {
      zinwrite(pipe, first ? " " : " , ", first ? 1 : 3);
      first = false;
      auto* item = static_cast<Value*>(ch_get(v->list));
      if (item) print_value(pipe, item, digits);
    }
    zinwrite(pipe, " ]", 2);
  } else {
    value_print(pipe, v);
  }
}

std::string value_text(Value* v, int digits) {
  zinpipe text = zinpipe_create_memory();
  print_value(text, v, digits);
  std::string out = zinpipe_memory_text(text);
  zindestroy(text);
  return out;
}

std::string type_words(const Value* v) {
  switch (v->type) {
    case VALUE_UNDEFINED: return "undefined";
    case VALUE_NUMBER: return v->number.is_bad ? "a bad number" : "a number";
    case VALUE_STRING: return "a string";
    case VALUE_IDENTIFIER: return "an identifier";
    case VALUE_REGEXP: return "a regular expression";
    case VALUE_GLOB: return "a glob pattern";
    case VALUE_LOGICAL: return "a logical";
    case VALUE_PIPE: return "a pipe";
    case VALUE_LIST: return "a list";
    case VALUE_RANGE: return "a range";
    case VALUE_ENUMERATION: return "an enumeration";
    case VALUE_BOUNDEDNUMBER: return "a bounded number";
    default: return "an invalid value";
  }
}

std::string ptype_name(const Number& n) {
  if (n.is_integer) return "INTEGER";
  if (n.ptype == PTYPE_SI) return "SI";
  if (n.ptype == PTYPE_SSI) return "SSI";
  const char* name = zinuom_ptype_name(n.ptype);
  return name ? name : "UNKNOWN";
}

std::string kind_words(const Number& n) {
  if (is_plain(n)) return "a plain number";
  if (n.ptype == PTYPE_SI || n.ptype == PTYPE_SSI) {
    const char* unit = n.ptype == PTYPE_SI ? zinuom_uom_name(n.ptype, n.uom) : nullptr;
    return unit ? std::string("a quantity in ") + unit : "a quantity of no named type";
  }
  return ptype_name(n);
}

}  // namespace zinsh
