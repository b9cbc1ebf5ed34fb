// The statements of the language and their words: one row each. The parser reads from here
// which words are never names and which statement a word begins, the prompt completes the
// words, and help lists the statements in this order. The word operators (and, or, not)
// are the operator table's.
#ifndef ZINSH_KEYWORDS_H
#define ZINSH_KEYWORDS_H

#include <iterator>
#include <string_view>

#include "ast.h"

namespace zinsh {

enum class Word {
  kBegins,     // a keyword that begins the statement
  kContinues,  // a keyword within another's statement: then, else, end, in
  kNone,       // a statement that begins with no keyword; its topic is only help's
};

struct Keyword {
  const char* text;  // the keyword, or help's topic for a statement with none
  Word word;
  StmtKind kind;     // the statement it begins, or the one help shows for it
  const char* syntax = nullptr;  // the help entry; none for a word within another's
  const char* description = nullptr;
  const char* example = nullptr;
};

inline constexpr Keyword kKeywords[] = {
    {"=", Word::kNone, StmtKind::kAssign, "NAME = expr",
     "set a parameter, or the value of a model variable of that name", "FEED.T = 10"},
    {"local", Word::kBegins, StmtKind::kLocal, "local NAME [= expr]",
     "define a parameter in the current block", "local N = 1"},
    {"undef", Word::kBegins, StmtKind::kUndef, "undef NAME", "remove a parameter", "undef N"},
    {"show", Word::kBegins, StmtKind::kShow, "show | show local",
     "list the parameters with their values, global or of the block", "show"},
    {"print", Word::kBegins, StmtKind::kPrint, "print expr, ...",
     "print the values, separated by a blank, and end the line", "print 'Duty:', DUTY # KW"},
    {"expr", Word::kNone, StmtKind::kPrint, "expr", "print the value of the expression",
     "2.5 {KG} # LB"},
    {"write", Word::kBegins, StmtKind::kWrite, "write PIPE, expr, ...", "print the values to a pipe",
     "write LOG, 'duty', DUTY"},
    {"if", Word::kBegins, StmtKind::kIf, "if expr then ... [else ...] end",
     "run a block when the condition is TRUE",
     "if T > 100 {C} then print 'hot' else print 'ok' end"},
    {"while", Word::kBegins, StmtKind::kWhile, "while expr do ... end",
     "run a block as long as the condition is TRUE", "while N < 3 do N = N + 1 end"},
    {"for", Word::kBegins, StmtKind::kFor, "for NAME in expr do ... end",
     "run a block for each item of a list or a range", "for N in 1 .. 3 do print N end"},
    {"break", Word::kBegins, StmtKind::kBreak, "break", "leave the innermost for or while loop",
     "for N in 1 .. 9 do if N > 2 then break end end"},
    {"continue", Word::kBegins, StmtKind::kContinue, "continue",
     "go on with the next round of the innermost loop",
     "for N in 1 .. 3 do if N == 2 then continue end; print N end"},
    {"do", Word::kBegins, StmtKind::kDo, "do ... end", "run a block with its own local parameters",
     "do local X = 1 end"},
    {"function", Word::kBegins, StmtKind::kFunction, "function NAME(A, ...) ... end",
     "define a function of the script", "function AREA(D) return pi() * D ^ 2 / 4 end"},
    {"return", Word::kBegins, StmtKind::kReturn, "return [expr]", "leave a function, with a value",
     "return A * B"},
    {"strict", Word::kBegins, StmtKind::kStrict, "strict on | off",
     "end the script at its first runtime error, or go on", "strict on"},
    {"digits", Word::kBegins, StmtKind::kDigits, "digits N",
     "show numbers with N significant digits (1 to 17; 6 at first)", "digits 10"},
    {"units", Word::kBegins, StmtKind::kUnits, "units [PTYPE|UNIT|search TEXT]",
     "the property types, the units of one, what a unit is, or the names holding TEXT",
     "units PSI"},
    {"help", Word::kBegins, StmtKind::kHelp, "help [TOPIC]",
     "show this list, or the entry of a statement, operator or built-in", "help round"},
    {"quit", Word::kBegins, StmtKind::kQuit, "quit", "leave the shell (or end the scripts)", "quit"},
    {"exit", Word::kBegins, StmtKind::kExit, "exit [STATUS]", "leave the shell with an exit status",
     "exit 4"},
    {"then", Word::kContinues, StmtKind::kIf},
    {"else", Word::kContinues, StmtKind::kIf},
    {"end", Word::kContinues, StmtKind::kDo},
    {"in", Word::kContinues, StmtKind::kFor},
};

constexpr bool keyword_rows_agree() {
  for (const Keyword& row : kKeywords) {
    // A word within another's statement is told of by that statement's entry.
    if ((row.word == Word::kContinues) == (row.syntax != nullptr)) return false;
    if ((row.syntax == nullptr) != (row.description == nullptr) ||
        (row.syntax == nullptr) != (row.example == nullptr)) {
      return false;
    }
    if (row.word == Word::kContinues) {
      int begun = 0;
      for (const Keyword& other : kKeywords) {
        begun += other.word == Word::kBegins && other.kind == row.kind;
      }
      if (begun != 1) return false;
    }
    for (const Keyword& other : kKeywords) {
      if (&other != &row && std::string_view(other.text) == row.text) return false;
    }
  }
  return true;
}
static_assert(keyword_rows_agree(), "each keyword once; each word within a statement names one");

// The row of a keyword (not of a topic of help alone), or null.
inline const Keyword* keyword(std::string_view word) {
  for (const Keyword& row : kKeywords) {
    if (row.word != Word::kNone && word == row.text) return &row;
  }
  return nullptr;
}

}  // namespace zinsh

#endif
