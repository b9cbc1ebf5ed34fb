// How the parser groups operators, and which words it never takes as names. The trees are
// written out with brackets around every operation, so a case states its grouping whole.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "operators.h"
#include "parser.h"

namespace {

using zinsh::Expr;
using zinsh::ExprKind;

std::string op_text(zinsh::Op op) {
  for (const zinsh::Operator& row : zinsh::kOperators) {
    if (row.op == op) return row.text;
  }
  return "?";
}

// Operands as written; operations bracketed, whether or not the script bracketed them.
// (Appended part by part: g++ 12 at -O3 mistakes "(" + text for an overlapping copy.)
std::string grouped(const Expr& e, const std::string& text) {
  if (e.kind != ExprKind::kUnary && e.kind != ExprKind::kBinary) {
    return text.substr(e.begin, e.end - e.begin);
  }
  std::string out = "(";
  if (e.kind == ExprKind::kBinary) {
    out += grouped(*e.operands[0], text);
    out += ' ';
  }
  out += op_text(e.op);
  out += ' ';
  out += grouped(*e.operands.back(), text);
  out += ')';
  return out;
}

struct Grouping {
  const char* text;
  const char* grouped;
};

TEST(Parser, GroupsByTheOperatorTable) {
  const Grouping cases[] = {
      {"1 + 2 * 3", "(1 + (2 * 3))"},
      {"1 * 2 + 3", "((1 * 2) + 3)"},
      {"1 - 2 - 3", "((1 - 2) - 3)"},
      {"8 / 4 * 2", "((8 / 4) * 2)"},
      {"(1 + 2) * 3", "((1 + 2) * 3)"},
      // ^ groups to the right, binds tighter than a minus before it, and its exponent may
      // carry its own.
      {"2 ^ 3 ^ 2", "(2 ^ (3 ^ 2))"},
      {"-2 ^ 2", "(- (2 ^ 2))"},
      {"-X ^ 2", "(- (X ^ 2))"},
      {"2 ^ -1", "(2 ^ -1)"},
      {"2 ^ -X ^ 2", "(2 ^ (- (X ^ 2)))"},
      {"2 * -X", "(2 * (- X))"},
      // A minus straight before a number is the number's own.
      {"-2 * 3", "(-2 * 3)"},
      {"-X * 3", "((- X) * 3)"},
      {"- -X", "(- (- X))"},
      // not is looser than the comparisons and tighter than and.
      {"not A == B", "(not (A == B))"},
      {"not A and B", "((not A) and B)"},
      {"A and not B", "(A and (not B))"},
      {"not not A", "(not (not A))"},
      {"A or B and C", "(A or (B and C))"},
      {"A and B or C", "((A and B) or C)"},
      {"A or not B and C", "(A or ((not B) and C))"},
      {"A < B == C", "((A < B) == C)"},
      // # and ## take a whole sum or product on their left, and a unit on their right.
      {"A * B # KW", "((A * B) # KW)"},
      {"A + B ## 'BAR'", "((A + B) ## 'BAR')"},
      {"A # KW # M", "((A # KW) # M)"},
      {"A # (U)", "(A # U)"},
      {"A // B # KW", "(A // (B # KW))"},
      {"A .. B // C", "(A .. (B // C))"},
      {"A == 1 .. 2", "(A == (1 .. 2))"},
      {"1 .. 2 == A", "((1 .. 2) == A)"},
      {"A + B .. C * D", "((A + B) .. (C * D))"},
  };
  for (const Grouping& c : cases) {
    SCOPED_TRACE(c.text);
    zinsh::ParseResult parsed = zinsh::parse(c.text);
    ASSERT_TRUE(parsed.ok) << parsed.message;
    ASSERT_EQ(parsed.statements.size(), 1u);
    ASSERT_EQ(parsed.statements[0]->exprs.size(), 1u);
    EXPECT_EQ(grouped(*parsed.statements[0]->exprs[0], *parsed.text), c.grouped);
  }
}

struct Refusal {
  std::string text;
  int column;
  std::string message;
};

TEST(Parser, RefusesWhatTheTableDoesNotAllow) {
  const Refusal cases[] = {
      // One range at most.
      {"1 .. 2 .. 3", 8, "expected the end of the statement, found '..'"},
      {"(1 .. 2 .. 3)", 9, "expected ')' to close '(' on line 1, found '..'"},
      {"A == 1 .. 2 .. 3", 13, "expected the end of the statement, found '..'"},
      // not is no operand of a tighter operator.
      {"A == not B", 6, "expected an expression, found 'not'"},
      {"- not A", 3, "expected an expression, found 'not'"},
      {"X not Y", 3, "expected the end of the statement, found 'not'"},
      // After the unit of #, nothing tighter than # reaches back into it.
      {"A # KW + 1", 8, "expected the end of the statement, found '+'"},
      {"A # KW ^ 2", 8, "expected the end of the statement, found '^'"},
      {"A ## 'BAR' * 2", 12, "expected the end of the statement, found '*'"},
      {"2 ^ ^ 3", 5, "expected an expression, found '^'"},
      {"A and or B", 7, "expected an expression, found 'or'"},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.text);
    zinsh::ParseResult parsed = zinsh::parse(c.text);
    ASSERT_FALSE(parsed.ok);
    EXPECT_EQ(parsed.message, c.message);
    EXPECT_EQ(parsed.line, 1);
    EXPECT_EQ(parsed.column, c.column);
  }
}

// Each operator that reads its operand at its own level or looser again (^, and the
// prefixes) nests one deeper: a chain of 199 fits the bound with the expression around it,
// one more is refused at its last operator.
struct Chain {
  std::string first, link, last;
  int nests;  // levels each link nests
  std::string found;
};

TEST(Parser, ChainsThatNestStopAtTheBound) {
  const Chain cases[] = {
      {"2", " ^ 2", "", 1, "'^'"},
      {"", "not ", "A", 1, "'not'"},
      {"", "- ", "X", 1, "'-'"},
      {"", "2 ^ -", "2", 2, "'-'"},
  };
  for (const Chain& c : cases) {
    SCOPED_TRACE(c.link);
    auto chain = [&](int n) {
      std::string text = c.first;
      for (int i = 0; i < n; ++i) text += c.link;
      return text + c.last;
    };
    const int fits = (zinsh::kMaxNesting - 1) / c.nests;
    EXPECT_TRUE(zinsh::parse(chain(fits)).ok) << zinsh::parse(chain(fits)).message;
    zinsh::ParseResult parsed = zinsh::parse(chain(fits + 1));
    ASSERT_FALSE(parsed.ok);
    EXPECT_EQ(parsed.message, "nesting deeper than 200 levels, found " + c.found);
    const std::string text = chain(fits + 1);
    EXPECT_EQ(parsed.column, static_cast<int>(text.rfind(c.found.substr(1, c.found.size() - 2))) + 1);
  }
}

TEST(Parser, KeywordsAreTheStatementsWordsAndTheWordOperators) {
  std::vector<std::string> words(zinsh::keywords().begin(), zinsh::keywords().end());
  std::sort(words.begin(), words.end());
  EXPECT_EQ(words, (std::vector<std::string>{
                       "and",   "break", "continue", "digits", "do",     "else",  "end",
                       "exit",  "for",   "function", "help",   "if",     "in",    "local",
                       "not",   "or",    "print",    "quit",   "return", "show",  "strict",
                       "then",  "undef", "units",    "while",  "write"}));
}

// Every place that takes a name refuses each keyword there, in the same words; a capitalised
// keyword is a name like any other.
struct NamePlace {
  const char* before;
  const char* after;
  const char* expected;  // what is said of the keyword, which follows in quotes
};

TEST(Parser, KeywordsAreRefusedAsNames) {
  const NamePlace places[] = {
      {"local ", "", "expected a name after 'local', found '"},
      {"local ", " = 1", "expected a name after 'local', found '"},
      {"undef ", "", "expected a name after 'undef', found '"},
      {"for ", " in 1 .. 2 do end", "expected a name after 'for', found '"},
      {"function ", "() end", "expected a name after 'function', found '"},
      // Where an operand follows an operator: not begins an expression of its own, but
      // binds looser than these.
      {"print 1 + ", "", "expected an expression, found '"},
      {"print 2 ^ ", "", "expected an expression, found '"},
      {"print -", "", "expected an expression, found '"},
  };
  for (const NamePlace& place : places) {
    SCOPED_TRACE(std::string(place.before) + "WORD" + place.after);
    for (const std::string word : zinsh::keywords()) {
      SCOPED_TRACE(word);
      zinsh::ParseResult parsed = zinsh::parse(place.before + word + place.after);
      ASSERT_FALSE(parsed.ok);
      EXPECT_EQ(parsed.message, place.expected + word + "'");
      EXPECT_EQ(parsed.column, static_cast<int>(std::string(place.before).size()) + 1);
      std::string upper = word;
      for (char& ch : upper) ch = static_cast<char>(ch - 'a' + 'A');
      zinsh::ParseResult as_name = zinsh::parse(place.before + upper + place.after);
      EXPECT_TRUE(as_name.ok) << upper << ": " << as_name.message;
    }
  }
}

}  // namespace
