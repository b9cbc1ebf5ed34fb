// The value library runs only beside a services library of its own version: a host linked
// with the two of one build runs, one that finds another services version aborts at load with
// one line naming both.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include <zinvalue/version.h>

extern char** environ;

namespace {

struct Outcome {
  std::string out;
  std::string err;
  int status = 0;
};

std::string contents(FILE* file) {
  std::string text;
  std::rewind(file);
  char buffer[512];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
  std::fclose(file);
  return text;
}

// Runs the program with its standard output and error into files of their own.
Outcome run(const char* program) {
  Outcome result;
  FILE* out = std::tmpfile();
  FILE* err = std::tmpfile();
  if (out == nullptr || err == nullptr) {
    ADD_FAILURE() << "no temporary file";
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fileno(out), STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, fileno(err), STDERR_FILENO);
  char* argv[] = {const_cast<char*>(program), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    ADD_FAILURE() << program << ": " << std::strerror(spawned);
  } else {
    while (waitpid(pid, &result.status, 0) < 0 && errno == EINTR) {
    }
  }
  result.out = contents(out);
  result.err = contents(err);
  return result;
}

TEST(Pairing, TheValueLibraryRunsOnlyBesideServicesOfItsVersion) {
  // The aborting host leaves no core file behind.
  const rlimit no_core = {0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  struct Row {
    const char* program;
    const std::string out;
    const std::string err;
    int signal;  // 0: exits with status 0
  };
  const Row rows[] = {
      {ZV_PAIRING_HOST, std::string("libzinvalue ") + ZINVALUE_VERSION + ", libzinservices " + ZINVALUE_VERSION + "\n",
       "", 0},
      {ZV_PAIRING_HOST_OTHER, "",
       std::string("zinvalue: libzinvalue ") + ZINVALUE_VERSION + " cannot run with libzinservices " +
           ZV_OTHER_SERVICES_VERSION + ": the two libraries must be of one version\n",
       SIGABRT},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.program);
    const Outcome got = run(row.program);
    EXPECT_EQ(got.out, row.out);
    EXPECT_EQ(got.err, row.err);
    if (row.signal == 0) {
      EXPECT_TRUE(WIFEXITED(got.status) && WEXITSTATUS(got.status) == 0) << "status " << got.status;
    } else {
      EXPECT_TRUE(WIFSIGNALED(got.status) && WTERMSIG(got.status) == row.signal) << "status " << got.status;
    }
  }
}

}  // namespace
