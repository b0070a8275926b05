// The Wayland module's connection to the compositor: the globals the window
// needs, the outputs and their scales, and the one wait of the program's
// thread, on the compositor, the signals' wake-up pipe and, when asked,
// standard input. The window runs in one thread: nothing else waits.
#pragma once

#include <libdecor.h>
#include <wayland-client.h>

#include <chrono>
#include <list>
#include <optional>
#include <string>

#include <xdg-shell-client-protocol.h>

namespace platform::window {

// An output of the compositor: its scale, and its size in its own pixels.
struct Output {
  wl_output* output = nullptr;
  std::uint32_t name = 0;
  int scale = 1;
  int width = 0, height = 0;
};

class Connection {
 public:
  Connection() = default;
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Connects to the compositor of WAYLAND_DISPLAY and learns its globals and
  // outputs; false with a one-line reason.
  bool open(std::string& error);

  wl_display* display() const { return m_display; }
  wl_compositor* compositor() const { return m_compositor; }
  wl_shm* shm() const { return m_shm; }
  xdg_wm_base* shell() const { return m_shell; }
  // The seat, bound for the one who listens to it from its first event on
  // (its capabilities come at once); null where the compositor has none.
  wl_seat* bind_seat();
  const std::list<Output>& outputs() const { return m_outputs; }
  const Output* output_of(const wl_output* output) const;

  // libdecor, which draws the window's title bar with a plugin, packaged
  // apart: null where there is none. Without one, libdecor says so on
  // standard error and draws nothing; then the window is the shell's own,
  // and the compositor decorates it where it does.
  libdecor* decorations();

  // What ended a wait, apart from the compositor's events, which are
  // dispatched whatever ended it.
  struct Woken {
    bool input = false;     // standard input has a byte or has ended
    bool timed_out = false;
  };
  enum class Input : bool { not_watched, watched };
  // Sends what was asked, waits until the compositor sends something, a
  // signal comes, the deadline passes or (when watched) standard input is
  // ready, and dispatches the compositor's events. With no deadline it waits
  // as long as it takes; a deadline now does not wait. A termination ends
  // the run (Interrupted), and so does the compositor gone.
  using Deadline = std::optional<std::chrono::steady_clock::time_point>;
  Woken wait(Deadline deadline, Input input = Input::not_watched);

  // Sends what was asked and waits for the compositor's answers to all of it.
  void round_trip();

 // The registry's listener.
  static void global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                     std::uint32_t version);
  static void global_remove(void* data, wl_registry* registry, std::uint32_t name);

 private:
  [[noreturn]] void gone();
  void dispatch_queued();

  wl_display* m_display = nullptr;
  wl_registry* m_registry = nullptr;
  wl_compositor* m_compositor = nullptr;
  wl_shm* m_shm = nullptr;
  xdg_wm_base* m_shell = nullptr;
  std::uint32_t m_seat_name = 0, m_seat_version = 0;
  std::list<Output> m_outputs;  // a list: each output's listener holds its address
  libdecor* m_decorations = nullptr;
  bool m_decorations_tried = false;
};

}  // namespace platform::window
