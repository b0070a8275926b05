#include "backends/window/module.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>

#include "platform/pixels/icon.h"
#include "platform/pixels/surface.h"
#include "platform/posix/posix_host.h"
#include "platform/posix/signals.h"
#include "platform/translation.h"
#include "backends/window/sdl_keys.h"

namespace platform::window {

namespace {

constexpr char kTitle[] = QUIZ_SHOWN_NAME;  // from the build (cmake/install_dirs.cmake)

namespace signals = posix::signals;

// The desktop's connection, lost for good: after that SDL is not called
// again, since every call would wait on the dead connection (its end too;
// there is nothing left to give back on a desktop that is gone).
std::atomic<bool> desktop_gone{false};
// The window destroyed by another client while the connection lives on.
std::atomic<bool> window_lost{false};

using pixels::kHeight;
using pixels::kWidth;

// The largest whole-number scale at which the picture fits the desktop.
int scale_for_desktop() {
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 1;
  const int scale = std::min(usable.w / kWidth, usable.h / kHeight);
  return std::max(scale, 1);
}

// The window and what draws into it.
class Screen {
 public:
  Screen() = default;
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;
  ~Screen() {
    if (desktop_gone) return;
    if (m_texture) SDL_DestroyTexture(m_texture);
    if (m_renderer) SDL_DestroyRenderer(m_renderer);
    if (m_window) SDL_DestroyWindow(m_window);
  }

  bool open(const Display& display, std::string& error) {
    const int scale = scale_for_desktop();
    m_window = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWidth * scale,
                                kHeight * scale, SDL_WINDOW_RESIZABLE);
    if (!m_window) return failed(error);
    set_icon(display);
    SDL_SetWindowMinimumSize(m_window, kWidth, kHeight);
    m_renderer = SDL_CreateRenderer(m_window, -1, 0);
    if (!m_renderer) return failed(error);
    // Whole-number scales only, centred on the border: every picture pixel is a
    // square of equal screen pixels, however the window is sized.
    if (SDL_RenderSetLogicalSize(m_renderer, kWidth, kHeight) != 0) return failed(error);
    SDL_RenderSetIntegerScale(m_renderer, SDL_TRUE);
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");  // no blur between pixels
    m_texture = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, kWidth, kHeight);
    if (!m_texture) return failed(error);
    return true;
  }

  // Draws the display again when it changed since it was last shown, or when
  // the window lost its picture.
  void show(const Display& display) {
    if (m_shown && m_shown_revision == display.revision() && !m_damaged) return;
    draw(pixels::render(display), display.border_colour());
    m_shown = true;
    m_shown_revision = display.revision();
    m_damaged = false;
  }

  void damaged() { m_damaged = true; }

  SDL_Window* window() const { return m_window; }

  void toggle_full_screen() {
    const bool full = SDL_GetWindowFlags(m_window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_SetWindowFullscreen(m_window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    m_damaged = true;
  }

 private:
  // The desktop's icon for the program, drawn in the display's colours. A
  // window without it is still a window: a failure here is not one.
  void set_icon(const Display& display) {
    constexpr int kSize = 4 * pixels::kIconGrid;
    auto icon = pixels::draw_icon(kSize, pixels::colours_of(display.palette()));
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(icon.data(), kSize, kSize, 32, kSize * 4,
                                                              SDL_PIXELFORMAT_RGBA32);
    if (!surface) return;
    SDL_SetWindowIcon(m_window, surface);
    SDL_FreeSurface(surface);
  }

  bool failed(std::string& error) {
    error = filled_in(_("cannot open the window: %s"), {SDL_GetError()});
    return false;
  }

  void draw(const pixels::Surface& surface, Rgb8 border) {
    void* memory;
    int pitch;
    if (SDL_LockTexture(m_texture, nullptr, &memory, &pitch) != 0) return;
    for (int y = 0; y < kHeight; ++y) {
      auto* line = reinterpret_cast<Uint32*>(static_cast<Uint8*>(memory) + y * pitch);
      for (int x = 0; x < kWidth; ++x) {
        const auto& c = surface.colours[surface.at(x, y)];
        line[x] = 0xFF000000u | Uint32{c.r} << 16 | Uint32{c.g} << 8 | Uint32{c.b};
      }
    }
    SDL_UnlockTexture(m_texture);
    SDL_SetRenderDrawColor(m_renderer, border.r, border.g, border.b, 255);
    SDL_RenderClear(m_renderer);
    SDL_RenderCopy(m_renderer, m_texture, nullptr, nullptr);
    SDL_RenderPresent(m_renderer);
  }

  SDL_Window* m_window = nullptr;
  SDL_Renderer* m_renderer = nullptr;
  SDL_Texture* m_texture = nullptr;
  bool m_shown = false;
  std::uint64_t m_shown_revision = 0;
  bool m_damaged = false;
};

// The events of the window's queue that come from outside SDL: the run
// ended by a termination signal, and standard input ready to be read.
Uint32 end_event_type = static_cast<Uint32>(-1);
Uint32 input_event_type = static_cast<Uint32>(-1);

// SDL wakes its waiting thread through a connection of its own to the
// desktop: once the desktop is gone, no event is sent, as the waiting
// thread wakes by itself on the dead connection.
void push_event(Uint32 type) {
  if (desktop_gone) return;
  SDL_Event event{};
  event.type = type;
  SDL_PushEvent(&event);
}

// Xlib's errors, each ending the run the way every outside end does.
namespace xlib {

std::thread::id program_thread;
bool window_up = false;  // only the program's thread reads and writes it
std::atomic<unsigned long> window_id{0};

// The connection lost before the window was up: the start fails.
struct LostAtStart {};

// Xlib calls this when the connection to the desktop is lost, then ends the
// process once it returns. Where the program's thread finds the loss, inside
// SDL, with nothing to return to, the run ends by an exception through SDL
// and Xlib, which are not called again: the start fails, or, once the window
// is up, the run ends as a terminal's hang-up ends it, with the files
// written. The watcher sees the hang-up too and then stays away from SDL.
int on_connection_lost(::Display*) {
  desktop_gone = true;
  if (std::this_thread::get_id() != program_thread) return 0;
  if (!window_up) throw LostAtStart{};
  throw Interrupted{{EndCause::display_gone}};
}

// Xlib's own handler would print the request and exit. An error about the
// window means another client destroyed it; SDL's other requests that may
// fail are its own concern, and it handles them.
int on_protocol_error(::Display*, XErrorEvent* error) {
  const unsigned long window = window_id;
  if (window != 0 && error->resourceid == window &&
      (error->error_code == BadWindow || error->error_code == BadDrawable)) {
    window_lost = true;
  }
  return 0;
}

// Set before SDL makes its first call to Xlib.
void set_handlers() {
  program_thread = std::this_thread::get_id();
  XSetIOErrorHandler(on_connection_lost);
  XSetErrorHandler(on_protocol_error);
}

void window_is_up(::Window window) {
  window_id = window;
  window_up = true;
}

}  // namespace xlib

// The desktop's connection: its descriptor, or -1. On X the window is
// handed to the error handlers too; on Wayland the descriptor is asked of
// the Wayland library that SDL has loaded.
int desktop_connection(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info)) return -1;
  if (info.subsystem == SDL_SYSWM_X11) {
    xlib::window_is_up(info.info.x11.window);
    return ConnectionNumber(info.info.x11.display);
  }
  if (info.subsystem == SDL_SYSWM_WAYLAND) {
    void* library = ::dlopen("libwayland-client.so.0", RTLD_LAZY | RTLD_NOLOAD);
    if (!library) return -1;
    using GetFd = int (*)(void*);
    const auto get_fd = reinterpret_cast<GetFd>(::dlsym(library, "wl_display_get_fd"));
    const int fd = get_fd ? get_fd(info.info.wl.display) : -1;
    ::dlclose(library);
    return fd;
  }
  return -1;
}

// Whether the connection has hung up by now.
bool has_hung_up(int connection) {
  if (connection < 0) return false;
  pollfd fd{connection, POLLRDHUP, 0};
  return ::poll(&fd, 1, 0) > 0 && fd.revents != 0;
}

void end_run_if_the_desktop_went_away() {
  if (desktop_gone || window_lost) throw Interrupted{{EndCause::display_gone}};
}

// SDL waits on the desktop's connection alone. A thread of its own watches
// what else may end that wait: the signals' wake-up pipe, and standard input
// while the program waits for a byte of it. Each becomes an event of the
// window's queue, so that the wait needs no timer.
class Watcher {
 public:
  Watcher() = default;
  ~Watcher() {
    if (m_thread.joinable()) {
      m_stopping = true;
      poke();
      m_thread.join();
    }
    for (const int fd : m_control) {
      if (fd >= 0) ::close(fd);
    }
  }
  Watcher(const Watcher&) = delete;
  Watcher& operator=(const Watcher&) = delete;

  // Its pipe, made before the window opens, so that a process out of
  // descriptors is told so before anything shows.
  bool prepare(std::string& error) {
    if (::pipe2(m_control, O_CLOEXEC) == 0) return true;
    m_control[0] = m_control[1] = -1;
    error = filled_in(_("cannot watch the window's events: %s"), {std::strerror(errno)});
    return false;
  }

  // Starts watching, the desktop's connection among the rest.
  bool start(int connection, std::string& error) {
    m_connection = connection;
    // The signals go to the program's own thread, whose calls they interrupt.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before);
    try {
      m_thread = std::thread([this] { watch(); });
    } catch (const std::system_error& failure) {
      error = filled_in(_("cannot watch the window's events: %s"), {failure.what()});
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return m_thread.joinable();
  }

  bool running() const { return m_thread.joinable(); }

  // One input event once standard input has a byte or has ended.
  void watch_input() {
    m_input_wanted = true;
    poke();
  }

 private:
  void poke() {
    const char byte = 0;
    [[maybe_unused]] const ssize_t n = ::write(m_control[1], &byte, 1);
  }

  void watch() {
    bool told = false;  // a termination stays noted: one event is enough
    for (;;) {
      // A negative descriptor is not watched. The connection is watched only
      // for its hang-up: its events are SDL's to read.
      std::array<pollfd, 4> fds = {{{m_control[0], POLLIN, 0},
                                    {desktop_gone ? -1 : m_connection, POLLRDHUP, 0},
                                    {told ? -1 : signals::wake_fd(), POLLIN, 0},
                                    {m_input_wanted ? STDIN_FILENO : -1, POLLIN, 0}}};
      if (::poll(fds.data(), fds.size(), -1) < 0) continue;
      if (fds[0].revents) {
        char bytes[16];
        [[maybe_unused]] const ssize_t n = ::read(m_control[0], bytes, sizeof bytes);
        if (m_stopping) return;
      }
      if (fds[1].revents) desktop_gone = true;
      if (fds[2].revents && signals::termination() != 0) {
        push_event(end_event_type);
        told = true;
      } else if (fds[2].revents) {
        signals::drain();
      }
      if (fds[3].revents) {
        m_input_wanted = false;
        push_event(input_event_type);
      }
    }
  }

  int m_control[2] = {-1, -1};
  int m_connection = -1;
  std::atomic<bool> m_stopping{false};
  std::atomic<bool> m_input_wanted{false};
  std::thread m_thread;
};

// The keys typed into the window. Every look at the keyboard also keeps the
// window alive: it handles the window's events and shows the display when it
// changed.
class WindowKeyboard final : public Keyboard {
 public:
  WindowKeyboard(Screen& screen, const Display& display) : m_screen(screen), m_display(display) {}

  void watch_connection(int connection) { m_connection = connection; }

  // Closing the window ends the run, wherever the program waits.
  std::optional<PcKey> take_key() override {
    look_at_events();
    end_run_if_the_desktop_went_away();
    if (m_close_requested) throw Interrupted{{EndCause::window_closed}};
    return m_queue.take();
  }

  void discard_keys() override {
    handle_waiting_events();
    end_run_if_the_desktop_went_away();
    m_queue.clear();
  }

  // While the program waits for a byte of redirected input, the window stays
  // alive, and closing it ends the run.
  void wait_until_input_ready() {
    m_input_ready = false;
    while (!m_input_ready) {
      m_screen.show(m_display);
      SDL_Event event;
      if (SDL_WaitEvent(&event)) {
        handle(event);
        handle_waiting_events();
      }
      end_run_if_the_desktop_went_away();
      if (m_close_requested) throw Interrupted{{EndCause::window_closed}};
    }
  }

 private:
  // Shows what the program drew since the last look, then takes the
  // window's events: those waiting, or, when no key is queued, the first to
  // come, however long that takes. The program polls in a loop and sees
  // nothing new until then, so it idles meanwhile with no timer running.
  void look_at_events() {
    m_screen.show(m_display);
    SDL_Event event;
    const bool waiting = m_queue.empty() && !m_close_requested;
    if (waiting ? SDL_WaitEvent(&event) : SDL_PollEvent(&event)) {
      handle(event);
      handle_waiting_events();
      end_run_if_the_desktop_went_away();
      m_screen.show(m_display);  // the window may have lost its picture
    }
  }

  void handle_waiting_events() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) handle(event);
  }

  void handle(const SDL_Event& event) {
    if (event.type == end_event_type) signals::end_run_if_terminated();
    if (event.type == input_event_type) m_input_ready = true;
    switch (event.type) {
      case SDL_QUIT:
        // SDL asks to quit when its Wayland connection fails, too.
        if (has_hung_up(m_connection)) desktop_gone = true;
        m_close_requested = true;
        break;
      case SDL_SYSWMEVENT:
        if (event.syswm.msg->subsystem == SDL_SYSWM_X11 && event.syswm.msg->msg.x11.event.type == DestroyNotify &&
            event.syswm.msg->msg.x11.event.xdestroywindow.window == xlib::window_id) {
          window_lost = true;
        }
        break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          m_screen.damaged();
        }
        break;
      case SDL_KEYDOWN:
        if (KeyTranslator::is_full_screen_toggle(event.key.keysym)) {
          m_screen.toggle_full_screen();
        } else if (const auto key = m_translator.key_down(event.key.keysym)) {
          m_queue.push(*key);
        }
        break;
      case SDL_TEXTINPUT:
        for (const auto key : m_translator.text_input(event.text.text)) m_queue.push(key);
        break;
      default:
        break;
    }
  }

  Screen& m_screen;
  const Display& m_display;
  int m_connection = -1;
  KeyTranslator m_translator;
  KeyQueue m_queue;
  bool m_close_requested = false;
  bool m_input_ready = false;
};

// The host of a window run: standard input, when redirected, is waited for
// with the window's own events.
class WindowHost final : public posix::PosixHost {
 public:
  WindowHost(posix::InputIs input, posix::OutputIs output, WindowKeyboard& keyboard,
             Watcher& watcher)
      : PosixHost(input, output), m_keyboard(keyboard), m_watcher(watcher) {}

 protected:
  void wait_for_input() override {
    if (!m_watcher.running()) return PosixHost::wait_for_input();
    m_watcher.watch_input();
    m_keyboard.wait_until_input_ready();
  }

 private:
  WindowKeyboard& m_keyboard;
  Watcher& m_watcher;
};

// Standard input takes the place of the keyboard when data is redirected into
// it: a file, a pipe or a socket. A terminal, or nothing at all (/dev/null,
// as a desktop starts programs), leaves the keys to the window.
bool input_is_redirected() {
  struct stat info {};
  if (::fstat(STDIN_FILENO, &info) != 0) return false;
  return S_ISREG(info.st_mode) || S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode);
}

bool is_set(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

// The desktop's display, as the environment names it.
std::string session_name() {
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (wayland && *wayland) return std::string("WAYLAND_DISPLAY=") + wayland;
  const char* x11 = std::getenv("DISPLAY");
  return std::string("DISPLAY=") + (x11 ? x11 : "");
}

// SDL draws a Wayland window's title bar through libdecor, whose drawing is
// a plugin, packaged apart. Without one, libdecor says so on standard error
// and draws nothing: then SDL is told not to use it, and the compositor
// decorates the window where it offers to.
bool libdecor_has_a_plugin() {
  const char* folder = std::getenv("LIBDECOR_PLUGIN_DIR");
  std::error_code error;
  std::filesystem::directory_iterator entry(folder && *folder ? folder : QUIZ_LIBDECOR_PLUGIN_DIR, error);
  for (; !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
    if (entry->path().extension() == ".so") return true;
  }
  return false;
}

bool is_desktop_driver(const char* name) {
  const std::string_view driver = name ? name : "";
  return driver == "x11" || driver == "wayland";
}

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

class WindowBackend final : public Backend {
 public:
  // The prompt after an error report is shown only where someone reads it.
  WindowBackend() : m_display(AdapterSetup{}), m_keyboard(m_screen, m_display),
                    m_host(input_is_redirected() ? posix::InputIs::redirected : posix::InputIs::console,
                           ::isatty(STDOUT_FILENO) ? posix::OutputIs::console : posix::OutputIs::redirected,
                           m_keyboard, m_watcher) {}

  bool open(std::string& error) {
    // Only the drivers of the session are tried: others would complain of
    // their own missing displays. SDL_VIDEODRIVER in the environment wins.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, is_set("WAYLAND_DISPLAY") ? "wayland,x11" : "x11");
    if (is_set("WAYLAND_DISPLAY") && !libdecor_has_a_plugin()) SDL_SetHint(SDL_HINT_VIDEO_WAYLAND_ALLOW_LIBDECOR, "0");
    if (!m_watcher.prepare(error)) return false;
    end_event_type = SDL_RegisterEvents(2);
    input_event_type = end_event_type + 1;
    // The process's own handlers end the run on a signal; SDL's would turn
    // SIGINT and SIGTERM into a close request.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // A picture of 640 x 480 that changes only on a key needs no GPU: SDL's
    // software renderer draws it into the window's own surface, without the
    // GL stack (a hundred megabytes and thirty threads). SDL_RENDER_DRIVER and
    // SDL_FRAMEBUFFER_ACCELERATION in the environment still win.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    try {
      return open_window(error);
    } catch (const xlib::LostAtStart&) {
      error = filled_in(_("cannot open the window on %s: the connection to the display was lost"), {session_name()});
      return false;
    }
  }

  Machine machine() override { return {m_display, m_keyboard, m_host}; }
  const Display& display() const override { return m_display; }

 private:
  bool open_window(std::string& error) {
    xlib::set_handlers();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      error = filled_in(_("cannot open the window on %s: %s"), {session_name(), SDL_GetError()});
      return false;
    }
    // Without a desktop to reach, SDL falls back on drivers that show
    // nothing: that is no window.
    if (!is_desktop_driver(SDL_GetCurrentVideoDriver())) {
      error = _("cannot open the window: no X11 or Wayland display could be reached");
      return false;
    }
    if (!m_screen.open(m_display, error)) return false;
    const int connection = desktop_connection(m_screen.window());
    m_keyboard.watch_connection(connection);
    // Every event of X comes as it is, too: the window's destruction by
    // another client is seen in no other way.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    if (!m_watcher.start(connection, error)) return false;
    SDL_StartTextInput();
    return true;
  }

  // Destroyed in reverse: the watcher and the window before the video
  // subsystem.
  Sdl m_sdl;
  Watcher m_watcher;
  Screen m_screen;
  Display m_display;
  WindowKeyboard m_keyboard;
  WindowHost m_host;
};

}  // namespace

}  // namespace platform::window

platform::Backend* quiz_open_window(std::string& error) {
  auto backend = std::make_unique<platform::window::WindowBackend>();
  if (!backend->open(error)) return nullptr;
  return backend.release();
}
