// The shell's one way out, in a child process each time (it runs once a process): the
// files a script opened are flushed and closed, the exit hook runs, and the status says
// which signal, if any, ended the run.
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <zinvalue/zinvalue.h>

#include "lifecycle.h"

namespace {

namespace fs = std::filesystem;

std::string g_marker_path;
void write_marker() { std::ofstream(g_marker_path) << "hook ran\n"; }

std::string read_all(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

TEST(Finish, ClosesFilesRunsTheHookAndNamesTheSignal) {
  const struct {
    const char* name;
    int sig;     // raised before finish; 0 for none
    int status;  // given to finish
    int exit;    // the process's status
  } cases[] = {
      {"normal end", 0, 0, 0},
      {"syntax error", 0, 1, 1},
      {"runtime error", 0, 3, 3},
      {"SIGTERM", SIGTERM, 0, 143},
      {"SIGHUP over an error", SIGHUP, 1, 129},
      {"Ctrl-C in a script", SIGINT, 0, 130},
  };
  fs::path dir = fs::temp_directory_path() / ("zinsh_finish_" + std::to_string(getpid()));
  fs::create_directories(dir);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path file = dir / "out.txt";
    g_marker_path = (dir / "marker.txt").string();
    fs::remove(file);
    fs::remove(g_marker_path);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      zinsh::install_signal_handlers();
      Value v;
      value_init(&v);
      value_assign_string(&v, strdup(file.c_str()));
      value_openfile(&v);
      if (v.type != VALUE_PIPE) _exit(90);
      // Short of a buffer: nothing reaches the file before the stream is flushed.
      zinprintf(v.pipe, "written before the end\n");
      zinsh::set_exit_hook(write_marker);
      if (c.sig != 0) raise(c.sig);
      int status = zinsh::finish(c.status);
      // Once finished, the way out stays the same.
      if (zinsh::finish(0) != status) _exit(91);
      _exit(status);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.exit);
    EXPECT_EQ(read_all(file), "written before the end\n");
    EXPECT_EQ(read_all(g_marker_path), "hook ran\n");
  }
  fs::remove_all(dir);
}

}  // namespace
