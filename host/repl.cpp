// The interactive prompt: readline for editing, history and completion.
#include <readline/history.h>
#include <readline/readline.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "builtins.h"
#include "parser.h"
#include "shell.h"

namespace zinsh {
namespace {

constexpr int kHistoryLines = 1000;

Interpreter* g_interp = nullptr;
std::vector<std::string> g_candidates;
bool g_fold_case = false;

std::vector<std::string> unit_names() {
  std::vector<std::string> out;
  for (int p = 0; p <= 152; ++p) {
    for (int u = 1; u <= ptab_num_units[p]; ++u) {
      const char* name = zinuom_uom_name(p, u);
      if (name && *name) out.emplace_back(name);
    }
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

// Units after '{' or '#'; otherwise statement words, built-ins, parameters and model names.
char** complete(const char* text, int start, int /*end*/) {
  rl_attempted_completion_over = 1;
  int i = start - 1;
  while (i >= 0 && (rl_line_buffer[i] == ' ' || rl_line_buffer[i] == '\t')) --i;
  char before = i >= 0 ? rl_line_buffer[i] : '\0';
  g_candidates.clear();
  if (before == '{' || before == '#') {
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

void on_interrupt(int) { g_interrupted = 1; }

}  // namespace

void run_interactive(Interpreter& interp, const std::string& history_path) {
  g_interp = &interp;
  rl_readline_name = "zinsh";
  rl_attempted_completion_function = complete;
  // Names hold '.', '&', '_' and units '/', '-': none of them breaks a word.
  rl_basic_word_break_characters = const_cast<char*>(" \t\n\"'(),;=+*<>[]{}#^");
  using_history();
  stifle_history(kHistoryLines);
  read_history(history_path.c_str());
  struct sigaction action = {};
  action.sa_handler = on_interrupt;
  sigaction(SIGINT, &action, nullptr);

  std::printf("zinsh %s: type help for the language, Ctrl-D to leave\n", ZINVALUE_VERSION);
  std::string pending;
  int first_line = 1, line_no = 0;
  for (;;) {
    std::fflush(stdout);
    char* line = readline(pending.empty() ? "zinsh> " : "  ...> ");
    if (!line) {
      std::printf("\n");
      break;
    }
    ++line_no;
    if (pending.empty()) first_line = line_no;
    if (*line) add_history(line);
    pending += line;
    pending += '\n';
    std::free(line);
    ParseResult parsed =
        parse(pending, [&interp](const std::string& name) { return interp.has_function(name); });
    if (!parsed.ok && parsed.incomplete) continue;
    g_interrupted = 0;
    if (parsed.ok) {
      interp.run(parsed, "<interactive>", first_line);
    } else {
      std::fprintf(stderr, "<interactive>:%d:%d: syntax error: %s\n",
                   first_line + parsed.line - 1, parsed.column, parsed.message.c_str());
    }
    if (g_interrupted) std::fprintf(stderr, "interrupted\n");
    pending.clear();
    if (interp.exit_requested()) break;
  }
  write_history(history_path.c_str());
  history_truncate_file(history_path.c_str(), kHistoryLines);
  clear_history();
  g_interp = nullptr;
}

}  // namespace zinsh
