// The program's entry: reads the options, picks the display, runs the quiz.
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "console/console.h"
#include "main/options.h"
#include "main/output_file.h"
#include "platform/headless/headless.h"
#include "platform/pixels/png.h"
#include "platform/pixels/surface.h"
#include "platform/screen_dump.h"
#include "platform/terminal/terminal_backend.h"
#include "platform/window/window.h"
#include "quiz/quiz.h"

namespace {

constexpr char kVersion[] = "quiz 1.0.0\n";

int usage_error(const std::string& message) {
  std::fprintf(stderr, "quiz: %s\n%s", message.c_str(), app::kUsage);
  return platform::kExitUsage;
}

int cannot_write(const std::string& path, const std::string& reason) {
  std::fprintf(stderr, "quiz: cannot write '%s': %s\n", path.c_str(), reason.c_str());
  return platform::kExitUsage;
}

// The graphics screen as it stood when the display was given back.
bool write_screenshot(app::OutputFile& file, const platform::Display& display) {
  const auto png = platform::pixels::encode_png(platform::pixels::render(display));
  std::string error = "cannot encode the PNG image";
  if (png && file.commit(*png, error)) return true;
  cannot_write(file.path(), error);
  return false;
}

std::unique_ptr<platform::Backend> make_backend(app::DisplayChoice choice, std::string& error) {
  switch (choice) {
    case app::DisplayChoice::automatic:
      // The terminal the program runs in comes first; without one, a window
      // on the desktop; without a desktop, no screen at all.
      if (platform::terminal::has_controlling_terminal()) {
        return platform::terminal::make_terminal_backend(quiz::kHighlightColour, error);
      }
      if (platform::window::is_built() && platform::window::has_graphical_session()) return platform::window::make_window_backend(error);
      return platform::headless::make_headless_backend();
    case app::DisplayChoice::headless:
      return platform::headless::make_headless_backend();
    case app::DisplayChoice::terminal:
      return platform::terminal::make_terminal_backend(quiz::kHighlightColour, error);
    case app::DisplayChoice::window:
      return platform::window::make_window_backend(error);
  }
  return nullptr;
}

// Runs the quiz on the back end's machine, and tells how it ended. An
// exception that none of the program's own ends accounts for ends it too,
// with what it says in `detail`.
platform::Ending run_quiz_on(platform::Backend& backend, std::string& detail) {
  try {
    auto machine = backend.machine();
    console::start_program(machine, quiz::run_quiz);
  } catch (const platform::ProcessEnd& end) {
    return end.ending;
  } catch (const std::exception& failure) {
    detail = failure.what();
  } catch (...) {
  }
  return {platform::EndCause::unexpected};
}

}  // namespace

int main(int argc, char** argv) {
  const auto parsed = app::parse_options(std::vector<std::string>(argv + 1, argv + argc));
  if (const auto* error = std::get_if<app::UsageError>(&parsed)) return usage_error(error->message);
  const auto& options = std::get<app::Options>(parsed);
  if (options.help) {
    std::fputs(app::kUsage, stdout);
    return 0;
  }
  if (options.version) {
    std::fputs(kVersion, stdout);
    return 0;
  }

  std::string error;
  auto dump = options.screen_dump ? app::OutputFile::create(*options.screen_dump, error)
                                  : std::optional<app::OutputFile>{};
  if (options.screen_dump && !dump) return cannot_write(*options.screen_dump, error);
  auto shot = options.screenshot ? app::OutputFile::create(*options.screenshot, error)
                                 : std::optional<app::OutputFile>{};
  if (options.screenshot && !shot) return cannot_write(*options.screenshot, error);

  auto backend = make_backend(options.display, error);
  if (!backend) {
    std::fprintf(stderr, "quiz: %s\n", error.c_str());
    return platform::kExitUsage;
  }

  std::string detail;
  const platform::Ending ending = run_quiz_on(*backend, detail);

  // The picture as it stood at the end, kept while the back end gives the
  // display back: a terminal is itself again before anything is reported on it.
  platform::Display picture = backend->display();
  picture.attach(nullptr);
  backend.reset();

  int status = platform::exit_status(ending);
  if (const auto message = platform::end_message(ending); !message.empty()) {
    std::fprintf(stderr, "quiz: %s%s%s\n", message.c_str(), detail.empty() ? "" : ": ", detail.c_str());
  }
  // A file asked for and not written is a failure, whatever the quiz's own end.
  if (dump && !dump->commit(platform::screen_dump(picture), error)) status = cannot_write(dump->path(), error);
  if (shot && !write_screenshot(*shot, picture)) status = platform::kExitUsage;
  return status;
}
