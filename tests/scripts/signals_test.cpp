// zinsh stopped by a signal while a script writes: what was written before the signal is all
// in the file and on standard output, whole lines, and the exit status tells which signal.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// Writes records for ever; each is written to the file before it is printed.
constexpr char kScript[] =
    "F = openfile('out.txt')\n"
    "N = 0\n"
    "while N >= 0 do\n"
    "  N = N + 1\n"
    "  write F, 'record', N\n"
    "  print N\n"
    "end\n";

std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

// The number of lines when text is exactly `prefix` 1 .. n, each on a line of its own; -1
// for anything else (a line missing, cut or out of order).
long count_numbered_lines(const std::string& text, const std::string& prefix) {
  long n = 0;
  size_t at = 0;
  while (at < text.size()) {
    std::string expected = prefix + std::to_string(n + 1) + "\n";
    if (text.compare(at, expected.size(), expected) != 0) return -1;
    at += expected.size();
    ++n;
  }
  return n;
}

struct SignalCase {
  const char* name;
  int sig;
  int status;
};
void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

class ScriptSignal : public ::testing::TestWithParam<SignalCase> {};

TEST_P(ScriptSignal, FilesAndOutputHoldEveryLineWrittenBeforeIt) {
  const SignalCase& c = GetParam();
  fs::path dir = fs::temp_directory_path() / ("zinsh_signal_" + std::to_string(getpid()) + "_" + c.name);
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::ofstream(dir / "loop.zs") << kScript;

  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    int out = open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int in = open("/dev/null", O_RDONLY);
    if (out < 0 || in < 0) _exit(126);
    dup2(out, STDOUT_FILENO);
    dup2(in, STDIN_FILENO);
    // The test runner may have left the signal ignored or blocked; the shell starts as a
    // shell started from a terminal would.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    std::signal(c.sig, SIG_DFL);
    execl(ZINSH_PATH, "zinsh", "loop.zs", static_cast<char*>(nullptr));
    _exit(127);
  }

  // Signalled once a buffer of the file has reached the disk: the script is then midway
  // through a line of the file as often as not.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  std::error_code ec;
  while (fs::file_size(dir / "out.txt", ec) == 0 || ec) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the script wrote nothing";
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::string before = read_all(dir / "out.txt");
  ASSERT_EQ(kill(pid, c.sig), 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);

  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), c.status);
  std::string file = read_all(dir / "out.txt");
  EXPECT_EQ(file.compare(0, before.size(), before), 0) << "the file lost what it held before the signal";
  long records = count_numbered_lines(file, "record ");
  long printed = count_numbered_lines(read_all(dir / "stdout.txt"), "");
  EXPECT_GT(records, 0) << file.substr(file.size() > 200 ? file.size() - 200 : 0);
  // The script stops between two statements: the last record may have been written and not
  // yet printed, never the other way round.
  EXPECT_TRUE(printed == records || printed + 1 == records) << printed << " printed, " << records << " written";
  fs::remove_all(dir);
}

// A script read from standard input is waited for where SIGTERM ends the wait: the shell
// does not hang on an input that never ends.
TEST(StdinScript, SigtermWhileTheScriptIsStillComing) {
  int input[2];
  ASSERT_EQ(pipe(input), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    dup2(input[0], STDIN_FILENO);
    close(input[0]);
    close(input[1]);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execl(ZINSH_PATH, "zinsh", "-", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(input[0]);
  const char line[] = "print 1\n";
  ASSERT_EQ(write(input[1], line, sizeof line - 1), ssize_t(sizeof line - 1));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  int status = 0;
  pid_t reaped = 0;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while ((reaped = waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (reaped == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  close(input[1]);
  ASSERT_EQ(reaped, pid) << "still waiting for its script after SIGTERM";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 143);
}

INSTANTIATE_TEST_SUITE_P(Signals, ScriptSignal,
                         ::testing::Values(SignalCase{"SIGTERM", SIGTERM, 143},
                                           SignalCase{"SIGHUP", SIGHUP, 129},
                                           SignalCase{"SIGINT", SIGINT, 130}),
                         [](const ::testing::TestParamInfo<SignalCase>& param_info) { return std::string(param_info.param.name); });

}  // namespace
