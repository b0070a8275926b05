#include "platform/posix/output_file.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <utility>

namespace platform::posix {

namespace {

namespace fs = std::filesystem;

std::string reason(int error_number) { return std::strerror(error_number); }

// The descriptor a name stands for, as the shell's own redirections know
// them: /dev/stdin, /dev/stdout, /dev/stderr, /dev/fd/N, and /proc/self/fd/N
// (or the process's own number for "self").
std::optional<int> descriptor_named(const std::string& path) {
  const std::string name = fs::path(path).lexically_normal().string();
  constexpr std::array<std::pair<std::string_view, int>, 3> kStreams = {
      {{"/dev/stdin", STDIN_FILENO}, {"/dev/stdout", STDOUT_FILENO}, {"/dev/stderr", STDERR_FILENO}}};
  for (const auto& [stream, fd] : kStreams) {
    if (name == stream) return fd;
  }
  const std::array<std::string, 4> folders = {"/dev/fd/", "/proc/self/fd/", "/proc/thread-self/fd/",
                                              "/proc/" + std::to_string(::getpid()) + "/fd/"};
  for (const auto& folder : folders) {
    if (!name.starts_with(folder)) continue;
    const char* digits = name.data() + folder.size();
    const char* end = name.data() + name.size();
    int fd = -1;
    const auto [stop, failed] = std::from_chars(digits, end, fd);
    if (failed == std::errc{} && stop == end && digits != end) return fd;
  }
  return std::nullopt;
}

// A descriptor opened without waiting, written the ordinary way: -1 with
// errno when it cannot be.
int written_blocking(int fd) {
  if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0) return fd;
  const int error = errno;
  ::close(fd);
  errno = error;
  return -1;
}

// Opens what the name names for writing, as `>` would, but neither emptying
// nor creating it: -1 with errno when it cannot. Only a FIFO without a reader
// waits here, for its reader, and a termination signal ends that wait; any
// other file opens whatever signal came, so that the end can write it.
int open_target(const std::string& path) {
  if (const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK); fd >= 0) {
    return written_blocking(fd);
  }
  if (errno != ENXIO) return -1;  // ENXIO: a FIFO without a reader
  for (;;) {
    if (signals::termination() != 0) {
      errno = EINTR;
      return -1;
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0 || errno != EINTR) return fd;
  }
}

// The name of what a descriptor opened, as the kernel knows it now.
std::optional<std::string> name_of(int fd) {
  std::error_code error;
  auto name = fs::read_symlink("/proc/self/fd/" + std::to_string(fd), error);
  if (error) return std::nullopt;
  return name.string();
}

// The permission bits a new file gets: those of the file it replaces, never
// set-user-ID or set-group-ID, or those the umask leaves.
mode_t mode_for(const struct stat* replaced) {
  if (replaced) return replaced->st_mode & 07777 & ~mode_t{S_ISUID | S_ISGID};
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

bool close_checked(int& fd, bool ok, std::string& error) {
  const int closing = std::exchange(fd, -1);
  if (::close(closing) != 0 && ok) {  // a full disk may only show here
    error = reason(errno);
    return false;
  }
  return ok;
}

// Where the file system cannot reserve beyond the end (ext2, FAT, many
// network file systems: EOPNOTSUPP), the file grows to its new size first,
// its old bytes untouched, with posix_fallocate's fallback of a byte in each
// new block; when there is no room for that, it is cut back to its old length.
int grow_to(int fd, std::size_t size) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return errno;
  const auto old_size = static_cast<std::size_t>(info.st_size);
  if (size <= old_size) return 0;
  const int error = ::posix_fallocate(fd, info.st_size, static_cast<off_t>(size - old_size));
  // Cut back, as well as it can be: the error to tell is the room's.
  if (error != 0) [[maybe_unused]] const int cut = ::ftruncate(fd, info.st_size);
  return error;
}

// Makes sure `size` bytes will fit in the file before any of it changes: the
// process's file size limit, and the room on the file system, reserved
// beyond the file's end without changing its length, or where that cannot
// be, by growing the file.
bool reserve_room(int fd, std::size_t size, std::string& error) {
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && size > limit.rlim_cur) {
    error = reason(EFBIG);
    return false;
  }
  if (size == 0) return true;
  int result = 0;
  do {
    result = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size));
  } while (result != 0 && errno == EINTR);
  if (result == 0) return true;
  const int failure = errno == EOPNOTSUPP ? grow_to(fd, size) : errno;
  if (failure == 0) return true;
  error = reason(failure);
  return false;
}

}  // namespace

std::unique_ptr<OutputFile> OutputFile::create(const std::string& path, std::string& error) {
  std::unique_ptr<OutputFile> file(new OutputFile(path));
  bool ok = false;
  if (const auto fd = descriptor_named(path)) {
    ok = file->open_descriptor(*fd, error);
  } else if (const int opened = open_target(path); opened >= 0) {
    ok = file->open_existing(opened, error);
  } else if (errno == ENOENT) {
    ok = file->create_new(error);
  } else {
    error = reason(errno);
  }
  if (!ok) return nullptr;
  if (file->replaces() || !file->m_made.empty()) file->m_undo_on_fault.emplace(remove_made, file.get());
  return file;
}

bool OutputFile::open_descriptor(int fd, std::string& error) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) {
    error = reason(EBADF);
    return false;
  }
  // A copy shares the descriptor's offset and its appending.
  m_target = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (m_target < 0) error = reason(errno);
  return m_target >= 0;
}

bool OutputFile::open_existing(int opened, std::string& error) {
  m_target = opened;
  struct stat info {};
  if (::fstat(opened, &info) != 0) {
    error = reason(errno);
    return false;
  }
  // A device, a pipe or a FIFO is written in place: replacing it would cut
  // off whoever reads it.
  if (!S_ISREG(info.st_mode)) return true;
  m_rewrite = true;
  // The temporary file lies beside the file opened, not beside the link that
  // led to it, so that the rename stays within one file system and lands on
  // what the kernel opened.
  if (const auto name = name_of(opened)) {
    m_final = *name;
    if (target_unchanged()) make_temporary_beside(&info);
  }
  return true;
}

bool OutputFile::create_new(std::string& error) {
  struct stat link {};
  if (::lstat(m_path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    // A link to a file not there yet: the kernel makes the file it names.
    return create_in_place(0, error);
  }
  m_final = m_path;
  if (make_temporary_beside(nullptr)) return true;
  return create_in_place(O_EXCL, error);
}

bool OutputFile::create_in_place(int flags, std::string& error) {
  m_target = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC | flags, 0666);
  if (m_target < 0) {
    error = reason(errno);
    return false;
  }
  m_made = name_of(m_target).value_or(m_path);
  m_rewrite = true;
  return true;
}

bool OutputFile::make_temporary_beside(const struct stat* replaced) {
  std::string temporary = m_final + ".XXXXXX";
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return false;
  // mkstemp makes the file private and ours: it takes the owner and group
  // of the file it replaces (which only root may give away; anyone else
  // writes such a file in place), then the permission bits.
  struct stat made {};
  bool ok = ::fstat(fd, &made) == 0;
  if (ok && replaced && (made.st_uid != replaced->st_uid || made.st_gid != replaced->st_gid)) {
    ok = ::fchown(fd, replaced->st_uid, replaced->st_gid) == 0;
  }
  ok = ok && ::fchmod(fd, mode_for(replaced)) == 0;
  if (!ok) {
    ::close(fd);
    ::unlink(temporary.c_str());
    return false;
  }
  m_temporary = std::move(temporary);
  m_temporary_fd = fd;
  return true;
}

// In the fault handler: unlink is async-signal-safe.
void OutputFile::remove_made(void* context) {
  const auto* file = static_cast<const OutputFile*>(context);
  if (file->replaces()) ::unlink(file->m_temporary.c_str());
  if (!file->m_made.empty()) ::unlink(file->m_made.c_str());
}

OutputFile::~OutputFile() {
  m_undo_on_fault.reset();
  for (const int fd : {m_target, m_temporary_fd}) {
    if (fd >= 0) ::close(fd);
  }
  if (replaces() && !m_renamed) ::unlink(m_temporary.c_str());
  if (!m_done && !m_made.empty()) ::unlink(m_made.c_str());
}

std::optional<OutputFile::FileId> OutputFile::id_of(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return std::nullopt;
  return FileId{info.st_dev, info.st_ino};
}

std::optional<OutputFile::FileId> OutputFile::id_named(const std::string& name) {
  struct stat info {};
  if (::lstat(name.c_str(), &info) != 0) return std::nullopt;
  return FileId{info.st_dev, info.st_ino};
}

// What the name ends up as: the file opened, or for a name not there yet,
// whatever has come there since (the other name, through a link, may have
// made it).
std::optional<OutputFile::FileId> OutputFile::landing() const {
  return m_target >= 0 ? id_of(m_target) : id_named(m_final);
}

bool OutputFile::same_file_as(const OutputFile& other) const {
  const auto mine = landing();
  const auto theirs = other.landing();
  if (mine || theirs) return mine == theirs;
  // Two names not there yet: one name in one folder.
  const fs::path a = m_final;
  const fs::path b = other.m_final;
  std::error_code error;
  return a.filename() == b.filename() &&
         fs::equivalent(a.has_parent_path() ? a.parent_path() : ".", b.has_parent_path() ? b.parent_path() : ".",
                        error);
}

// The name still names the file opened: nothing has moved it or put another
// file in its place since.
bool OutputFile::target_unchanged() const {
  return m_target < 0 || id_named(m_final) == id_of(m_target);
}

bool OutputFile::write_all(int fd, std::string_view content, std::string& error) {
  while (!content.empty()) {
    const ssize_t n = ::write(fd, content.data(), content.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = reason(errno);
      return false;
    }
    content.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// A regular file is written over from its start and then cut to the new
// length, never emptied first: a size limit or a full disk is found before
// anything of it changes, and the old content stays whole.
bool OutputFile::write_in_place(std::string_view content, std::string& error) {
  bool ok = !m_rewrite || reserve_room(m_target, content.size(), error);
  ok = ok && write_all(m_target, content, error);
  if (ok && m_rewrite && ::ftruncate(m_target, static_cast<off_t>(content.size())) != 0) {
    error = reason(errno);
    ok = false;
  }
  return close_checked(m_target, ok, error);
}

bool OutputFile::replace(std::string_view content, std::string& error) {
  bool ok = close_checked(m_temporary_fd, write_all(m_temporary_fd, content, error), error);
  if (ok && ::rename(m_temporary.c_str(), m_final.c_str()) != 0) {
    error = reason(errno);
    ok = false;
  }
  m_renamed = ok;
  return ok;
}

bool OutputFile::commit(std::string_view content, std::string& error) {
  // A file moved or replaced since it was opened is written where it now is.
  const bool ok = replaces() && target_unchanged() ? replace(content, error) : write_in_place(content, error);
  m_done = ok;
  if (ok) m_undo_on_fault.reset();
  return ok;
}

}  // namespace platform::posix
