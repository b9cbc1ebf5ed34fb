/*
 * Checks the name rules, identifier output, glob translation and case conversion of the sx_
 * functions. The translation is tested in layers: kGlobs fixes the exact text of each expression,
 * then the C library's regex and the pattern service run translated globs against subjects. Each
 * translation is a heap string that its caller releases with free, separately from the expression
 * compiled from it.
 */
#include <zinvalue/services/pattern.h>
#include <zinvalue/services/sxedit.h>

#include <gtest/gtest.h>
#include <regex.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct NameCase {
  const char* text;
  bool valid;
};

// Only ASCII capitals count as letters, so a byte such as 0xC4 is refused at the start and also
// after a valid first character. An underscore may end a name but not begin one.
TEST(SxEdit, ValidNameTakesCapitalThenCapitalsDigitsUnderscores) {
  const NameCase cases[] = {
      {"X", true},       {"P_AMB", true},  {"A1_B2", true}, {"Z_", true},
      {"", false},       {"1X", false},    {"_X", false},   {"x", false},
      {"Xy", false},     {"A B", false},   {"A-B", false},  {"FEED.T", false},
      {"\xC4", false},   {"A\xC4", false},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(sx_valid_name(c.text) != 0, c.valid);
  }
  EXPECT_EQ(sx_valid_name(nullptr), 0);
}

// Each segment between dots must pass the full rule for a single name, so FEED.1 and FEED._T fail
// at their second segment. Empty segments fail too, which rules out leading, trailing and doubled
// dots.
TEST(SxEdit, ZinNameTakesDottedSegments) {
  const NameCase cases[] = {
      {"FEED", true},        {"FEED.T", true},  {"E101.SHELL.TIN", true}, {"S_1.P2", true},
      {"", false},           {".T", false},     {"FEED.", false},         {"FEED..T", false},
      {"FEED.1", false},     {"FEED._T", false}, {"feed.T", false},       {"FEED.t", false},
      {"FEED T", false},     {"1FEED", false},  {".", false},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(sx_zin_name(c.text) != 0, c.valid);
  }
  EXPECT_EQ(sx_zin_name(nullptr), 0);
}

TEST(SxEdit, WriteIdWritesTheTextAsItStands) {
  zinpipe pipe = zinpipe_create_memory();
  sx_write_id(pipe, "FEED.T");
  sx_write_id(pipe, "");
  sx_write_id(pipe, nullptr);
  // A null pipe must simply be ignored; there is nothing to assert beyond the call returning.
  sx_write_id(nullptr, "X");
  // One comparison covers the earlier calls: had the empty string or the null added any text, the
  // content would be longer than FEED.T.
  EXPECT_STREQ(zinpipe_memory_text(pipe), "FEED.T");
  zindestroy(pipe);
}

struct GlobCase {
  const char* glob;
  const char* expression;
};

// The anchors force a match of the whole subject. Outside a class, * and ? become .* and . while
// characters special to the expression syntax get a backslash. Inside a class only a leading !
// changes, to ^, and a ] right after the opening counts as a member. That is why "[]" is an
// unclosed class and comes out as a literal bracket followed by ].
const GlobCase kGlobs[] = {
    {"", "^$"},
    {"FEED*", "^FEED.*$"},
    {"?X", "^.X$"},
    {"*.T", "^.*\\.T$"},
    {"a+b(c)|d", "^a\\+b\\(c\\)\\|d$"},
    {"^x$", "^\\^x\\$$"},
    {"back\\slash", "^back\\\\slash$"},
    {"E[0-9][!A]", "^E[0-9][^A]$"},
    {"[^A]", "^[^A]$"},
    {"[]x]", "^[]x]$"},
    {"[!]x]", "^[^]x]$"},
    {"[a\\]", "^[a\\]$"},          // a class keeps its backslash as it stands
    {"[.*]", "^[.*]$"},
    {"[abc", "^\\[abc$"},          // unclosed: a literal '['
    {"[]", "^\\[]$"},
    {"x]", "^x]$"},
    {"{1}", "^{1}$"},             // braces are ordinary in the expression syntax
};

TEST(SxEdit, GlobTranslationTable) {
  for (const GlobCase& c : kGlobs) {
    SCOPED_TRACE(c.glob);
    char* expression = sx_glob_to_regexp(c.glob);
    ASSERT_NE(expression, nullptr);
    EXPECT_STREQ(expression, c.expression);
    std::free(expression);
  }
  // Null gives null, whereas an empty glob gives ^$, which matches only the empty subject.
  EXPECT_EQ(sx_glob_to_regexp(nullptr), nullptr);
}

// The C library's extended expressions read these translations as the pattern service
// does (no braces here: the two syntaxes differ only there), so they show that the
// translation matches what the glob matches.
TEST(SxEdit, TranslatedGlobsMatchWhatTheGlobMatches) {
  struct MatchCase {
    const char* glob;
    const char* subject;
    bool matches;
  } cases[] = {
      {"FEED*", "FEED.T", true},     {"FEED*", "XFEED", false},   {"*.T", "S1.T", true},
      {"*.T", "S1xT", false},        {"?", "", false},            {"?", "Q", true},
      {"E[0-9]", "E7", true},        {"E[0-9]", "EX", false},     {"[!A]B", "CB", true},
      {"[!A]B", "AB", false},        {"[]x]", "]", true},         {"a+b", "aab", false},
      {"a+b", "a+b", true},          {"(x)|y", "(x)|y", true},    {"(x)|y", "y", false},
      {"[ab", "[ab", true},          {"back\\slash", "back\\slash", true},
      {"$^", "$^", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.glob) + " on " + c.subject);
    char* expression = sx_glob_to_regexp(c.glob);
    regex_t compiled;
    // Extended syntax treats +, |, ( and ) as operators unless escaped, so a missing backslash in
    // the translation changes what matches. Without it, (x)|y would match a plain y.
    ASSERT_EQ(regcomp(&compiled, expression, REG_EXTENDED | REG_NOSUB), 0) << expression;
    // regexec returns 0 for a match, hence the comparison with 0.
    EXPECT_EQ(regexec(&compiled, c.subject, 0, nullptr, 0) == 0, c.matches) << expression;
    regfree(&compiled);
    std::free(expression);
  }
}

// Every translation compiles in the pattern service and matches exactly what the glob
// matches there, braces and classes included.
TEST(SxEdit, TranslatedGlobsRunInThePatternService) {
  for (const GlobCase& c : kGlobs) {
    SCOPED_TRACE(c.glob);
    char* expression = sx_glob_to_regexp(c.glob);
    pat_regexp* compiled = pat_regcomp(expression);
    EXPECT_NE(compiled, nullptr) << expression << ": " << pat_get_regerr();
    pat_regfree(compiled);
    std::free(expression);
  }
  // Beyond the earlier table, these rows show that * crosses a newline and matches nothing at all,
  // that ? takes exactly one byte even above 0x7F, and that {1} stands for its own three
  // characters instead of a repeat count.
  struct MatchCase {
    const char* glob;
    const char* subject;
    bool matches;
  } cases[] = {
      {"FEED*", "FEED.T", true},    {"FEED*", "FEED", true},       {"FEED*", "XFEED", false},
      {"FEED*", "FEE", false},      {"*.T", "S1.T", true},         {"*.T", "S1xT", false},
      {"*.T", "S1.TX", false},      {"?", "", false},              {"?", "Q", true},
      {"?", "QQ", false},           {"*", "", true},               {"*", "a\nb", true},
      {"E[0-9]", "E7", true},       {"E[0-9]", "EX", false},       {"E[0-9]", "E77", false},
      {"[!A]B", "CB", true},        {"[!A]B", "AB", false},        {"[^A]B", "AB", false},
      {"[]x]", "]", true},          {"[]x]", "x", true},           {"[!]x]", "]", false},
      {"[!]x]", "y", true},         {"[a\\]", "\\", true},         {"[.*]", "*", true},
      {"[.*]", "a", false},         {"[abc", "[abc", true},        {"[abc", "a", false},
      {"[]", "[]", true},           {"x]", "x]", true},            {"{1}", "{1}", true},
      {"{1}", "1", false},          {"X{KG}", "X{KG}", true},      {"a+b", "aab", false},
      {"a+b", "a+b", true},         {"(x)|y", "(x)|y", true},      {"(x)|y", "y", false},
      {"back\\slash", "back\\slash", true}, {"$^", "$^", true},  {"a.b", "axb", false},
      {"[a-c]*", "cab", true},      {"[a-c]*", "dab", false},      {"\xC4?", "\xC4\xE4", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.glob) + " on " + c.subject);
    char* expression = sx_glob_to_regexp(c.glob);
    pat_regexp* compiled = pat_regcomp(expression);
    ASSERT_NE(compiled, nullptr) << expression << ": " << pat_get_regerr();
    EXPECT_EQ(pat_regexec(compiled, c.subject) != 0, c.matches) << expression;
    if (c.matches) {  // anchored: the match is the whole subject
      // Both pointers refer to the very string passed to pat_regexec, so they are compared as
      // addresses, not as text. The end pointer is one past the last character, and for an empty
      // subject the two are equal.
      EXPECT_EQ(compiled->startp[0], c.subject);
      EXPECT_EQ(compiled->endp[0], c.subject + std::strlen(c.subject));
    }
    pat_regfree(compiled);
    std::free(expression);
  }
}

// 0xE4 and 0xC4 are the lower and upper case of one letter in Latin-1. Both must come through
// unchanged in either direction, which a conversion that followed the locale could break.
TEST(SxEdit, CaseConversionTouchesAsciiLettersOnly) {
  // A writable array, because the conversion changes the text in place.
  char text[] = "Feed.t_1 \xE4\xC4z";
  sx_upper_case(text);
  EXPECT_STREQ(text, "FEED.T_1 \xE4\xC4Z");
  sx_lower_case(text);
  EXPECT_STREQ(text, "feed.t_1 \xE4\xC4z");
  char empty[] = "";
  sx_upper_case(empty);
  EXPECT_STREQ(empty, "");
  sx_upper_case(nullptr);
  sx_lower_case(nullptr);
}

}  // namespace
