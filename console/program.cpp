// The program's start and its ways out.
#include <array>
#include <chrono>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "console/internal.h"

namespace console {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kModuleName = "quiz    ";  // the program's name in an 8-character field
constexpr std::string_view kPrompt = "Hit any key to return to system";
constexpr std::string_view kNoCoprocessorEntry = "NO87=";
constexpr auto kPromptPause = std::chrono::milliseconds(500);

// The fatal errors' reports, one row per FatalCode in its order.
struct FatalReport {
  FatalCode code;
  std::string_view number, text;
};
constexpr std::array kFatalReports = {
    FatalReport{FatalCode::stack_overflow, "R6000", "- stack overflow"},
    FatalReport{FatalCode::floating_point_not_loaded, "R6002", "- floating point not loaded"},
    FatalReport{FatalCode::integer_divide_by_zero, "R6003", "- integer divide by 0"},
};
constexpr bool in_code_order(const auto& table) {
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (static_cast<std::size_t>(table[i].code) != i) return false;
  }
  return true;
}
static_assert(in_code_order(kFatalReports), "kFatalReports is indexed by FatalCode");

using internal::machine;
using internal::run;

void write_output(std::string_view bytes) { machine().host.write_output(bytes); }

// Floating point is always the processor's own here; what stays of the
// coprocessor switch is its message: the entry's value, when it has one,
// before any other output.
void announce_no_coprocessor_entry() {
  for (const auto& entry : machine().host.environment()) {
    std::string_view e(entry);
    if (!e.starts_with(kNoCoprocessorEntry)) continue;
    auto value = e.substr(kNoCoprocessorEntry.size());
    value.remove_prefix(std::min(value.find_first_not_of(' '), value.size()));
    if (!value.empty()) {
      write_output(value);
      write_output(kLineEnd);
    }
    return;
  }
}

// A cursor whose first line lies below its last (a hidden one too) is kept as
// a one-line underline.
platform::CursorShape recordable(platform::CursorShape shape, const platform::DisplayStatus& status) {
  if (shape.first_line <= shape.last_line) return shape;
  const bool mono_25_rows = status.mode == platform::bios_mode::kMonochrome && status.rows == 25;
  const std::uint8_t line = mono_25_rows ? 12 : 7;
  return {line, line};
}

// The screen modes the program can show, by the adapter's number: the text
// modes are screen mode 0.
struct ShownMode {
  int bios_mode;
  int display_mode;
};
constexpr std::array kShownGraphicsModes = {
    ShownMode{platform::bios_mode::kVga11, 11},
    ShownMode{platform::bios_mode::kVga12, kGraphicsMode},
    ShownMode{platform::bios_mode::kVga13, 13},
};

// The screen mode of an adapter mode; none for one the program cannot show.
std::optional<int> display_mode_of(int bios_mode) {
  if (platform::is_text_mode(bios_mode)) return 0;
  for (const auto& shown : kShownGraphicsModes) {
    if (shown.bios_mode == bios_mode) return shown.display_mode;
  }
  return std::nullopt;
}

void record_display() {
  auto& start = run().start;
  const auto status = machine().display.status();
  start.active_page = status.active_page;
  start.visible_page = status.visible_page;
  if (const auto display_mode = display_mode_of(status.mode)) {
    start.bios_mode = status.mode;
    start.display_mode = *display_mode;
    start.columns = status.columns;
    start.rows = status.rows;
  } else {
    // A mode the program cannot draw in: it is set to the colour text mode
    // at the first output.
    start.bios_mode = platform::bios_mode::kText80;
    start.display_mode = 0;
    start.columns = 80;
    start.rows = 25;
  }
  start.cursor_shape = recordable(status.cursor, status);
}

void take_break_checking() {
  run().start.break_checking = machine().host.break_checking();
  machine().host.set_break_checking(false);
  run().break_checking_taken = true;
}

void give_back_break_checking() {
  if (run().break_checking_taken) machine().host.set_break_checking(run().start.break_checking);
}

void prompt_for_a_key() {
  auto& keyboard = machine().keyboard;
  write_output(kLineEnd);
  write_output(kPrompt);
  machine().host.pause(kPromptPause);
  keyboard.discard_keys();  // only a key pressed after the pause ends the wait
  keyboard.wait_key();
  write_output(kLineEnd);
}

void set_start_mode(platform::Display& display) {
  const auto& start = run().start;
  if (start.display_mode == 0) {
    display.set_text_mode(start.bios_mode, start.rows);
  } else if (start.display_mode == kGraphicsMode) {
    display.set_mode12();
  } else {
    display.set_other_graphics_mode(start.bios_mode);
  }
}

void give_back_display() {
  const auto& start = run().start;
  auto& display = machine().display;
  const auto now = display.status();
  const bool same_mode = now.mode == start.bios_mode && now.columns == start.columns &&
                         now.rows == start.rows;
  if (!same_mode) set_start_mode(display);
  display.set_pages(start.active_page, start.visible_page);
  if (start.display_mode == 0) display.set_cursor_shape(start.cursor_shape);
  internal::screen_given_back(start);
}

// Whether an end waits at the prompt: only after an error report, and only
// when someone at the console can answer it.
enum class Prompt : bool { never, after_report };

// How one of the program's own ends stops the run, once its report is out.
struct Stop {
  platform::Ending ending;
  Prompt prompt = Prompt::never;
};

// The prompt after a report. Whatever ends the run from outside during it
// ends the prompt, and the rest of the end steps still run; closing the
// window answers it, as a key would.
void prompt_after_report(Stop& how) {
#if defined(__cpp_exceptions)
  try {
    prompt_for_a_key();
  } catch (const platform::Interrupted& from_outside) {
    if (from_outside.ending.cause != platform::EndCause::window_closed) how.ending = from_outside.ending;
  }
#else
  (void)how;  // nothing ends a run from outside where nothing can unwind it
  prompt_for_a_key();
#endif
}

// The end steps that every way out shares after its report.
platform::Ending run_end_steps(Stop how) {
  const auto& start = run().start;
  if (how.prompt == Prompt::after_report && start.input_is_console && start.output_is_console) {
    prompt_after_report(how);
  }
  if (internal::screen_used()) give_back_display();
  give_back_break_checking();
  return how.ending;
}

// The run unwinds to its start, which runs the end steps. A build without
// C++ exceptions (the page) cannot unwind it: the end steps run where the
// end comes, and the back end ends the run there.
[[noreturn]] void stop(platform::EndCause cause, Prompt prompt = Prompt::never) {
#if defined(__cpp_exceptions)
  throw Stop{{cause}, prompt};
#else
  platform::end_run_in_place(run_end_steps({{cause}, prompt}));
#endif
}

// Four upper-case hexadecimal digits, as a PC shows an address. Written out
// by hand: the page would otherwise carry the whole of printf for it.
std::string hex4(unsigned value) {
  std::string digits(4, '0');
  for (auto digit = digits.rbegin(); digit != digits.rend(); ++digit, value >>= 4) *digit = "0123456789ABCDEF"[value & 0xF];
  return digits;
}

// Stable from run to run for the same call site: the file's name hashed into
// the segment, the line as the offset.
std::string location_of(const SourceLocation& where) {
  std::string_view file = where.file_name();
  if (const auto slash = file.rfind('/'); slash != std::string_view::npos) file.remove_prefix(slash + 1);
  std::uint32_t hash = 2166136261u;  // FNV-1a
  for (const char c : file) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  const unsigned segment = (hash ^ (hash >> 16)) & 0xFFFF;
  return hex4(segment) + ':' + hex4(where.line() & 0xFFFF);
}

void take_over() {
  auto& start = run().start;
  announce_no_coprocessor_entry();
  record_display();
  internal::reset_screen(start);
  start.input_is_console = machine().host.input_is_console();
  start.output_is_console = machine().host.output_is_console();
  take_break_checking();
}

#if defined(__cpp_exceptions)
[[noreturn]] void end_with_startup_failure(std::string_view message) {
  write_output(kLineEnd);
  write_output(message);
  write_output(kLineEnd);
  stop(platform::EndCause::error_report);
}

[[noreturn]] void take_over_and_run(const MainRoutine& main_routine) {
  try {
    take_over();
  } catch (const std::bad_alloc&) {
    end_with_startup_failure("Out of memory");
  }
  try {
    main_routine();
  } catch (const std::bad_alloc&) {
    end_with_error(ErrorNumber::out_of_string_space);
  }
  end_program();  // the main routine never returns; should it, the end is orderly
}

// Runs until one of the ends stops the run: the program's own, or one from
// outside (a signal, the display gone, an input that cannot be read), which
// has no prompt, since no one is there to answer it.
Stop run_until_stopped(const MainRoutine& main_routine) {
  try {
    take_over_and_run(main_routine);
  } catch (const Stop& how) {
    return how;
  } catch (const platform::Interrupted& from_outside) {
    return {from_outside.ending};
  }
}
#endif

}  // namespace

internal::CurrentRun::CurrentRun(platform::Machine machine) : m_run(machine) { the_run = &m_run; }
internal::CurrentRun::~CurrentRun() { the_run = nullptr; }

const StartState& start_state() { return run().start; }

Text error_message(ErrorNumber number) {
  for (const auto& entry : kErrorMessages) {
    if (entry.number == number) return entry.text;
  }
  return "Unprintable error";
}

#if defined(__cpp_exceptions)
platform::Ending start_program(platform::Machine machine, const MainRoutine& main_routine) {
  const internal::CurrentRun current(machine);
  try {
    return run_end_steps(run_until_stopped(main_routine));
  } catch (const std::exception& failure) {
    return {platform::EndCause::unexpected, 0, failure.what()};
  } catch (...) {
    return {platform::EndCause::unexpected};
  }
}
#else
// Without exceptions, memory that runs out is no report: the program stops at
// once, where the allocation fails.
void start_program(platform::Machine machine, const MainRoutine& main_routine) {
  const internal::CurrentRun current(machine);
  take_over();
  main_routine();
  end_program();
}
#endif

void end_program() { stop(platform::EndCause::orderly); }

void end_with_error(ErrorNumber number, SourceLocation where) {
  write_output(kLineEnd);
  write_output(error_message(number));
  write_output(" in module ");
  write_output(kModuleName);
  write_output(" at address ");
  write_output(location_of(where));
  write_output(kLineEnd);
  stop(platform::EndCause::error_report, Prompt::after_report);
}

void end_with_fatal_error(FatalCode code) {
  const auto& fatal = kFatalReports[static_cast<std::size_t>(code)];
  write_output(kLineEnd);
  write_output("run-time error ");
  write_output(fatal.number);
  write_output(kLineEnd);
  write_output(fatal.text);
  write_output(kLineEnd);
  stop(platform::EndCause::fatal_error);
}

}  // namespace console
