// A terminal session: the controlling terminal, opened on its own, taken
// over (raw input, the canvas) and given back. Every wait of the program
// goes through here, so that signals and a terminal that goes away are acted
// on wherever the program waits.
#pragma once

#include <termios.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "platform/display.h"
#include "platform/posix/signals.h"
#include "backends/terminal/profile.h"
#include "backends/terminal/view.h"

namespace platform::terminal {

class Session {
 public:
  // Takes over the terminal open on `fd`, whose modes are `original`, to
  // show `display` through `view`. The process's signal handlers must be
  // installed.
  Session(int fd, const termios& original, Charset charset, TerminalView& view, const Display& display);
  ~Session();  // gives the terminal back
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  TerminalView& presenter() { return m_presenter; }
  const Charset& charset() const { return m_charset; }

  // Acts on the signals that arrived (a stop, a continue, a new size), then
  // shows what changed on the screen. Ends the run (Interrupted) on a
  // termination signal or when the terminal is gone.
  void service();

  // What wait_for reports.
  enum class Ready { nothing, terminal, other };
  // What wait_for watches the terminal for: its keys, or only its going away.
  enum class Watch { keys, hang_up };
  // Waits up to `timeout` (none: no limit) for the terminal, or for input on
  // `other_fd` when it is not -1, serving signals on the way.
  Ready wait_for(std::optional<std::chrono::milliseconds> timeout, Watch watch = Watch::keys,
                 int other_fd = -1);
  // Whatever the terminal has for us: empty when the read was interrupted
  // or found nothing. Ends the run (Interrupted) when the terminal is gone.
  std::string read_available();
  // Drops everything typed and not yet read.
  void discard_input();

  // Shows what changed on the screen.
  void present();
  // Standard output went to the terminal.
  void written_to_by_others() { m_presenter.terminal_written_to(); }

 private:
  [[noreturn]] void end_as_gone();
  void enter_raw_mode();
  // How a write went: a terminal that does not read holds it only until a
  // termination comes, or, while giving the terminal back, for a short while.
  enum class Written { all, gone, interrupted, stalled };
  enum class Stall { wait, bounded };
  Written write_all(std::string_view bytes, Stall stall);
  static void give_back_at_once(void* session);
  // The modes and the screen, as far as the process may give them back.
  void give_back();
  void stop();
  void resume();
  void update_size();

  int m_fd;
  termios m_original;
  Charset m_charset;
  TerminalView& m_presenter;
  const Display& m_display;
  // Read by the fault handler, which gives the terminal back on the spot.
  std::atomic<bool> m_gone{false};
  std::atomic<bool> m_canvas_shown{false};
  posix::signals::UndoOnFault m_undo_on_fault;
};

}  // namespace platform::terminal
