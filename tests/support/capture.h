// Test fixtures that capture what the library writes and restore what they change.
#ifndef ZV_TESTS_SUPPORT_CAPTURE_H
#define ZV_TESTS_SUPPORT_CAPTURE_H

#include <unistd.h>

#include <cstdio>
#include <string>

#include <zinvalue/services/zinpipe.h>

namespace zvtest {

// Redirects the process's standard error into a temporary file for the fixture's lifetime;
// text() reads what was written so far.
class StderrCapture {
 public:
  StderrCapture() {
    std::fflush(stderr);
    file_ = std::tmpfile();
    saved_fd_ = dup(fileno(stderr));
    dup2(fileno(file_), fileno(stderr));
  }
  ~StderrCapture() {
    std::fflush(stderr);
    dup2(saved_fd_, fileno(stderr));
    close(saved_fd_);
    std::fclose(file_);
  }
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;

  std::string text() {
    std::fflush(stderr);
    std::string out;
    long end = std::ftell(file_);
    std::fseek(file_, 0, SEEK_END);
    long size = std::ftell(file_);
    std::rewind(file_);
    out.resize(static_cast<size_t>(size));
    if (size > 0 && std::fread(out.data(), 1, out.size(), file_) != out.size()) out.clear();
    std::fseek(file_, end, SEEK_SET);
    return out;
  }

 private:
  std::FILE* file_ = nullptr;
  int saved_fd_ = -1;
};

// Points the history pipe at a memory pipe for the fixture's lifetime.
class HistoryCapture {
 public:
  HistoryCapture() : saved_(zinHisDev), memory_(zinpipe_create_memory()) { zinHisDev = memory_; }
  ~HistoryCapture() {
    zinHisDev = saved_;
    zindestroy(memory_);
  }
  HistoryCapture(const HistoryCapture&) = delete;
  HistoryCapture& operator=(const HistoryCapture&) = delete;

  std::string text() const { return zinpipe_memory_text(memory_); }
  void clear() { zinpipe_memory_clear(memory_); }
  zinpipe pipe() const { return memory_; }

 private:
  zinpipe saved_;
  zinpipe memory_;
};

}  // namespace zvtest

#endif
