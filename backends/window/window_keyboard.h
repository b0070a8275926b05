// The keys typed into the window, and the host of a window run.
#pragma once

#include <SDL.h>

#include <optional>

#include "backends/window/screen.h"
#include "backends/window/sdl_keys.h"
#include "backends/window/watcher.h"
#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/posix/posix_host.h"

// Xlib's event, declared alone: Xlib's macros stay out of the header.
union _XEvent;

namespace platform::window {

// Every look at the keyboard also keeps the window alive: it handles the
// window's events and shows the display when it changed.
class WindowKeyboard final : public Keyboard {
 public:
  WindowKeyboard(Screen& screen, const Display& display) : m_screen(screen), m_display(display) {}

  // The desktop's connection, and the watcher's wake-up for the events it
  // queues, waited on together.
  void watch_connection(int connection, int wake_fd) {
    m_connection = connection;
    m_wake_fd = wake_fd;
  }

  // The events of X, taken as SDL hands them over, on the program's
  // thread, before SDL's queue.
  void take_x_events();

  // Closing the window ends the run, wherever the program waits.
  std::optional<PcKey> take_key() override;

  void discard_keys() override;

  // While the program waits for a byte of redirected input, the window stays
  // alive, and closing it ends the run.
  void wait_until_input_ready();

 private:
  bool wait_for_event(SDL_Event& event);
  void look_at_events();
  void handle_waiting_events();
  void handle(const SDL_Event& event);
  void x_event(const _XEvent& event);
  void click(int x, int y);

  Screen& m_screen;
  const Display& m_display;
  int m_connection = -1;
  int m_wake_fd = -1;
  KeyTranslator m_translator;
  KeyQueue m_queue;
  bool m_close_requested = false;
  bool m_input_ready = false;
};

// The host of a window run: standard input, when redirected, is waited for
// with the window's own events.
class WindowHost final : public posix::PosixHost {
 public:
  WindowHost(posix::InputIs input, posix::OutputIs output, WindowKeyboard& keyboard, Watcher& watcher)
      : PosixHost(input, output), m_keyboard(keyboard), m_watcher(watcher) {}

 protected:
  void wait_for_input() override;

 private:
  WindowKeyboard& m_keyboard;
  Watcher& m_watcher;
};

}  // namespace platform::window
