// zinsh: the script shell of the zinvalue library.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include <zinvalue/zinvalue.h>

#include "interp.h"
#include "lifecycle.h"
#include "model.h"
#include "shell.h"

namespace {

// finish() also gives 3, when output could not be written.
constexpr int kOk = 0, kScriptFailed = 1, kUsage = 2, kRuntimeError = 3;

const char kUsageText[] =
    "usage: zinsh [--strict] [--model FILE] [SCRIPT ...]\n"
    "       zinsh [--strict] [--model FILE] -c TEXT\n"
    "       zinsh [--strict] [--model FILE] -\n"
    "Runs scripts through the zinvalue library, in order; with no script and a terminal,\n"
    "reads statements at a prompt (history in ~/.zinsh_history).\n"
    "  --model FILE  the process model to answer from (default: the example compiled in)\n"
    "  --strict      end a script at its first runtime error\n"
    "  -c TEXT       run TEXT as a script\n"
    "  -             read the script from standard input\n"
    "  --help        show this text\n"
    "  --version     show the versions of the shell and of the library it runs on\n"
    "Exit status: 0; 1 when a script could not be read or has a syntax error; 2 for a wrong\n"
    "command line; 3 when a runtime error was reported; N after exit N.\n";

int usage_error(const std::string& message) {
  std::fprintf(stderr, "zinsh: %s\nTry 'zinsh --help'.\n", message.c_str());
  return kUsage;
}

// Scripts and -c texts share one list, so they run in the order of the command line.
struct Source {
  enum Kind { kFile, kText } kind;
  std::string text;  // path, "-" or the -c text
};

std::string history_path() {
  // With HOME unset or empty the history goes to the current directory.
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : ".") + "/.zinsh_history";
}

}  // namespace

// Reads the options, loads the model, runs the sources through one interpreter and leaves through
// finish(). The returns before the handlers are installed skip finish(), as no script has run by
// then.
int main(int argc, char** argv) {
  std::vector<Source> sources;
  const char* model_file = nullptr;
  bool strict = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--strict") {
      strict = true;
      continue;
    }
    // Acts at once, so options after it are not looked at, but a wrong one before it has already
    // ended the run.
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsageText, stdout);
      return kOk;
    }
    if (arg == "--version") {
      std::printf("zinsh %s (zinvalue library %s)\n", ZINVALUE_VERSION, zinvalue_version());
      return kOk;
    }
    if (arg == "--model" || arg == "-c") {
      if (i + 1 >= argc) return usage_error("option " + arg + " needs an argument");
      if (arg == "--model") {
        // A later --model replaces an earlier one, while each -c adds a source. Taking the
        // argument with ++i also lets it begin with '-'.
        model_file = argv[++i];
      } else {
        sources.push_back({Source::kText, argv[++i]});
      }
      continue;
    }
    // A lone "-" passes this test and becomes a kFile source, which run_file() gets under that
    // name.
    if (arg.size() > 1 && arg[0] == '-') return usage_error("unknown option '" + arg + "'");
    sources.push_back({Source::kFile, arg});
  }

  zinsh::Model model;
  std::string model_text, error;
  std::string model_name = model_file ? model_file : zinsh::kBuiltinModelName;
  try {
    if (model_file && !zinsh::read_file(model_file, model_text)) {
      std::fprintf(stderr, "zinsh: cannot open model %s: %s\n", model_file, std::strerror(errno));
      return kScriptFailed;
    }
    if (!model.load(model_file ? model_text : std::string(zinsh::kBuiltinModel), model_name, error)) {
      std::fprintf(stderr, "zinsh: %s\n", error.c_str());
      return kScriptFailed;
    }
  } catch (const std::bad_alloc&) {
    zinsh::report_out_of_memory(model_name);
    return kScriptFailed;
  }

  // Installed only once the model is loaded: from here on a signal is merely recorded, and
  // something has to test for it.
  zinsh::install_signal_handlers();
  // Made outside the try block, so the interpreter that writes to it is gone before it is
  // destroyed, after an exception too.
  zinpipe out = zinpipe_create_stream(stdout, "stdout");
  int status = kOk;
  try {
    zinsh::Interpreter interp(model, out);
    interp.set_strict(strict);
    // With no source, a terminal gets the prompt and anything else, such as a pipe, is read as the
    // script.
    if (sources.empty() && isatty(STDIN_FILENO)) {
      zinsh::run_interactive(interp, history_path());
    } else if (sources.empty()) {
      if (!zinsh::run_file(interp, "-")) status = kScriptFailed;
    }
    for (const Source& s : sources) {
      // Tested before each source, so Ctrl-C or an exit in one script keeps the following ones
      // from starting. A script that merely fails does not.
      if (zinsh::stop_requested(false) || interp.exit_requested()) break;
      bool ok = s.kind == Source::kText ? zinsh::run_text(interp, s.text, "-c")
                                        : zinsh::run_file(interp, s.text);
      if (!ok) status = kScriptFailed;
    }
    // At the prompt an error was seen as it happened; a script's run says so in its status.
    bool prompt = sources.empty() && isatty(STDIN_FILENO);
    // An unreadable script or a syntax error outranks a runtime error: if one script gives 1 and
    // the next reports a runtime error, the status stays 1. A status given to exit, 0 included,
    // replaces either; a negative exit_status() means there was none.
    if (status == kOk && !prompt && interp.runtime_errors() > 0) status = kRuntimeError;
    if (interp.exit_status() >= 0) status = interp.exit_status();
  } catch (const std::bad_alloc&) {
    // Whatever ran out of memory has been unwound; what the script wrote is still saved.
    std::fputs("zinsh: out of memory\n", stderr);
    status = kScriptFailed;
  }
  zindestroy(out);
  // The status can still change here: after SIGTERM, number 15, it becomes 143.
  return zinsh::finish(status);
}
