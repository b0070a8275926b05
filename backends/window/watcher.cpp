/*
 * Runs a thread that sleeps in poll() and turns a hang-up of the desktop, a termination signal or
 * readable input into a flag or events for the program's thread. prepare() must come before
 * start(): the control pipe carries requests to the thread, the wake pipe its news back. Requests
 * are flags set before a byte is written, so the woken thread finds them.
 */
#include "backends/window/watcher.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "backends/window/desktop.h"
#include "platform/posix/signals.h"
#include "platform/translation.h"

namespace platform::window {

namespace signals = posix::signals;

Watcher::~Watcher() {
  if (m_thread.joinable()) {
    m_stopping = true;
    poke();
    // Joined before the pipes close, or the thread could poll descriptors already closed or
    // reused.
    m_thread.join();
  }
  for (const int fd : {m_control[0], m_control[1], m_wake[0], m_wake[1]}) {
    if (fd >= 0) ::close(fd);
  }
}

bool Watcher::prepare(std::string& error) {
  if (::pipe2(m_control, O_CLOEXEC) == 0 && ::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) == 0) return true;
  error = filled_in(_("cannot watch the window's events: %s"), {std::strerror(errno)});
  return false;
}

bool Watcher::start(int connection, std::string& error) {
  m_connection = connection;
  // The signals go to the program's own thread, whose calls they interrupt.
  sigset_t all, before;
  // A new thread inherits its creator's mask, so the signals are blocked before it exists and
  // restored after.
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

void Watcher::watch_input() {
  m_input_wanted = true;
  poke();
}

void Watcher::poke() {
  const char byte = 0;
  [[maybe_unused]] const ssize_t n = ::write(m_control[1], &byte, 1);
}

void Watcher::push(Uint32 type) {
  push_event(type);
  const char byte = 0;
  [[maybe_unused]] const ssize_t n = ::write(m_wake[1], &byte, 1);
}

void Watcher::watch() {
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
      // One read may take several pokes; none is lost, since the flags hold what was asked.
      [[maybe_unused]] const ssize_t n = ::read(m_control[0], bytes, sizeof bytes);
      if (m_stopping) return;
    }
    // A hang-up stays reported, so the next turn passes -1; otherwise poll() would return at once
    // forever.
    if (fds[1].revents) desktop_gone = true;
    if (fds[2].revents && signals::termination() != 0) {
      push(end_event_type);
      told = true;
    } else if (fds[2].revents) {
      signals::drain();
    }
    if (fds[3].revents) {
      // Cleared before the push, so that a new request made in answer to the event is not wiped
      // out.
      m_input_wanted = false;
      push(input_event_type);
    }
  }
}

}  // namespace platform::window
