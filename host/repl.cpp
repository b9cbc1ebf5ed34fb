// The interactive prompt: readline for editing, history and completion.
#include <fcntl.h>
#include <readline/history.h>
#include <readline/readline.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "builtins.h"
#include "lexer.h"
#include "lifecycle.h"
#include "parser.h"
#include "shell.h"
#include "units_cmd.h"

namespace zinsh {
namespace {

constexpr int kHistoryLines = 1000;

Interpreter* g_interp = nullptr;
std::vector<std::string> g_candidates;
bool g_fold_case = false;

std::vector<std::string> unit_names() {
  std::vector<std::string> out;
  for (int p = 0; p <= kLastPtypeCode; ++p) {
    for (int u = 1; u <= ptab_num_units[p]; ++u) {
      const char* name = zinuom_uom_name(p, u);
      if (name && *name) out.emplace_back(name);
    }
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::vector<std::string> ptype_names() {
  std::vector<std::string> out;
  for (int p = 0; p <= kLastPtypeCode; ++p) {
    const char* name = zinuom_ptype_name(p);
    if (name && *name) out.emplace_back(name);
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

bool has_prefix(const std::string& word, const char* prefix, bool fold_case) {
  size_t n = std::strlen(prefix);
  if (word.size() < n) return false;
  return fold_case ? strncasecmp(word.c_str(), prefix, n) == 0 : word.compare(0, n, prefix) == 0;
}

char* next_candidate(const char* text, int state) {
  static size_t i;
  if (state == 0) i = 0;
  while (i < g_candidates.size()) {
    const std::string& word = g_candidates[i++];
    if (has_prefix(word, text, g_fold_case)) return strdup(word.c_str());
  }
  return nullptr;
}

// The word of the current line that ends at end (a block's earlier lines are in the
// line buffer too, after a line end).
std::string word_before(int end) {
  int stop = end;
  while (stop > 0 && (rl_line_buffer[stop - 1] == ' ' || rl_line_buffer[stop - 1] == '\t')) --stop;
  int begin = stop;
  while (begin > 0 && std::strchr(" \t\n;", rl_line_buffer[begin - 1]) == nullptr) --begin;
  int line_begin = begin;
  while (line_begin > 0 && (rl_line_buffer[line_begin - 1] == ' ' || rl_line_buffer[line_begin - 1] == '\t')) {
    --line_begin;
  }
  // Only a statement's first word counts: "print units" has no property type after it.
  if (line_begin > 0 && !std::strchr("\n;", rl_line_buffer[line_begin - 1])) return {};
  return std::string(rl_line_buffer + begin, rl_line_buffer + stop);
}

// Units after '{' or '#', property types after units; otherwise statement words,
// built-ins, parameters and model names.
char** complete(const char* text, int start, int /*end*/) {
  rl_attempted_completion_over = 1;
  int i = start - 1;
  while (i >= 0 && (rl_line_buffer[i] == ' ' || rl_line_buffer[i] == '\t')) --i;
  char before = i >= 0 ? rl_line_buffer[i] : '\0';
  g_candidates.clear();
  if (before != '{' && before != '#' && i >= 0 && word_before(i + 1) == "units") {
    g_candidates = ptype_names();
    g_fold_case = true;
    rl_completion_append_character = ' ';
  } else if (before == '{' || before == '#') {
    g_candidates = unit_names();
    g_fold_case = true;
    rl_completion_append_character = before == '{' ? '}' : ' ';
  } else {
    g_fold_case = false;
    rl_completion_append_character = ' ';
    for (const char* w : keywords()) g_candidates.emplace_back(w);
    for (const char* w : kLogicals) g_candidates.emplace_back(w);
    for (const Builtin& b : builtins()) g_candidates.emplace_back(b.name);
    for (std::string& p : g_interp->scopes().names()) g_candidates.push_back(std::move(p));
    for (std::string& m : g_interp->model().names()) g_candidates.push_back(std::move(m));
    for (std::string& f : g_interp->function_names()) g_candidates.push_back(std::move(f));
  }
  return rl_completion_matches(text, next_candidate);
}

// Waits for a key, and gives up on the line when a signal arrives: readline's own read would
// be restarted after the handler, and the prompt would wait on through Ctrl-C or SIGTERM.
int read_key(FILE* in) {
  int fd = fileno(in);
  while (wait_for_input(fd)) {
    unsigned char c;
    ssize_t n = read(fd, &c, 1);
    if (n == 1) return c;
    if (n == 0 || errno != EINTR) return EOF;
  }
  if (received_signal() != 0) {
    // An empty line at EOF is what makes readline return, with null.
    rl_point = rl_end = rl_mark = 0;
    rl_line_buffer[0] = '\0';
  }
  return EOF;
}

std::string g_history_path;
int g_new_entries = 0;

// Appends only this session's entries, so two shells open at once both keep theirs; the file
// is then cut to the newest lines. Timestamps mark where each entry starts, which keeps the
// lines of a block together in one entry when the file is read again.
void save_history() {
  int count = std::min(g_new_entries, history_length);
  g_new_entries = 0;
  const char* path = g_history_path.c_str();
  if (count > 0) {
    int fd = open(path, O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (fd >= 0) close(fd);
    append_history(count, path);
  }
  history_truncate_file(path, kHistoryLines);
}

void remember(const std::string& block) {
  if (block.find_first_not_of(" \t\n") == std::string::npos) return;
  add_history(block.c_str());
  ++g_new_entries;
}

void report_dropped(const std::string& pending) {
  if (!pending.empty()) std::fprintf(stderr, "the unfinished block was dropped\n");
}

}  // namespace

void run_interactive(Interpreter& interp, const std::string& history_path) {
  g_interp = &interp;
  rl_readline_name = "zinsh";
  rl_attempted_completion_function = complete;
  // Names hold '.', '&', '_' and units '/', '-': none of them breaks a word.
  rl_basic_word_break_characters = const_cast<char*>(" \t\n\"'(),;=+*<>[]{}#^");
  // The shell's own handlers stay in place; readline would pass Ctrl-C on to them only
  // after the line, and keep waiting for keys after SIGTERM.
  rl_catch_signals = 0;
  rl_getc_function = read_key;
  using_history();
  stifle_history(kHistoryLines);
  history_comment_char = '#';
  history_write_timestamps = 1;
  g_history_path = history_path;
  g_new_entries = 0;
  read_history(history_path.c_str());
  set_exit_hook(save_history);

  std::printf("zinsh %s: type help for the language, Ctrl-D to leave\n", ZINVALUE_VERSION);
  std::string pending;
  int first_line = 1, line_no = 0;
  for (;;) {
    std::fflush(stdout);
    char* line = readline(pending.empty() ? "zinsh> " : "  ...> ");
    if (stop_requested(true)) {
      std::free(line);
      std::printf("\n");
      break;
    }
    if (received_signal() == SIGINT) {
      // Ctrl-C drops what was typed, and a block begun on earlier lines with it.
      std::free(line);
      clear_interrupt();
      std::printf("\n");
      std::fflush(stdout);
      report_dropped(pending);
      pending.clear();
      continue;
    }
    if (!line) {
      std::printf("\n");
      std::fflush(stdout);
      report_dropped(pending);
      break;
    }
    ++line_no;
    if (pending.empty()) first_line = line_no;
    pending += line;
    pending += '\n';
    std::free(line);
    ParseResult parsed;
    try {
      parsed = parse(pending,
                     [&interp](const std::string& name) { return interp.has_function(name); });
    } catch (const std::bad_alloc&) {
      report_out_of_memory("<interactive>");
      pending.clear();
      continue;
    }
    if (!parsed.ok && parsed.incomplete) continue;
    // A block comes back with the up arrow as it was typed, all its lines at once.
    remember(pending.substr(0, pending.size() - 1));
    // A recalled block is one entry of several lines: later lines count from its end.
    line_no = first_line + static_cast<int>(std::count(pending.begin(), pending.end(), '\n')) - 1;
    clear_interrupt();
    if (parsed.ok) {
      interp.run(parsed, "<interactive>", first_line);
    } else {
      std::fputs(error_line(ErrorKind::kSyntax, "<interactive>", first_line + parsed.line - 1,
                            parsed.column, parsed.message).c_str(),
                 stderr);
    }
    pending.clear();
    if (stop_requested(true) || interp.exit_requested()) break;
    if (g_interrupted) std::fprintf(stderr, "interrupted\n");
    clear_interrupt();
  }
  set_exit_hook(nullptr);
  save_history();
  clear_history();
  g_interp = nullptr;
}

}  // namespace zinsh
