// Fuzzes the shell's parser and interpreter: every input is a script, parsed and run by one
// interpreter over the built-in example model, with its output in a memory pipe. Whatever
// the script says, the shell must report it and go on, never crash or leak. Each run has a
// time budget: loops stop as the shell's interrupt stops them. Scripts that open files are
// skipped, so that the fuzzer writes nothing.
//   cmake --preset fuzz && cmake --build build/fuzz --target shell_fuzz
//   build/fuzz/fuzz/shell_fuzz fuzz/corpus/shell
#include <sanitizer/common_interface_defs.h>
#include <sys/time.h>
#include <unistd.h>

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "interp.h"
#include "model.h"
#include "shell.h"

namespace {

zinsh::Model* g_model = nullptr;

void on_budget_spent(int) { zinsh::g_interrupted = 1; }

// Stops the script's loops once its time is up.
class Budget {
 public:
  Budget() {
    zinsh::g_interrupted = 0;
    itimerval t{};
    t.it_value.tv_usec = 50 * 1000;
    setitimer(ITIMER_REAL, &t, nullptr);
  }
  ~Budget() {
    itimerval off{};
    setitimer(ITIMER_REAL, &off, nullptr);
    zinsh::g_interrupted = 0;
  }
};

}  // namespace

// The shell reports every syntax error on standard error; the fuzzer runs with that closed
// (-close_fd_mask=2, added here), and the sanitizers report on a copy kept open.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<intptr_t>(dup(2))));
  static std::vector<char*> args(*argv, *argv + *argc);
  static char close_stderr[] = "-close_fd_mask=2";
  args.insert(args.begin() + 1, close_stderr);
  args.push_back(nullptr);
  *argc = static_cast<int>(args.size()) - 1;
  *argv = args.data();
  struct sigaction budget_spent {};
  budget_spent.sa_handler = on_budget_spent;
  budget_spent.sa_flags = SA_RESTART;
  sigaction(SIGALRM, &budget_spent, nullptr);
  zinHisDev = zinpipe_create_memory();
  g_model = new zinsh::Model;
  std::string error;
  if (!g_model->load(std::string(zinsh::kBuiltinModel), zinsh::kBuiltinModelName, error)) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  const std::string_view script(reinterpret_cast<const char*>(data), size);
  if (script.find("open") != std::string_view::npos || script.find("OPEN") != std::string_view::npos) return 0;
  zinpipe out = zinpipe_create_memory();
  {
    Budget budget;
    zinsh::Interpreter interp(*g_model, out);
    zinsh::run_text(interp, script, "fuzz");
  }
  zindestroy(out);
  zinpipe_memory_clear(zinHisDev);
  return 0;
}
