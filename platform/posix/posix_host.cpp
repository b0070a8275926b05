#include "platform/posix/posix_host.h"

#include <unistd.h>

#include <cerrno>
#include <thread>

extern char** environ;

namespace platform::posix {

std::vector<std::string> PosixHost::environment() const {
  std::vector<std::string> entries;
  for (char** entry = environ; entry && *entry; ++entry) entries.emplace_back(*entry);
  return entries;
}

std::optional<std::uint8_t> PosixHost::read_input_byte() {
  unsigned char byte;
  for (;;) {
    const ssize_t n = ::read(STDIN_FILENO, &byte, 1);
    if (n == 1) return byte;
    if (n < 0 && errno == EINTR) continue;
    return std::nullopt;
  }
}

void PosixHost::write_output(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // nowhere to write: the report is lost, the end goes on
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void PosixHost::pause(std::chrono::milliseconds how_long) { std::this_thread::sleep_for(how_long); }

}  // namespace platform::posix
