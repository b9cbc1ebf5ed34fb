// _zinvalue: the compiled part of the Python package zinvalue, over the C++ layer.
//
// Q is a number with its unit, immutable, and every operation on it is checked: what the
// library leaves bad or undefined raises, with the library's own line as the text where it
// wrote one. Plain Python numbers take part by the library's rules (an int that fits 32 bits
// is the library's integer, any other number an untyped real).
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <zinvalue/zinvalue.hpp>

namespace py = pybind11;
namespace zv = zinvalue;

namespace {

PyObject* error_type = nullptr;      // zinvalue.Error, a ValueError
PyObject* unit_error = nullptr;      // zinvalue.UnitError: a unit the library does not know
PyObject* dimension_error = nullptr; // zinvalue.DimensionError: quantities that do not combine

[[noreturn]] void raise(PyObject* type, const std::string& text) {
  PyErr_SetString(type, text.c_str());
  throw py::error_already_set();
}

// The library's line when it wrote one, else the layer's account.
std::string text_of(const zv::Error& e) { return e.message().empty() ? e.what() : e.message(); }

[[noreturn]] void raise_error(const zv::Error& e) {
  switch (e.cause()) {
    case zv::Cause::UnknownUnit: raise(unit_error, text_of(e));
    case zv::Cause::BadNumber:
    case zv::Cause::UnitChange: raise(dimension_error, text_of(e));
    case zv::Cause::TextAroundNumber:
    case zv::Cause::NotANumber:
    case zv::Cause::OutOfRange: raise(PyExc_ValueError, text_of(e));
    case zv::Cause::Undefined: break;
  }
  raise(error_type, text_of(e));
}

// Runs a layer operation in checked mode and turns its Error into the Python exception.
template <class F>
auto checked(F&& body) {
  zv::CheckedScope scope;
  try {
    return body();
  } catch (const zv::Error& e) {
    raise_error(e);
  }
}

struct Q {
  zv::Value v;
};

zv::Value from_python_number(const py::handle& x) {
  if (py::isinstance<py::bool_>(x)) return zv::Value(x.cast<bool>() ? 1 : 0);
  if (py::isinstance<py::int_>(x)) {
    int overflow = 0;
    const long long n = PyLong_AsLongLongAndOverflow(x.ptr(), &overflow);
    if (overflow == 0 && n >= INT32_MIN && n <= INT32_MAX) return zv::Value(static_cast<int>(n));
    return zv::Value(x.cast<double>());
  }
  return zv::Value(x.cast<double>());
}

// An operand: a Q (read in place), or a plain Python number; anything else is not ours to
// combine, and *this stays false.
struct Operand {
  explicit Operand(const py::handle& x) {
    if (py::isinstance<Q>(x)) {
      value = &x.cast<const Q&>().v;
    } else if (py::isinstance<py::int_>(x) || py::isinstance<py::float_>(x)) {
      number = from_python_number(x);
      value = &number;
    }
  }
  explicit operator bool() const noexcept { return value != nullptr; }
  const zv::Value& operator*() const noexcept { return *value; }
  const zv::Value* operator->() const noexcept { return value; }
  zv::Value number;
  const zv::Value* value = nullptr;
};

zv::Value parse_or_raise(const std::string& text) {
  zv::Result<zv::Value> r = zv::parse(text);
  if (!r) raise_error(r.error());
  return std::move(r).value();
}

// The unit of that ptype named so (any case), 0 when it has none.
int unit_of_ptype(int ptype, const std::string& unit) {
  const int count = ptype >= 0 && ptype < 153 ? ptab_num_units[ptype] : 0;
  for (int uom = 1; uom <= count; ++uom) {
    const char* name = zinuom_uom_name(ptype, uom);
    if (name != nullptr && strcasecmp(name, unit.c_str()) == 0) return uom;
  }
  return 0;
}

int ptype_code(const std::string& name) {
  for (int code = 0; code < 153; ++code) {
    const char* known = zinuom_ptype_name(code);
    if (known != nullptr && strcasecmp(known, name.c_str()) == 0) return code;
  }
  raise(unit_error, "no property type is named '" + name + "'");
}

// Q(magnitude, unit[, ptype]): the ptype picks among the units of that name (C is a
// TEMPERATURE unless the ptype says TEMPERATURE_DIFFERENCE).
Q make_q(const py::object& magnitude, const std::optional<std::string>& unit, const std::optional<std::string>& ptype) {
  if (py::isinstance<py::str>(magnitude)) {
    if (unit || ptype) raise(PyExc_TypeError, "Q(text) takes no unit: the text carries it");
    return Q{parse_or_raise(magnitude.cast<std::string>())};
  }
  if (!py::isinstance<py::int_>(magnitude) && !py::isinstance<py::float_>(magnitude)) {
    raise(PyExc_TypeError, "Q() takes number text, or a number and a unit");
  }
  if (!unit) {
    if (ptype) raise(PyExc_TypeError, "Q() with a ptype needs a unit");
    return Q{from_python_number(magnitude)};
  }
  const double x = magnitude.cast<double>();
  if (!ptype) return Q{checked([&] { return zv::Value::number(x, *unit); })};
  const int code = ptype_code(*ptype);
  const int uom = unit_of_ptype(code, *unit);
  if (uom == 0) raise(unit_error, *ptype + " has no unit named '" + *unit + "'");
  zv::Value v;
  value_assign_double(v.record(), zinuom_pair2si(x, code, uom), code, uom);
  return Q{std::move(v)};
}

py::object number_of(const zv::Value& v) {
  if (v.is_integer()) return py::int_(v.record()->number.ival);
  return py::float_(checked([&] { return v.magnitude(); }));
}

// Text that Q() reads back to the same number: the shortest magnitude in the display unit
// that converts back to the very SI magnitude, with the ptype where the unit's name alone
// would pick another one.
std::string repr_of(const zv::Value& v) {
  if (v.is_integer()) return "Q(" + std::to_string(v.record()->number.ival) + ")";
  const Number& n = v.record()->number;
  const std::string unit(v.unit_name());
  if (v.is_bad() || n.ptype < 0 || unit.empty()) return "<Q " + v.str() + ">";
  double m = n.ptype == PTYPE_UNTYPED ? n.rval : zinuom_si2pair(n.rval, n.ptype, n.uom);
  if (n.ptype != PTYPE_UNTYPED) {
    double up = m, down = m;
    for (int step = 0; step < 64 && zinuom_pair2si(m, n.ptype, n.uom) != n.rval; ++step) {
      up = std::nextafter(up, INFINITY);
      down = std::nextafter(down, -INFINITY);
      if (zinuom_pair2si(up, n.ptype, n.uom) == n.rval) m = up;
      else if (zinuom_pair2si(down, n.ptype, n.uom) == n.rval) m = down;
    }
  }
  const std::string magnitude = py::repr(py::float_(m)).cast<std::string>();
  int located = 0, uom = 0;
  zinuom_locate(unit.c_str(), &located, &uom);
  if (located == n.ptype) return "Q('" + magnitude + " {" + unit + "}')";
  return "Q(" + magnitude + ", '" + unit + "', ptype='" + std::string(v.ptype_name()) + "')";
}

using Binary = zv::Value (*)(const zv::Value&, const zv::Value&);

py::object arithmetic(const py::handle& left, const py::handle& right, Binary op, bool division) {
  Operand a(left), b(right);
  if (!a || !b) return py::reinterpret_borrow<py::object>(Py_NotImplemented);
  if (division && b->is_number() && !b->is_bad() && b->si() == 0) raise(PyExc_ZeroDivisionError, "division by zero");
  return py::cast(Q{checked([&] { return op(*a, *b); })});
}

// A comparison the library cannot make (different dimensions, a bad number) is neither
// less, greater nor equal: equality is then False, an ordering raises as Pint does.
using CompareFn = void (*)(Value*, Value*, Value*, EvalContext*) noexcept;

// 1 or 0 for the library's TRUE or FALSE, -1 for an undefined answer.
int ask(CompareFn fn, const zv::Value& a, const zv::Value& b) noexcept {
  zv::Value r;
  fn(const_cast<Value*>(a.record()), const_cast<Value*>(b.record()), r.record(), nullptr);
  return r.type() == VALUE_LOGICAL ? r.record()->logical : -1;
}

py::object equality(const py::handle& left, const py::handle& right, bool equal) {
  Operand a(left), b(right);
  if (!a || !b) return py::reinterpret_borrow<py::object>(Py_NotImplemented);
  return py::bool_((ask(value_equal, *a, *b) == 1) == equal);
}

py::object ordering(const py::handle& left, const py::handle& right, CompareFn strict, CompareFn opposite,
                    bool or_equal) {
  Operand a(left), b(right);
  if (!a || !b) return py::reinterpret_borrow<py::object>(Py_NotImplemented);
  if (ask(strict, *a, *b) == 1) return py::bool_(true);
  if (ask(value_equal, *a, *b) == 1) return py::bool_(or_equal);
  if (ask(opposite, *a, *b) == 1) return py::bool_(false);
  raise(dimension_error, "cannot compare " + a->str() + " with " + b->str());
}

// Python's value of a parameter or list item: Q for numbers, str, bool, a list, None.
py::object to_python(const zv::Value& v) {
  const Value& r = *v.record();
  switch (r.type) {
    case VALUE_UNDEFINED: return py::none();
    case VALUE_NUMBER: return py::cast(Q{v});
    case VALUE_LOGICAL: return py::bool_(r.logical == 1);
    case VALUE_STRING:
    case VALUE_IDENTIFIER: return py::str(std::string(v.text()));
    case VALUE_LIST: {
      py::list out;
      std::vector<zv::Value> items;  // copied first: converting an item walks lists of its own
      for (ch_top(r.list); !ch_end(r.list); ch_next(r.list)) {
        Value copy;
        value_init(&copy);
        value_copy(static_cast<Value*>(ch_get(r.list)), &copy);
        items.push_back(zv::Value::adopt(copy));
      }
      for (const zv::Value& item : items) out.append(to_python(item));
      return out;
    }
    default: return py::str(v.str());
  }
}

zv::Value from_python(const py::handle& x, int depth = 0) {
  if (py::isinstance<Q>(x)) return x.cast<const Q&>().v;
  if (py::isinstance<py::bool_>(x)) return zv::Value::logical(x.cast<bool>());
  if (py::isinstance<py::int_>(x) || py::isinstance<py::float_>(x)) return from_python_number(x);
  if (py::isinstance<py::str>(x)) return zv::Value(x.cast<std::string>());
  if ((py::isinstance<py::list>(x) || py::isinstance<py::tuple>(x)) && depth < 100) {
    // Items are converted first, so that a refused one leaves nothing to release.
    std::vector<zv::Value> items;
    for (const py::handle item : x) items.push_back(from_python(item, depth + 1));
    chain list = ch_create();
    if (list == nullptr) throw std::bad_alloc();
    Value record;
    value_init(&record);
    value_assign_list(&record, list);
    zv::Value out = zv::Value::adopt(record);  // owns the list from here, on every path
    for (zv::Value& item : items) {
      auto* heap = static_cast<Value*>(std::malloc(sizeof(Value)));
      if (heap == nullptr) throw std::bad_alloc();
      *heap = item.release_record();
      const int length = ch_length(list);
      ch_addtoend(list, heap);
      if (ch_length(list) == length) {  // the list could not grow
        value_destroy_list_item(heap);
        throw std::bad_alloc();
      }
    }
    return out;
  }
  raise(PyExc_TypeError, "a parameter holds a Q, a number, a string, a bool or a list of them, not " +
                             py::str(py::type::handle_of(x)).cast<std::string>());
}

// The library's own refusals (read-only, wrong type, invalid name) are lines on the history
// pipe: they become the exception.
void param_assign(const std::string& name, const py::handle& x) {
  zv::Value value = from_python(x);
  zv::Messages messages;
  param_set(name.c_str(), value.record(), nullptr, nullptr);
  if (!messages.empty()) {
    std::string text = messages.text();
    while (!text.empty() && text.back() == '\n') text.pop_back();
    raise(error_type, text);
  }
}

py::object param_get(const std::string& name) {
  if (!param_defined(name.c_str(), nullptr, nullptr)) raise(PyExc_KeyError, name);
  zv::Value out;
  param_read(name.c_str(), out.record(), nullptr, nullptr);
  return to_python(out);
}

void param_delete(const std::string& name) {
  if (!param_defined(name.c_str(), nullptr, nullptr)) raise(PyExc_KeyError, name);
  param_undef(name.c_str(), nullptr);
}

std::vector<std::string> param_names() {
  std::vector<std::string> names;
  param_iterate(&names, nullptr, [](void* user, const char* name) noexcept {
    try {
      static_cast<std::vector<std::string>*>(user)->emplace_back(name);
    } catch (...) {
      return 1;  // out of memory: stop the walk
    }
    return 0;
  });
  return names;
}

std::vector<std::string> units_of(int ptype) {
  std::vector<std::string> names;
  for (int uom = 1; uom <= ptab_num_units[ptype]; ++uom) {
    const char* name = zinuom_uom_name(ptype, uom);
    if (name != nullptr) names.emplace_back(name);
  }
  return names;
}

}  // namespace

PYBIND11_MODULE(_zinvalue, m) {
  m.doc() = "Numbers with physical units, computed by the zinvalue library";

  static py::exception<zv::Error> error(m, "Error", PyExc_ValueError);
  error_type = error.ptr();
  unit_error = PyErr_NewException("zinvalue.UnitError", error_type, nullptr);
  dimension_error = PyErr_NewException("zinvalue.DimensionError", error_type, nullptr);
  m.add_object("UnitError", py::handle(unit_error));
  m.add_object("DimensionError", py::handle(dimension_error));

  py::class_<Q>(m, "Q", "A number with its unit: Q('25 {C}'), Q(25, 'C'), Q(2.5)")
      .def(py::init(&make_q), py::arg("magnitude"), py::arg("unit") = py::none(), py::arg("ptype") = py::none())
      .def("to", [](const Q& q, std::string_view unit) { return Q{checked([&] { return q.v.to(unit); })}; },
           py::arg("unit"), "The same quantity shown in another unit (the script's #)")
      .def("as_untyped", [](const Q& q) { return Q{checked([&] { return q.v.as_untyped(); })}; },
           "The plain magnitude in its own unit (the script's ## 'NONE')")
      .def_property_readonly("si", [](const Q& q) { return checked([&] { return q.v.si(); }); },
                             "The magnitude in SI units")
      .def_property_readonly("magnitude", [](const Q& q) { return number_of(q.v); },
                             "The magnitude in the unit it is shown in")
      .def_property_readonly("unit", [](const Q& q) { return std::string(q.v.unit_name()); })
      .def_property_readonly("ptype", [](const Q& q) { return std::string(q.v.ptype_name()); })
      .def("__str__", [](const Q& q) { return q.v.str(); })
      .def("__repr__", [](const Q& q) { return repr_of(q.v); })
      .def("__float__", [](const Q& q) { return checked([&] { return q.v.si(); }); })
      .def("__add__", [](const py::object& a, const py::object& b) { return arithmetic(a, b, [](const zv::Value& x, const zv::Value& y) { return x + y; }, false); })
      .def("__radd__", [](const py::object& a, const py::object& b) { return arithmetic(b, a, [](const zv::Value& x, const zv::Value& y) { return x + y; }, false); })
      .def("__sub__", [](const py::object& a, const py::object& b) { return arithmetic(a, b, [](const zv::Value& x, const zv::Value& y) { return x - y; }, false); })
      .def("__rsub__", [](const py::object& a, const py::object& b) { return arithmetic(b, a, [](const zv::Value& x, const zv::Value& y) { return x - y; }, false); })
      .def("__mul__", [](const py::object& a, const py::object& b) { return arithmetic(a, b, [](const zv::Value& x, const zv::Value& y) { return x * y; }, false); })
      .def("__rmul__", [](const py::object& a, const py::object& b) { return arithmetic(b, a, [](const zv::Value& x, const zv::Value& y) { return x * y; }, false); })
      .def("__truediv__", [](const py::object& a, const py::object& b) { return arithmetic(a, b, [](const zv::Value& x, const zv::Value& y) { return x / y; }, true); })
      .def("__rtruediv__", [](const py::object& a, const py::object& b) { return arithmetic(b, a, [](const zv::Value& x, const zv::Value& y) { return x / y; }, true); })
      .def("__pow__", [](const py::object& a, const py::object& b) { return arithmetic(a, b, [](const zv::Value& x, const zv::Value& y) { return pow(x, y); }, false); })
      .def("__rpow__", [](const py::object& a, const py::object& b) { return arithmetic(b, a, [](const zv::Value& x, const zv::Value& y) { return pow(x, y); }, false); })
      .def("__neg__", [](const Q& q) { return Q{checked([&] { return -q.v; })}; })
      .def("__pos__", [](const Q& q) { return q; })
      .def("__abs__", [](const Q& q) {
        return Q{checked([&] {
          zv::Value out(q.v);
          value_abs(out.record(), nullptr);
          return zv::checked(std::move(out));
        })};
      })
      .def("__eq__", [](const py::object& a, const py::object& b) { return equality(a, b, true); })
      .def("__ne__", [](const py::object& a, const py::object& b) { return equality(a, b, false); })
      .def("__lt__", [](const py::object& a, const py::object& b) { return ordering(a, b, value_less, value_greater, false); })
      .def("__le__", [](const py::object& a, const py::object& b) { return ordering(a, b, value_less, value_greater, true); })
      .def("__gt__", [](const py::object& a, const py::object& b) { return ordering(a, b, value_greater, value_less, false); })
      .def("__ge__", [](const py::object& a, const py::object& b) { return ordering(a, b, value_greater, value_less, true); });

  m.def("_ambient_pressure", [] { return ptab_ambient_pressure; });
  m.def("_set_ambient_pressure", [](const py::object& x) {
    Operand given(x);
    zv::Value value = given ? *given : zv::Value();
    if (!value.is_number()) raise(PyExc_TypeError, "the ambient pressure is a Q of a pressure, or a number of Pa");
    if (value.is_typed() && value.record()->number.ptype != PTYPE_PRESSURE) {
      raise(dimension_error, "the ambient pressure is a pressure, not " + value.str());
    }
    param_set("P_AMB", value.record(), nullptr, nullptr);
  });
  m.def("_param_get", &param_get);
  m.def("_param_set", &param_assign);
  m.def("_param_delete", &param_delete);
  m.def("_param_names", &param_names);
  m.def("_param_count", [] { return param_num_defined(nullptr); });
  m.def("_param_contains", [](const std::string& name) { return param_defined(name.c_str(), nullptr, nullptr) != 0; });
  m.def("_ptypes", [] {
    std::vector<std::string> names;
    for (int code = 0; code < 153; ++code) {
      if (const char* name = zinuom_ptype_name(code); name != nullptr && ptab_num_units[code] > 0) names.emplace_back(name);
    }
    return names;
  });
  m.def("_units_of", [](const std::string& ptype) { return units_of(ptype_code(ptype)); });
  m.attr("version") = zinvalue_version();
}
