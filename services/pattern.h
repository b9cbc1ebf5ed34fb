// pattern: regular expressions compiled once and matched in time linear in the subject.
//
// Syntax: ^ and $ anchors, '.', bracket classes with ranges and negation ([a-z], [^}]),
// the postfix operators ?, * and +, alternation |, grouping with ( ) and up to nine
// numbered sub-expressions, and '\' quoting the next character. Braces are ordinary.
//
// Matching finds the first match from the left, with the sub-matches a backtracking
// matcher would give (greedy repetition, alternatives tried in order), but never
// backtracks: every pattern runs in time linear in the length of the subject.
//
// After a successful pat_regexec, startp[i] and endp[i] point into the subject at the
// start and one past the end of sub-expression i (0 the whole match), or are null for a
// sub-expression that took no part in the match.
#ifndef ZIN_SERVICES_PATTERN_H
#define ZIN_SERVICES_PATTERN_H

#include <services/zinapi.h>

struct pat_program;

struct pat_regexp {
  const char* startp[10];
  const char* endp[10];
  pat_program* program;  // private to the service
};

extern "C" {

// A compiled expression, or null with a reason in pat_get_regerr.
ZIN_API pat_regexp* pat_regcomp(const char* expression) noexcept;
// Non-zero when the expression matches somewhere in subject.
ZIN_API int pat_regexec(pat_regexp* compiled, const char* subject) noexcept;
ZIN_API void pat_regfree(pat_regexp* compiled) noexcept;
// The reason the last compile failed ("" when none has), owned by the service.
ZIN_API const char* pat_get_regerr(void) noexcept;

}  // extern "C"

#endif
