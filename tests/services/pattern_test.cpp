/*
 * Exercises the pattern service through its C calls and holds its three interpreters to the same
 * answers. The table tests send a pattern and a subject through check_spans, which compiles, runs
 * the public call and both sub-match interpreters, turns the record's pointers into offsets, and
 * then asks the automaton for its yes or no. Later tests cover hostile patterns, error texts, and
 * records that share compiled programs. The last part compares against outside answers: the C
 * library's regexec, and a small backtracking matcher that walks the same random tree the pattern
 * text was printed from. Compiled programs outlive their records within the process, so a test
 * that depends on a first compile needs a text that no other test uses.
 */
#include <zinvalue/services/pattern.h>

#include <gtest/gtest.h>
#include <malloc.h>
#include <regex.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

// The service's own hook for choosing an interpreter: 1 the bit-state backtracker (where its
// bitmap fits the subject), 2 the Pike VM, 3 the match-or-not automaton alone.
namespace zv {
// Declared by hand, so the name, namespace and parameter types must stay in step with the
// service's definition.
int pattern_exec_engine(pat_regexp* compiled, const char* subject, int engine) noexcept;
}

namespace {

// spans_of and check_spans also use 0, which is not passed to the hook: it stands for the public
// pat_regexec, where the service makes its own choice.
constexpr int kBitState = 1;
constexpr int kPike = 2;
constexpr int kAutomaton = 3;  // the match-or-not automaton alone; -1 where there is none

// A sub-match as offsets into the subject; {-1, -1} for one that took no part.
using Span = std::pair<int, int>;
// The value also equals what posix_match returns for no match and what Reference leaves in an
// unset slot, so results from all sources compare directly.
constexpr Span kNone{-1, -1};

// Owns a compiled expression for one test.
class Compiled {
 public:
  // A failed compile leaves re_ null rather than throwing, so a test checks get() before it uses
  // the record.
  explicit Compiled(const char* expression) : re_(pat_regcomp(expression)) {}
  // A second compile of the same text, which also gives the shared program its
  // match-or-not automaton.
  static Compiled reused(const char* expression) {
    // The first record is freed at once; what carries over is the program kept under the same
    // text. AutomatonComesWithReuse pins down that a first compile alone answers -1 for the
    // automaton.
    pat_regfree(pat_regcomp(expression));
    return Compiled(expression);
  }
  // The source is set to null so that only one of the two destructors hands the record to
  // pat_regfree.
  Compiled(Compiled&& other) noexcept : re_(other.re_) { other.re_ = nullptr; }
  ~Compiled() { pat_regfree(re_); }
  Compiled(const Compiled&) = delete;
  Compiled& operator=(const Compiled&) = delete;
  pat_regexp* get() const { return re_; }

 private:
  // Owned; null after a failed compile or once moved from. The destructor may then pass null on,
  // which NullArguments requires pat_regfree to accept.
  pat_regexp* re_;
};

// Runs one interpreter and reads all ten sub-matches back as offsets. The record is poisoned
// first so that a slot the service forgot to write shows up.
std::vector<Span> spans_of(pat_regexp* re, const char* subject, int engine, bool* matched) {
  // This has to happen before the run. The filled pointers are not null, so a slot left untouched
  // cannot pass for a group that took no part.
  std::memset(re->startp, 0xA5, sizeof re->startp);
  std::memset(re->endp, 0xA5, sizeof re->endp);
  *matched = engine == 0 ? pat_regexec(re, subject) != 0 : zv::pattern_exec_engine(re, subject, engine) != 0;
  std::vector<Span> spans;
  // Ten slots are the whole match plus nine groups; the compiler refuses a tenth group with "too
  // many groups".
  for (int i = 0; i < 10; ++i) {
    const char* s = re->startp[i];
    const char* e = re->endp[i];
    if (s == nullptr && e == nullptr) {
      spans.push_back(kNone);
    } else if (s == nullptr || e == nullptr) {
      // The pair differs from kNone and from every real offset, so comparing with the expected
      // spans fails instead of hiding the half-written slot.
      spans.push_back({-2, -2});  // half a sub-match: never valid
    } else {
      // Offsets stay meaningful after the subject is gone and can be compared between runs, which
      // raw pointers could not.
      spans.push_back({static_cast<int>(s - subject), static_cast<int>(e - subject)});
    }
  }
  return spans;
}

// Expected spans padded to all ten slots.
std::vector<Span> padded(std::vector<Span> spans) {
  // A table row can stop at its last interesting group: {{0, 3}} becomes {0, 3} followed by nine
  // kNone. A list longer than ten would be cut.
  spans.resize(10, kNone);
  return spans;
}

struct SpanCase {
  const char* label;
  const char* pattern;
  const char* subject;
  bool matches;
  // Ignored when matches is false, since every slot must then be null. A group in the middle that
  // took no part has to be written as kNone to keep the later ones in position.
  std::vector<Span> spans;  // groups 0, 1, ...; the rest must be null
};

// Runs one record through every interpreter in turn, so it also shows that nothing from an earlier
// run leaks into the next. Matched flag and all ten slots must agree with the table each time.
void check_spans(const SpanCase& c) {
  SCOPED_TRACE(std::string(c.label) + ": /" + c.pattern + "/ on '" + c.subject + "'");
  // Compiled by way of reused so that the automaton check at the end has something to run; after a
  // single compile it could be skipped.
  const Compiled re = Compiled::reused(c.pattern);
  ASSERT_NE(re.get(), nullptr) << pat_get_regerr();
  // A failed match must clear the record: all ten slots are expected null, not left as they were.
  const std::vector<Span> want = c.matches ? padded(c.spans) : padded({});
  for (int engine : {0, kBitState, kPike}) {
    SCOPED_TRACE("engine " + std::to_string(engine));
    bool matched = false;
    const std::vector<Span> got = spans_of(re.get(), c.subject, engine, &matched);
    EXPECT_EQ(matched, c.matches);
    EXPECT_EQ(got, want);
  }
  const int automaton = zv::pattern_exec_engine(re.get(), c.subject, kAutomaton);
  // A negative answer means there is no automaton for this program, which is not a failure. Where
  // there is one it gives no positions, so only the yes or no is compared.
  if (automaton >= 0) {
    EXPECT_EQ(automaton != 0, c.matches);
  }
}

// ---- The three number expressions of the value library -------------------------------------

constexpr const char* kInteger = "^\\-?[0-9]+$";
// Group 1 is the number without its sign. Group 2 is the form whose exponent is required, group 3
// the form with digits after the point, and group 4 the exponent inside group 3. For "1.5D-2" the
// first form takes "1." and then wants an exponent letter but meets '5', so group 2 stays null and
// group 3 covers {0, 6} with group 4 at {3, 6}.
constexpr const char* kReal = "^\\-?(([0-9]+\\.?[dDeE][+-]?[0-9]+)|([0-9]*\\.[0-9]+([dDeE][+-]?[0-9]+)?))$";
// Group 1 is the signed number, group 2 its digits without sign or exponent, group 3 the exponent,
// group 4 the text between the braces. The blanks before the brace belong to no group, while
// blanks inside the braces stay in group 4. The braces need no backslash here because they are
// ordinary bytes in this syntax.
constexpr const char* kWithUnit = "^(\\-?([0-9]+\\.?[0-9]*|\\.[0-9]+)([dDeE][+-]?[0-9]+)?) *{([^}]*)}$";

// The pattern has no groups, so a match fills slot 0 alone. Both anchors matter: a blank on either
// side, a plus sign or an exponent must turn the whole text down.
TEST(PatternNumbers, IntegerExpression) {
  const SpanCase cases[] = {
      {"negative", kInteger, "-12", true, {{0, 3}}},
      {"leading zeros", kInteger, "007", true, {{0, 3}}},
      {"exponent", kInteger, "1d3", false, {}},
      {"with unit", kInteger, "2.5 {KG}", false, {}},
      {"plus sign", kInteger, "+5", false, {}},
      {"leading blank", kInteger, " 5", false, {}},
      {"trailing blank", kInteger, "5 ", false, {}},
      {"sign alone", kInteger, "-", false, {}},
      {"empty", kInteger, "", false, {}},
  };
  for (const SpanCase& c : cases) check_spans(c);
}

// Whole numbers and "1." are refused on purpose: one form needs an exponent, the other at least
// one digit after the point. "1.e5" passes through the first form, so its groups end at group 2.
TEST(PatternNumbers, RealExpression) {
  const SpanCase cases[] = {
      {"d exponent", kReal, "1d3", true, {{0, 3}, {0, 3}, {0, 3}}},
      {"point and D exponent", kReal, "1.5D-2", true, {{0, 6}, {0, 6}, kNone, {0, 6}, {3, 6}}},
      {"point before exponent", kReal, "1.e5", true, {{0, 4}, {0, 4}, {0, 4}}},
      {"leading point", kReal, ".5", true, {{0, 2}, {0, 2}, kNone, {0, 2}}},
      {"negative leading point", kReal, "-.5e1", true, {{0, 5}, {1, 5}, kNone, {1, 5}, {3, 5}}},
      {"plus exponent", kReal, "2.5E+10", true, {{0, 7}, {0, 7}, kNone, {0, 7}, {3, 7}}},
      {"point at end", kReal, "1.", false, {}},
      {"integer", kReal, "-12", false, {}},
      {"bare exponent", kReal, "e5", false, {}},
      {"point and exponent only", kReal, ".e5", false, {}},
      {"exponent without digits", kReal, "1e", false, {}},
      {"plus sign", kReal, "+5.0", false, {}},
      {"leading blank", kReal, " 5.0", false, {}},
      {"with unit", kReal, "2.5 {KG}", false, {}},
  };
  for (const SpanCase& c : cases) check_spans(c);
}

// In "-.5e1  {X}" the number ends at 5, two blanks follow, the brace is at 7 and the unit is {8,
// 9}. "5 {K}G}" fails because [^}]* cannot pass the first closing brace and the end anchor then
// finds 'G'. The literal with high bytes is split before "C" because the hex escape would
// otherwise swallow that letter.
TEST(PatternNumbers, NumberWithUnitExpression) {
  const SpanCase cases[] = {
      {"lower-case unit", kWithUnit, "2.5 {kg}", true, {{0, 8}, {0, 3}, {0, 3}, kNone, {5, 7}}},
      {"upper-case unit", kWithUnit, "2.5 {KG}", true, {{0, 8}, {0, 3}, {0, 3}, kNone, {5, 7}}},
      {"no blank before brace", kWithUnit, "3{C}", true, {{0, 4}, {0, 1}, {0, 1}, kNone, {2, 3}}},
      {"blanks inside braces", kWithUnit, "5 { KG }", true, {{0, 8}, {0, 1}, {0, 1}, kNone, {3, 7}}},
      {"empty unit", kWithUnit, "5 {}", true, {{0, 4}, {0, 1}, {0, 1}, kNone, {3, 3}}},
      {"exponent", kWithUnit, "1.5D-2 {M}", true, {{0, 10}, {0, 6}, {0, 3}, {3, 6}, {8, 9}}},
      {"exponent, lower-case unit", kWithUnit, "1.5D-2 {kg}", true, {{0, 11}, {0, 6}, {0, 3}, {3, 6}, {8, 10}}},
      {"leading point, no blank", kWithUnit, "-.5e1{C}", true, {{0, 8}, {0, 5}, {1, 3}, {3, 5}, {6, 7}}},
      {"whole number with exponent", kWithUnit, "5e3 {KG}", true, {{0, 8}, {0, 3}, {0, 1}, {1, 3}, {5, 7}}},
      {"negative leading point", kWithUnit, "-.5e1  {X}", true, {{0, 10}, {0, 5}, {1, 3}, {3, 5}, {8, 9}}},
      {"point at end", kWithUnit, "1. {M}", true, {{0, 6}, {0, 2}, {0, 2}, kNone, {4, 5}}},
      {"unit with bytes above 127", kWithUnit, "7 {\xC2\xB0" "C}", true,
       {{0, 7}, {0, 1}, {0, 1}, kNone, {3, 6}}},
      {"no braces", kWithUnit, "2.5", false, {}},
      {"brace inside unit", kWithUnit, "5 {K}G}", false, {}},
      {"unclosed brace", kWithUnit, "5 {KG", false, {}},
      {"no number", kWithUnit, "{KG}", false, {}},
      {"text after brace", kWithUnit, "5 {KG} ", false, {}},
      {"plus sign", kWithUnit, "+5 {KG}", false, {}},
      {"leading blank", kWithUnit, " 5 {KG}", false, {}},
  };
  for (const SpanCase& c : cases) check_spans(c);
}

// ---- Sub-matches ----------------------------------------------------------------------------

TEST(PatternSubmatches, FollowBacktrackingOrder) {
  // The rows fix which of several possible matches is reported. For (a*)(a) on "aaa" the star
  // first takes all three, then gives one back: {0, 2} and {2, 3}. For (a|(b))* on "ba" the second
  // pass sets group 1 to {1, 2} but leaves group 2 at {0, 1} from the first. An empty pass of a
  // star is dropped, so (a*)* on "b" leaves group 1 null, whereas the required first pass of (a?)+
  // does set it, to {0, 0}.
  const SpanCase cases[] = {
      {"first alternative wins", "a|ab", "ab", true, {{0, 1}}},
      {"alternatives in order inside a group", "(a|ab)(c|bcd)", "abcd", true, {{0, 4}, {0, 1}, {1, 4}}},
      {"greedy star gives back", "(a*)(a)", "aaa", true, {{0, 3}, {0, 2}, {2, 3}}},
      {"greedy question mark", "(a?)(ab)?", "ab", true, {{0, 1}, {0, 1}, kNone}},
      {"leftmost start", "b+", "aabbb", true, {{2, 5}}},
      {"empty match at start", "x*", "abc", true, {{0, 0}}},
      {"last iteration reported", "(a|b)*", "abba", true, {{0, 4}, {3, 4}}},
      {"group from an earlier iteration stays", "(a|(b))*", "ba", true, {{0, 2}, {1, 2}, {0, 1}}},
      {"group in an untaken branch is null", "(a)|(b)", "b", true, {{0, 1}, kNone, {0, 1}}},
      {"nested groups numbered by opening", "((a)(b(c)))", "abc", true,
       {{0, 3}, {0, 3}, {0, 1}, {1, 3}, {2, 3}}},
      {"nine groups", "(a)(b)(c)(d)(e)(f)(g)(h)(i)", "abcdefghi", true,
       {{0, 9}, {0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {7, 8}, {8, 9}}},
      {"empty group", "a()b", "ab", true, {{0, 2}, {1, 1}}},
      {"empty branch", "(|a)b", "ab", true, {{0, 2}, {0, 1}}},
      {"empty loop ends", "(a*)*b", "aab", true, {{0, 3}, {0, 2}}},
      {"empty iteration is not taken", "(a|)*b", "ab", true, {{0, 2}, {0, 1}}},
      {"loop that never iterates", "(a*)*", "b", true, {{0, 0}, kNone}},
      {"plus on nullable group", "(a?)+b", "b", true, {{0, 1}, {0, 0}}},
      {"dot matches any byte", "a.c", "a\nc", true, {{0, 3}}},
      {"dot matches high bytes", "^.$", "\xFF", true, {{0, 1}}},
      {"caret only at the start", "b^", "ab", false, {}},
      {"caret in an alternative", "x|^a", "ba", false, {}},
      {"dollar only at the end", "a$", "aab", false, {}},
      {"dollar after a loop", "a*$", "baa", true, {{1, 3}}},
      {"empty pattern", "", "abc", true, {{0, 0}}},
      {"empty subject", "a*", "", true, {{0, 0}}},
      {"braces are ordinary", "x{2}", "x{2}", true, {{0, 4}}},
      {"backslash quotes a special", "a\\*\\.\\(\\[\\|\\\\", "a*.([|\\", true, {{0, 7}}},
      {"backslash quotes an ordinary byte", "\\a\\-", "a-", true, {{0, 2}}},
      {"range and digits", "[a-c0-9]+", "-b7c-", true, {{1, 4}}},
      {"negated class", "[^}]*", "ab}c", true, {{0, 2}}},
      {"plus and minus class", "[+-]+", "a+-b", true, {{1, 3}}},
      {"close bracket first", "[]a]+", "x]a]", true, {{1, 4}}},
      {"negated close bracket first", "[^]a]+", "]ab]", true, {{2, 3}}},
      {"minus first", "[-a]+", "b-a", true, {{1, 3}}},
      {"minus last", "[a-]+", "b-a", true, {{1, 3}}},
      {"backslash in a class is ordinary", "[\\]+", "a\\\\", true, {{1, 3}}},
      {"bracket in a class is ordinary", "[[]", "a[", true, {{1, 2}}},
      {"negated class excludes high bytes it lists", "[^\xE9]", "\xE9z", true, {{1, 2}}},
      {"range of high bytes", "[\x80-\xFF]+", "a\x80\xFF", true, {{1, 3}}},
      {"question on a group", "a(bc)?d", "ad", true, {{0, 2}, kNone}},
      {"plus on a group", "(ab)+", "xababa", true, {{1, 5}, {3, 5}}},
  };
  for (const SpanCase& c : cases) check_spans(c);
}

// ---- Patterns that take exponential time in a plain backtracker ----------------------------

TEST(PatternHostile, LongSubjectsReturn) {
  const std::string as(100 * 1024, 'a');
  const std::string xs(100 * 1024, 'x');
  std::string questions;
  // Thirty optional a's followed by thirty required ones: with enough a's in the subject the
  // greedy optionals all take one, so the match ends at 60.
  for (int i = 0; i < 30; ++i) questions += "a?";
  const std::string thirty = questions + std::string(30, 'a');
  struct Case {
    const char* label;
    std::string pattern;
    // A pointer, so that the rows share the two long subjects instead of each copying 100 KiB.
    const std::string* subject;
    bool matches;
    Span whole;
  };
  // Spans hold int offsets, hence the cast; the subjects are far below the limit of int.
  const int n = static_cast<int>(as.size());
  const Case cases[] = {
      {"star of star", "(a*)*b", &as, false, kNone},
      {"star of alternatives", "(a|a)*c", &as, false, kNone},
      {"nested optional stars", "((a?)*)*$", &as, true, {0, n}},
      {"plus of pluses", "(x+x+)+y", &xs, false, kNone},
      {"thirty optionals", thirty, &as, true, {0, n < 60 ? n : 60}},
      {"anchored star of star", "^(a*)*$", &as, true, {0, n}},
      {"dot star pairs", "(.*)(.*)(.*)(.*)(.*)z", &as, false, kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Compiled re(c.pattern.c_str());
    ASSERT_NE(re.get(), nullptr) << pat_get_regerr();
    bool matched = false;
    // Engine 0 goes through the public call, because the point is that the service's own choice of
    // interpreter copes with a long subject.
    const std::vector<Span> got = spans_of(re.get(), c.subject->c_str(), 0, &matched);
    EXPECT_EQ(matched, c.matches);
    // Only the whole match is checked; the inner groups of these nested loops are covered on short
    // subjects above.
    EXPECT_EQ(got[0], c.whole);
  }
}

// Every 'a' is a possible start that fails only at the next byte, so the search must move through
// 102400 starts before the 'b' works. The offsets must still be exact that far in: '{' is at b +
// 1, "KG" at {b + 2, b + 4}, and '}' ends the match at b + 5.
TEST(PatternHostile, MatchFarIntoALongSubject) {
  std::string subject(100 * 1024, 'a');
  subject += "b{KG}";
  Compiled re("(a|b)\\{([^}]*)}$");
  ASSERT_NE(re.get(), nullptr);
  bool matched = false;
  const std::vector<Span> got = spans_of(re.get(), subject.c_str(), 0, &matched);
  const int b = 100 * 1024;
  EXPECT_TRUE(matched);
  EXPECT_EQ(got, padded({{b, b + 5}, {b, b + 1}, {b + 2, b + 4}}));
}

// ---- Compile errors and the calls' null arguments -------------------------------------------

TEST(PatternErrors, CompileFailuresExplainThemselves) {
  // Offsets count bytes from 0 and point at the offending byte. In "(a(b)" the only ')' closes the
  // inner group, so the outer '(' at 0 is named. In "[]" the bracket counts as a member, so the
  // class never closes. Nine groups of three bytes put the tenth '(' at 27, and ten nested ones
  // put it at 9.
  const struct {
    const char* pattern;
    const char* message;
  } cases[] = {
      {"abc(de", "unmatched ( at offset 3"},
      {"(a(b)", "unmatched ( at offset 0"},
      {"abcde)", "unmatched ) at offset 5"},
      {"(a))", "unmatched ) at offset 3"},
      {"*a", "nothing to repeat at offset 0"},
      {"a|+", "nothing to repeat at offset 2"},
      {"(?a)", "nothing to repeat at offset 1"},
      {"^*", "nothing to repeat at offset 1"},
      {"a$+", "nothing to repeat at offset 2"},
      {"ab[cd", "unterminated [ at offset 2"},
      {"[]", "unterminated [ at offset 0"},
      {"x[^]", "unterminated [ at offset 1"},
      {"abcd\\", "trailing \\ at offset 4"},
      {"a**", "nested repetition at offset 2"},
      {"(a)+?", "nested repetition at offset 4"},
      {"[z-a]", "invalid range at offset 1"},
      {"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)", "too many groups at offset 27"},
      {"((((((((((a))))))))))", "too many groups at offset 9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    pat_regexp* re = pat_regcomp(c.pattern);
    EXPECT_EQ(re, nullptr);
    EXPECT_STREQ(pat_get_regerr(), c.message);
    // Null when the case behaves; should a bad pattern compile after all, this keeps the record
    // from leaking.
    pat_regfree(re);
  }
}

// The calls must answer quietly for null: a null expression gives a null record and an error text,
// a null record or subject gives no match.
TEST(PatternErrors, NullArguments) {
  EXPECT_EQ(pat_regcomp(nullptr), nullptr);
  EXPECT_STREQ(pat_get_regerr(), "null expression");
  EXPECT_EQ(pat_regexec(nullptr, "a"), 0);
  pat_regfree(nullptr);

  Compiled re("a*");
  ASSERT_NE(re.get(), nullptr);
  // The successful match comes first so that slot 0 holds real pointers; otherwise the loop below
  // could not tell a cleared record from one that was never filled.
  ASSERT_NE(pat_regexec(re.get(), "aa"), 0);
  EXPECT_EQ(pat_regexec(re.get(), nullptr), 0);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(re.get()->startp[i], nullptr);
    EXPECT_EQ(re.get()->endp[i], nullptr);
  }
}

// A successful compile must not clear or replace the text, so a caller may read it later, until
// another failure.
TEST(PatternErrors, TextOfTheLastFailureOutlivesLaterSuccesses) {
  EXPECT_EQ(pat_regcomp("(x"), nullptr);
  Compiled fine("x");
  ASSERT_NE(fine.get(), nullptr);
  EXPECT_STREQ(pat_get_regerr(), "unmatched ( at offset 0");
}

// ---- Records sharing compiled programs -------------------------------------------------------

TEST(PatternRecords, TwoRecordsOfOneExpressionAreIndependent) {
  // Both records are alive at once, and both runs finish before either result is read. If the
  // sub-match slots belonged to the shared program, the second run would overwrite the first one's
  // pointers into s1.
  Compiled first("(b+)");
  Compiled second("(b+)");
  ASSERT_NE(first.get(), nullptr);
  ASSERT_NE(second.get(), nullptr);
  ASSERT_NE(first.get(), second.get());
  const char* s1 = "abbc";
  const char* s2 = "bbbb";
  ASSERT_NE(pat_regexec(first.get(), s1), 0);
  ASSERT_NE(pat_regexec(second.get(), s2), 0);
  EXPECT_EQ(first.get()->startp[1], s1 + 1);
  EXPECT_EQ(first.get()->endp[1], s1 + 3);
  EXPECT_EQ(second.get()->startp[1], s2);
  EXPECT_EQ(second.get()->endp[1], s2 + 4);
}

// The buffer is changed in place between the compiles, from ^a+$ to ^b+$, at the same address. A
// lookup by pointer instead of by content would return the old program, and a record still reading
// the caller's buffer would change its meaning.
TEST(PatternRecords, ExpressionTextIsReadAfreshEachCompile) {
  char text[] = "^a+$";
  Compiled first(text);
  text[1] = 'b';
  Compiled second(text);
  ASSERT_NE(first.get(), nullptr);
  ASSERT_NE(second.get(), nullptr);
  EXPECT_NE(pat_regexec(first.get(), "aa"), 0);
  EXPECT_EQ(pat_regexec(first.get(), "bb"), 0);
  EXPECT_NE(pat_regexec(second.get(), "bb"), 0);
  EXPECT_EQ(pat_regexec(second.get(), "aa"), 0);
}

// The text must not be compiled anywhere else in this process beforehand, or the first record
// would already find an automaton and the -1 would fail.
TEST(PatternRecords, AutomatonComesWithReuse) {
  const char* text = "^x[0-9]+(y|z)$";
  Compiled once(text);
  ASSERT_NE(once.get(), nullptr);
  EXPECT_EQ(zv::pattern_exec_engine(once.get(), "x12z", kAutomaton), -1);
  Compiled twice(text);
  ASSERT_NE(twice.get(), nullptr);
  EXPECT_EQ(zv::pattern_exec_engine(twice.get(), "x12z", kAutomaton), 1);
  EXPECT_EQ(zv::pattern_exec_engine(twice.get(), "x12", kAutomaton), 0);
  // The older record now has the automaton too, although nothing was done to it: the second
  // compile added it to the program they share. The answer is 0 because "x12" lacks the final y or
  // z.
  EXPECT_EQ(zv::pattern_exec_engine(once.get(), "x12", kAutomaton), 0);  // the program is shared
}

// All the records are made before the first is used, so a program dropped from the cache by later
// compiles must stay valid while a record still refers to it. They are then freed one by one while
// the rest are still to run.
TEST(PatternRecords, ManyLiveExpressionsOutlastTheCache) {
  std::vector<std::string> texts;
  std::vector<pat_regexp*> records;
  for (int i = 0; i < 60; ++i) {
    texts.push_back("^x" + std::to_string(i) + "(y*)$");
    records.push_back(pat_regcomp(texts.back().c_str()));
  }
  const std::string long_text(1000, 'q');
  pat_regexp* uncached = pat_regcomp(long_text.c_str());
  for (int i = 0; i < 60; ++i) {
    SCOPED_TRACE(texts[i]);
    ASSERT_NE(records[i], nullptr);
    const std::string subject = "x" + std::to_string(i) + "yy";
    EXPECT_NE(pat_regexec(records[i], subject.c_str()), 0);
    // Group 1 is the trailing "yy", two bytes before the end. The slots point into subject, so
    // they are read while that string is still alive.
    EXPECT_EQ(records[i]->startp[1], subject.c_str() + subject.size() - 2);
    // The loop stops at 59, so the expected answer is 0 throughout. The record for 6 is the close
    // call: it accepts "x6" and then meets '1', where only y's or the end may follow.
    EXPECT_EQ(pat_regexec(records[i], "x61yy"), i == 61 ? 1 : 0);
    pat_regfree(records[i]);
  }
  ASSERT_NE(uncached, nullptr);
  // The added 'a' forces a match that starts at offset 1. The subject is a temporary that dies
  // with this statement, so the record's slots must not be read afterwards.
  EXPECT_NE(pat_regexec(uncached, ("a" + long_text).c_str()), 0);
  pat_regfree(uncached);
}

// The cache and the spare records are the service's only memory between calls, and both
// are bounded: thousands of distinct expressions, each compiled twice (which also builds an
// automaton) and many records alive at once, leave the heap where a few dozen would.
// (A sanitizer's heap does not show in these figures; valgrind checks the leaks.)
TEST(PatternRecords, CacheAndSpareRecordsStayBounded) {
  // Bytes in use as glibc's allocator counts them, for the whole process and not just the service;
  // anything the test itself still holds is included.
  auto heap_in_use = [] { return mallinfo2().uordblks; };
  // Handles one distinct expression per number in [from, to), keeping up to 50 second-compile
  // records alive before freeing the batch. The leftovers are freed at the end and live goes away
  // on return, so what remains in the heap is what the service keeps.
  auto churn = [](int from, int to) {
    std::vector<pat_regexp*> live;
    for (int i = from; i < to; ++i) {
      const std::string text = "^(x" + std::to_string(i) + "|y[0-9]+)z*$";
      pat_regfree(pat_regcomp(text.c_str()));
      live.push_back(pat_regcomp(text.c_str()));
      if (live.size() == 50) {
        for (pat_regexp* re : live) pat_regfree(re);
        live.clear();
      }
    }
    for (pat_regexp* re : live) pat_regfree(re);
  };
  churn(0, 100);  // fills the cache and the spare records
  // Measured only after the first hundred expressions, since filling the cache and the spare
  // records is growth that is allowed.
  const size_t before = heap_in_use();
  churn(100, 2100);
  const size_t after = heap_in_use();
  // The second call brings 2000 new texts, so 64 KiB of slack is about 32 bytes for each; keeping
  // a program or record for every text would go past it.
  EXPECT_LT(after, before + 64 * 1024) << "heap in use grew from " << before << " to " << after;
}

// ---- Agreement with the C library's POSIX matcher --------------------------------------------

// What POSIX regexec reports for the whole match, or kNone.
Span posix_match(const std::string& pattern, const std::string& subject, bool* compiled) {
  // REG_EXTENDED is needed for +, ?, | and plain parentheses to be operators. The result is an
  // offset pair for slot 0 only.
  regex_t posix;
  *compiled = regcomp(&posix, pattern.c_str(), REG_EXTENDED) == 0;
  // There is nothing to free when regcomp fails. The caller must look at *compiled, because kNone
  // alone also means that the pattern was fine and did not match.
  if (!*compiled) return kNone;
  regmatch_t m[1];
  const Span got = regexec(&posix, subject.c_str(), 1, m, 0) == 0
                       ? Span{static_cast<int>(m[0].rm_so), static_cast<int>(m[0].rm_eo)}
                       : kNone;
  regfree(&posix);
  return got;
}

// Our syntax has ordinary braces; POSIX reads them as counts unless they are quoted.
std::string to_posix(const std::string& pattern) {
  // Copies the pattern byte by byte and puts a backslash before each bare brace outside a class.
  // Inside a class braces are ordinary in both syntaxes and stay as they are.
  std::string out;
  bool in_class = false;
  for (size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (in_class) {
      out += c;
      // A ']' straight after '[' or "[^" is a member, so in "[]-]" only the second one closes. The
      // index i - 2 is in range: inside a class, a '^' at i - 1 means that the '[' lies before it.
      const bool first = pattern[i - 1] == '[' || (pattern[i - 1] == '^' && pattern[i - 2] == '[');
      if (c == ']' && !first) in_class = false;
    } else if (c == '\\') {
      out += c;
      // The byte after a backslash is copied along with it, so a quoted '[' does not open a class
      // and a quoted brace is not quoted twice.
      out += pattern[++i];
    } else if (c == '{' || c == '}') {
      out += '\\';
      out += c;
    } else {
      if (c == '[') in_class = true;
      out += c;
    }
  }
  return out;
}

// Match and start must agree, but not the end: POSIX takes the longest match while the service
// takes the first alternative that works. For a|ab on "ab" POSIX ends at 2 and the service at 1.
TEST(PatternPosix, TableAgreesOnMatchAndStart) {
  const char* patterns[] = {
      "a|ab",   "(a|ab)(c|bcd)(d*)", "x*",      "b+c",       "[0-9]+\\.[0-9]*", "^ab|cd$", "(a|b)*abb",
      "a.c",    "[^a-c]+",           "[]-]+",   "(ab|a)(bc|c)?", "a?b?c?$", "(^a|b)c",        "{([^}]*)}",
      kInteger, kReal,               kWithUnit, "((a)|b)+", "$",          "^",
  };
  const char* subjects[] = {"",     "a",     "ab",    "abcd",  "xxabbx", "12.5",   "cd",   "babb",
                            "a-c",  "dd]-",  "abc",   "bc",    "{KG}",   "5 {KG}", "-12",  "1.5D-2",
                            "2.5e", "-.5e1", "aabab", "x\ny"};
  for (const char* p : patterns) {
    for (const char* s : subjects) {
      SCOPED_TRACE(std::string("/") + p + "/ on '" + s + "'");
      bool posix_ok = false;
      const Span want = posix_match(to_posix(p), s, &posix_ok);
      ASSERT_TRUE(posix_ok);
      Compiled re(p);
      ASSERT_NE(re.get(), nullptr) << pat_get_regerr();
      bool matched = false;
      const std::vector<Span> got = spans_of(re.get(), s, 0, &matched);
      EXPECT_EQ(matched, want != kNone);
      // Without a match both sides hold -1 here, so the comparison needs no special case.
      EXPECT_EQ(got[0].first, want.first);
    }
  }
}

// Random expressions over a small alphabet, as a tree so that the same tree prints in both
// syntaxes and drives a plain backtracking matcher written here as the reference.
struct Gen {
  // The shape is fixed by kind: literals, classes, the dot and the anchors have no kids, a group
  // or a repeat has exactly one, and kConcat and kAlt have a list.
  enum Kind { kLit, kAny, kClass, kBol, kEol, kGroup, kConcat, kAlt, kStar, kPlus, kQuest };
  explicit Gen(Kind k) : kind(k) {}
  Kind kind;
  char ch = 0;
  std::string members;  // kClass
  bool negated = false;
  // Set for kGroup only, from 1 to 9; it is also the sub-match slot that Reference fills.
  int group = 0;
  std::vector<Gen> kids;
};

// Builds random trees that the service is bound to accept. The same seed gives the same cases on
// every platform, but the order of draws is part of that: one more or one fewer call to pick
// changes everything generated after it.
class Generator {
 public:
  explicit Generator(unsigned seed) : rng_(seed) {}

  Gen pattern() {
    // Group numbers start again for each pattern, while the random sequence runs on.
    groups_ = 0;
    return alternation(0);
  }

  std::string subject() {
    // The doubled 'a' makes repeats more likely to find work; the other bytes are ones that the
    // class and brace syntax treats specially.
    static const char kAlphabet[] = "aab-{]";
    // Zero to eight bytes, so empty subjects occur and the recursion in Reference stays shallow.
    std::string s(pick(9), ' ');
    for (char& c : s) c = kAlphabet[pick(sizeof kAlphabet - 1)];
    return s;
  }

 private:
  // Gives 0 to n - 1; n must be positive. A plain remainder is used because the standard fixes the
  // output of mt19937 but not that of its distributions.
  int pick(int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); }

  Gen alternation(int depth) {
    // An alternation arises only here, and this is called only for the whole pattern or the inside
    // of a group. That is why print can join branches with '|' and add no parentheses of its own.
    if (depth < 3 && pick(5) == 0) {
      Gen alt{Gen::kAlt};
      const int branches = 2 + pick(2);
      for (int i = 0; i < branches; ++i) alt.kids.push_back(concatenation(depth + 1));
      return alt;
    }
    return concatenation(depth);
  }

  Gen concatenation(int depth) {
    Gen cat{Gen::kConcat};
    const int pieces = 1 + pick(depth == 0 ? 4 : 3);
    for (int i = 0; i < pieces; ++i) cat.kids.push_back(piece(depth));
    return cat;
  }

  Gen piece(int depth) {
    Gen a = atom(depth);
    // Anchors are returned bare because the service rejects a repeated anchor with "nothing to
    // repeat". Of the other atoms about one in three is wrapped, and what is wrapped is always an
    // atom, so "nested repetition" cannot arise either.
    if (a.kind == Gen::kBol || a.kind == Gen::kEol || pick(3) != 0) return a;
    static const Gen::Kind kOps[] = {Gen::kStar, Gen::kPlus, Gen::kQuest};
    Gen rep{kOps[pick(3)]};
    rep.kids.push_back(std::move(a));
    return rep;
  }

  Gen atom(int depth) {
    const int r = pick(20);
    // The depth limit ends the recursion and the limit of nine respects the service's group count.
    // When either is reached, these draws fall through to the class branch below.
    if (r < 3 && depth < 3 && groups_ < 9) {
      Gen g{Gen::kGroup};
      // Numbered before the inside is generated, so an outer group gets a lower number than those
      // within it, matching the order of the opening parentheses in the printed text.
      g.group = ++groups_;
      g.kids.push_back(alternation(depth + 1));
      return g;
    }
    if (r == 3) return Gen{Gen::kAny};
    if (r == 4) return Gen{pick(2) ? Gen::kBol : Gen::kEol};
    if (r < 8) {
      Gen c{Gen::kClass};
      c.negated = pick(3) == 0;
      static const char kMembers[] = "ab-]";
      for (const char* m = kMembers; *m; ++m) {
        if (pick(2)) c.members += *m;
      }
      // An empty set would print as "[]", which the service reports as an unterminated class.
      if (c.members.empty()) c.members = "b";
      return c;
    }
    Gen lit{Gen::kLit};
    static const char kLiterals[] = "aaab-{";
    lit.ch = kLiterals[pick(sizeof kLiterals - 1)];
    return lit;
  }

  std::mt19937 rng_;
  int groups_ = 0;
};

// The tree in our syntax; posix quotes braces. A class lists ']' first and '-' last.
std::string print(const Gen& g, bool posix) {
  // Parentheses come from kGroup alone, so the group numbers in the text match those in the tree.
  // It relies on the generator never placing an alternation directly inside a concatenation or a
  // repeat.
  std::string out;
  switch (g.kind) {
    case Gen::kLit:
      if (g.ch == '{') return posix ? "\\{" : "{";
      return std::string(1, g.ch);
    case Gen::kAny:
      return ".";
    case Gen::kBol:
      return "^";
    case Gen::kEol:
      return "$";
    case Gen::kClass: {
      out = g.negated ? "[^" : "[";
      // In these positions neither byte has its special meaning: the members a, b, - and ] print
      // as "[]ab-]", where ']' does not close early and '-' forms no range.
      if (g.members.find(']') != std::string::npos) out += ']';
      for (char c : g.members) {
        if (c != ']' && c != '-') out += c;
      }
      if (g.members.find('-') != std::string::npos) out += '-';
      return out + "]";
    }
    case Gen::kGroup:
      return "(" + print(g.kids[0], posix) + ")";
    case Gen::kConcat:
      for (const Gen& k : g.kids) out += print(k, posix);
      return out;
    case Gen::kAlt:
      for (size_t i = 0; i < g.kids.size(); ++i) out += (i ? "|" : "") + print(g.kids[i], posix);
      return out;
    case Gen::kStar:
      return print(g.kids[0], posix) + "*";
    case Gen::kPlus:
      return print(g.kids[0], posix) + "+";
    case Gen::kQuest:
      return print(g.kids[0], posix) + "?";
  }
  return out;
}

// Tells whether a subtree can succeed without consuming a byte. A concatenation needs all its
// parts to be so, an alternation just one; a group or a plus depends on its body. Anchors, star
// and question mark reach the default and count as nullable.
bool nullable(const Gen& g) {
  switch (g.kind) {
    case Gen::kLit:
    case Gen::kAny:
    case Gen::kClass:
      return false;
    case Gen::kConcat:
      for (const Gen& k : g.kids) {
        if (!nullable(k)) return false;
      }
      return true;
    case Gen::kAlt:
      for (const Gen& k : g.kids) {
        if (nullable(k)) return true;
      }
      return false;
    case Gen::kGroup:
    case Gen::kPlus:
      return nullable(g.kids[0]);
    default:
      return true;
  }
}

// Every loop body consumes input: a plain backtracker then ends, and its answer is the one
// the service must give.
bool loops_consume(const Gen& g) {
  // The question mark is left out because it runs its body at most once and cannot go round
  // without progress.
  if ((g.kind == Gen::kStar || g.kind == Gen::kPlus) && nullable(g.kids[0])) return false;
  for (const Gen& k : g.kids) {
    if (!loops_consume(k)) return false;
  }
  return true;
}

// Counts over the whole tree, so a repeat hidden in a nested group is included.
int count(const Gen& g, bool (*what)(const Gen&)) {
  int n = what(g) ? 1 : 0;
  for (const Gen& k : g.kids) n += count(k, what);
  return n;
}
bool is_alt(const Gen& g) { return g.kind == Gen::kAlt; }
bool is_repeat(const Gen& g) { return g.kind == Gen::kStar || g.kind == Gen::kPlus || g.kind == Gen::kQuest; }

// A textbook backtracking matcher with continuations: greedy, alternatives in order.
class Reference {
 public:
  explicit Reference(const std::string& s) : s_(s) {}

  // Tries starts from left to right and accepts the first end that match reaches, which makes the
  // result leftmost and, at that start, first in backtracking order. The start equal to the length
  // is included so that an empty match or a bare '$' can succeed at the end.
  std::vector<Span> search(const Gen& root) {
    for (int start = 0; start <= static_cast<int>(s_.size()); ++start) {
      // Ten start and end pairs, cleared for each start so that nothing from a failed attempt
      // remains.
      slots_.assign(20, -1);
      if (match(root, start, [&](int end) {
            slots_[0] = start;
            slots_[1] = end;
            return true;
          })) {
        std::vector<Span> spans;
        for (int i = 0; i < 10; ++i) spans.push_back({slots_[2 * i], slots_[2 * i + 1]});
        return spans;
      }
    }
    return padded({});
  }

 private:
  using Next = std::function<bool(int)>;

  bool byte_is(int pos, const std::function<bool(char)>& test) const {
    return pos < static_cast<int>(s_.size()) && test(s_[pos]);
  }

  // Succeeds only if g matches at pos and next then accepts the position after it. A false from
  // next sends control back into g to try its next choice, which is how all backtracking here
  // works.
  bool match(const Gen& g, int pos, const Next& next) {
    switch (g.kind) {
      case Gen::kLit:
        return byte_is(pos, [&](char c) { return c == g.ch; }) && next(pos + 1);
      case Gen::kAny:
        return byte_is(pos, [](char) { return true; }) && next(pos + 1);
      case Gen::kClass:
        return byte_is(pos, [&](char c) { return (g.members.find(c) != std::string::npos) != g.negated; }) &&
               next(pos + 1);
      case Gen::kBol:
        return pos == 0 && next(pos);
      case Gen::kEol:
        return pos == static_cast<int>(s_.size()) && next(pos);
      case Gen::kGroup: {
        const int k = g.group;
        const int old_start = slots_[2 * k];
        const int old_end = slots_[2 * k + 1];
        if (match(g.kids[0], pos, [&](int end) {
              const int inner_start = slots_[2 * k];
              const int inner_end = slots_[2 * k + 1];
              // Written before the rest is tried, so that a later pass of an enclosing loop writes
              // over it and the last pass is the one reported: (a|b)* on "abba" ends with {3, 4}.
              // If the rest fails, the previous values are put back before another choice is
              // tried.
              slots_[2 * k] = pos;
              slots_[2 * k + 1] = end;
              if (next(end)) return true;
              slots_[2 * k] = inner_start;
              slots_[2 * k + 1] = inner_end;
              return false;
            })) {
          return true;
        }
        slots_[2 * k] = old_start;
        slots_[2 * k + 1] = old_end;
        return false;
      }
      case Gen::kConcat:
        return sequence(g, 0, pos, next);
      case Gen::kAlt:
        // Each branch gets the same continuation, so a branch that matches but leads nowhere later
        // still gives way to the next one.
        for (const Gen& k : g.kids) {
          if (match(k, pos, next)) return true;
        }
        return false;
      case Gen::kStar:
        return star(g.kids[0], pos, next);
      case Gen::kPlus:
        // One required pass, then a star from where it ended.
        return match(g.kids[0], pos, [&](int p) { return star(g.kids[0], p, next); });
      case Gen::kQuest:
        return match(g.kids[0], pos, next) || next(pos);
    }
    return false;
  }

  bool star(const Gen& body, int pos, const Next& next) {
    // Greedy: another pass is tried before going on. For a*a on "aaa" the recursion reaches 3, the
    // final 'a' fails there, and the call at 2 then succeeds. With a body that can match nothing,
    // p would equal pos and the recursion would not end, so callers first check loops_consume.
    return match(body, pos, [&](int p) { return star(body, p, next); }) || next(pos);
  }

  bool sequence(const Gen& cat, size_t i, int pos, const Next& next) {
    // Past the last part the concatenation is complete and the outer continuation takes over.
    if (i == cat.kids.size()) return next(pos);
    return match(cat.kids[i], pos, [&](int p) { return sequence(cat, i + 1, p, next); });
  }

  // Not a copy: the subject must outlive the object.
  const std::string& s_;
  std::vector<int> slots_;
};

// Runs 1500 patterns with five subjects each, 7500 cases in all. Match and start are compared with
// POSIX in every one; the end, the full sub-matches and the automaton only where the comparison is
// valid. Assertions stop at the first difference, and the trace then names the pattern and the
// subject.
TEST(PatternPosix, GeneratedCasesAgree) {
  Generator gen(20240611);
  int compared_with_reference = 0;
  int compared_ends_with_posix = 0;
  int compared_with_automaton = 0;
  for (int round = 0; round < 1500; ++round) {
    const Gen tree = gen.pattern();
    const std::string ours = print(tree, false);
    const std::string posix = print(tree, true);
    const Compiled re = Compiled::reused(ours.c_str());
    ASSERT_NE(re.get(), nullptr) << ours << ": " << pat_get_regerr();
    const bool use_reference = loops_consume(tree);
    // No alternation and at most one repetition, whose body then has a fixed length: greedy
    // takes the most iterations that let the rest match, which is also the longest match.
    const bool ends_agree = count(tree, is_alt) == 0 && count(tree, is_repeat) <= 1;
    for (int k = 0; k < 5; ++k) {
      const std::string subject = gen.subject();
      SCOPED_TRACE("/" + ours + "/ on '" + subject + "'");
      bool posix_ok = false;
      const Span want = posix_match(posix, subject, &posix_ok);
      ASSERT_TRUE(posix_ok) << posix;
      bool matched_bits = false;
      bool matched_pike = false;
      const std::vector<Span> bits = spans_of(re.get(), subject.c_str(), kBitState, &matched_bits);
      const std::vector<Span> pike = spans_of(re.get(), subject.c_str(), kPike, &matched_pike);
      ASSERT_EQ(matched_bits, want != kNone);
      ASSERT_EQ(bits[0].first, want.first);
      ASSERT_EQ(matched_pike, matched_bits);
      // Compares all ten slots, including patterns with empty loop passes that the reference
      // cannot handle.
      ASSERT_EQ(pike, bits);
      const int automaton = zv::pattern_exec_engine(re.get(), subject.c_str(), kAutomaton);
      if (automaton >= 0) {
        ASSERT_EQ(automaton != 0, matched_bits);
        ++compared_with_automaton;
      }
      if (ends_agree) {
        ASSERT_EQ(bits[0].second, want.second);
        ++compared_ends_with_posix;
      }
      if (use_reference) {
        // The strictest check: every sub-match must equal the one found by walking the tree,
        // without the pattern text being parsed at all.
        ASSERT_EQ(bits, Reference(subject).search(tree));
        ++compared_with_reference;
      }
    }
  }
  // The generator must keep reaching both kinds of comparison.
  EXPECT_GT(compared_with_reference, 3000);
  // These floors, out of 7500 cases, keep a change in the generator or in the conditions from
  // quietly skipping most of the comparisons while the test still passes.
  EXPECT_GT(compared_ends_with_posix, 1000);
  EXPECT_GT(compared_with_automaton, 5000);
}

}  // namespace
