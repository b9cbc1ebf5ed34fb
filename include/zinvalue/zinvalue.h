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
// the operands do not convert, or a bad number (is_bad set) when numbers do not combine
// (1 {M} + 1 {S}). No call throws; every exported function is noexcept.
//
// For a host. The headers are C++20 and C11; the functions have C linkage (the EvalContext
// family are C++ classes, opaque to C). Link zinvalue::zinvalue (CMake) or `pkg-config
// --libs zinvalue`. <zinvalue/zinvalue.hpp> is a C++ layer over these functions that owns
// its records and reports failures as exceptions.
//   - Magnitudes: a real's rval is always SI (kg, Pa, K, m3/s); ptype (PTYPE_... in
//     <zinvalue/services/zinuom.h>) is its physical kind and uom only the unit it is shown
//     in. To read it in a unit of your choice: zinuom_locate("LB", &ptype, &uom), then
//     zinuom_si2pair(v.number.rval, ptype, uom).
//   - Printing: value_print(pipe, v) writes the script form with no line end. Standard
//     output is zinpipe_create_stream(stdout, "stdout"); zinpipe_create_memory() keeps the
//     text for zinpipe_memory_text().
//   - Two kinds of report. A bad argument (an invalid or null record: a host fault) draws
//     "Assertion '<message>' failed in zinvalue/zinvalue:<line>" on standard error and the
//     call carries on. Messages about what a script asked ("!! unknown UOM ...") go to the
//     pipe zinHisDev: assign your own pipe to it to catch them, and put the old one back.
//   - A null Value* draws the line an invalid record in its place draws, and no record is
//     written; what an assignment was handed over is released. Predicates and getters then
//     answer 0 or null.
//   - Threads. The library starts none and takes no locks, and its state is shared by every
//     thread of the process: the global parameter table (P_AMB with the unit service's
//     ambient pressure, DATE), the expression service's cache of compiled patterns, the
//     history pipe zinHisDev, and the pipe service's list of the files the library opened
//     (closed by value_close_all_files_opened_by_zinvalue), as well as every list's cursor
//     and every pipe's handle count. Serialised use from several threads is supported:
//     make every call under one lock of your own; nothing is tied to the thread that made
//     it. To catch messages, hold that lock from the swap of zinHisDev through the calls to
//     putting the old pipe back, or another thread's messages land in your pipe.
#ifndef ZINVALUE_ZINVALUE_H
#define ZINVALUE_ZINVALUE_H

#ifdef __cplusplus
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>
#else
#include <stddef.h>
#include <stdint.h>
#endif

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

// A C host sees the code as the 32-bit integer the record holds; the enumerators are the same.
// Hosts store and compare these codes, so each is written out and none may move.
#ifdef __cplusplus
enum ValueType : int32_t {
#else
typedef int32_t ValueType;
enum ValueType {
#endif
  VALUE_UNDEFINED = 0,
  VALUE_NUMBER = 1,
  VALUE_STRING = 2,
  VALUE_IDENTIFIER = 3,
  VALUE_REGEXP = 4,
  VALUE_GLOB = 5,
  VALUE_LOGICAL = 6,
  VALUE_PIPE = 7,
  VALUE_LIST = 8,
  VALUE_RANGE = 9,
  VALUE_ENUMERATION = 10,
  VALUE_BOUNDEDNUMBER = 11
};

typedef struct ValueRange ValueRange;
typedef struct ValueEnumeration ValueEnumeration;
typedef struct ValueBounded ValueBounded;
typedef struct Value Value;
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

typedef struct VariableInfo VariableInfo;
typedef struct VariableNameRecord VariableNameRecord;
// lookup_variable's answer. The library makes the record on its own frame, cleared to zero,
// and reads only first_index and last_index back (and only on true): the leading word and
// the host bytes are room for the host's own use during the call, given no meaning here.
struct VariableInfo {
  int32_t leading_word;  // 0 when handed over; never read back
  unsigned char host_bytes_a[112];
  int32_t first_index;  // the variables first_index..last_index, both included;
  int32_t last_index;   // none when first_index > last_index
  unsigned char host_bytes_b[132];
};
static_assert(sizeof(VariableInfo) == 256 && offsetof(VariableInfo, first_index) == 116 &&
                  offsetof(VariableInfo, last_index) == 120,
              "VariableInfo is shared with hosts");

// name_of writes one variable's name here, NUL-terminated (at most 235 characters; a name
// without a NUL is read up to 235).
struct VariableNameRecord {
  int32_t leading_word;  // set to 1 by the library before name_of; never read back
  char name[236];
};
static_assert(sizeof(VariableNameRecord) == 240 && offsetof(VariableNameRecord, name) == 4,
              "VariableNameRecord is shared with hosts");

#ifdef __cplusplus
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
  virtual int member_count() { return 0; }             // 8: 0 or less is none
  // 9: positions count from 0 to member_count() - 1; the answer is a variable index, as
  // name_of takes it. release() is called once, after the last index_at.
  virtual int index_at(int /*position*/) { return 0; }

 protected:
  ~VariableSet() = default;
};

class VariableDirectory {
 public:
  virtual void reserved_0() {}
  virtual void reserved_1() {}
  virtual void reserved_2() {}
  virtual void reserved_3() {}
  // 4: the name of variable index (an index of first_index..last_index, or of index_at).
  // flag is always 1; the library gives it no meaning of its own.
  virtual void name_of(int /*index*/, VariableNameRecord* /*record*/, int /*flag*/) {}
  virtual void reserved_5() {}
  virtual void reserved_6() {}
  virtual void reserved_7() {}
  virtual VariableSet* find_variables(const char* /*query*/) { return nullptr; }  // 8

 protected:
  ~VariableDirectory() = default;
};

// A host derives from EvalContext and overrides what it answers; resolve_identifier alone
// makes identifiers in expressions work. It is handed a cleared record that the library
// owns and releases: assign the value the name stands for (a copy, since the record is given
// away), or leave it undefined for a name the host does not know. What it stores is used as
// it is: an identifier stored there is not resolved again. Calls come only from inside the
// library call the context was passed to; nothing is kept afterwards.
//   The library never reads the parameter tables on its own: a name in an expression is
// resolved only by this context. A host whose scripts name parameters bridges them here,
// with param_read in resolve_identifier (and in expand_reference for &NAME) and
// param_defined in is_defined.
//   The slots are called from inside noexcept C functions: an exception that leaves a slot
// ends the process (std::terminate). Catch everything inside; zinvalue::Context of
// <zinvalue/zinvalue.hpp> does so for you. The same holds for the linked parameters'
// callbacks and param_iterate's.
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
  // 6: the record is the library's and still holds the previous reference's answer of the
  // same expansion (undefined for the first): replace it with a value_assign_ or value_copy,
  // which release it first, or value_destroy it; never value_init it over its contents.
  virtual void expand_reference(const char* /*name*/, Value* /*value*/) {}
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
#else
// A C host cannot implement a context (its slots are C++ virtual functions): it passes null,
// or a context that C++ code made, through these opaque names.
typedef struct EvalContext EvalContext;
typedef struct VariableDirectory VariableDirectory;
typedef struct VariableSet VariableSet;
typedef struct NameVector NameVector;
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Lower-case type names by type code, for messages.
ZIN_API extern const char* const value_type_names[12];

// ---- Lifecycle, validity, assignment and copying -----------------------------------------

// Clears every byte: VALUE_UNDEFINED. Releases nothing, so only for records that own nothing
// (before first use, or after value_destroy).
ZIN_API void value_init(Value* v) noexcept;
// 1 when the record is valid by the rule of its type (lists are checked item by item).
ZIN_API int value_okay(Value* v) noexcept;
// Releases everything the value owns (text, pipe handle, list and items) and clears it.
ZIN_API void value_destroy(Value* v) noexcept;
// Per-item release functions for lists of heap Values and enumerations of heap strings;
// null is a no-op.
ZIN_API void value_destroy_list_item(void* item) noexcept;
ZIN_API void value_destroy_enum_item(void* item) noexcept;
// Every assignment releases the record's old contents first. The four text assignments
// take over text, which must come from the C heap (malloc, strdup): the value will free it,
// and is not copied. A string literal or a std::string's c_str() makes the release free
// memory malloc never gave, which aborts the process: pass strdup("...").
ZIN_API void value_assign_string(Value* v, char* text) noexcept;
ZIN_API void value_assign_id(Value* v, char* text) noexcept;
ZIN_API void value_assign_regexp(Value* v, char* text) noexcept;
ZIN_API void value_assign_glob(Value* v, char* text) noexcept;
// Copies the Number; the caller keeps its own.
ZIN_API void value_assign_number(Value* v, const Number* number) noexcept;
// A real: rval is the SI magnitude, ptype a PTYPE_ code, uom the unit it is shown in (1 is
// the SI unit; zinuom_locate finds others). 1 bar: value_assign_double(v, 1e5,
// PTYPE_PRESSURE, uom), uom located from "BAR". Not converted: rval is stored as given.
ZIN_API void value_assign_double(Value* v, double rval, int ptype, int uom) noexcept;
// An integer of ptype PTYPE_INTEGER. An integer's value is ival, whenever is_integer is set:
// rval is 0 as this and the number text leave it, and equals ival only after the number
// service's arithmetic (quant.h) has written the number. Read ival for an integer, rval for
// a real.
ZIN_API void value_assign_int(Value* v, int ival) noexcept;
// Any non-zero flag is stored as 1.
ZIN_API void value_assign_logical(Value* v, int flag) noexcept;
// The value takes over the handle.
ZIN_API void value_assign_pipe(Value* v, zinpipe pipe) noexcept;
// The value takes over the list and every item in it: Values from the C heap (malloc),
// cleared and filled like any record; value_destroy frees them.
ZIN_API void value_assign_list(Value* v, chain list) noexcept;
ZIN_API void value_assign_range(Value* v, int low, int high) noexcept;
// Deep copy; the destination is released first (a record copied onto itself is left as is,
// and a source that is an item of the destination's own list, at any depth, is copied aside
// before the release, so a list can be replaced by one of its items). The source is only
// read; the two share nothing afterwards.
ZIN_API void value_copy(Value* source, Value* destination) noexcept;

// ---- Enumerations and bounded numbers -----------------------------------------------------

// Takes over the list and its heap strings.
ZIN_API void value_assign_enum(Value* v, chain items) noexcept;
// The setters below report a record of the wrong type and still write their fields into it
// (so value_setenum_size works on a fresh record), except into a record of another type that
// owns a text, pipe, list or item list, which is left whole.
ZIN_API void value_setenum_size(Value* v, int count) noexcept;
// Copies count names from the array, count being the record's own (set by value_setenum_size;
// a record that owned a text, pipe or list is released and gets no names);
// the caller keeps the array and its strings. An item list the enumeration held is released.
ZIN_API void value_assign_enum_as_char(Value* v, const char* const* names) noexcept;
ZIN_API void value_enum_setvalue_asInt(Value* v, int index) noexcept;
ZIN_API void value_enum_setvalue_asString(Value* v, const char* name) noexcept;
ZIN_API int value_enum_getvalue_asInt(Value* v) noexcept;
// The current element's string, owned by the value.
ZIN_API const char* value_enum_getvalue_asString(Value* v) noexcept;
// Bounded numbers of the matching form only (integer or real); reals are SI magnitudes, as
// in value_assign_double. A new value outside the bounds is ignored; a moved bound pulls the
// value inside.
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
// upper-cased unit text). A unit text zinuom_locate does not find reads as no unit at all:
// "25 {FURLONG}" is the untyped real 25 (ptype 0), with nothing written anywhere; to tell it
// from "25", check ptype 0 against text that has braces, or use zinvalue::parse of
// <zinvalue/zinvalue.hpp>, which names the cause. The text must be the number alone: a
// leading or trailing blank (" 25 {C}", "25 {C} ") or any other text around it leaves the
// result undefined. Integer text that does not fit 32 bits reads as the untyped real
// it writes (strtod of the text) rather than wrapping. A magnitude beyond the double range
// ("1e400", or a reading that overflows in SI) reads as a bad number, which has no text form.
//   A real becomes "%.15g {UNIT}" in its display unit (a PTYPE_SI real in its compound unit,
// "{KG/M2}", when it has one, else "{SI}"; "{SSI}" for the other marker; an empty unit, "2.5 {}", when the unit service names none, as for a ptype or unit it does not
// know). The text is never cut short, however long the unit's name. The source is only
// read; the result is the caller's to destroy.
ZIN_API void value_coerce(Value* source, Value* result, int target_type, EvalContext* context) noexcept;
// Writes the value's printed form; no line end. A real prints as "%g {UNIT}" in its display
// unit ("{}" when the unit service names no unit; an untyped real shows the service's name
// for its unit, "NONE"; a PTYPE_SI real in its compound unit, "1 {KG/M2}", when it has one),
// the two markers otherwise as "%g {si}" and "%g {ssi}" of the magnitude as stored. Texts are written raw, so a '%' in them is unchanged. A bounded number prints its value as a
// number prints, then its bounds line, with no unit name: for a real bounded number
// " Lowerbound = %g : Upperbound= %g" with the reals of lower and upper in the display unit
// of the value; for an integer one (value.is_integer set), whose bounds live in their ival
// fields as the integer operations set them, " Lowerbound = %i : Upperbound= %i" with
// lower.ival and upper.ival. A bad bounded number prints "!!!Bad Number!!!" alone.
ZIN_API void value_print(zinpipe pipe, Value* v) noexcept;
// Replaces the value by an identifier naming its type ("INTEGER", "REAL", "STRING", ...),
// except for an identifier: the context's identifier_type is handed a record holding the
// identifier "IDENTIFIER", and what it leaves there, of any type, is the result. Without a
// context (or for an invalid identifier with no text, which is never handed on) the result
// is "IDENTIFIER". There is no validity test: any record is replaced.
ZIN_API void value_typeof(Value* v, EvalContext* context) noexcept;

// ---- Operators ------------------------------------------------------------------------------
// Operands are only read; the result is the caller's record. The arithmetic and logical
// operators destroy the result before they read the operands, so the result must be a record
// of its own. An operand fits when it converts by value_coerce: numbers, number text
// ('2.5 {KG}') and identifiers the context resolves to either (a null context resolves
// nothing). Units are the number service's (quant.h): 2.5 {KG} + 500 {G} is 3 {KG}, FEED
// (KG/S) * 1 {H} is a mass. Two kinds of failure, both silent: operands that do not convert
// to numbers leave the result undefined; numbers that do not combine (1 {M} + 1 {S}, a
// division by zero, T + T) give a bad number (VALUE_NUMBER with is_bad set), not undefined.
// Test both: result.type == VALUE_UNDEFINED || result.number.is_bad.

ZIN_API void value_add(Value* left, Value* right, Value* result, EvalContext* context) noexcept;
ZIN_API void value_subtract(Value* left, Value* right, Value* result, EvalContext* context) noexcept;
ZIN_API void value_mult(Value* left, Value* right, Value* result, EvalContext* context) noexcept;
ZIN_API void value_divide(Value* left, Value* right, Value* result, EvalContext* context) noexcept;
ZIN_API void value_power(Value* left, Value* right, Value* result, EvalContext* context) noexcept;

// One-argument functions work in place: the argument becomes the result, or undefined when
// it does not convert to a number.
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

// # : left is anything that converts to a number; right a string or an identifier whose text
// names a unit, in the case written ('LB'). The result (which may be either operand) is the
// left number shown in that unit, its SI magnitude unchanged; a unit of another ptype is
// taken only where zinuom_coercion_allowed relabels (TEMPERATURE to its difference, a
// marker to a named ptype, any ptype to untyped NONE), and a PTYPE_SI number whose dimension
// the number service keeps only to a ptype of that dimension (1 {M} * 2 {KG} takes neither KG
// nor S nor NONE), and between two compounds of PTYPE_SI only when their dimensions agree
// (KG/M2 to LB/FT2, not to M/S3). When it does not fit, a line goes to zinHisDev: for a left that is no
// number or a right that is no text, "!! bad # expression: ..." and the result undefined; for
// an unknown or incompatible unit, "!! unknown UOM ..." or "!! unable to change the UOM of
// ..." and the result the left number unchanged.
ZIN_API void value_change_uom(Value* left, Value* right, Value* result, EvalContext* context) noexcept;
// ## : right must be a string value (not an identifier) naming a unit. An untyped left is
// read as a magnitude in that unit and becomes typed: '2.0' ## 'BAR' is 2e5 Pa shown in BAR.
// A typed left with an untyped unit ('NONE') becomes the plain magnitude in its own display
// unit: (2.5 {KG} # 'LB') ## 'NONE' is 5.51156. A bad left gives a bad result. Every failure
// leaves the result undefined with a line on zinHisDev: "!! bad ## expression: ...", "!!
// unknown UOM ...", or "Bad ## expression: both sides are untyped." / "... typed." (an
// integer counts as typed).
ZIN_API void value_coerce_uom(Value* left, Value* right, Value* result, EvalContext* context) noexcept;

// ---- String functions -----------------------------------------------------------------------

// Each takes one record that carries the argument and receives the result: what it held is
// released (an argument list with every item) and the result, or VALUE_UNDEFINED, is left
// in it. Lengths and positions count bytes; positions count from 1, and where a position
// may be negative, -1 is the last byte and -n the first (a position past the end stands
// for the end, one before the start for the start).
// Result texts are new heap texts owned by the record. context may be null; it is used to
// convert the operand, or the first item of an argument list, to a string. A null record
// draws what an invalid one would (the conversion's and the release's lines; for the
// argument-list functions the wrong-count message and the release's line).
//
// length, tolower and toupper take the operand itself; one without a string form leaves
// the record undefined, without a message. Case changes affect A-Z and a-z only.
ZIN_API void value_length(Value* v, EvalContext* context) noexcept;
ZIN_API void value_tolower(Value* v, EvalContext* context) noexcept;
ZIN_API void value_toupper(Value* v, EvalContext* context) noexcept;
// The others take a VALUE_LIST of the call's arguments in source order. Integer arguments
// must convert (without a context) to integers in integer form: a real is refused even when
// whole; a string of digits is accepted. The first refused argument writes one line on the
// history pipe naming the function and the argument ("The pos argument to
// substr(str,pos[,len]) is not valid\n", "Invalid number of arguments to ...\n" for a
// wrong count or a record that is not a list) and leaves the record undefined.
//   substr(str, pos[, len]): len bytes (all when absent) of str from pos; pos not 0, len 0
// or more. index(str, substr[, pos]): the position of the LAST occurrence of substr that
// starts at or after pos (0 and absent: 1; negative refused), 0 when there is none; an
// empty substr gives pos itself while it lies within str. insertstr(str, sstr, pos): sstr
// before the byte at pos (a pos beyond the end appends). removestr(str, pos, len): str
// without len bytes from pos.
ZIN_API void value_substr(Value* args, EvalContext* context) noexcept;
ZIN_API void value_index(Value* args, EvalContext* context) noexcept;
ZIN_API void value_insertstr(Value* args, EvalContext* context) noexcept;
ZIN_API void value_removestr(Value* args, EvalContext* context) noexcept;
// The same functions for a host that keeps its arguments: each reads the operand, or the
// count records of args in source order, where they stand and changes none of them; the
// result record (which may be one of them) is released only after they are read and then
// receives the result, or is left undefined, as the record of the calls above would be.
// Results, refusals and their lines are those of the calls above, byte for byte; no
// argument is released, so nothing reports an argument's release. A count outside the
// function's, a negative one or a null args is the wrong-count refusal; a null item is
// converted as any invalid record is. A result that is not valid is reported by its
// release, a null one as well, and nothing is written through it.
ZIN_API void value_length_of(Value* v, Value* result, EvalContext* context) noexcept;
ZIN_API void value_substr_of(Value* const* args, int count, Value* result, EvalContext* context) noexcept;
ZIN_API void value_index_of(Value* const* args, int count, Value* result, EvalContext* context) noexcept;
ZIN_API void value_insertstr_of(Value* const* args, int count, Value* result, EvalContext* context) noexcept;
ZIN_API void value_removestr_of(Value* const* args, int count, Value* result, EvalContext* context) noexcept;

// ---- List functions -------------------------------------------------------------------------

// Each takes one record that carries the argument and receives the result. None writes a
// message: an argument that does not fit leaves the record undefined, having released it
// (the whole argument list with every item). A null record draws what a record that is
// no list would: the release's line.
//
// head: a deep copy of the first item of a non-empty list. tail: a new list of deep copies
// of every item but the first (an empty list for a list of 0 or 1 items). list_num: the
// number of items, as an integer.
ZIN_API void value_head(Value* v) noexcept;
ZIN_API void value_tail(Value* v) noexcept;
ZIN_API void value_list_num(Value* v) noexcept;
// args is a VALUE_LIST of (list, index) for elem and (list, index, new value) for
// repl_elem. list must be a VALUE_LIST already (an identifier is not resolved); index must
// convert without a context to an integer, in integer form, from 1 to list's length.
// elem gives a deep copy of the index-th item. repl_elem gives list itself with its
// index-th item released and replaced by the new value's own record, which the list takes
// over without a copy; the other items stay where they were.
ZIN_API void value_elem(Value* args) noexcept;
ZIN_API void value_repl_elem(Value* args) noexcept;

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
// (released and replaced), and the context's link_argument (0 without a context). Like the
// context's slots, a callback must not throw: it is called from noexcept functions. A callback
// may itself call parameter operations, its own parameter's undefinition included: the
// library touches neither the entry nor the table once a callback has been called. A setter
// that assigns to its own parameter, or a getter that reads it, calls itself again.
typedef void (*ParamCallback)(Value* value, int link_argument);
// param_iterate's callback: the host's user data and one parameter name.
typedef int (*ParamIterator)(void* user_data, const char* name);

// A linked parameter's callbacks, in the place of an ordinary one's stored value.
typedef struct ParamCallbacks ParamCallbacks;
typedef struct ParamEntry ParamEntry;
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
// Frees the table and every entry (stored values released, callbacks not called). Null is
// not "no table": param_destroy(nullptr) destroys the global table, P_AMB and DATE with it,
// as the global table's own handle does; either way the global handle is empty afterwards
// and new global names are refused. Null with no global table reports and does nothing.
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
// call returns. Returns the last call's result, or 0 when there was none (as when the heap
// cannot hold the copy of the names: no call is made then).
ZIN_API int param_iterate(void* user_data, ParamTable local, ParamIterator callback) noexcept;
// Lists the local table's names (or the global table's when local is null) on the pipe, one
// "   NAME" line each, " - read only" after the read-only ones, under a heading.
ZIN_API void param_show(zinpipe pipe, ParamTable local) noexcept;
// The number of entries of the local table, or of the global table when local is null (0
// when there is none).
ZIN_API int param_num_defined(ParamTable local) noexcept;
// The record an ordinary parameter's entry holds, where it stands, found as param_read finds
// it: for a host that reads the value without a copy or assigns it in place (releasing what
// it replaces), as an interpreter does with a name it uses again and again. Null for a name
// found nowhere, a null name, and a linked, read-only or typed parameter, whose reads and writes
// go through their callbacks and checks. Valid until the name is undefined or its table
// destroyed; assignments through param_set keep it valid.
ZIN_API Value* param_entry_value(const char* name, ParamTable local) noexcept;

// ---- Parameter expansion and string-identifier conversion ------------------------------------

// Replaces every reference in text by the upper-cased text form of what the context's
// expand_reference gives for its name, and returns the result as a new heap text that the
// caller frees, or null. A reference is '&' and a run of A-Z, 0-9 and '_' (possibly empty),
// or '&<' and any name up to the next '>'; a name longer than 128 characters is asked for as
// the empty name. A reference the context leaves undefined vanishes. The result is cut at
// 128 characters: once a reference has been handled with the buffer full, no further one
// is asked for and the rest of the text is dropped.
//   Null when a '<' has no closing '>', when an answer has no text form (a list, for one),
// or when the result is not a valid identifier (sx_zin_name); text is never changed. A text
// without '&' comes back as an unchecked copy. A null context answers nothing, so every
// reference vanishes; a null text gives null.
ZIN_API char* zinidex_expand_params(const char* text, EvalContext* context) noexcept;
// In place: the value's string form, upper-cased and expanded, becomes an identifier; the
// value is left undefined when it has no string form or the expansion fails.
ZIN_API void value_string2id(Value* v, EvalContext* context) noexcept;
// In place: an identifier becomes a string of exactly its text; any other value, a string
// included, is left undefined.
ZIN_API void value_id2string(Value* v, EvalContext* context) noexcept;

// ---- Identifier and variable queries ----------------------------------------------------------

// Each works in place and needs a context whenever the argument is an identifier
// (value_query_variables always); without one nothing is asked. Result identifiers own
// copies of the host's names, in the host's order; a name the host leaves without a NUL is
// read up to 235 characters.
// TRUE when the value is an identifier the context's is_defined accepts, else FALSE (a
// string holding a defined name included: only identifiers are asked about).
ZIN_API void value_defined(Value* v, EvalContext* context) noexcept;
// A list of the identifiers named by the variables first_index..last_index that
// lookup_variable gives (empty when it answers false or first > last); undefined when the
// value is not an identifier.
ZIN_API void value_variables(Value* v, EvalContext* context) noexcept;
// A list of the identifiers of the variables that find_variables gives for the value's string
// form (an identifier's own text, unresolved); empty when the value has no string form, no
// set comes back or the set has no members. The set is released once.
ZIN_API void value_query_variables(Value* v, EvalContext* context) noexcept;

// ---- Model object queries ---------------------------------------------------------------------

// Adds the names v contributes to a query text "name=A or name=B ...": a string, identifier
// or glob its text, a list its items to any depth, any other value its string form. The
// caller starts with a null buffer, a null end and a capacity 0; afterwards end points at the
// text's NUL and capacity is the buffer's size. The buffer comes from the library's own
// allocator: release it only with value_destroy_names_query (null is allowed). Returns 0,
// with the buffer released, buffer null and capacity 0 (end then means nothing), when a name
// has no string form, and also for a null argument (nothing changed then).
ZIN_API uint8_t value_build_names_query(Value* v, char** buffer, char** end, int* capacity) noexcept;
ZIN_API void value_destroy_names_query(char* buffer) noexcept;
// The four by-variable queries: v holds the names (consumed) and receives a list of
// identifiers, one per name the host returns. No names ask with "name=*.*". Names that do
// not all convert ask nothing, nor does a call without a context; they and a false answer
// give the empty list.
ZIN_API void value_specgroups_by_var(Value* v, EvalContext* context) noexcept;
ZIN_API void value_measurements_by_var(Value* v, EvalContext* context) noexcept;
ZIN_API void value_connections_by_var(Value* v, EvalContext* context) noexcept;
ZIN_API void value_aliases_by_var(Value* v, EvalContext* context) noexcept;
// The six state lists: whatever v held is destroyed and replaced by the list of identifiers
// the host returns (empty on a false answer or without a context).
ZIN_API void value_active_conn(Value* v, EvalContext* context) noexcept;
ZIN_API void value_inactive_conn(Value* v, EvalContext* context) noexcept;
ZIN_API void value_active_specgroups(Value* v, EvalContext* context) noexcept;
ZIN_API void value_inactive_specgroups(Value* v, EvalContext* context) noexcept;
ZIN_API void value_active_meas(Value* v, EvalContext* context) noexcept;
ZIN_API void value_inactive_meas(Value* v, EvalContext* context) noexcept;

// ---- Files and pipes --------------------------------------------------------------------------

// The record names the file and receives a pipe that owns the opened stream: a string is the
// path, opened for writing; an identifier is a file name whose candidate paths (namefold)
// are tried in turn for writing; a list of a string or identifier and a mode word (READ,
// WRITE, APPEND, BINARY_READ, BINARY_WRITE, BINARY_APPEND, exact case) opens with that
// mode, the reading modes of an identifier trying the existing files whose names differ only
// in case. Failures write their message with strerror of the real error to the history pipe
// ("Unable to open file %s for WRITE: %s", "Unable to open file: %s", "Unable to open file %s
// for %s: %s", "Unable to allocate memory!") and leave the record undefined; a list that is
// not a file and a known word, and any other type, leave it undefined without a message.
// Nothing is left open by a failed attempt.
ZIN_API void value_openfile(Value* v) noexcept;
// The same with binary pipes: forms 1 and 2 open with "wb", and only READ, WRITE and APPEND
// are known words. A path string that will not open is left in the record; the list form's
// message is "Unable to open binary file %s for %s: %s"; a record of any other type is left
// as it was.
ZIN_API void value_openbinary(Value* v) noexcept;
// A list of pipes becomes one tee pipe that owns them (an empty list, a tee of none). A record
// that is not a list, or holds anything but pipes, is destroyed with every pipe in it. A tee
// that would reach more than 1024 pipes (a pipe counted once for every way to it, as when a
// tee is made of itself twice) is refused with a line on the history pipe: the record is
// left undefined and its pipes are destroyed.
ZIN_API void value_opentee(Value* v) noexcept;
// Replaces the value by a string copy of the description of the pipe it converts to (an
// identifier is resolved through the context); undefined when it gives no pipe.
ZIN_API void value_devinfo(Value* v, EvalContext* context) noexcept;
// Closes every stream of the files this library opened that is still open (never a standard
// stream or one a host keeps) and returns how many it closed whole. A stream whose close
// failed (the file lacks its last bytes) is not counted, and the failure is told on the
// history pipe and kept by its pipe (zinpipe_error). The pipes stay valid but closed: writes
// to them take nothing, and destroying them closes nothing again.
ZIN_API int value_close_all_files_opened_by_zinvalue(void) noexcept;

#ifdef __cplusplus
}  // extern "C"
#endif

#endif
