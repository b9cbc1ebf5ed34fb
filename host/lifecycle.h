// How the shell ends: on its own, at quit or exit, or on a signal. Whatever the way, the files
// a script opened and standard output are flushed and closed on the main thread, and the
// history of the prompt is saved; the signal handlers only record what arrived.
#ifndef ZINSH_LIFECYCLE_H
#define ZINSH_LIFECYCLE_H

namespace zinsh {

// Handlers for SIGINT, SIGTERM and SIGHUP that record the signal and set g_interrupted, so
// running loops and blocks stop at their next step. Writes are restarted after a handler
// runs, so a signal never cuts a line in a file.
void install_signal_handlers();

// The last of those signals that arrived, or 0.
int received_signal();
// Forgets an interrupt (SIGINT), as the prompt does once it has dropped what it was doing;
// SIGTERM and SIGHUP are never forgotten.
void clear_interrupt();
// True once the shell is to end: SIGTERM or SIGHUP, or SIGINT when prompt_owns_interrupt
// is false (a script run from the command line ends on Ctrl-C).
bool stop_requested(bool prompt_owns_interrupt);

// Waits until fd has bytes to read or is at its end: true then, false when one of the
// shell's signals arrived first (or the wait failed). Reads are restarted after a signal,
// so whatever waits for input waits here, where a signal always ends the wait; none is
// missed between the test of the flags and the wait.
bool wait_for_input(int fd);

// Called by finish() before the files are closed; the prompt saves its history here. One
// hook at a time; null removes it.
void set_exit_hook(void (*hook)());

// The one way out: runs the exit hook, closes every file the library opened for the script,
// flushes standard output, and returns the status the process is to exit with: status, or
// 128 + the signal's number when a signal ended the run, or 3 when standard output could not
// be written (reported once on standard error). Safe to call more than once.
int finish(int status);

// finish(status), then the process ends with what it returned. For quit and exit, which end
// the shell from inside a running script.
[[noreturn]] void exit_shell(int status);

}  // namespace zinsh

#endif
