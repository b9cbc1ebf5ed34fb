#include "shell.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "lexer.h"
#include "parser.h"

namespace zinsh {

bool run_text(Interpreter& interp, std::string_view text, const std::string& name) {
  ParseResult parsed =
      parse(text, [&interp](const std::string& name) { return interp.has_function(name); });
  if (!parsed.ok) {
    std::fprintf(stderr, "%s:%d:%d: syntax error: %s\n", name.c_str(), parsed.line, parsed.column,
                 parsed.message.c_str());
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

bool run_file(Interpreter& interp, const std::string& path) {
  std::string text;
  if (path == "-") {
    std::ostringstream all;
    all << std::cin.rdbuf();
    return run_text(interp, all.str(), "<stdin>");
  }
  if (!read_file(path, text)) {
    std::fprintf(stderr, "zinsh: cannot open %s: %s\n", path.c_str(), std::strerror(errno));
    return false;
  }
  return run_text(interp, text, path);
}

}  // namespace zinsh
