#include "shell.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>

#include "lexer.h"
#include "lifecycle.h"
#include "parser.h"

namespace zinsh {

void report_out_of_memory(const std::string& name) {
  std::fprintf(stderr, "zinsh: %s: out of memory\n", name.c_str());
}

bool run_text(Interpreter& interp, std::string_view text, const std::string& name) {
  ParseResult parsed;
  try {
    parsed = parse(text, [&interp](const std::string& function) { return interp.has_function(function); });
  } catch (const std::bad_alloc&) {
    // What was built of the tree is released on the way out; the script runs nothing, as
    // with a syntax error.
    report_out_of_memory(name);
    return false;
  }
  if (!parsed.ok) {
    std::fputs(error_line(ErrorKind::kSyntax, name, parsed.line, parsed.column, parsed.message).c_str(),
               stderr);
    return false;
  }
  interp.run(parsed, name);
  return true;
}

bool read_file(const std::string& path, std::string& text) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    errno = EISDIR;
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in.is_open()) return false;
  std::ostringstream all;
  all << in.rdbuf();
  if (in.bad()) {
    errno = EIO;
    return false;
  }
  text = all.str();
  return true;
}

namespace {

// All of fd, waiting where a signal can end the wait; false on a signal or a failed read.
bool read_input(int fd, std::string& text) {
  char buffer[65536];
  for (;;) {
    if (!wait_for_input(fd)) return false;
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n == 0) return true;
    if (n > 0) text.append(buffer, static_cast<size_t>(n));
    else if (errno != EINTR) return false;
  }
}

}  // namespace

bool run_file(Interpreter& interp, const std::string& path) {
  std::string text;
  if (path == "-") {
    try {
      if (!read_input(STDIN_FILENO, text)) {
        // A signal ends the shell, which says nothing more of the script it was reading.
        if (received_signal() == 0) {
          std::fprintf(stderr, "zinsh: cannot read standard input: %s\n", std::strerror(errno));
        }
        return false;
      }
    } catch (const std::bad_alloc&) {
      report_out_of_memory("<stdin>");
      return false;
    }
    return run_text(interp, text, "<stdin>");
  }
  bool read = false;
  try {
    read = read_file(path, text);
  } catch (const std::bad_alloc&) {
    report_out_of_memory(path);
    return false;
  }
  if (!read) {
    std::fprintf(stderr, "zinsh: cannot open %s: %s\n", path.c_str(), std::strerror(errno));
    return false;
  }
  return run_text(interp, text, path);
}

}  // namespace zinsh
