// zinsh at a terminal: a session driven through a pseudo-terminal, as a user types it.
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace {

class Terminal {
 public:
  explicit Terminal(const std::string& home) {
    pid_ = forkpty(&fd_, nullptr, nullptr, nullptr);
    if (pid_ == 0) {
      setenv("HOME", home.c_str(), 1);
      setenv("TERM", "dumb", 1);
      setenv("INPUTRC", "/dev/null", 1);
      execl(ZINSH_PATH, "zinsh", static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~Terminal() {
    if (fd_ >= 0) close(fd_);
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool started() const { return pid_ > 0; }

  void type(const std::string& keys) { ASSERT_EQ(write(fd_, keys.data(), keys.size()), ssize_t(keys.size())); }

  // Reads until text appears after what earlier waits consumed; false after a few seconds.
  bool expect(const std::string& text) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    for (;;) {
      size_t at = seen_.find(text, consumed_);
      if (at != std::string::npos) {
        consumed_ = at + text.size();
        return true;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char buf[4096];
      ssize_t n = read(fd_, buf, sizeof buf);
      if (n <= 0) return false;
      seen_.append(buf, static_cast<size_t>(n));
    }
  }
  const std::string& seen() const { return seen_; }

  // Reads what is left until the shell closes the terminal, so it never blocks writing,
  // then reaps it; -1 when it has not ended within the deadline (it is then killed).
  int exit_status() {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 100) > 0) {
        char buf[4096];
        ssize_t n = read(fd_, buf, sizeof buf);
        if (n <= 0) break;  // EIO once the shell has gone
        seen_.append(buf, static_cast<size_t>(n));
      }
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        reaped_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
    }
    int status = 0;
    for (int i = 0; i < 50 && !reaped_; ++i) {
      if (waitpid(pid_, &status, WNOHANG) == pid_) reaped_ = true;
      else usleep(100000);
    }
    if (!reaped_) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  int fd_ = -1;
  bool reaped_ = false;
  std::string seen_;
  size_t consumed_ = 0;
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

}  // namespace
