// The signals of a terminal session. The handlers only note what arrived and
// wake the session through a pipe; the session acts on them between polls.
// A crash signal is the exception: its handler gives the terminal back on
// the spot and lets the signal kill the process.
#pragma once

#include <termios.h>

#include <string_view>

namespace platform::terminal::signals {

struct Events {
  int termination = 0;  // SIGTERM, SIGINT, SIGQUIT or SIGHUP; 0 for none
  bool stop = false;    // SIGTSTP
  bool resumed = false; // SIGCONT
  bool resized = false; // SIGWINCH
};

// Installs the handlers. A crash writes `leave_canvas` to the terminal while
// the canvas is shown, and sets `original` again. False when the pipe cannot
// be made.
bool install(int terminal_fd, const termios& original, std::string_view leave_canvas);
// Puts back the handlers found at install.
void uninstall();

// Readable when a signal has arrived.
int wake_fd();
// What arrived since the last call; empties the pipe.
Events take_events();

// What a crash handler may still do to the terminal.
void set_canvas_shown(bool shown);
void set_terminal_gone();

// Stops the process as SIGTSTP would have, and returns once it is continued.
void stop_process();

}  // namespace platform::terminal::signals
