// zinsh on script lines of many megabytes, with its address space limited: a line parses
// within 50 bytes of memory for each of its bytes, and a heap too small for the parse is
// reported as out of memory with exit status 1, never an abort.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#define ZINSH_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZINSH_UNDER_ASAN 1
#endif
#endif

namespace {

namespace fs = std::filesystem;

constexpr size_t kMegabyte = 1000 * 1000;
// What the shell takes before it reads a script: its code, the libraries, the model. About
// 8 MB in a debug build; the rest of the allowance is the parse's.
constexpr size_t kStartAllowance = 16 * 1024 * 1024;
constexpr size_t kBytesPerScriptByte = 50;

struct Outcome {
  int status = -1;  // exit status; -1 when ended by a signal
  std::string err;
};

// Runs zinsh on the script with its address space limited to limit bytes.
Outcome run_limited(const fs::path& script, size_t limit) {
  fs::path err_path = script.string() + ".err";
  Outcome run;
  pid_t pid = fork();
  if (pid == 0) {
    rlimit r{limit, limit};
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int null = open("/dev/null", O_RDWR);
    if (err < 0 || null < 0 || setrlimit(RLIMIT_AS, &r) != 0) _exit(126);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    execl(ZINSH_PATH, "zinsh", script.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  if (pid < 0) return run;
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
  std::ifstream in(err_path);
  std::stringstream all;
  all << in.rdbuf();
  run.err = all.str();
  return run;
}

// A line of `bytes` bytes: head, then item repeated (joined by sep), then tail.
std::string long_line(const std::string& head, const std::string& item, const std::string& sep,
                      const std::string& tail, size_t bytes) {
  std::string line = head;
  line.reserve(bytes + item.size() + tail.size());
  line += item;
  while (line.size() + sep.size() + item.size() + tail.size() < bytes) {
    line += sep;
    line += item;
  }
  line += tail;
  return line;
}

class LongLines : public ::testing::Test {
 protected:
  void SetUp() override {
#ifdef ZINSH_UNDER_ASAN
    GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit allows";
#endif
    dir_ = fs::temp_directory_path() / ("zinsh_memory_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }
  fs::path write(const std::string& name, const std::string& text) {
    fs::path path = dir_ / name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  fs::path dir_;
};

// Each line is followed by a second, unfinished one: the whole text is parsed, then the
// syntax error stops it, so what is measured is the parse alone.
TEST_F(LongLines, ParseInFiftyBytesAByte) {
  const struct {
    const char* name;
    std::string line;
  } cases[] = {
      {"string", long_line("X = '", "abcdefghij", "", "'", 10 * kMegabyte)},
      {"comment", long_line("-- ", "a comment ", "", "", 10 * kMegabyte)},
      {"strings", long_line("X = [", "'ab'", ",", "]", 10 * kMegabyte)},
      // The densest lists: an item for every two bytes. Smaller, for the time a debug build
      // takes over millions of items; the bound is per byte all the same.
      {"numbers", long_line("X = [", "1", ",", "]", 2 * kMegabyte)},
      {"identifiers", long_line("X = [", "A", ",", "]", 2 * kMegabyte)},
      {"mixed", long_line("X = [", "1, 'two', THREE.T, -4.5", ", ", "]", 2 * kMegabyte)},
      {"nested", long_line("X = [", "[1,2]", ",", "]", 2 * kMegabyte)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path script = write(std::string(c.name) + ".zs", c.line + "\nprint (");
    Outcome run = run_limited(script, kStartAllowance + kBytesPerScriptByte * c.line.size());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, script.string() + ":2:8: syntax error: expected an expression, found end of input\n");
  }
}

TEST_F(LongLines, HeapTooSmallForTheParseIsOutOfMemory) {
  // Ten megabytes of numbers take far more than 40 MB to parse, and the text itself fits.
  fs::path script = write("numbers.zs", long_line("X = [", "1", ",", "]", 10 * kMegabyte) + "\n");
  Outcome run = run_limited(script, 40 * 1024 * 1024);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "zinsh: " + script.string() + ": out of memory\n");
}

}  // namespace
