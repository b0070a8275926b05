#include "platform/posix/posix_host.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "platform/posix/signals.h"

extern char** environ;

namespace platform::posix {

namespace {

// Waits until `fd` has something for `events`, or up to `timeout` (-1: no
// limit); a termination signal ends the run meanwhile.
void wait_for(int fd, short events, int timeout) {
  std::array<pollfd, 2> fds = {{{signals::wake_fd(), POLLIN, 0}, {fd, events, 0}}};
  const auto count = static_cast<nfds_t>(fd >= 0 ? 2 : 1);
  if (::poll(fds.data(), count, timeout) > 0 && fds[0].revents) signals::drain();
  signals::end_run_if_terminated();
}

}  // namespace

void hold_closed_standard_streams() {
  struct Stream {
    int fd;
    int opposite;  // the one way it was never meant to be used
  };
  constexpr std::array kStreams = {Stream{STDIN_FILENO, O_WRONLY}, Stream{STDOUT_FILENO, O_RDONLY},
                                   Stream{STDERR_FILENO, O_RDONLY}};
  for (const auto& stream : kStreams) {
    if (::fcntl(stream.fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free slot: the closed one, as those below it are open.
    [[maybe_unused]] const int fd = ::open("/dev/null", stream.opposite);
  }
}

std::vector<std::string> PosixHost::environment() const {
  std::vector<std::string> entries;
  for (char** entry = environ; entry && *entry; ++entry) entries.emplace_back(*entry);
  return entries;
}

void PosixHost::wait_for_input() {
  // Also when standard input is a pipe left non-blocking by whoever started
  // the program: "nothing yet" is a wait, not the end.
  wait_for(STDIN_FILENO, POLLIN, -1);
}

PosixHost::~PosixHost() {
  if (m_input_at < m_input_end) {
    [[maybe_unused]] const off_t at = ::lseek(STDIN_FILENO, -static_cast<off_t>(m_input_end - m_input_at), SEEK_CUR);
  }
}

std::optional<std::uint8_t> PosixHost::read_input_byte() {
  // A termination goes before every byte, read now or before.
  signals::end_run_if_terminated();
  if (m_input_at == m_input_end && !fill_input()) return std::nullopt;
  return m_input[m_input_at++];
}

// False at the end of input.
bool PosixHost::fill_input() {
  if (!m_input_is_terminal) m_input_is_terminal = ::isatty(STDIN_FILENO) == 1;
  const std::size_t wanted = *m_input_is_terminal ? 1 : m_input.size();
  for (;;) {
    wait_for_input();
    const ssize_t n = ::read(STDIN_FILENO, m_input.data(), wanted);
    // However the wait ended (bytes, the end of input, an event of the
    // display's), a termination that came meanwhile goes first: a signal
    // sent before the input ended is not lost to the end of input.
    signals::end_run_if_terminated();
    if (n > 0) {
      m_input_at = 0;
      m_input_end = static_cast<std::size_t>(n);
      return true;
    }
    if (n == 0) return false;
    if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
    throw Interrupted{input_failed(errno)};
  }
}

void PosixHost::write_output(std::string_view bytes) {
  while (!bytes.empty()) {
    // A termination interrupts a write that the output does not take.
    signals::end_run_if_terminated();
    const ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      wait_for(STDOUT_FILENO, POLLOUT, -1);
      continue;
    }
    if (n <= 0) return;  // nowhere to write: the report is lost, the end goes on
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void PosixHost::pause(std::chrono::milliseconds how_long) {
  const auto end = std::chrono::steady_clock::now() + how_long;
  for (auto now = std::chrono::steady_clock::now(); now < end; now = std::chrono::steady_clock::now()) {
    wait_for(-1, 0, static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(end - now).count()));
  }
}

void PosixHost::wait_forever() {
  for (;;) wait_for(-1, 0, -1);
}

}  // namespace platform::posix
