// sxedit: name rules, case conversion and glob translation.
//
// Parameter names (sx_valid_name): a letter A-Z first, then only A-Z, 0-9 and '_'.
// Both name rules count bytes, not the locale's letters, and give 0 for a null text.
//
// Identifier names (sx_zin_name): what a process model names. One or more segments joined
// by '.', as in FEED.T or E101.SHELL.TIN; each segment is a letter A-Z first, then A-Z,
// 0-9 and '_'. Lower case is refused, since identifiers are upper case by the time they
// are checked; an empty text, a leading, trailing or doubled '.' is refused too.
//
// Glob translation (sx_glob_to_regexp): '*' is any run, '?' any one character, "[...]" a
// class (with '!' or '^' first negating it, and ranges as in the expression syntax); every
// other character that the expression syntax treats as special (^ $ . [ ? * + | ( ) and
// '\') is quoted with '\'. A glob has no escape character of its own: its '\' matches
// itself. A ']' straight after the opening '[' (or after its '!' or '^') belongs to the
// class; a '[' that no ']' closes matches itself. The bytes of a class pass through as they
// stand, since the expression syntax reads them alike ('\' is ordinary inside a class). The
// result is anchored with '^' and '$' and comes from the C heap: the caller frees it.
#ifndef ZIN_SERVICES_SXEDIT_H
#define ZIN_SERVICES_SXEDIT_H

#include <zinvalue/services/zinapi.h>
#include <zinvalue/services/zinpipe.h>

#ifdef __cplusplus
extern "C" {
#endif

ZIN_API int sx_valid_name(const char* text) noexcept;
ZIN_API int sx_zin_name(const char* text) noexcept;
// Writes the identifier as scripts write it: its text as it stands.
ZIN_API void sx_write_id(zinpipe pipe, const char* text) noexcept;
// New text from the C heap; null for a null pattern.
ZIN_API char* sx_glob_to_regexp(const char* glob) noexcept;
// In place, ASCII letters only; null is a no-op.
ZIN_API void sx_upper_case(char* text) noexcept;
ZIN_API void sx_lower_case(char* text) noexcept;

#ifdef __cplusplus
}  // extern "C"
#endif

#endif
