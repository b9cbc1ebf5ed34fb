/*
 * Checks how & references in identifier text are expanded, and the string and identifier
 * conversions that build on that. The two larger tests run tables whose rows give an input, the
 * expected result and the names the context must have been asked for, in order. ExpandContext
 * plays the evaluator, so a row can tell a reference that was asked and gave nothing from one that
 * was never asked. The conversions change a record in place, so their tests look at the record
 * afterwards and at what reached stderr.
 */
#include <zinvalue/zinvalue.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/capture.h"
#include "support/values.h"

namespace {

using zvtest::Make;
using zvtest::Val;

// The lambda keeps the pointer, not the characters, so the text must outlive the Make, as string
// literals do. Each run makes its own heap copy, so one Make can fill several records.
Make str(const char* text) {
  return [text](Value* v) { value_assign_string(v, strdup(text)); };
}
Make num(int n) {
  return [n](Value* v) { value_assign_int(v, n); };
}
Make ident(const char* text) {
  return [text](Value* v) { value_assign_id(v, strdup(text)); };
}
const Make kList = [](Value* v) { zvtest::make_list(v, {str("a")}); };

// Answers expand_reference from a table (a name it does not know becomes undefined) and
// records every name it is asked for and the type the work value held on the way in.
class ExpandContext : public EvalContext {
 public:
  explicit ExpandContext(std::map<std::string, Make> answers = {}) : answers_(std::move(answers)) {}
  std::vector<std::string> asked;
  std::vector<int> held;

  void expand_reference(const char* name, Value* value) override {
    asked.emplace_back(name);
    // Must come before value_destroy, which resets the record and would hide what the caller
    // passed in.
    held.push_back(value->type);
    value_destroy(value);
    auto it = answers_.find(name);
    if (it != answers_.end()) it->second(value);
  }

 private:
  std::map<std::string, Make> answers_;
};

// Leaves room for exactly two characters below the limit of 128: when B answers "xyz", the result
// is the 126 letters plus XY, and the Z is lost.
const std::string kA126(126, 'A');
// Far longer than a name that is passed on whole: 128 characters still reach the context intact,
// while 10 000 arrive as the empty name.
const std::string kLongName(10000, 'N');

// The asked list counts for failing rows too, because references met before the failure have
// already been put to the context: "A&<B>&<C" fails at the unclosed <, yet B was asked.
struct Expansion {
  const char* label;
  std::string text;
  std::optional<std::string> want;  // none: the expansion fails
  std::vector<std::string> asked;
  const char* b_answer = "x";  // what the context gives for B; null: nothing
};
const std::nullopt_t kFails = std::nullopt;

// Text without a reference comes back unchecked, but an expanded result must be an identifier, so
// "A&S" with the answer "x y" fails. An answer that fills the 128 characters ends the work and C
// is not asked; literal text that overflows is cut, yet the C after it is still asked.
TEST(ExpandParams, ReferencesBuffersAndChecks) {
  const Expansion cases[] = {
      {"no reference: an unchecked copy", "not an identifier!", "not an identifier!", {}},
      {"A&B, B undefined", "A&B", "A", {"B"}, nullptr},
      {"&<B>C: the name is B", "&<B>C", "XC", {"B"}},
      {"&BC: the name is BC", "&BC", "Y", {"BC"}},
      {"&<B: no closing >", "&<B", kFails, {}},
      {"an unclosed < after a reference", "A&<B>&<C", kFails, {"B"}},
      {"names of A-Z, 0-9 and _, text between", "&A_1.&B.Z", "P.X.Z", {"A_1", "B"}},
      {"a number reference", "A&N", "A5", {"N"}},
      {"an identifier reference, upper-cased", "&I", "P.Q", {"I"}},
      {"a list reference fails", "A&L", kFails, {"L"}},
      {"a result that is no identifier", "A&S", kFails, {"S"}},
      {"& at the end: the empty name", "A&", "A", {""}},
      {"& before a lower-case letter: the empty name", "A&b", kFails, {""}},
      {"&<>: the empty name", "X&<>Y", "XY", {""}},
      {"&<name> may hold anything but >", "Q&<a b&c>", "QX", {"a b&c"}},
      {"a value cut at 128, later references not asked", kA126 + "&B" + "&C", kA126 + "XY", {"B"}, "xyz"},
      {"exactly 128 after a reference", kA126 + "&B" + "&C", kA126 + "XY", {"B"}, "xy"},
      {"literal text cut at 128", "&<B>" + std::string(200, 'A') + "&C", "X" + std::string(127, 'A'), {"B", "C"}},
      {"the rest cut at 128", "&<B>" + std::string(200, 'A'), "X" + std::string(127, 'A'), {"B"}},
      {"127 and the rest", std::string(126, 'A') + "&<B>" + "CD", std::string(126, 'A') + "XC", {"B"}},
      {"a name of 10 000 characters is asked as the empty name", "A&" + kLongName, "A", {""}},
      {"a <name> of 10 000 characters too", "A&<" + kLongName + ">", "A", {""}},
      {"a name of exactly 128 characters", "A&" + std::string(128, 'N'), "A", {std::string(128, 'N')}},
      {"an unterminated < and 10 000 characters", "A&<" + kLongName, kFails, {}},
      {"bytes above 127 end a name", "A&\xC3\xA9", kFails, {""}},
      {"bytes above 127 inside <>", "A&<\xC3\xA9>", "A", {"\xC3\xA9"}},
  };
  for (const Expansion& c : cases) {
    SCOPED_TRACE(c.label);
    // A new context per row keeps names asked by earlier rows out of the comparison. A null
    // b_answer becomes a callback that does nothing, which leaves B undefined just like an unknown
    // name.
    ExpandContext context({{"B", c.b_answer ? str(c.b_answer) : [](Value*) {}},
                           {"BC", str("y")},
                           {"a b&c", str("x")},
                           {"A_1", str("p")},
                           {"N", num(5)},
                           {"I", ident("p.q")},
                           {"L", kList},
                           {"S", str("x y")},
                           {"C", str("c")},
                           {std::string(128, 'N'), [](Value*) {}}});
    char* out = zinidex_expand_params(c.text.c_str(), &context);
    if (!c.want) {
      EXPECT_EQ(out, nullptr) << out;
    } else {
      ASSERT_NE(out, nullptr);
      EXPECT_EQ(std::string(out), *c.want);
      EXPECT_LE(std::strlen(out), 128u);
    }
    EXPECT_EQ(context.asked, c.asked);
    // The caller releases the result with free; after a failed expansion the pointer is null and
    // free does nothing.
    std::free(out);
  }
}

// The work value is handed on holding the previous reference's answer, as upper-cased into
// text; each one replaces it.
TEST(ExpandParams, WorkValueCarriesThePreviousAnswer) {
  // C answers with the number 3, yet D is handed a string, so the answer was already turned into
  // text. D is unknown and adds nothing, which gives "X3".
  ExpandContext context({{"B", str("x")}, {"C", num(3)}});
  char* out = zinidex_expand_params("&B&C&D", &context);
  ASSERT_NE(out, nullptr);
  EXPECT_STREQ(out, "X3");
  EXPECT_EQ(context.held, (std::vector<int>{VALUE_UNDEFINED, VALUE_STRING, VALUE_STRING}));
  std::free(out);
}

TEST(ExpandParams, NullContextAndNullText) {
  char* out = zinidex_expand_params("A&B.C", nullptr);
  ASSERT_NE(out, nullptr);
  EXPECT_STREQ(out, "A.C");
  std::free(out);
  EXPECT_EQ(zinidex_expand_params(nullptr, nullptr), nullptr);
}

// A record passes as undefined only if its bytes equal those of a fresh one, so a conversion that
// resets the type but leaves an old pointer behind shows up as "not cleared".
std::string shown(const Value& v) {
  switch (v.type) {
    case VALUE_UNDEFINED: return zvtest::bytes(v) == zvtest::bytes(zvtest::fresh()) ? "undefined" : "not cleared";
    case VALUE_STRING: return "s'" + std::string(v.text) + "'";
    case VALUE_IDENTIFIER: return "id'" + std::string(v.text) + "'";
    default: return "type " + std::to_string(v.type);
  }
}

// string2id upper-cases first, so "a&b.t" asks for B rather than for the empty name a lower-case
// letter would give. It also checks text without references, where zinidex_expand_params copies it
// as it is: "1abc" ends undefined. Refused input of a valid type prints nothing.
TEST(StringIdentifier, Conversions) {
  using Convert = void (*)(Value*, EvalContext*) noexcept;
  struct Case {
    const char* label;
    Convert convert;
    Make make;
    const char* want;
    std::vector<std::string> asked;
  };
  const Case cases[] = {
      {"string2id upper-cases, then expands", value_string2id, str("a&b.t"), "id'AX.T'", {"B"}},
      {"string2id: references in lower case", value_string2id, str("&<name>"), "id'X'", {"NAME"}},
      {"string2id without references is checked", value_string2id, str("1abc"), "undefined", {}},
      {"string2id: unclosed <", value_string2id, str("&<b"), "undefined", {}},
      {"string2id of an identifier", value_string2id, ident("feed.t"), "id'FEED.T'", {}},
      {"string2id of a number", value_string2id, num(5), "undefined", {}},
      {"string2id of a list", value_string2id, kList, "undefined", {}},
      {"id2string", value_id2string, ident("FEED.T"), "s'FEED.T'", {}},
      {"id2string keeps the text as it is", value_id2string, ident("a b"), "s'a b'", {}},
      {"id2string of a string", value_id2string, str("ABC"), "undefined", {}},
      {"id2string of a number", value_id2string, num(1), "undefined", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ExpandContext context({{"B", str("x")}, {"NAME", str("x")}});
    Val v;
    c.make(v.get());
    zvtest::StderrCapture err;
    c.convert(v.get(), &context);
    EXPECT_EQ(err.text(), "");
    EXPECT_EQ(shown(*v), c.want);
    EXPECT_EQ(context.asked, c.asked);
  }
}

// A text-holding record without its text is refused; it is reported by the conversion, by
// the copy the conversion makes, by the release of the value and by the release of that
// copy, and the value is left undefined.
TEST(StringIdentifier, TextlessRecordIsReportedByEachRecordThatHoldsIt) {
  const std::string kDestroy = "!!! value_destroy: bad value type";
  const std::pair<void (*)(Value*, EvalContext*) noexcept, ValueType> cases[] = {
      {value_string2id, VALUE_STRING}, {value_id2string, VALUE_IDENTIFIER}};
  for (const auto& [convert, type] : cases) {
    SCOPED_TRACE(type);
    Val v(Val::kClearInvalid);
    v->type = type;
    ExpandContext context;
    zvtest::StderrCapture err;
    convert(v.get(), &context);
    EXPECT_TRUE(zvtest::lines_are(
        err.text(), {"!!! value_coerce: arg is a bad value", "!!! value_copy: src is bad value", kDestroy, kDestroy}));
    EXPECT_EQ(shown(*v), "undefined");
    EXPECT_TRUE(context.asked.empty());
  }
}

// A null record draws what an invalid record in its place draws: the conversion's and the
// release's lines.
TEST(StringIdentifier, NullRecordDrawsTheLinesOfAnInvalidOne) {
  for (auto convert : {value_string2id, value_id2string}) {
    for (bool null_record : {true, false}) {
      // Built anew for each call, because a conversion given this record also releases it, and the
      // next round needs an invalid one again.
      Value poisoned = zvtest::poisoned();
      zvtest::StderrCapture err;
      convert(null_record ? nullptr : &poisoned, nullptr);
      EXPECT_TRUE(zvtest::lines_are(err.text(), {"!!! value_coerce: arg is a bad value",
                                                 "!!! value_destroy: bad value type"}));
    }
  }
}

}  // namespace
