// zinsh at a terminal: a session driven through a pseudo-terminal, as a user types it.
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "support/terminal.h"

namespace {

using zv_test::Terminal;

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

// A fresh home for the shell's history, removed when the test ends.
class Home {
 public:
  explicit Home(const std::string& name)
      : path_(std::filesystem::temp_directory_path() / (name + "_" + std::to_string(getpid()))) {
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~Home() { std::filesystem::remove_all(path_); }
  const std::string& path() const { return path_; }
  std::string history() const { return read_file(path_ + "/.zinsh_history"); }

 private:
  std::string path_;
};

TEST(Interactive, LineHistoryCompletionBlocksAndErrors) {
  std::string home = std::filesystem::temp_directory_path() / ("zinsh_pty_" + std::to_string(getpid()));
  std::filesystem::create_directories(home);
  {
    Terminal t(home);
    ASSERT_TRUE(t.started());
    // Keys are typed only once the shell asks for them: readline may drop what arrives
    // while it prepares the terminal.
    auto at_prompt = [&t](const char* prompt = "zinsh> ") { return t.expect(prompt); };

    ASSERT_TRUE(at_prompt()) << t.seen();
    t.type("print 20 {C} # F\r");
    EXPECT_TRUE(t.expect("68 {F}\r\n")) << t.seen();

    // The up arrow brings the line back; Enter runs it again.
    ASSERT_TRUE(at_prompt()) << t.seen();
    t.type("\x1b[A");
    EXPECT_TRUE(t.expect("print 20 {C} # F")) << t.seen();
    t.type("\r");
    EXPECT_TRUE(t.expect("68 {F}\r\n")) << t.seen();

    // Tab completes a unit name after '{' and closes the brace.
    ASSERT_TRUE(at_prompt()) << t.seen();
    t.type("print 2 {lto\t\r");
    EXPECT_TRUE(t.expect("2 {LTON}\r\n")) << t.seen();

    // An unfinished block asks for more; the block runs once it is closed.
    ASSERT_TRUE(at_prompt()) << t.seen();
    t.type("if FEED.T > 20 {C} then\r");
    ASSERT_TRUE(at_prompt("  ...> ")) << t.seen();
    t.type("print 'warm'\r");
    ASSERT_TRUE(at_prompt("  ...> ")) << t.seen();
    t.type("end\r");
    EXPECT_TRUE(t.expect("warm\r\n")) << t.seen();

    // A syntax error is reported and the session goes on.
    ASSERT_TRUE(at_prompt()) << t.seen();
    t.type("print 1 +\r");
    EXPECT_TRUE(t.expect("<interactive>:7:10: syntax error: expected an expression, found end of line"))
        << t.seen();
    ASSERT_TRUE(at_prompt()) << t.seen();
    t.type("print 'still here'\r");
    EXPECT_TRUE(t.expect("still here\r\n")) << t.seen();

    ASSERT_TRUE(at_prompt()) << t.seen();
    t.type("\x04");
    EXPECT_EQ(t.exit_status(), 0) << t.seen();
  }
  std::ifstream history(home + "/.zinsh_history");
  std::stringstream lines;
  lines << history.rdbuf();
  EXPECT_NE(lines.str().find("print 20 {C} # F\n"), std::string::npos) << lines.str();
  EXPECT_NE(lines.str().find("print 'still here'\n"), std::string::npos) << lines.str();
  std::filesystem::remove_all(home);
}

TEST(Interactive, ContinuationPromptBlocksAndPropertyTypes) {
  Home home("zinsh_pty_blocks");
  {
    Terminal t(home.path());
    ASSERT_TRUE(t.started());
    auto at_prompt = [&t](const char* prompt = "zinsh> ") { return t.expect(prompt); };

    // Ctrl-C at a continuation prompt drops the whole block, lines typed before included.
    ASSERT_TRUE(at_prompt()) << t.seen();
    t.type("if 1 == 1 then\r");
    ASSERT_TRUE(at_prompt("  ...> ")) << t.seen();
    t.type("print 'dropped'\r");
    ASSERT_TRUE(at_prompt("  ...> ")) << t.seen();
    t.type("print 'half typ");
    ASSERT_TRUE(t.expect("half typ")) << t.seen();
    t.type("\x03");
    EXPECT_TRUE(t.expect("the unfinished block was dropped\r\n")) << t.seen();
    ASSERT_TRUE(at_prompt()) << t.seen();
    t.type("print 'after'\r");
    EXPECT_TRUE(t.expect("after\r\n")) << t.seen();
    EXPECT_EQ(t.count("dropped\r\n"), 1u) << t.seen();  // the message's, never the print's

    // At the first prompt Ctrl-C drops the line alone, with nothing to say.
    ASSERT_TRUE(at_prompt()) << t.seen();
    t.type("print 'never run'");
    ASSERT_TRUE(t.expect("never run'")) << t.seen();
    t.type("\x03");
    ASSERT_TRUE(at_prompt()) << t.seen();
    t.type("print 'next'\r");
    EXPECT_TRUE(t.expect("next\r\n")) << t.seen();
    EXPECT_EQ(t.count("never run\r\n"), 0u) << t.seen();
    EXPECT_EQ(t.count("the unfinished block was dropped"), 1u) << t.seen();

    // Ctrl-C stops a running loop, and the rest of the entry; the prompt goes on.
    ASSERT_TRUE(at_prompt()) << t.seen();
    t.type("N = 0; while N >= 0 do N = N + 1 end; print 'not reached'\r");
    ASSERT_TRUE(t.expect("print 'not reached'")) << t.seen();
    usleep(100000);
    t.type("\x03");
    EXPECT_TRUE(t.expect("interrupted\r\n")) << t.seen();
    ASSERT_TRUE(at_prompt()) << t.seen();
    t.type("print N > 0\r");
    EXPECT_TRUE(t.expect("TRUE\r\n")) << t.seen();
    EXPECT_EQ(t.count("not reached\r\n"), 0u) << t.seen();
    // So does Ctrl-C a for loop whose rounds run nothing but the loop's own assignment.
    ASSERT_TRUE(at_prompt()) << t.seen();
    t.type("for I in 1 .. 2000000000 do end; print 'never reached'\r");
    ASSERT_TRUE(t.expect("print 'never reached'")) << t.seen();
    usleep(100000);
    t.type("\x03");
    EXPECT_TRUE(t.expect("interrupted\r\n")) << t.seen();
    EXPECT_EQ(t.count("never reached\r\n"), 0u) << t.seen();

    // A block is one history entry: one up arrow brings all of it back, and it runs again.
    ASSERT_TRUE(at_prompt()) << t.seen();
    t.type("do\r");
    ASSERT_TRUE(at_prompt("  ...> ")) << t.seen();
    t.type("print 'in ' // 'block'\r");
    ASSERT_TRUE(at_prompt("  ...> ")) << t.seen();
    t.type("end\r");
    EXPECT_TRUE(t.expect("in block\r\n")) << t.seen();
    ASSERT_TRUE(at_prompt()) << t.seen();
    t.type("\x1b[A\r");
    EXPECT_TRUE(t.expect("in block\r\n")) << t.seen();
    EXPECT_EQ(t.count("in block\r\n"), 2u) << t.seen();

    // Tab after units completes a property type, in any case.
    ASSERT_TRUE(at_prompt()) << t.seen();
    t.type("units temperature_d\t\r");
    EXPECT_TRUE(t.expect("TEMPERATURE_DIFFERENCE:")) << t.seen();

    // Ctrl-D at a continuation prompt says the block is dropped, then leaves.
    ASSERT_TRUE(at_prompt()) << t.seen();
    t.type("while 2 == 2 do\r");
    ASSERT_TRUE(at_prompt("  ...> ")) << t.seen();
    t.type("\x04");
    EXPECT_TRUE(t.expect("the unfinished block was dropped\r\n")) << t.seen();
    EXPECT_EQ(t.exit_status(), 0) << t.seen();
  }
  std::string history = home.history();
  EXPECT_NE(history.find("\ndo\nprint 'in ' // 'block'\nend\n"), std::string::npos) << history;
  EXPECT_EQ(history.find("dropped"), std::string::npos) << history;
  EXPECT_EQ(history.find("never run"), std::string::npos) << history;
  EXPECT_EQ(history.find("2 == 2"), std::string::npos) << history;

  // The block read back from the file is still one entry.
  Terminal again(home.path());
  ASSERT_TRUE(again.started());
  ASSERT_TRUE(again.expect("zinsh> ")) << again.seen();
  again.type("\x1b[A\x1b[A\r");
  EXPECT_TRUE(again.expect("in block\r\n")) << again.seen();
  ASSERT_TRUE(again.expect("zinsh> ")) << again.seen();
  again.type("\x04");
  EXPECT_EQ(again.exit_status(), 0) << again.seen();
}

TEST(Interactive, TwoShellsAtOnceBothKeepTheirLines) {
  Home home("zinsh_pty_two");
  { std::ofstream(home.path() + "/.zinsh_history") << "print 'from before'\n"; }
  Terminal a(home.path()), b(home.path());
  ASSERT_TRUE(a.started());
  ASSERT_TRUE(b.started());
  ASSERT_TRUE(a.expect("zinsh> ")) << a.seen();
  ASSERT_TRUE(b.expect("zinsh> ")) << b.seen();
  a.type("print 'from a'\r");
  EXPECT_TRUE(a.expect("from a\r\n")) << a.seen();
  b.type("print 'from b'\r");
  EXPECT_TRUE(b.expect("from b\r\n")) << b.seen();
  ASSERT_TRUE(a.expect("zinsh> ")) << a.seen();
  ASSERT_TRUE(b.expect("zinsh> ")) << b.seen();
  b.type("\x04");
  EXPECT_EQ(b.exit_status(), 0) << b.seen();
  a.type("\x04");
  EXPECT_EQ(a.exit_status(), 0) << a.seen();
  std::string history = home.history();
  for (const char* line : {"print 'from before'\n", "print 'from a'\n", "print 'from b'\n"}) {
    EXPECT_NE(history.find(line), std::string::npos) << line << " is lost:\n" << history;
  }
  EXPECT_LT(history.find("print 'from b'"), history.find("print 'from a'")) << history;
}

// SIGTERM and SIGHUP at the prompt end the shell as a signal would, with the history saved.
TEST(Interactive, SignalAtThePromptSavesHistory) {
  const struct {
    int sig;
    int status;
  } cases[] = {{SIGTERM, 143}, {SIGHUP, 129}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sig);
    Home home("zinsh_pty_signal");
    Terminal t(home.path());
    ASSERT_TRUE(t.started());
    ASSERT_TRUE(t.expect("zinsh> ")) << t.seen();
    t.type("print 'kept'\r");
    EXPECT_TRUE(t.expect("kept\r\n")) << t.seen();
    ASSERT_TRUE(t.expect("zinsh> ")) << t.seen();
    t.signal(c.sig);
    EXPECT_EQ(t.exit_status(), c.status) << t.seen();
    EXPECT_NE(home.history().find("print 'kept'\n"), std::string::npos) << home.history();
  }
}

}  // namespace
