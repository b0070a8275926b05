// The signals of the process, the same for every display. Every signal whose
// default action would end the process is caught: a termination from outside
// is noted and wakes the one wait of the program, which ends the run in
// order; a fault gives back on the spot what the display took over (the
// undo actions below), then lets the signal kill the process as it would
// have. SIGPIPE is ignored: a write to a reader that went away fails instead.
#pragma once

namespace platform::posix::signals {

// Installs the handlers, once, before anything is taken over. A signal that
// was ignored when the program started stays ignored (nohup). False, with
// errno, when the wake-up pipe or the fault handlers' stack cannot be made.
bool install();

// Readable when a signal has arrived: every wait of the program watches it.
int wake_fd();
// Empties the wake-up pipe.
void drain();

// The termination signal that arrived first, 0 for none. It stays noted: the
// run is over once one has come.
int termination();
// Throws Interrupted when a termination signal has come.
void end_run_if_terminated();

// The notices a terminal acts on: SIGTSTP, SIGCONT and SIGWINCH are caught
// only while a terminal asks for them.
struct Notices {
  bool stop = false;
  bool resumed = false;
  bool resized = false;
};
void watch_notices();
void unwatch_notices();
// What arrived since the last call, each taken and cleared in one step.
Notices take_notices();
// Stops the process as SIGTSTP would have, and returns once it is continued.
void stop_process();
// From here on, a write to the terminal from the background goes through
// even where the terminal lets no job there write (`stty tostop`): a run
// ended from outside says its last words and ends, where a stop would wait
// for a continue that never comes.
void write_even_in_background();

// Something to put back at once when a fault kills the process. It runs in a
// signal handler: it may only make async-signal-safe calls.
using Undo = void (*)(void* context);

// At most this many at once: the program holds three (the terminal's
// session, two output files). One more is a fault of the program, and it
// ends there, saying so, before anything is left unprotected.
inline constexpr int kMostUndoActions = 8;

// An undo action for as long as the object lives. On a fault the actions
// run newest first.
class UndoOnFault {
 public:
  UndoOnFault(Undo undo, void* context);
  ~UndoOnFault();
  UndoOnFault(const UndoOnFault&) = delete;
  UndoOnFault& operator=(const UndoOnFault&) = delete;

 private:
  int m_entry;
};

}  // namespace platform::posix::signals
