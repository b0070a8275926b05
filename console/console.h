// The console: screen and text output, the number format, keyboard polling,
// and the program's start and end, on whatever machine the platform provides.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "console/source_location.h"
#include "console/text.h"
#include "platform/machine.h"

namespace console {

// A single-precision value: every counter of the quiz is one.
using Number = float;

enum class LineEnd : bool { none, yes };

// ---- Screen and text output ----------------------------------------------

// The one graphics mode: 640 x 480 in 16 colours, a grid of 80 x 30 cells.
inline constexpr int kGraphicsMode = 12;

// Raise error 5 when they cannot be carried out; the report names the
// caller's line.
void set_screen_mode(int mode, SourceLocation where = SourceLocation::current());
void set_color(int colour, SourceLocation where = SourceLocation::current());
void locate(int row, int column, SourceLocation where = SourceLocation::current());
void clear_screen();
void print_text(const Text& text, LineEnd line_end);

// The 16 colours of the graphics mode, as 6-bit colour registers.
extern const platform::Palette kPalette16;

// ---- Numbers ---------------------------------------------------------------

// The sign position ("-" or a blank) and up to 7 significant digits.
Text format_number(Number value);
// The formatted number and one blank, as one item at the cursor.
void print_number(Number value);

// ---- Keyboard --------------------------------------------------------------

// The next typed key: empty when none waits, one byte for a character key,
// byte 0 and the extended code for an extended key.
Text poll_key();

// ---- Start and end ---------------------------------------------------------

// The program's main routine; a callable, so that it can carry its context.
using MainRoutine = std::function<void()>;

// Takes over the machine, then runs the main routine, which never returns:
// the program ends through end_program or an error ending, or from outside
// (platform::Interrupted, thrown where the program waits). Every end runs the
// end steps, gives the machine back to the caller and returns how the run
// ended; so does a failure nobody foresaw, as EndCause::unexpected, without
// the end steps.
#if defined(__cpp_exceptions)
platform::Ending start_program(platform::Machine machine, const MainRoutine& main_routine);
#else
// Built without C++ exceptions (the page), a run cannot unwind to its start:
// each end runs the end steps where it comes, and the back end ends the run
// there (platform::end_run_in_place).
[[noreturn]] void start_program(platform::Machine machine, const MainRoutine& main_routine);
#endif

// The run-time errors the program can report, and their messages. A number
// without a message (any other from 1 to 255) is reported as "Unprintable error".
enum class ErrorNumber : std::uint8_t {
  illegal_function_call = 5,
  overflow = 6,
  out_of_memory = 7,
  division_by_zero = 11,
  out_of_string_space = 14,
};
struct ErrorMessage {
  ErrorNumber number;
  const char* text;
};
inline constexpr std::array kErrorMessages = {
    ErrorMessage{ErrorNumber::illegal_function_call, "Illegal function call"},
    ErrorMessage{ErrorNumber::overflow, "Overflow"},
    ErrorMessage{ErrorNumber::out_of_memory, "Out of memory"},
    ErrorMessage{ErrorNumber::division_by_zero, "Division by zero"},
    ErrorMessage{ErrorNumber::out_of_string_space, "Out of string space"},
};
Text error_message(ErrorNumber number);

[[noreturn]] void end_program();
[[noreturn]] void end_with_error(ErrorNumber number,
                                 SourceLocation where = SourceLocation::current());

enum class FatalCode { stack_overflow, floating_point_not_loaded, integer_divide_by_zero };
[[noreturn]] void end_with_fatal_error(FatalCode code);

// The display state found at start, given back at the end.
struct StartState {
  int display_mode = 0;  // 0 for a text mode, else the graphics mode number
  // The adapter's number for that mode, which also tells its colour setting.
  int bios_mode = platform::bios_mode::kText80;
  int columns = 80;
  int rows = 25;
  int active_page = 0;
  int visible_page = 0;
  platform::CursorShape cursor_shape;
  bool break_checking = false;
  bool input_is_console = true;
  bool output_is_console = true;
};
// The run's own: only while a start lasts.
const StartState& start_state();

}  // namespace console
