#include "main/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace app {

std::optional<OutputFile> OutputFile::create(const std::string& path, std::string& error) {
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
    error = std::strerror(EISDIR);
    return std::nullopt;
  }
  // The temporary file lies beside the target, so that the rename stays
  // within one file system; a name ending in a slash has no such place.
  std::string temporary = path + ".XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) {
    error = std::strerror(errno);
    return std::nullopt;
  }
  // mkstemp makes the file private; give it the mode a new file would get.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  return OutputFile(path, std::move(temporary), fd);
}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : m_path(std::move(other.m_path)),
      m_temporary(std::move(other.m_temporary)),
      m_fd(other.m_fd),
      m_done(other.m_done) {
  other.m_fd = -1;
  other.m_done = true;
}

OutputFile::~OutputFile() {
  if (m_fd >= 0) ::close(m_fd);
  if (!m_done) ::unlink(m_temporary.c_str());
}

bool OutputFile::commit(std::string_view content, std::string& error) {
  while (!content.empty()) {
    const ssize_t n = ::write(m_fd, content.data(), content.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = std::strerror(errno);
      return false;
    }
    content.remove_prefix(static_cast<std::size_t>(n));
  }
  return rename_into_place(error);
}

bool OutputFile::rename_into_place(std::string& error) {
  const int fd = m_fd;
  m_fd = -1;
  if (fd >= 0 && ::close(fd) != 0) {
    error = std::strerror(errno);
    return false;
  }
  if (::rename(m_temporary.c_str(), m_path.c_str()) != 0) {
    error = std::strerror(errno);
    return false;
  }
  m_done = true;
  return true;
}

}  // namespace app
