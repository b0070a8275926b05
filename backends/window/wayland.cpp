// The window module for Wayland: the picture in shared-memory buffers of the
// compositor, drawn by the program's own thread, with no GL and no toolkit.
// Everything the program waits for (the compositor, the signals, standard
// input when it stands for the keyboard, a held key's next repeat) is one
// wait of that thread.
#include <unistd.h>

#include <memory>

#include "backends/window/module.h"
#include "backends/window/environment.h"
#include "backends/window/wayland_connection.h"
#include "backends/window/wayland_input.h"
#include "backends/window/wayland_window.h"
#include "platform/ending.h"
#include "platform/posix/posix_host.h"

namespace platform::window {

namespace {

// Every look at the keyboard also keeps the window alive: it handles the
// compositor's events and shows the display when it changed.
class WaylandKeyboard final : public Keyboard {
 public:
  WaylandKeyboard(Connection& connection, WaylandWindow& window, const Display& display)
      : m_connection(connection), m_window(window), m_display(display), m_seat(connection, window, display, m_queue) {}

  // Closing the window ends the run, wherever the program waits.
  std::optional<PcKey> take_key() override {
    look_at_events();
    return m_queue.take();
  }

  void discard_keys() override {
    m_connection.wait(std::chrono::steady_clock::now());
    end_run_if_closed();
    m_queue.clear();
    m_seat.forget_held();
  }

  // While the program waits for a byte of redirected input, the window stays
  // alive, and closing it ends the run.
  void wait_until_input_ready() {
    for (;;) {
      m_window.show(m_display);
      const auto woken = m_connection.wait(std::nullopt, Connection::Input::watched);
      end_run_if_closed();
      if (woken.input) return;
    }
  }

 private:
  // Shows what the program drew since the last look, then takes the
  // compositor's events: those waiting, or, when no key is queued, the first
  // to come, however long that takes. The program polls in a loop and sees
  // nothing new until then, so it idles meanwhile with no timer running.
  void look_at_events() {
    m_window.show(m_display);
    const Connection::Deadline deadline =
        m_queue.empty() ? m_seat.repeat_deadline() : Connection::Deadline{std::chrono::steady_clock::now()};
    // With no key held, the wait is for as long as it takes.
    m_connection.wait(deadline);
    m_seat.repeat_due();
    end_run_if_closed();
    m_window.show(m_display);
  }

  void end_run_if_closed() const {
    if (m_window.close_requested()) throw Interrupted{{EndCause::window_closed}};
  }

  Connection& m_connection;
  WaylandWindow& m_window;
  const Display& m_display;
  KeyQueue m_queue;
  Seat m_seat;
};

// The host of a window run: standard input, when redirected, is waited for
// with the window's own events.
class WaylandHost final : public posix::PosixHost {
 public:
  WaylandHost(posix::InputIs input, posix::OutputIs output, WaylandKeyboard& keyboard)
      : PosixHost(input, output), m_keyboard(keyboard) {}

 protected:
  void wait_for_input() override { m_keyboard.wait_until_input_ready(); }

 private:
  WaylandKeyboard& m_keyboard;
};

class WaylandBackend final : public Backend {
 public:
  explicit WaylandBackend(const WindowStart& start) : m_start(start), m_display(AdapterSetup{}) {}

  bool open(std::string& error) {
    try {
      if (!m_connection.open(error) || !m_window.open(m_start, error)) return false;
    } catch (const Interrupted&) {
      error = filled_in(_("cannot open the window on %s: the connection to the display was lost"), {wayland_session_name()});
      return false;
    }
    m_keyboard = std::make_unique<WaylandKeyboard>(m_connection, m_window, m_display);
    m_host = std::make_unique<WaylandHost>(input_is_redirected() ? posix::InputIs::redirected : posix::InputIs::console,
                                           ::isatty(STDOUT_FILENO) ? posix::OutputIs::console : posix::OutputIs::redirected,
                                           *m_keyboard);
    // The seat's keyboard and pointer, then their keymap.
    try {
      m_connection.round_trip();
      m_connection.round_trip();
    } catch (const Interrupted&) {
      error = filled_in(_("cannot open the window on %s: the connection to the display was lost"), {wayland_session_name()});
      return false;
    }
    return true;
  }

  Machine machine() override { return {m_display, *m_keyboard, *m_host}; }
  const Display& display() const override { return m_display; }

 private:
  // Destroyed in reverse: the seat and the window before the connection.
  WindowStart m_start;
  Connection m_connection;
  WaylandWindow m_window{m_connection};
  Display m_display;
  std::unique_ptr<WaylandKeyboard> m_keyboard;
  std::unique_ptr<WaylandHost> m_host;
};

}  // namespace

}  // namespace platform::window

platform::Backend* quiz_open_window(const platform::window::WindowStart& start, std::string& error) {
  auto backend = std::make_unique<platform::window::WaylandBackend>(start);
  if (!backend->open(error)) return nullptr;
  return backend.release();
}
