// pattern: regular expressions compiled once and matched in time linear in the subject.
//
// Syntax: ^ and $ anchors (anywhere in the expression; ^ matches only at the subject's
// start and $ only at its end), '.' (any byte), bracket classes with ranges and negation
// ([a-z0-9], [^}], [+-]; a ']' first in the class and a '-' first or last are members, a
// backslash inside a class is an ordinary byte), the postfix operators ?, * and + on an
// atom or a group, alternation |, grouping with ( ) and '\' quoting the next character.
// Braces are ordinary characters. Empty branches and empty groups match the empty text.
// Bytes compare as unsigned values; there is no case folding and no locale.
//
// Groups are numbered 1 to 9 by their opening parentheses; a tenth group is a compile
// error, as is a repetition operator applied to another (a** or a+?) or to an anchor.
//
// Matching finds the first match from the left, with the sub-matches a backtracking
// matcher would give (greedy repetition, alternatives tried in order), but never
// backtracks exponentially: every pattern runs in time linear in the length of the subject.
// A loop iteration that would end where it began is not taken, so (a*)* and (a|)* end.
// Inside a repetition, a group reports the last iteration in which it took part.
//
// After a successful pat_regexec, startp[i] and endp[i] point into the subject at the
// start and one past the end of sub-expression i (0 the whole match), or are null for a
// sub-expression that took no part in the match; after a failed one, all are null.
//
// The service keeps a bounded cache (16 entries) of compiled programs keyed by the
// expression text, so that compiling an expression again costs a lookup and no parsing;
// the second compile of a text also gives its program a small automaton that turns down
// non-matching subjects quickly. Programs are shared and reference-counted: a record holds
// a reference that pat_regfree drops, so a program outlives its cache entry while records
// use it. A few freed records are kept for reuse. The cache, the spare records and the
// error text are the service's only state: like the value library, it is called from one
// thread at a time.
#ifndef ZIN_SERVICES_PATTERN_H
#define ZIN_SERVICES_PATTERN_H

#include <zinvalue/services/zinapi.h>

typedef struct pat_program pat_program;
typedef struct pat_regexp pat_regexp;

struct pat_regexp {
  const char* startp[10];
  const char* endp[10];
  pat_program* program;  // private to the service: a shared, reference-counted program
};

#ifdef __cplusplus
extern "C" {
#endif

// A compiled expression that the caller frees with pat_regfree, or null with a reason in
// pat_get_regerr (for a null expression too).
ZIN_API pat_regexp* pat_regcomp(const char* expression) noexcept;
// Non-zero when the expression matches somewhere in subject; 0 for a null record or
// subject. The record's pointers then point into subject.
ZIN_API int pat_regexec(pat_regexp* compiled, const char* subject) noexcept;
// Frees the record; null is ignored.
ZIN_API void pat_regfree(pat_regexp* compiled) noexcept;
// The reason the last compile failed, such as "unmatched ( at offset 3" ("" when none
// has), owned by the service and kept until the next failure.
ZIN_API const char* pat_get_regerr(void) noexcept;

#ifdef __cplusplus
}  // extern "C"
#endif

#endif
