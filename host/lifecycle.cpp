#include "lifecycle.h"

#include <poll.h>
#include <signal.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <zinvalue/zinvalue.h>

#include "interp.h"

namespace zinsh {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kWriteFailed = 3;

volatile std::sig_atomic_t g_signal = 0;
volatile std::sig_atomic_t g_stop = 0;  // SIGTERM or SIGHUP: never cleared
void (*g_exit_hook)() = nullptr;
bool g_finished = false;
int g_final_status = 0;

// Only flags: stdio, the heap and the library are the main thread's, which looks at these
// at the next step of a loop or block and then leaves through finish().
extern "C" void on_signal(int sig) {
  g_signal = sig;
  if (sig != SIGINT) g_stop = sig;
  g_interrupted = 1;
}

}  // namespace

void install_signal_handlers() {
  struct sigaction action = {};
  action.sa_handler = on_signal;
  // A write interrupted half-way would otherwise fail with EINTR and stdio would drop the
  // rest of its buffer. Waiting for a key is not restarted: the prompt polls, which a signal
  // always interrupts.
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  for (int sig : kSignals) sigaddset(&action.sa_mask, sig);
  for (int sig : kSignals) sigaction(sig, &action, nullptr);
}

int received_signal() { return g_stop ? g_stop : g_signal; }

void clear_interrupt() {
  if (g_stop) return;
  g_signal = 0;
  g_interrupted = 0;
}

bool stop_requested(bool prompt_owns_interrupt) {
  return g_stop != 0 || (!prompt_owns_interrupt && g_signal == SIGINT);
}

bool wait_for_input(int fd) {
  sigset_t blocked, waiting;
  sigemptyset(&blocked);
  for (int sig : kSignals) sigaddset(&blocked, sig);
  sigprocmask(SIG_BLOCK, &blocked, &waiting);
  for (int sig : kSignals) sigdelset(&waiting, sig);
  bool ready = false;
  for (;;) {
    if (received_signal() != 0) break;
    pollfd p{fd, POLLIN, 0};
    int n = ppoll(&p, 1, nullptr, &waiting);
    if (n > 0) {
      ready = true;
      break;
    }
    if (n < 0 && errno != EINTR) break;
  }
  sigprocmask(SIG_UNBLOCK, &blocked, nullptr);
  return ready;
}

void set_exit_hook(void (*hook)()) { g_exit_hook = hook; }

int finish(int status) {
  if (g_finished) return g_final_status;
  g_finished = true;
  if (void (*hook)() = g_exit_hook) {
    g_exit_hook = nullptr;
    hook();
  }
  // A file whose last bytes or close failed is told by the library on the history pipe:
  // caught here, so that the loss shows in the exit status as well.
  zinpipe history = zinHisDev;
  zinpipe caught = zinpipe_create_memory();
  if (caught) zinHisDev = caught;
  value_close_all_files_opened_by_zinvalue();
  zinHisDev = history;
  bool file_lost = caught && zinpipe_memory_size(caught) != 0;
  if (file_lost) {
    zinwrite(history, zinpipe_memory_text(caught), zinpipe_memory_size(caught));
    if (status < kWriteFailed) status = kWriteFailed;
  }
  if (caught) zindestroy(caught);
  errno = 0;
  bool lost = std::fflush(stdout) != 0 || std::ferror(stdout);
  // A failed print has been reported as the runtime error it is (status 3); this catches
  // what the last buffer of a run could not write.
  if (lost && status < kWriteFailed) {
    std::fprintf(stderr, "zinsh: cannot write standard output: %s\n",
                 std::strerror(errno ? errno : EIO));
    status = kWriteFailed;
  }
  int sig = received_signal();
  if (g_stop || sig == SIGINT) status = 128 + sig;
  g_final_status = status;
  return status;
}

void exit_shell(int status) { std::exit(finish(status)); }

}  // namespace zinsh
