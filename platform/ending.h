// How the program ends. The entry reports the ends before a run (a bad
// option, an output file, no display); the back ends report what happened
// from outside (a signal, the window closed, the display gone, standard
// input unreadable); the console reports its own ends (orderly, an error
// report, a fatal error). Each becomes an exit status here, and only here.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/translation.h"

namespace platform {

enum class EndCause : std::uint8_t {
  orderly,        // B, Esc, the end of redirected input
  error_report,   // a run-time error was reported, or the start failed
  fatal_error,    // a fatal error of the program's own machinery
  window_closed,  // the user closed the window
  signal,         // a termination signal from outside; `number` is the signal
  display_gone,   // the terminal hung up, the desktop went away
  input_error,    // standard input could not be read; `number` is the errno, `detail` its reason
  unexpected,     // a failure nobody foresaw (an exception of the library)
  // Before or after the run, in the entry:
  bad_usage,      // a bad option or a bad pair of output files
  not_told,       // --help or --version could not be written
  no_signals,     // the watch for signals could not be set up
  no_display,     // the display chosen could not be started
  output_failed,  // an output file could not be created or written
};

struct Ending {
  EndCause cause = EndCause::orderly;
  int number = 0;
  std::string detail = {};  // what the failure said of itself, if anything
  bool operator==(const Ending&) const = default;
};

inline Ending ended_by_signal(int signal) { return {EndCause::signal, signal}; }
// The reason is read where the failure is: only the back ends that read
// standard input carry the system's messages.
inline Ending input_failed(int error_number) {
  return {EndCause::input_error, error_number, std::strerror(error_number)};
}

#if !defined(__cpp_exceptions)
// Ends the run where it stands, once its end steps have run: for a build that
// cannot unwind it (without C++ exceptions, as the page is). Its back end
// defines it.
[[noreturn]] void end_run_in_place(const Ending& ending);
#endif

// Exit statuses.
inline constexpr int kExitOrderly = 0;
inline constexpr int kExitError = 1;
inline constexpr int kExitUsage = 2;  // the command line, the set-up, the output files
inline constexpr int kExitBySignal = 128;  // plus the signal's number
inline constexpr int kExitFatal = 255;

// Every exit status and when the program gives it, in the words that --help
// shows; the manual page gives the same table.
struct ExitStatusRow {
  int status;
  std::string_view shown;  // "128+N" for the signals
  const char* when;  // marked for translation, translated where it is shown
};
inline constexpr std::array kExitStatuses = {
    ExitStatusRow{kExitOrderly, "0",
                  N_("B on the result screen, Esc during a question, the end of redirected input, or the window "
                  "closed")},
    ExitStatusRow{kExitError, "1",
                  N_("a run-time error report (for example a terminal that cannot show the screen), standard input "
                  "that cannot be read, or --help or --version not written")},
    ExitStatusRow{kExitUsage, "2",
                  N_("a bad option; a display, or the watch for signals, that cannot be set up (no terminal, no "
                  "desktop, too many open files, ...); or an output file that cannot be created or written")},
    ExitStatusRow{kExitBySignal, "128+N",
                  N_("ended by signal N from outside (SIGTERM, SIGINT, SIGHUP, SIGPWR, a real-time signal, ...; 129 "
                  "when the terminal or the desktop goes away)")},
    ExitStatusRow{kExitFatal, "255", N_("a fatal error of the program's own machinery, or an unexpected failure")},
};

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
