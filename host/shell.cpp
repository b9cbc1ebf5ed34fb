#include "shell.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <new>
#include <sstream>

#include "lexer.h"
#include "parser.h"

namespace zinsh {

void report_out_of_memory(const std::string& name) {
  std::fprintf(stderr, "zinsh: %s: out of memory\n", name.c_str());
}

bool run_text(Interpreter& interp, std::string_view text, const std::string& name) {
  ParseResult parsed;
  try {
    parsed = parse(text);
  } catch (const std::bad_alloc&) {
    // What was built of the tree is released on the way out; the script runs nothing, as
    // with a syntax error.
    report_out_of_memory(name);
    return false;
  }
  if (!parsed.ok) {
    std::fprintf(stderr, "%s:%d:%d: syntax error: %s\n", name.c_str(), parsed.line, parsed.column,
                 parsed.message.c_str());
    return false;
  }
  interp.run(parsed.statements, name);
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

bool run_file(Interpreter& interp, const std::string& path) {
  std::string text;
  if (path == "-") {
    try {
      std::ostringstream all;
      all << std::cin.rdbuf();
      text = std::move(all).str();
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
