#include "platform/window/module.h"

#include <SDL.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string_view>

#include "platform/pixels/surface.h"
#include "platform/posix/posix_host.h"
#include "platform/window/sdl_keys.h"

namespace platform::window {

namespace {

constexpr char kTitle[] = "quiz";
// How long one look at the keyboard waits for an event when no key is
// waiting: short enough for a prompt answer, long enough to leave the
// processor idle while the program polls.
constexpr int kEventWaitMs = 10;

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
    if (m_texture) SDL_DestroyTexture(m_texture);
    if (m_renderer) SDL_DestroyRenderer(m_renderer);
    if (m_window) SDL_DestroyWindow(m_window);
  }

  bool open(std::string& error) {
    const int scale = scale_for_desktop();
    m_window = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWidth * scale,
                                kHeight * scale, SDL_WINDOW_RESIZABLE);
    if (!m_window) return failed(error);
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

  void toggle_full_screen() {
    const bool full = SDL_GetWindowFlags(m_window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_SetWindowFullscreen(m_window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    m_damaged = true;
  }

 private:
  bool failed(std::string& error) {
    error = std::string("cannot open the window: ") + SDL_GetError();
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

// The keys typed into the window. Every look at the keyboard also keeps the
// window alive: it handles the window's events and shows the display when it
// changed.
class WindowKeyboard final : public Keyboard {
 public:
  WindowKeyboard(Screen& screen, const Display& display) : m_screen(screen), m_display(display) {}

  // Closing the window ends the run, wherever the program waits.
  std::optional<PcKey> take_key() override {
    look_at_events();
    if (m_close_requested) throw Interrupted{{EndCause::window_closed}};
    return next_key();
  }

  PcKey wait_key() override {
    for (;;) {
      if (const auto key = take_key()) return *key;
    }
  }

  void discard_keys() override {
    handle_waiting_events();
    m_queue.clear();
  }

 private:
  // Shows what the program drew since the last look, then takes the
  // window's events: those waiting, or the first to come within a short wait
  // when no key is queued.
  void look_at_events() {
    m_screen.show(m_display);
    SDL_Event event;
    const bool waiting = m_queue.empty() && !m_close_requested;
    if (waiting ? SDL_WaitEventTimeout(&event, kEventWaitMs) : SDL_PollEvent(&event)) {
      handle(event);
      handle_waiting_events();
      m_screen.show(m_display);  // the window may have lost its picture
    }
  }

  void handle_waiting_events() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) handle(event);
  }

  void handle(const SDL_Event& event) {
    switch (event.type) {
      case SDL_QUIT:
        m_close_requested = true;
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
          m_queue.push_back(*key);
        }
        break;
      case SDL_TEXTINPUT:
        for (const auto key : m_translator.text_input(event.text.text)) m_queue.push_back(key);
        break;
      default:
        break;
    }
  }

  std::optional<PcKey> next_key() {
    if (m_queue.empty()) return std::nullopt;
    const PcKey key = m_queue.front();
    m_queue.pop_front();
    return key;
  }

  Screen& m_screen;
  const Display& m_display;
  KeyTranslator m_translator;
  std::deque<PcKey> m_queue;
  bool m_close_requested = false;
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
  ~Sdl() { SDL_Quit(); }
};

class WindowBackend final : public Backend {
 public:
  // The prompt after an error report is shown only where someone reads it.
  WindowBackend() : m_display(AdapterSetup{}), m_keyboard(m_screen, m_display),
                    m_host(input_is_redirected() ? posix::InputIs::redirected : posix::InputIs::console,
                           ::isatty(STDOUT_FILENO) ? posix::OutputIs::console : posix::OutputIs::redirected) {}

  bool open(std::string& error) {
    // Only the drivers of the session are tried: others would complain of
    // their own missing displays. SDL_VIDEODRIVER in the environment wins.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, is_set("WAYLAND_DISPLAY") ? "wayland,x11" : "x11");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      error = "cannot open the window on " + session_name() + ": " + SDL_GetError();
      return false;
    }
    // Without a desktop to reach, SDL falls back on drivers that show
    // nothing: that is no window.
    if (!is_desktop_driver(SDL_GetCurrentVideoDriver())) {
      error = "cannot open the window: no X11 or Wayland display could be reached";
      return false;
    }
    if (!m_screen.open(error)) return false;
    SDL_StartTextInput();
    return true;
  }

  Machine machine() override { return {m_display, m_keyboard, m_host}; }
  const Display& display() const override { return m_display; }

 private:
  // Destroyed in reverse: the window before the video subsystem.
  Sdl m_sdl;
  Screen m_screen;
  Display m_display;
  WindowKeyboard m_keyboard;
  posix::PosixHost m_host;
};

}  // namespace

}  // namespace platform::window

platform::Backend* quiz_open_window(std::string& error) {
  auto backend = std::make_unique<platform::window::WindowBackend>();
  if (!backend->open(error)) return nullptr;
  return backend.release();
}
