// How a run ends. The back ends report what happened from outside (a signal,
// the window closed, the display gone, standard input unreadable); the
// console reports its own ends (orderly, an error report, a fatal error).
// Each becomes an exit status and a message here, and only here.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

enum class EndCause : std::uint8_t {
  orderly,        // B, Esc, the end of redirected input
  error_report,   // a run-time error was reported, or the start failed
  fatal_error,    // a fatal error of the program's own machinery
  window_closed,  // the user closed the window
  signal,         // a termination signal from outside; `number` is the signal
  display_gone,   // the terminal hung up, the desktop went away
  input_error,    // standard input could not be read; `number` is the errno
  unexpected,     // a failure nobody foresaw (an exception of the library)
};

struct Ending {
  EndCause cause = EndCause::orderly;
  int number = 0;
  std::string detail = {};  // what an unexpected failure said of itself, if anything
  bool operator==(const Ending&) const = default;
};

inline Ending ended_by_signal(int signal) { return {EndCause::signal, signal}; }
inline Ending input_failed(int error_number) { return {EndCause::input_error, error_number}; }

// Exit statuses, as the README documents them.
inline constexpr int kExitOrderly = 0;
inline constexpr int kExitError = 1;
inline constexpr int kExitUsage = 2;  // a bad option, no such display, an output file not written
inline constexpr int kExitBySignal = 128;  // plus the signal's number
inline constexpr int kExitFatal = 255;

int exit_status(const Ending& ending);
// The one line for standard error, without the program's name; empty when
// the end needs no words.
std::string end_message(const Ending& ending);

// Thrown by a back end wherever the program waits, when something from
// outside ends the run. The console's start catches it, runs the end steps
// and returns the ending.
struct Interrupted {
  Ending ending;
};

}  // namespace platform
