// How the shell shows values to the engineer: numbers with the significant digits asked for
// (a number of no property type bare), and the words runtime errors use for a value.
#ifndef ZINSH_DESCRIBE_H
#define ZINSH_DESCRIBE_H

#include <string>

#include <zinvalue/zinvalue.h>

namespace zinsh {

inline constexpr int kDefaultDigits = 6;

// A number of no property type: an integer, an untyped real or a real of the integer type.
bool is_plain(const Number& n);

// Writes v as print shows it: numbers (also inside lists) with digits significant digits
// and their unit, or bare when they have no property type; everything else as the library
// prints it.
void print_value(zinpipe pipe, Value* v, int digits);
// The same text, for a message.
std::string value_text(Value* v, int digits = kDefaultDigits);

// "a string", "a list", "an identifier", ... for a value that is not what was wanted.
std::string type_words(const Value* v);
// A number's property type as a message names it: "LENGTH", or "a plain number".
std::string kind_words(const Number& n);
// A number's property type name: "TEMPERATURE_DIFFERENCE", "UNTYPED", "INTEGER".
std::string ptype_name(const Number& n);

}  // namespace zinsh

#endif
