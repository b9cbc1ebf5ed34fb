// The language at the prompt: runtime errors reported with the line of the session and the
// prompt going on, a mistyped word's short error, the script's functions completed, Ctrl-C
// ending a long loop, exit with a status.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "support/terminal.h"

namespace {

using zv_test::Terminal;

class Prompt : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = std::filesystem::temp_directory_path() / ("zinsh_prompt_" + std::to_string(getpid()));
    std::filesystem::create_directories(home_);
  }
  void TearDown() override { std::filesystem::remove_all(home_); }
  std::string home_;
};

TEST_F(Prompt, ErrorsFunctionsInterruptAndExit) {
  Terminal t(home_);
  ASSERT_TRUE(t.started());
  auto at_prompt = [&t](const char* prompt = "zinsh> ") { return t.expect(prompt); };

  // A runtime error names the line of the session; the prompt goes on.
  ASSERT_TRUE(at_prompt()) << t.seen();
  t.type("print 1 / 0\r");
  EXPECT_TRUE(t.expect("<interactive>:1:9: error: 1 / 0: division by zero\r\n")) << t.seen();
  ASSERT_TRUE(at_prompt()) << t.seen();
  t.type("FEED.T = 'hot'\r");
  EXPECT_TRUE(t.expect("<interactive>:2:8: error: FEED.T = 'hot': FEED.T is TEMPERATURE, not a string"))
      << t.seen();

  // A lower-case word that is no statement gets a short error, not the parameter table's.
  ASSERT_TRUE(at_prompt()) << t.seen();
  t.type("quti\r");
  EXPECT_TRUE(t.expect("<interactive>:3:1: syntax error: unknown statement 'quti'\r\n")) << t.seen();

  // A function typed over several lines is completed by Tab afterwards.
  ASSERT_TRUE(at_prompt()) << t.seen();
  t.type("function SQUARE_OF(X)\r");
  ASSERT_TRUE(at_prompt("  ...> ")) << t.seen();
  t.type("return X * X\r");
  ASSERT_TRUE(at_prompt("  ...> ")) << t.seen();
  t.type("end\r");
  ASSERT_TRUE(at_prompt()) << t.seen();
  t.type("print SQUARE_\t(7)\r");
  EXPECT_TRUE(t.expect("49\r\n")) << t.seen();

  // Ctrl-C ends a loop over a range of 10^9 and the session goes on.
  ASSERT_TRUE(at_prompt()) << t.seen();
  t.type("for I in 1 .. 1000000000 do N = I end\r");
  usleep(300 * 1000);
  t.type("\x03");
  EXPECT_TRUE(t.expect("interrupted")) << t.seen();
  ASSERT_TRUE(at_prompt()) << t.seen();
  t.type("print N > 1\r");
  EXPECT_TRUE(t.expect("TRUE\r\n")) << t.seen();

  ASSERT_TRUE(at_prompt()) << t.seen();
  t.type("exit 5\r");
  EXPECT_EQ(t.exit_status(), 5) << t.seen();
}

}  // namespace
