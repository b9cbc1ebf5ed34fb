// help lists the operators from the operator table: every row in one entry, in the table's
// order, and help of each operator's text finds the entry that tells of it.
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zinvalue/zinvalue.h>

#include "interp.h"
#include "model.h"
#include "operators.h"
#include "shell.h"

namespace {

class Help : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(model_.load(zinsh::kBuiltinModel, zinsh::kBuiltinModelName, error)) << error;
  }
  void TearDown() override { zindestroy(out_); }

  // What help TOPIC prints, line by line.
  std::vector<std::string> help(const std::string& topic) {
    zinsh::Interpreter interp(model_, out_);
    zinpipe_memory_clear(out_);
    EXPECT_TRUE(zinsh::run_text(interp, topic.empty() ? "help\n" : "help " + topic + "\n", "t"));
    std::vector<std::string> lines;
    std::istringstream text(zinpipe_memory_text(out_));
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    EXPECT_EQ(interp.runtime_errors(), 0);
    return lines;
  }

  zinsh::Model model_;
  zinpipe out_ = zinpipe_create_memory();
};

std::vector<std::string> words_of(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// The line the listing shows for an entry of help TOPIC (syntax, "  description", example).
std::string listed(const std::vector<std::string>& entry) {
  if (entry.size() != 3) return "no entry";
  std::string syntax = entry[0];
  if (syntax.size() < 34) syntax.resize(34, ' ');
  return "  " + syntax + " " + entry[1].substr(2);
}

bool is_placeholder(const std::string& word) {
  for (const char* p : {"x", "y", "low", "high", "UNIT", "'UNIT'"}) {
    if (word == p) return true;
  }
  return false;
}

TEST_F(Help, ListsEveryOperatorOnceInTheTablesOrder) {
  std::vector<std::string> lines = help("");
  auto from = std::find(lines.begin(), lines.end(), "Operators, loosest first:");
  ASSERT_NE(from, lines.end());
  auto to = std::find_if(from, lines.end(),
                         [](const std::string& l) { return l.rfind("Built-in functions", 0) == 0; });
  ASSERT_NE(to, lines.end());
  std::vector<std::string> section(from + 1, to);
  // What the operators take closes the section: literals and references, no operators.
  ASSERT_GE(section.size(), 2u);
  EXPECT_EQ(section[section.size() - 2], listed(help("TRUE")));
  EXPECT_EQ(section[section.size() - 1], listed(help("&")));
  section.resize(section.size() - 2);
  // Each line is the entry that help of its first operator shows. The words of the lines
  // are the operators' texts, or stand for an operand, and give every row of the table
  // once, in its order.
  std::vector<std::string> written;
  for (const std::string& line : section) {
    SCOPED_TRACE(line);
    std::vector<std::string> words = words_of(line);
    auto op = std::find_if(words.begin(), words.end(), [](const std::string& w) { return !is_placeholder(w); });
    ASSERT_NE(op, words.end());
    std::vector<std::string> entry = help(*op);
    EXPECT_EQ(line, listed(entry));
    for (const std::string& w : words_of(entry.at(0))) {
      if (!is_placeholder(w)) written.push_back(w);
    }
  }
  std::vector<std::string> rows;
  for (const zinsh::Operator& row : zinsh::kOperators) rows.emplace_back(row.text);
  EXPECT_EQ(written, rows);
}

TEST_F(Help, FindsEachOperatorByItsText) {
  for (const zinsh::Operator& row : zinsh::kOperators) {
    SCOPED_TRACE(row.text);
    std::vector<std::string> entry = help(row.text);
    ASSERT_EQ(entry.size(), 3u);
    std::vector<std::string> words = words_of(entry[0]);
    EXPECT_NE(std::find(words.begin(), words.end(), row.text), words.end()) << entry[0];
    EXPECT_EQ(entry[2].rfind("  example: ", 0), 0u) << entry[2];
  }
}

}  // namespace
