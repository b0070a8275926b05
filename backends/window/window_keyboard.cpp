#include "backends/window/window_keyboard.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <unistd.h>

#include <array>

#include "backends/window/desktop.h"
#include "platform/keys/pointer.h"
#include "platform/pixels/font.h"
#include "platform/posix/signals.h"
#include "platform/screen_reading.h"

namespace platform::window {

namespace signals = posix::signals;

// The wait for the next event, on the desktop's connection and the
// watcher's wake-up, not in SDL: each event SDL queues while it waits makes
// it send itself a wake-up through the X server, a round trip per key. SDL
// has read everything the connection held when its queue is found empty,
// and nothing reads the connection between that look and the wait. The
// watcher may have seen the connection hang up meanwhile: then the run ends
// here, before SDL would be called on it.
bool WindowKeyboard::wait_for_event(SDL_Event& event) {
  for (;;) {
    end_run_if_the_desktop_went_away();
    if (SDL_PollEvent(&event)) return true;
    std::array<pollfd, 2> fds = {{{m_connection, POLLIN, 0}, {m_wake_fd, POLLIN, 0}}};
    if (::poll(fds.data(), fds.size(), -1) > 0 && fds[1].revents) {
      char bytes[16];
      [[maybe_unused]] const ssize_t n = ::read(m_wake_fd, bytes, sizeof bytes);
    }
  }
}

std::optional<PcKey> WindowKeyboard::take_key() {
  look_at_events();
  end_run_if_the_desktop_went_away();
  if (m_close_requested) throw Interrupted{{EndCause::window_closed}};
  return m_queue.take();
}

void WindowKeyboard::discard_keys() {
  handle_waiting_events();
  end_run_if_the_desktop_went_away();
  m_queue.clear();
}

void WindowKeyboard::wait_until_input_ready() {
  m_input_ready = false;
  while (!m_input_ready) {
    m_screen.show(m_display);
    SDL_Event event;
    if (wait_for_event(event)) {
      handle(event);
      handle_waiting_events();
    }
    end_run_if_the_desktop_went_away();
    if (m_close_requested) throw Interrupted{{EndCause::window_closed}};
  }
}

// Shows what the program drew since the last look, then takes the window's
// events: those waiting, or, when no key is queued, the first to come,
// however long that takes. The program polls in a loop and sees nothing new
// until then, so it idles meanwhile with no timer running.
void WindowKeyboard::look_at_events() {
  m_screen.show(m_display);
  SDL_Event event;
  const bool waiting = m_queue.empty() && !m_close_requested;
  if (waiting ? wait_for_event(event) : SDL_PollEvent(&event)) {
    handle(event);
    handle_waiting_events();
    end_run_if_the_desktop_went_away();
    m_screen.show(m_display);  // the window may have lost its picture
  }
}

void WindowKeyboard::handle_waiting_events() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) handle(event);
}

// A termination ends the run before the next event is handled, whatever is
// queued behind it: each full-screen toggle may wait inside SDL for a window
// manager that is not there.
void WindowKeyboard::handle(const SDL_Event& event) {
  signals::end_run_if_terminated();
  if (event.type == input_event_type) m_input_ready = true;
  switch (event.type) {
    case SDL_QUIT:
      // SDL asks to quit when its Wayland connection fails, too.
      if (has_hung_up(m_connection)) desktop_gone = true;
      m_close_requested = true;
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        m_screen.damaged();
      }
      break;
    case SDL_MOUSEMOTION:
      m_screen.pointer_moved();
      break;
    case SDL_MOUSEBUTTONDOWN:  // a tap on a touch screen comes as one too
      if (event.button.button == SDL_BUTTON_LEFT) click(event.button.x, event.button.y);
      break;
    case SDL_KEYDOWN:
      m_screen.keys_typed();
      if (KeyTranslator::is_full_screen_toggle(event.key.keysym)) {
        // One toggle per press: a held key's repeats would flip it on and
        // off for as long as it is held.
        if (!event.key.repeat) m_screen.toggle_full_screen();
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

void WindowKeyboard::take_x_events() {
  SDL_SetEventFilter(
      [](void* keyboard, SDL_Event* event) {
        if (event->type != SDL_SYSWMEVENT) return 1;
        if (event->syswm.msg->subsystem == SDL_SYSWM_X11) {
          static_cast<WindowKeyboard*>(keyboard)->x_event(event->syswm.msg->msg.x11.event);
        }
        return 0;
      },
      this);
}

// The window destroyed by another client, or its size as the X server
// has it now.
void WindowKeyboard::x_event(const XEvent& event) {
  if (event.type == DestroyNotify && event.xdestroywindow.window == xlib::window_id()) window_lost = true;
  if (is_frame_change(event) && event.xproperty.window == xlib::window_id()) m_screen.frame_changed();
  if (event.type == ConfigureNotify && event.xconfigure.window == xlib::window_id()) {
    m_screen.configured({event.xconfigure.width, event.xconfigure.height});
  }
}

// A click on the picture is the key it stands for on the screen shown.
void WindowKeyboard::click(int x, int y) {
  const auto point = m_screen.picture_point(x, y);
  if (!point) return;
  const CellPosition cell{point->y / pixels::kGlyphHeight + 1, point->x / pixels::kGlyphWidth + 1};
  if (const auto key = keys::key_for_pointer(read_screen(m_display.graphics()), cell)) m_queue.push(*key);
}

void WindowHost::wait_for_input() {
  if (!m_watcher.running()) return PosixHost::wait_for_input();
  m_watcher.watch_input();
  m_keyboard.wait_until_input_ready();
}

}  // namespace platform::window
