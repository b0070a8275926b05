#include "backends/terminal/session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <system_error>

#include "platform/host.h"

namespace platform::terminal {

namespace {

namespace signals = posix::signals;

constexpr short kGoneEvents = POLLHUP | POLLERR | POLLNVAL;
// How long the way out waits for a terminal that does not take the bytes
// that give its screen back: a stalled connection must not hold the end.
constexpr auto kGiveBackBound = std::chrono::milliseconds(250);

// The input modes of the program: every key reaches it as typed, and nothing
// the terminal would do of its own with a key happens.
termios raw_modes(termios modes) {
  modes.c_iflag &= ~static_cast<tcflag_t>(
      IXON |     // no flow control: Ctrl+S and Ctrl+Q are keys
      ICRNL |    // Enter stays 13, not turned into 10
      INLCR |    // 10 stays 10
      IGNCR |    // 13 is not dropped
      BRKINT |   // a break condition raises no SIGINT
      ISTRIP);   // all eight bits of every byte, for UTF-8
  modes.c_lflag &= ~static_cast<tcflag_t>(
      ECHO |     // keys are not shown: the program draws the screen
      ICANON |   // no line editing: each byte is available at once
      ISIG |     // Ctrl+C, Ctrl+Z and Ctrl+\ are keys (3, 26, 28), not signals
      IEXTEN);   // no Ctrl+V or Ctrl+O of the terminal's own
  modes.c_cc[VMIN] = 1;   // a read returns as soon as there is one byte;
  modes.c_cc[VTIME] = 0;  // the program reads only after poll says there is one
  return modes;
}

// What the process may do with its terminal from where it is. In the
// background, a change of the modes stops the process (SIGTTOU) until it is
// brought to the foreground, and so does a write when the terminal says
// `tostop`. The way out never waits for that: what it may not change is left
// as the terminal's owner has it (the shell that took the terminal back keeps
// its own modes).
// async-signal-safe: the fault handler asks too.
bool in_foreground(int fd) { return ::tcgetpgrp(fd) == ::getpgrp(); }
bool may_write(int fd) {
  termios now;
  return in_foreground(fd) || (::tcgetattr(fd, &now) == 0 && !(now.c_lflag & TOSTOP));
}

// A signal that interrupts the change tries it again, unless the process
// was stopped in the background meanwhile: then a termination that continued
// it goes on to the end of the run.
void set_modes(int fd, const termios& modes) {
  while (::tcsetattr(fd, TCSANOW, &modes) != 0 && errno == EINTR && in_foreground(fd)) {
  }
}

}  // namespace

Session::Session(int fd, const termios& original, Charset charset, TerminalView& view, const Display& display)
    : m_fd(fd),
      m_original(original),
      m_charset(std::move(charset)),
      m_presenter(view),
      m_display(display),
      m_undo_on_fault(give_back_at_once, this) {
  // Writes that the terminal does not take wait in poll, where a signal can
  // end them. The terminal was opened by the program itself: no one else
  // shares the flag.
  if (::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) | O_NONBLOCK) != 0) {
    throw std::system_error(errno, std::generic_category(), "cannot take over the terminal");
  }
  signals::watch_notices();
  update_size();
  enter_raw_mode();
}

Session::~Session() {
  if (!m_gone) give_back();
  signals::unwatch_notices();
  ::close(m_fd);
}

// In the fault handler: async-signal-safe calls only, and no wait.
void Session::give_back_at_once(void* context) {
  auto& session = *static_cast<Session*>(context);
  if (session.m_gone) return;
  // The handler blocks every signal, SIGTTOU too, so nothing here would stop
  // the process; what is not ours is still left alone.
  if (in_foreground(session.m_fd)) ::tcsetattr(session.m_fd, TCSANOW, &session.m_original);
  if (session.m_canvas_shown && may_write(session.m_fd)) {
    const auto& leave = session.m_presenter.leave_at_once();
    [[maybe_unused]] const ssize_t n = ::write(session.m_fd, leave.data(), leave.size());
  }
}

void Session::enter_raw_mode() { set_modes(m_fd, raw_modes(m_original)); }

void Session::update_size() {
  winsize size{};
  if (::ioctl(m_fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
    m_presenter.resized({size.ws_col, size.ws_row});
  }
}

void Session::service() {
  auto notices = signals::take_notices();
  while (notices.stop) {
    stop();  // returns once the process is continued
    // The continue's own notice is among these: the terminal is taken over
    // again once, not once for the stop and once for the continue.
    notices = signals::take_notices();
    notices.resumed = true;
    notices.resized = true;  // the terminal may have changed size meanwhile
  }
  if (const int signal = signals::termination()) {
    // SIGHUP also comes when the terminal is gone: then nothing more may be
    // written to it.
    pollfd terminal{m_fd, 0, 0};
    if (signal == SIGHUP && ::poll(&terminal, 1, 0) == 1 && (terminal.revents & kGoneEvents)) {
      end_as_gone();
    }
    throw Interrupted{ended_by_signal(signal)};
  }
  if (notices.resumed) resume();
  if (notices.resized) update_size();
  present();
}

void Session::present() {
  // Once the run is ended from outside, nothing more is drawn: in the
  // background the write could stop the process again, with nothing left to
  // continue it.
  if (signals::termination() != 0) return;
  const std::string frame = m_presenter.frame(m_display);
  m_canvas_shown = m_presenter.on_canvas();
  if (frame.empty()) return;
  switch (write_all(frame, Stall::wait)) {
    case Written::all:
    case Written::stalled:
      return;
    case Written::interrupted:
      signals::end_run_if_terminated();
      return;
    case Written::gone:
      end_as_gone();
  }
}

// The modes first: they take effect at once, whatever the terminal still has
// to show. Then the screen, as far as the terminal takes it.
void Session::give_back() {
  if (in_foreground(m_fd)) set_modes(m_fd, m_original);
  const std::string leave = m_presenter.set_aside();
  m_canvas_shown = false;
  if (may_write(m_fd)) write_all(leave, Stall::bounded);
}

void Session::stop() {
  give_back();
  signals::stop_process();
}

void Session::resume() {
  // The shell had the terminal meanwhile and set its own modes.
  enter_raw_mode();
  m_presenter.taken_over_again();
}

Session::Ready Session::wait_for(std::optional<std::chrono::milliseconds> timeout, Watch watch,
                                 int other_fd) {
  service();
  std::array<pollfd, 3> fds = {{
      // With no events asked for, poll still reports the terminal going away.
      {m_fd, static_cast<short>(watch == Watch::keys ? POLLIN : 0), 0},
      {signals::wake_fd(), POLLIN, 0},
      {other_fd, POLLIN, 0},
  }};
  const auto count = static_cast<nfds_t>(other_fd >= 0 ? 3 : 2);
  const int n = ::poll(fds.data(), count, timeout ? static_cast<int>(timeout->count()) : -1);
  if (n <= 0) return Ready::nothing;  // the time is up, or a signal came: served on the next call
  if (fds[0].revents & kGoneEvents) end_as_gone();
  if (fds[1].revents) service();
  if (other_fd >= 0 && fds[2].revents) return Ready::other;
  if (fds[0].revents & POLLIN) return Ready::terminal;
  return Ready::nothing;
}

std::string Session::read_available() {
  char buffer[256];
  const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
  if (n > 0) return std::string(buffer, static_cast<std::size_t>(n));
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return {};
  end_as_gone();  // end of file or an error: the terminal hung up
}

void Session::discard_input() {
  service();
  ::tcflush(m_fd, TCIFLUSH);
}

void Session::end_as_gone() {
  m_gone = true;
  throw Interrupted{{EndCause::display_gone}};
}

Session::Written Session::write_all(std::string_view bytes, Stall stall) {
  const auto deadline = std::chrono::steady_clock::now() + kGiveBackBound;
  while (!bytes.empty()) {
    const ssize_t n = ::write(m_fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) {
      // Stopped in the background, then ended from outside: not tried again.
      if (!may_write(m_fd)) return Written::interrupted;
      continue;
    }
    if (n == 0 || errno != EAGAIN) return Written::gone;
    // The terminal takes no more for now: wait until it does, or until the
    // run is ended from outside.
    std::array<pollfd, 2> fds = {{{m_fd, POLLOUT, 0}, {signals::wake_fd(), POLLIN, 0}}};
    int wait = -1;
    if (stall == Stall::bounded) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return Written::stalled;
      wait = static_cast<int>(left.count());
    }
    const auto count = static_cast<nfds_t>(stall == Stall::wait ? 2 : 1);
    if (::poll(fds.data(), count, wait) > 0 && (fds[0].revents & kGoneEvents)) return Written::gone;
    if (fds[1].revents) signals::drain();
    if (stall == Stall::wait && signals::termination() != 0) return Written::interrupted;
  }
  return Written::all;
}

}  // namespace platform::terminal
