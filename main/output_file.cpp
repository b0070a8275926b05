#include "main/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace app {

namespace {

std::string reason(int error_number) { return std::strerror(error_number); }

// Through symbolic links to the file they name, existing or not, so that
// the links stay. A loop of links ends at the kernel's own limit.
std::string final_target(const std::string& path) {
  namespace fs = std::filesystem;
  constexpr int kMostLinks = 40;
  fs::path target = path;
  std::error_code error;
  for (int links = 0; links < kMostLinks && fs::is_symlink(target, error); ++links) {
    const fs::path next = fs::read_symlink(target, error);
    if (error) break;
    target = next.is_absolute() ? next : target.parent_path() / next;
  }
  return target.string();
}

// The mode a new file gets, or the mode of the file it replaces.
mode_t mode_for(const struct stat* replaced) {
  if (replaced) return replaced->st_mode & 07777;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

std::unique_ptr<OutputFile> OutputFile::create(const std::string& path, std::string& error) {
  struct stat info {};
  const bool exists = ::stat(path.c_str(), &info) == 0;
  if (exists) {
    if (S_ISDIR(info.st_mode)) {
      error = reason(EISDIR);
      return nullptr;
    }
    if (!S_ISREG(info.st_mode)) {
      const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
      if (fd < 0) {
        error = reason(errno);
        return nullptr;
      }
      return std::make_unique<OutputFile>(path, path, "", fd);
    }
  }
  // The temporary file lies beside the target, so that the rename stays
  // within one file system.
  const std::string target = final_target(path);
  std::string temporary = target + ".XXXXXX";
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) {
    error = reason(errno);
    return nullptr;
  }
  // mkstemp makes the file private; give it the mode of the file it
  // replaces, or the one a new file would get.
  ::fchmod(fd, mode_for(exists ? &info : nullptr));
  return std::make_unique<OutputFile>(path, target, std::move(temporary), fd);
}

OutputFile::OutputFile(std::string path, std::string target, std::string temporary, int fd)
    : m_path(std::move(path)), m_target(std::move(target)), m_temporary(std::move(temporary)), m_fd(fd) {
  if (!written_in_place()) m_undo_on_fault.emplace(remove_temporary, this);
}

// In the fault handler: unlink is async-signal-safe.
void OutputFile::remove_temporary(void* file) { ::unlink(static_cast<OutputFile*>(file)->m_temporary.c_str()); }

OutputFile::~OutputFile() {
  if (m_fd >= 0) ::close(m_fd);
  if (!m_done && !written_in_place()) ::unlink(m_temporary.c_str());
}

bool OutputFile::write_all(std::string_view content, std::string& error) {
  while (!content.empty()) {
    const ssize_t n = ::write(m_fd, content.data(), content.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = reason(errno);
      return false;
    }
    content.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool OutputFile::commit(std::string_view content, std::string& error) {
  bool ok = write_all(content, error);
  const int fd = m_fd;
  m_fd = -1;
  if (::close(fd) != 0 && ok) {  // a full disk may only show here
    error = reason(errno);
    ok = false;
  }
  if (ok && !written_in_place()) {
    if (::rename(m_temporary.c_str(), m_target.c_str()) != 0) {
      error = reason(errno);
      ok = false;
    }
  }
  m_done = ok;
  if (ok) m_undo_on_fault.reset();
  return ok;
}

}  // namespace app
