/*
 * Checks two ways of classifying a number text, number_shape and number_shape_by_expressions,
 * against a fixed table and then against each other on generated texts. Shapes are compared as the
 * strings show() builds, so a failed check prints a readable difference. The last test goes one
 * level up and requires text_to_number to fill byte-identical records whichever set of expressions
 * it is handed. The random texts come from a fixed seed, so a failure can be repeated.
 */
#include "numtext.h"
#include <zinvalue/zinvalue.h>

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "support/values.h"

namespace {

using zv::NumberForm;
using zv::NumberShape;

std::string show(const NumberShape& s) {
  // Indexed by the enumerator's number, so the order here must follow that of NumberForm.
  const char* forms[] = {"none", "integer", "real", "with unit"};
  std::string out = forms[static_cast<int>(s.form)];
  // The offsets enter the text for the unit form alone; in the other forms they are not compared.
  if (s.form == NumberForm::kWithUnit)
    out += " number to " + std::to_string(s.number_end) + ", unit " + std::to_string(s.unit_start) + ".." +
           std::to_string(s.unit_end);
  return out;
}

constexpr NumberShape kNone{NumberForm::kNone, 0, 0, 0};
constexpr NumberShape kInt{NumberForm::kInteger, 0, 0, 0};
constexpr NumberShape kReal{NumberForm::kReal, 0, 0, 0};
// Offsets are half-open byte positions: in "2.5 {KG}" the number ends at 3 and the unit runs from
// 5 up to, but not including, 7. Blanks inside the braces belong to the unit, so "5 { KG }" gives
// 3..7.
constexpr NumberShape unit(size_t number_end, size_t unit_start, size_t unit_end) {
  return {NumberForm::kWithUnit, number_end, unit_start, unit_end};
}

// Both readers give the documented form; the expressions are the definition.
TEST(NumberShape, Forms) {
  struct Case {
    const char* text;
    NumberShape expected;
  };
  const std::vector<Case> cases = {
      {"-12", kInt},          {"007", kInt},           {"0", kInt},               {"-", kNone},
      {"", kNone},            {"+5", kNone},           {" 5", kNone},             {"5 ", kNone},
      {"--5", kNone},         {"1d3", kReal},          {"1.5D-2", kReal},         {".5", kReal},
      {"-.5e1", kReal},       {"1.e5", kReal},         {"1e+5", kReal},           {"1.", kNone},
      {".", kNone},           {"-.", kNone},           {"1e", kNone},             {"1e+", kNone},
      {"1.5e", kNone},        {"1.5.5", kNone},        {"e5", kNone},             {".e5", kNone},
      {"1E5", kReal},         {"2.5 {KG}", unit(3, 5, 7)}, {"3{C}", unit(1, 2, 3)}, {"5 { KG }", unit(1, 3, 7)},
      {"5 {}", unit(1, 3, 3)}, {"5.{X}", unit(2, 3, 4)}, {".5  {X}", unit(2, 5, 6)}, {"-1.5d-3 {G}", unit(7, 9, 10)},
      {"5 {{KG}", unit(1, 3, 6)}, {"5 {K}G}", kNone},   {"5 {KG} ", kNone},        {"5 {KG", kNone},
      {"5 KG}", kNone},       {"5\t{KG}", kNone},      {"1.5e {KG}", kNone},      {"- 5 {KG}", kNone},
      {". {KG}", kNone},      {"{KG}", kNone},         {"5 {\xe9}", unit(1, 3, 4)}, {"1e5{}", unit(3, 4, 4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(show(zv::number_shape(c.text)), show(c.expected));
    EXPECT_EQ(show(zv::number_shape_by_expressions(c.text)), show(c.expected));
  }
}

// Texts over the bytes the forms are made of, and a few others: every one of up to four
// bytes, then random longer ones.
std::vector<std::string> generated_texts() {
  // Twelve bytes, so the texts of up to four bytes number 1 + 12 + 144 + 1728 + 20736 = 22621.
  const std::string alphabet = "01.-+eDd {}x";
  std::vector<std::string> texts = {""};
  for (size_t begin = 0, length = 1; length <= 4; ++length) {
    // Fixed before anything is appended, so that the loop extends just the texts of the previous
    // length.
    const size_t end = texts.size();
    for (size_t i = begin; i < end; ++i)
      for (char c : alphabet) texts.push_back(texts[i] + c);
    begin = end;
  }
  std::mt19937 random(20261224);
  std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
  std::uniform_int_distribution<int> length(5, 16);
  for (int i = 0; i < 20000; ++i) {
    std::string text;
    for (int n = length(random); n > 0; --n) text += alphabet[pick(random)];
    texts.push_back(text);
  }
  return texts;
}

TEST(NumberShape, OnePassAgreesWithTheExpressions) {
  int reported = 0;
  for (const std::string& text : generated_texts()) {
    const std::string fast = show(zv::number_shape(text.c_str()));
    const std::string slow = show(zv::number_shape_by_expressions(text.c_str()));
    // The counter goes up on every mismatch but only the first ten are printed; the check after
    // the loop still fails for the rest.
    if (fast != slow && reported++ < 10) ADD_FAILURE() << "'" << text << "': " << fast << " vs " << slow;
  }
  EXPECT_EQ(reported, 0);
}

// The whole reading, value for value: the fixed expressions go the one-pass way, a copy of
// them (another address) goes through the expression service.
TEST(NumberShape, ReadingGivesTheSameValueEitherWay) {
  const zv::NumberExpressions copy = zv::kNumberExpressions;
  std::vector<std::string> texts = {"2.5 {kg}", "-12", "99999999999", "1.5D-2 {LB}", "3{C}", "5 { KG }",
                                    "5 {}",     "1d3", "-.5e1",       "5 {NOSUCH}",  "1e400", "2 {BARG}"};
  const std::vector<std::string> generated = generated_texts();
  // The shortest texts come first: 1885 of up to three bytes, then 1115 of the four-byte ones.
  texts.insert(texts.end(), generated.begin(), generated.begin() + 3000);
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    zvtest::Val fast;
    zvtest::Val slow;
    zv::text_to_number(text.c_str(), fast.get(), zv::kNumberExpressions);
    zv::text_to_number(text.c_str(), slow.get(), copy);
    ASSERT_EQ(zvtest::bytes(*fast.get()), zvtest::bytes(*slow.get()));
  }
}

}  // namespace
