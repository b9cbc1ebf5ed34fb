// zinvalue: typed run-time values for a process-engineering calculation engine.
//
// The host owns every Value record it passes in and clears each with value_init before
// first use. A value owns what it points to (its text, pipe, list with every item,
// enumeration strings); assign operations take over what they are given, value_copy makes
// deep copies and value_destroy releases and clears. Everything a value owns lives on the
// C heap (malloc/strdup/free) shared with the host.
//
// Operators take their operands, a separate result record and an EvalContext (null where
// allowed); they destroy the result's old contents first and leave it VALUE_UNDEFINED when
// the operands do not fit. No call throws; every exported function is noexcept.
#ifndef ZINVALUE_ZINVALUE_H
#define ZINVALUE_ZINVALUE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <zinvalue/services/bucket.h>
#include <zinvalue/services/chain.h>
#include <zinvalue/services/namefold.h>
#include <zinvalue/services/pattern.h>
#include <zinvalue/services/quant.h>
#include <zinvalue/services/sxedit.h>
#include <zinvalue/services/zinapi.h>
#include <zinvalue/services/zinpipe.h>
#include <zinvalue/services/zinuom.h>
#include <zinvalue/version.h>

enum ValueType : int32_t {
  VALUE_UNDEFINED = 0,
  VALUE_NUMBER,
  VALUE_STRING,
  VALUE_IDENTIFIER,
  VALUE_REGEXP,
  VALUE_GLOB,
  VALUE_LOGICAL,
  VALUE_PIPE,
  VALUE_LIST,
  VALUE_RANGE,
  VALUE_ENUMERATION,
  VALUE_BOUNDEDNUMBER
};

struct ValueRange {
  int32_t low, high;
};
struct ValueEnumeration {
  int32_t current;  // 0-based index of the current element
  int32_t count;
  chain items;  // owned, with every item string
};
struct ValueBounded {
  Number value, lower, upper;
};

struct Value {
  union {
    Number number;
    char* text;  // owned, from the C heap
    uint8_t logical;
    zinpipe pipe;  // owned handle
    chain list;    // owned, with every item (a heap Value)
    ValueRange range;
    ValueEnumeration enumeration;
    ValueBounded bounded;
  };
  ValueType type;
};
static_assert(sizeof(Value) == 80 && offsetof(Value, type) == 72, "Value is shared with hosts");

// ---- Evaluation context: implemented by the host ----------------------------------------

struct VariableInfo {
  int32_t leading_word;  // set to 0 by the library before the lookup
  unsigned char host_bytes_a[112];
  int32_t first_index;
  int32_t last_index;
  unsigned char host_bytes_b[132];
};
static_assert(sizeof(VariableInfo) == 256 && offsetof(VariableInfo, first_index) == 116 &&
                  offsetof(VariableInfo, last_index) == 120,
              "VariableInfo is shared with hosts");

struct VariableNameRecord {
  int32_t leading_word;  // set to 1 by the library before name_of
  char name[236];
};
static_assert(sizeof(VariableNameRecord) == 240 && offsetof(VariableNameRecord, name) == 4,
              "VariableNameRecord is shared with hosts");

typedef std::vector<std::string> NameVector;

// Slots are called in this order through the vtable; every slot has a neutral default so a
// host overrides only what it answers. Placeholder slots keep the later ones in place.
class VariableSet {
 public:
  virtual void release() {}  // 0
  virtual void reserved_1() {}
  virtual void reserved_2() {}
  virtual void reserved_3() {}
  virtual void reserved_4() {}
  virtual void reserved_5() {}
  virtual void reserved_6() {}
  virtual void reserved_7() {}
  virtual int member_count() { return 0; }             // 8
  virtual int index_at(int /*position*/) { return 0; }  // 9

 protected:
  ~VariableSet() = default;
};

class VariableDirectory {
 public:
  virtual void reserved_0() {}
  virtual void reserved_1() {}
  virtual void reserved_2() {}
  virtual void reserved_3() {}
  virtual void name_of(int /*index*/, VariableNameRecord* /*record*/, int /*flag*/) {}  // 4
  virtual void reserved_5() {}
  virtual void reserved_6() {}
  virtual void reserved_7() {}
  virtual VariableSet* find_variables(const char* /*query*/) { return nullptr; }  // 8

 protected:
  ~VariableDirectory() = default;
};

class EvalContext {
 public:
  virtual void reserved_0() {}
  virtual void resolve_identifier(const char* /*name*/, Value* /*result*/) {}       // 1
  virtual void identifier_type(const char* /*name*/, Value* /*type*/) {}            // 2
  virtual bool lookup_variable(const char* /*name*/, VariableInfo* /*info*/) {       // 3
    return false;
  }
  virtual VariableDirectory* variable_directory() { return nullptr; }               // 4
  virtual bool is_defined(const char* /*name*/) { return false; }                   // 5
  virtual void expand_reference(const char* /*name*/, Value* /*value*/) {}          // 6
  virtual void reserved_7() {}
  virtual bool specgroups_by_query(const char* /*query*/, NameVector* /*names*/) {   // 8
    return false;
  }
  virtual bool measurements_by_query(const char* /*query*/, NameVector* /*names*/) {  // 9
    return false;
  }
  virtual bool connections_by_query(const char* /*query*/, NameVector* /*names*/) {  // 10
    return false;
  }
  virtual bool aliases_by_query(const char* /*query*/, NameVector* /*names*/) {  // 11
    return false;
  }
  virtual bool active_connections(NameVector* /*names*/) { return false; }     // 12
  virtual bool inactive_connections(NameVector* /*names*/) { return false; }   // 13
  virtual bool active_specgroups(NameVector* /*names*/) { return false; }      // 14
  virtual bool inactive_specgroups(NameVector* /*names*/) { return false; }    // 15
  virtual bool active_measurements(NameVector* /*names*/) { return false; }    // 16
  virtual bool inactive_measurements(NameVector* /*names*/) { return false; }  // 17
  virtual int link_argument() { return 0; }                                    // 18

 protected:
  ~EvalContext() = default;
};

extern "C" {

// Lower-case type names by type code, for messages.
ZIN_API extern const char* const value_type_names[12];

// ---- Lifecycle, validity, assignment and copying -----------------------------------------

ZIN_API void value_init(Value* v) noexcept;
// 1 when the record is valid by the rule of its type (lists are checked item by item).
ZIN_API int value_okay(Value* v) noexcept;
ZIN_API void value_destroy(Value* v) noexcept;
// Per-item release functions for lists of heap Values and enumerations of heap strings;
// null is a no-op.
ZIN_API void value_destroy_list_item(void* item) noexcept;
ZIN_API void value_destroy_enum_item(void* item) noexcept;
// The value takes over text (from the C heap); it is not copied.
ZIN_API void value_assign_string(Value* v, char* text) noexcept;
ZIN_API void value_assign_id(Value* v, char* text) noexcept;
ZIN_API void value_assign_regexp(Value* v, char* text) noexcept;
ZIN_API void value_assign_glob(Value* v, char* text) noexcept;
ZIN_API void value_assign_number(Value* v, const Number* number) noexcept;
ZIN_API void value_assign_double(Value* v, double rval, int ptype, int uom) noexcept;
ZIN_API void value_assign_int(Value* v, int ival) noexcept;
ZIN_API void value_assign_logical(Value* v, int flag) noexcept;
// The value takes over the handle.
ZIN_API void value_assign_pipe(Value* v, zinpipe pipe) noexcept;
// The value takes over the list and every item in it (heap Values).
ZIN_API void value_assign_list(Value* v, chain list) noexcept;
ZIN_API void value_assign_range(Value* v, int low, int high) noexcept;
// Deep copy; the destination is released first (a record copied onto itself is left as is).
ZIN_API void value_copy(Value* source, Value* destination) noexcept;

// ---- Enumerations and bounded numbers -----------------------------------------------------

// Takes over the list and its heap strings.
ZIN_API void value_assign_enum(Value* v, chain items) noexcept;
ZIN_API void value_setenum_size(Value* v, int count) noexcept;
// Copies count names from the array, count being the record's own (set by value_setenum_size).
ZIN_API void value_assign_enum_as_char(Value* v, const char* const* names) noexcept;
ZIN_API void value_enum_setvalue_asInt(Value* v, int index) noexcept;
ZIN_API void value_enum_setvalue_asString(Value* v, const char* name) noexcept;
ZIN_API int value_enum_getvalue_asInt(Value* v) noexcept;
// The current element's string, owned by the value.
ZIN_API const char* value_enum_getvalue_asString(Value* v) noexcept;
ZIN_API void boundednumSetValAsInt(Value* v, int n) noexcept;
ZIN_API void boundednumSetValAsReal(Value* v, double x) noexcept;
ZIN_API void boundednumSetLowerAsInt(Value* v, int n) noexcept;
ZIN_API void boundednumSetLowerAsReal(Value* v, double x) noexcept;
ZIN_API void boundednumSetUpperAsInt(Value* v, int n) noexcept;
ZIN_API void boundednumSetUpperAsReal(Value* v, double x) noexcept;

// ---- Coercion, printing and type names ------------------------------------------------------

// Replaces an identifier by what the context's resolve_identifier stores for it. An
// identifier that resolves to nothing stays as it was, unless its name holds a '.' (a
// qualified name), which then becomes undefined. A null context, or any other type,
// changes nothing.
ZIN_API void value_deref(Value* v, EvalContext* context) noexcept;
// Converts source into result (destroyed first; a different record) by the coercion matrix:
// a same-type pair is a deep copy; otherwise only numbers, strings, logicals and regular
// expressions are made. An identifier becomes a string of its own name, never resolved;
// for any target but string and identifier it is resolved with value_deref and what it
// names is converted in turn (context may be null: then it resolves nothing and gives
// nothing). A pair that does not convert leaves result undefined without a message.
//   Text reads as an integer ("-12"), a real ("1.5D-2", ".5") or a real with a unit in
// braces ("2.5 {KG}": the SI magnitude, with the ptype and unit zinuom_locate finds for the
// upper-cased unit text). Integer text that does not fit 32 bits reads as the untyped real
// it writes (strtod of the text, which may be infinite) rather than wrapping.
//   A real becomes "%.15g {UNIT}" in its display unit ("{SI}", "{SSI}" for the markers; an
// empty unit, "2.5 {}", when the unit service names none, as for a ptype or unit it does not
// know). The text is never cut short, however long the unit's name.
ZIN_API void value_coerce(Value* source, Value* result, int target_type, EvalContext* context) noexcept;
// Writes the value's printed form; no line end. A real prints as "%g {UNIT}" in its display
// unit ("{}" when the unit service names no unit; an untyped real shows the service's name
// for its unit, "NONE"), the two markers as "%g {si}" and "%g {ssi}" of the magnitude as
// stored. Texts are written raw, so a '%' in them is unchanged. A bounded number prints its value as a
// number prints, then its bounds line, with no unit name: for a real bounded number
// " Lowerbound = %g : Upperbound= %g" with the reals of lower and upper in the display unit
// of the value; for an integer one (value.is_integer set), whose bounds live in their ival
// fields as the integer operations set them, " Lowerbound = %i : Upperbound= %i" with
// lower.ival and upper.ival. A bad bounded number prints "!!!Bad Number!!!" alone.
ZIN_API void value_print(zinpipe pipe, Value* v) noexcept;
// Replaces the value by an identifier naming its type ("INTEGER", "REAL", "STRING", ...).
// For an identifier the context's identifier_type answers, handed an identifier holding
// "IDENTIFIER" that it may keep or replace by a value of any type; without a context (or
// for an invalid identifier with no text, which is never handed on) the answer is
// "IDENTIFIER". No validity test of its own.
ZIN_API void value_typeof(Value* v, EvalContext* context) noexcept;

// ---- Operators ------------------------------------------------------------------------------

ZIN_API void value_add(Value* left, Value* right, Value* result, EvalContext* context) noexcept;
ZIN_API void value_subtract(Value* left, Value* right, Value* result, EvalContext* context) noexcept;
ZIN_API void value_mult(Value* left, Value* right, Value* result, EvalContext* context) noexcept;
ZIN_API void value_divide(Value* left, Value* right, Value* result, EvalContext* context) noexcept;
ZIN_API void value_power(Value* left, Value* right, Value* result, EvalContext* context) noexcept;

// One-argument functions work in place.
ZIN_API void value_negate(Value* v, EvalContext* context) noexcept;
ZIN_API void value_abs(Value* v, EvalContext* context) noexcept;
ZIN_API void value_log(Value* v, EvalContext* context) noexcept;
ZIN_API void value_log10(Value* v, EvalContext* context) noexcept;
ZIN_API void value_cos(Value* v, EvalContext* context) noexcept;
ZIN_API void value_sin(Value* v, EvalContext* context) noexcept;
ZIN_API void value_tan(Value* v, EvalContext* context) noexcept;
ZIN_API void value_sqrt(Value* v, EvalContext* context) noexcept;
ZIN_API void value_exp(Value* v, EvalContext* context) noexcept;
ZIN_API void value_int(Value* v, EvalContext* context) noexcept;

ZIN_API void value_not(Value* argument, Value* result, EvalContext* context) noexcept;
ZIN_API void value_and(Value* left, Value* right, Value* result, EvalContext* context) noexcept;
ZIN_API void value_or(Value* left, Value* right, Value* result, EvalContext* context) noexcept;
ZIN_API void value_less(Value* left, Value* right, Value* result, EvalContext* context) noexcept;
ZIN_API void value_greater(Value* left, Value* right, Value* result, EvalContext* context) noexcept;
ZIN_API void value_equal(Value* left, Value* right, Value* result, EvalContext* context) noexcept;
ZIN_API void value_concat(Value* left, Value* right, Value* result, EvalContext* context) noexcept;

// The # and ## unit operators.
ZIN_API void value_change_uom(Value* left, Value* right, Value* result, EvalContext* context) noexcept;
ZIN_API void value_coerce_uom(Value* left, Value* right, Value* result, EvalContext* context) noexcept;

// ---- String functions -----------------------------------------------------------------------

// ---- List functions -------------------------------------------------------------------------

// ---- Parameter tables -----------------------------------------------------------------------

// Named values kept in hash tables of the bucket service; a ParamTable is a bucket handle
// (services/bucket.h). One global table exists while the library is loaded into a process:
// it is made, with the linked parameters P_AMB and DATE, when the library is loaded, and
// freed with every entry when it is unloaded. Local tables belong to the host, which makes
// them with param_init(1) and frees them with param_destroy.
//
// Lookup: the given local table (null for none) first, then the global table, so a local
// entry hides a global one of the same name. Names are compared byte by byte, with case. A
// new name must be valid for sx_valid_name (A-Z first, then only A-Z, 0-9 and _). A name may
// be of any length and hold any bytes; a null name is never found and is refused as an
// invalid name, shown as "(null)" in the message.
//
// Messages a script causes go to the history pipe; misuse by the host draws an assertion
// line "Assertion '...' failed in zinvalue/zinparam:<line>" on standard error. A refused
// assignment leaves the parameter as it was; a refused creation leaves the table as it was.
// With no global table (before loading, after unloading, or once the host has destroyed it)
// nothing is found globally and new global names are refused with an assertion line.
// Call from one thread at a time.

// A linked parameter's setter or getter: the value to assign, or the result record to fill
// (released and replaced), and the context's link_argument (0 without a context). A callback
// may itself call parameter operations, its own parameter's undefinition included: the
// library touches neither the entry nor the table once a callback has been called. A setter
// that assigns to its own parameter, or a getter that reads it, calls itself again.
typedef void (*ParamCallback)(Value* value, int link_argument);
// param_iterate's callback: the host's user data and one parameter name.
typedef int (*ParamIterator)(void* user_data, const char* name);

// A linked parameter's callbacks, in the place of an ordinary one's stored value.
struct ParamCallbacks {
  ParamCallback setter;  // null for a read-only parameter
  ParamCallback getter;
};

// One parameter; allocated from the C heap and owned by its table, with its name.
struct ParamEntry {
  char* name;             // owned, from the C heap
  int32_t required_type;  // ValueType every assigned value must have; 0: any type
  uint8_t read_only;      // 1: assignments are refused
  uint8_t linked;         // 1: the value comes from the callbacks
  union {
    Value stored_value;        // ordinary entry: owned
    ParamCallbacks callbacks;  // linked entry
  };
};
static_assert(sizeof(ParamEntry) == 96 && offsetof(ParamEntry, required_type) == 8 &&
                  offsetof(ParamEntry, read_only) == 12 && offsetof(ParamEntry, linked) == 13 &&
                  offsetof(ParamEntry, stored_value) == 16 && offsetof(ParamEntry, callbacks) == 16,
              "ParamEntry is shared with hosts");

// Non-zero: a new, empty local table, the caller's to destroy. 0: makes the global table
// with P_AMB and DATE and returns it; a second call reports "!!! param_init called twice"
// and makes a new one: the table it replaces is not freed, stays valid as a table that is no
// longer global, and is for a caller that holds its handle to destroy. Null when the heap is
// exhausted.
ZIN_API ParamTable param_init(int local) noexcept;
// Frees the table and every entry (stored values released, callbacks not called). Null
// means the global table, and so does the global table's own handle: either way the global
// handle is empty afterwards. Null with no global table reports and does nothing.
ZIN_API void param_destroy(ParamTable table) noexcept;
// Assigns a deep copy of value (which is left unchanged) to the parameter the lookup finds,
// in the table it is found in; a linked parameter's setter is called with value itself. A
// name found nowhere becomes a new global parameter. A null value reports and changes
// nothing.
ZIN_API void param_set(const char* name, Value* value, ParamTable local, EvalContext* context) noexcept;
// Defines the name in the local table alone (which must not be null), holding the undefined
// value; an existing local parameter is reset to undefined. Hides a global one of the name.
ZIN_API void param_define_local(const char* name, ParamTable local, EvalContext* context) noexcept;
// Fills result (released first) with a deep copy of the parameter's value, or from its
// getter. A name found nowhere leaves result undefined; an invalid one also writes a message.
// A null result reports and changes nothing.
ZIN_API void param_read(const char* name, Value* result, ParamTable local, EvalContext* context) noexcept;
// 1 when the name is defined in either table, else 0. *found_local (may be null) receives 1
// when it was found in the local table, else 0.
ZIN_API int param_defined(const char* name, ParamTable local, int* found_local) noexcept;
// 1 when the name is defined and linked / read-only, else 0.
ZIN_API int param_linked(const char* name, ParamTable local) noexcept;
ZIN_API int param_read_only(const char* name, ParamTable local) noexcept;
// Removes the parameter the lookup finds from its table and frees it, whatever its flags (the
// built-in ones included); its callbacks are not called. An unknown name is ignored.
ZIN_API void param_undef(const char* name, ParamTable local) noexcept;
// Adds a linked parameter to the global table. read_only is a flag; required_type is the
// ValueType every assigned value must have (0: any). A setter is needed unless read_only; a
// missing setter ignores assignments, a missing getter leaves reads undefined.
ZIN_API void param_create_linked(const char* name, int read_only, int required_type, ParamCallback setter,
                                 ParamCallback getter) noexcept;
// Calls callback(user_data, name) for the names of the local table, or of the global table
// when local is null (never both), in the hash service's order, until a call returns
// non-zero. The walk is over the names the table held when it began: a name undefined by an
// earlier call is still visited, a name defined during the walk is not, and the callback may
// change or destroy the table freely. The name text is the walk's own copy, valid until that
// call returns. Returns the last call's result, or 0 when there was none.
ZIN_API int param_iterate(void* user_data, ParamTable local, ParamIterator callback) noexcept;
// Lists the local table's names (or the global table's when local is null) on the pipe, one
// "   NAME" line each, " - read only" after the read-only ones, under a heading.
ZIN_API void param_show(zinpipe pipe, ParamTable local) noexcept;
// The number of entries of the local table, or of the global table when local is null (0
// when there is none).
ZIN_API int param_num_defined(ParamTable local) noexcept;

// ---- Parameter expansion and string-identifier conversion ------------------------------------

// ---- Identifier and variable queries ----------------------------------------------------------

// ---- Model object queries ---------------------------------------------------------------------

// ---- Files and pipes --------------------------------------------------------------------------

}  // extern "C"

#endif
