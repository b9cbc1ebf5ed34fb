// Running sources: a script file, a text from the command line, standard input, or the
// interactive prompt.
#ifndef ZINSH_SHELL_H
#define ZINSH_SHELL_H

#include <string>
#include <string_view>

#include "interp.h"

namespace zinsh {

// Parses the whole text, then runs it. A syntax error is reported on standard error as
// "NAME:LINE:COLUMN: syntax error: ..." and nothing of the text runs; so is a heap exhausted
// while parsing, as "zinsh: NAME: out of memory". False on either.
bool run_text(Interpreter& interp, std::string_view text, const std::string& name);

// The whole file, bytes as they are; false with errno set when it cannot be read (a folder
// included). Throws std::bad_alloc when the heap cannot hold it.
bool read_file(const std::string& path, std::string& text);

// Reads and runs a script file; false (with a message) when it cannot be read or does not parse.
// One too large for the heap is reported as "zinsh: PATH: out of memory".
bool run_file(Interpreter& interp, const std::string& path);

// "zinsh: NAME: out of memory" on standard error, for the text of that name.
void report_out_of_memory(const std::string& name);

// The prompt on a terminal, with line editing, history in history_path and completion.
void run_interactive(Interpreter& interp, const std::string& history_path);

}  // namespace zinsh

#endif
