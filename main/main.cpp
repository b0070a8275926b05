// The program's entry: reads the options, picks the display, runs the quiz.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "main/language.h"
#include "main/options.h"
#include "platform/posix/output_file.h"
#include "backends/headless/headless.h"
#include "backends/lines/lines_backend.h"
#include "platform/pixels/png_loader.h"
#include "platform/pixels/surface.h"
#include "platform/posix/posix_host.h"
#include "platform/posix/signals.h"
#include "platform/screen_dump.h"
#include "backends/terminal/terminal_backend.h"
#include "platform/translation.h"
#include "backends/window/window.h"
#include "quiz/quiz.h"

namespace {

// The name the program was started by, for its messages.
std::string program = "quiz";

using platform::EndCause;
using platform::filled_in;

// Every status, the ones before the run included, is decided from an ending.
int status_of(EndCause cause) { return platform::exit_status({cause}); }

// A line on standard error. A translated text is the words of a message,
// never a format, and what it and the C library say is shown as text.
void say(const std::string& line) { std::fputs(app::shown(line).c_str(), stderr); }

void say_failure(const std::string& message) { say(filled_in("%s: %s\n", {program, message})); }

int usage_error(const std::string& message) {
  say_failure(message);
  say(filled_in(_("Try '%s --help' for more information.\n"), {program}));
  return status_of(EndCause::bad_usage);
}

int cannot_write(const std::string& path, const std::string& reason) {
  say(filled_in(_("%s: cannot write %s: %s\n"), {program, app::shell_quoted(path), reason}));
  return status_of(EndCause::output_failed);
}

// --help and --version: a text that cannot be written whole (a full disk, a
// closed pipe) is a failure, as GNU programs report it.
int tell(const std::string& text) {
  if (std::fputs(app::shown(text).c_str(), stdout) >= 0 && std::fflush(stdout) == 0) {
    return status_of(EndCause::orderly);
  }
  say(filled_in(_("%s: write error: %s\n"), {program, std::strerror(errno)}));
  return status_of(EndCause::not_told);
}

// The graphics screen as it stood when the display was given back.
bool write_screenshot(platform::posix::OutputFile& file, platform::pixels::PngEncoder encode_png, const platform::Display& display) {
  std::string png;
  std::string error = _("cannot encode the PNG image");
  if (encode_png(platform::pixels::render(display), png) && file.commit(png, error)) return true;
  cannot_write(file.path(), error);
  return false;
}

// The files asked for, as far as they are open.
struct Outputs {
  std::unique_ptr<platform::posix::OutputFile> dump;
  std::unique_ptr<platform::posix::OutputFile> shot;
  platform::pixels::PngEncoder encode_png = nullptr;
};

// The end of every run that got as far as its signal handlers: the line on
// standard error, then the files, written from the picture.
int finish(const platform::Ending& ending, const platform::Display& picture, Outputs& outputs) {
  // `kill %1` of a job in the background: what is said from here on must
  // not stop it again.
  if (ending.cause == platform::EndCause::signal) platform::posix::signals::write_even_in_background();
  if (const auto message = platform::end_message(ending); !message.empty()) say_failure(message);
  // A file asked for and not written is a failure, whatever the quiz's own end.
  std::string error;
  bool written = true;
  if (outputs.dump && !outputs.dump->commit(platform::screen_dump(picture), error)) {
    cannot_write(outputs.dump->path(), error);
    written = false;
  }
  if (outputs.shot && !write_screenshot(*outputs.shot, outputs.encode_png, picture)) written = false;
  return written ? platform::exit_status(ending) : status_of(EndCause::output_failed);
}

// A termination that came while the display was opening ends the run as it
// would have later, whatever else failed meanwhile: its status, with the
// files written of the blank screen. None without one.
std::optional<int> ended_by_an_early_signal(Outputs& outputs) {
  const int signal = platform::posix::signals::termination();
  if (signal == 0) return std::nullopt;
  const platform::Display blank{platform::AdapterSetup{}};
  return finish(platform::ended_by_signal(signal), blank, outputs);
}

// An open that waited on a FIFO for its reader and was ended by a signal
// leaves that file out: the run goes on to the end that signal makes, which
// writes the other files.
bool cannot_open(const std::unique_ptr<platform::posix::OutputFile>& file) {
  return !file && platform::posix::signals::termination() == 0;
}

std::unique_ptr<platform::Backend> make_backend(const app::Options& options, std::string& error) {
  const platform::window::WindowStart window{options.full_screen, quiz::kHighlightColour};
  switch (options.display) {
    case app::DisplayChoice::automatic:
      // The terminal the program runs in comes first; without one, a window
      // on the desktop; without a desktop, no screen at all.
      if (platform::terminal::has_controlling_terminal()) {
        return platform::terminal::make_terminal_backend(error);
      }
      if (platform::window::is_built() && platform::window::has_graphical_session()) {
        return platform::window::make_window_backend(window, error);
      }
      // A terminal is there, and nothing is drawn on it: the user hears why.
      if (platform::terminal::given_a_terminal_not_its_own()) {
        say(filled_in(_("%s: playing headless: this terminal is not the program's controlling terminal "
                        "(setsid, su -c); choose a display with --display\n"),
                      {program}));
      }
      return platform::headless::make_headless_backend();
    case app::DisplayChoice::headless:
      return platform::headless::make_headless_backend();
    case app::DisplayChoice::terminal:
      return platform::terminal::make_terminal_backend(error);
    case app::DisplayChoice::lines:
      return platform::lines::make_lines_backend(error);
    case app::DisplayChoice::window:
      return platform::window::make_window_backend(window, error);
  }
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  platform::posix::hold_closed_standard_streams();
  app::speak_the_locale_language();
  program = app::program_name(argc > 0 ? argv[0] : nullptr);
  const auto parsed = app::parse_options(std::vector<std::string>(argv + std::min(argc, 1), argv + argc));
  if (const auto* error = std::get_if<app::UsageError>(&parsed)) return usage_error(error->message);
  const auto& options = std::get<app::Options>(parsed);
  switch (options.request) {
    case app::Request::help:
      return tell(app::help_text(program));
    case app::Request::version:
      return tell(app::version_text());
    case app::Request::play:
      break;
  }
  if (const auto error = app::check_output_files(options)) return usage_error(error->message);

  // Before anything is taken over: from here on, whatever signal ends the
  // process finds every end step to run.
  if (!platform::posix::signals::install()) {
    say(filled_in(_("%s: cannot watch for signals: %s\n"), {program, std::strerror(errno)}));
    return status_of(EndCause::no_signals);
  }

  std::string error;
  Outputs outputs;
  if (options.screen_dump) outputs.dump = platform::posix::OutputFile::create(*options.screen_dump, error);
  if (options.screen_dump && cannot_open(outputs.dump)) return cannot_write(*options.screen_dump, error);
  if (options.screenshot) outputs.shot = platform::posix::OutputFile::create(*options.screenshot, error);
  if (options.screenshot && cannot_open(outputs.shot)) return cannot_write(*options.screenshot, error);
  if (outputs.dump && outputs.shot && outputs.dump->same_file_as(*outputs.shot)) {
    return usage_error(app::same_file_message(*options.screenshot));
  }
  // Only a run that writes a screenshot loads the PNG writer.
  if (outputs.shot && !(outputs.encode_png = platform::pixels::load_png_encoder(error))) {
    return cannot_write(*options.screenshot, error);
  }

  auto backend = make_backend(options, error);
  if (!backend) {
    if (const auto status = ended_by_an_early_signal(outputs)) return *status;
    say_failure(error);
    return status_of(EndCause::no_display);
  }

  const platform::Ending ending = console::start_program(backend->machine(), quiz::run_quiz);

  // The picture as it stood at the end, kept while the back end gives the
  // display back: a terminal is itself again before anything is reported on it.
  platform::Display picture = backend->display();
  picture.attach(nullptr);
  backend.reset();
  return finish(ending, picture, outputs);
}
