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
  ParseResult parsed = parse(text);
  if (!parsed.ok) {
    std::fprintf(stderr, "%s:%d:%d: syntax error: %s\n", name.c_str(), parsed.line, parsed.column,
                 parsed.message.c_str());
    return false;
  }
  interp.run(parsed.statements, name);
  return true;
}

bool run_file(Interpreter& interp, const std::string& path) {
  std::ifstream in;
  if (path != "-") {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) errno = EISDIR;
    else in.open(path, std::ios::binary);
    if (!in.is_open()) {
      std::fprintf(stderr, "zinsh: cannot open %s: %s\n", path.c_str(), std::strerror(errno));
      return false;
    }
  }
  std::ostringstream text;
  text << (path == "-" ? std::cin.rdbuf() : in.rdbuf());
  return run_text(interp, text.str(), path == "-" ? "<stdin>" : path);
}

}  // namespace zinsh
