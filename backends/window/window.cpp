// The window module's back end: SDL started for the session's desktop, the
// window opened, and the keyboard, the host and the watcher wired to it.
#include <SDL.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string_view>

#include "backends/window/desktop.h"
#include "backends/window/module.h"
#include "backends/window/screen.h"
#include "backends/window/environment.h"
#include "backends/window/watcher.h"
#include "backends/window/window_keyboard.h"
#include "platform/translation.h"

namespace platform::window {

namespace {

// SDL, for as long as the back end lives: its end also ends what the start
// took on for itself (the desktop's message bus among them), even after a
// start that failed.
struct Sdl {
  Sdl() = default;
  Sdl(const Sdl&) = delete;
  Sdl& operator=(const Sdl&) = delete;
  ~Sdl() {
    if (!desktop_gone) SDL_Quit();
  }
};

// Why SDL's video could not start on X, in the program's own words where it
// knows the case (SDL's text, "x11 not available", says the same of every
// one of them); SDL's text where it does not.
std::string why_sdl_cannot_start() {
  const auto drivers = SDL_GetNumVideoDrivers();
  bool has_x11 = false;
  for (int i = 0; i < drivers; ++i) has_x11 = has_x11 || std::string_view(SDL_GetVideoDriver(i)) == "x11";
  if (!has_x11) return _("this SDL library was built without X11");
  if (!xlib::server_answers()) return _("no X server answers there (not running, or this user is not let in)");
  return SDL_GetError();
}

class WindowBackend final : public Backend {
 public:
  // The prompt after an error report is shown only where someone reads it.
  explicit WindowBackend(const WindowStart& start)
      : m_start(start.full_screen ? StartIn::full_screen : StartIn::window),
        m_icon_highlight(start.icon_highlight),
        m_display(AdapterSetup{}),
        m_keyboard(m_screen, m_display),
        m_host(input_is_redirected() ? posix::InputIs::redirected : posix::InputIs::console,
               ::isatty(STDOUT_FILENO) ? posix::OutputIs::console : posix::OutputIs::redirected, m_keyboard,
               m_watcher) {}

  bool open(std::string& error) {
    // This module is the window on X11 (Wayland has a module of its own):
    // SDL's other drivers would complain of their own missing displays, and
    // its Wayland driver draws through GL.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_OVERRIDE);
    if (!m_watcher.prepare(error)) return false;
    register_outside_events();
    // The process's own handlers end the run on a signal; SDL's would turn
    // SIGINT and SIGTERM into a close request.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The window is the desktop file's application: desktops find its name
    // and icon by the window's class, which SDL takes from this. The
    // environment's own still wins.
    ::setenv("SDL_VIDEO_X11_WMCLASS", QUIZ_APP_ID, 0);
    try {
      return open_window(error);
    } catch (const xlib::LostAtStart&) {
      error = filled_in(_("cannot open the window on %s: the connection to the display was lost"), {x11_session_name()});
      return false;
    }
  }

  Machine machine() override { return {m_display, m_keyboard, m_host}; }
  const Display& display() const override { return m_display; }

 private:
  bool open_window(std::string& error) {
    xlib::set_handlers();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      error = filled_in(_("cannot open the window on %s: %s"), {x11_session_name(), why_sdl_cannot_start()});
      return false;
    }
    // A picture of 640 x 480 that changes only on a key needs no GPU: it is
    // drawn into the window's own shared-memory pixels, without the GL stack
    // (a hundred megabytes and thirty threads).
    // SDL_FRAMEBUFFER_ACCELERATION in the environment still wins.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (!m_screen.open(m_start, m_icon_highlight, error)) return false;
    const int connection = desktop_connection(m_screen.window());
    m_keyboard.watch_connection(connection, m_watcher.wake_fd());
    // Every event of X comes as it is, too: the window's destruction by
    // another client is seen in no other way. They are taken as SDL hands
    // them over, before its queue: each event queued while SDL waits makes
    // it send itself a wake-up through the X server, whose own event of X
    // would be queued in turn, and so on for as long as the wake-ups keep
    // finding SDL waiting (dozens of wake-ups per key). For the same
    // reason a key's release, which means nothing here, is not queued.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    SDL_EventState(SDL_KEYUP, SDL_IGNORE);
    m_keyboard.take_x_events();
    if (!m_watcher.start(connection, error)) return false;
    SDL_StartTextInput();
    return true;
  }

  // Destroyed in reverse: the watcher and the window before the video
  // subsystem.
  StartIn m_start;
  int m_icon_highlight;
  Sdl m_sdl;
  Watcher m_watcher;
  Screen m_screen;
  Display m_display;
  WindowKeyboard m_keyboard;
  WindowHost m_host;
};

}  // namespace

}  // namespace platform::window

platform::Backend* quiz_open_window(const platform::window::WindowStart& start, std::string& error) {
  auto backend = std::make_unique<platform::window::WindowBackend>(start);
  if (!backend->open(error)) return nullptr;
  return backend.release();
}
