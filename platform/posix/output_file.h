// A file written at the end of the run, opened when the program starts so
// that a name that cannot be written is reported before the quiz begins.
//
// The name is opened by the kernel, as a shell's `>` would open it: it follows
// the links, and its rules on who may follow a link or write a file decide.
// What happens next depends on what it opened:
// - a name of one of the program's own descriptors (/dev/stdout, /dev/fd/N,
//   /proc/self/fd/N) is written through that descriptor, appending where it
//   was opened to append;
// - a device, a pipe or a FIFO is written in place, never replaced;
// - a regular file is replaced whole or not at all: the content goes to a
//   temporary file beside the one opened, renamed onto it once complete. The
//   new file keeps the old one's owner, group and permission bits (never
//   set-user-ID or set-group-ID), though not its hard links.
// Where no temporary file can be made beside it (a folder the user may not
// write, a name too long for the suffix), where the replaced file would change
// hands, or where it was moved or replaced during the run, the file is
// written in place at the end, over its old content and then cut to the new
// length. What can be foreseen is found before any byte of it changes (the
// process's size limit; no room, for the room is reserved first), and the old
// content stays; only an I/O error or a crash while it is written can leave it
// partial.
// Whatever ends the program, neither a temporary file nor a file it made and
// never wrote stays behind: a fault that kills the process removes them on
// the spot.
#pragma once

#include <sys/stat.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/posix/signals.h"

namespace platform::posix {

class OutputFile {
 public:
  // Null, with the reason in `error`, when the file cannot be opened. An open
  // that waits (a FIFO without a reader) gives up when a termination signal
  // arrives.
  static std::unique_ptr<OutputFile> create(const std::string& path, std::string& error);

  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();  // removes what it made unless committed

  // True when both names end up as one file, through links or not.
  bool same_file_as(const OutputFile& other) const;

  // Writes the content and puts the file in place; false with the reason in
  // `error` when that fails, and then no file of ours is left behind.
  bool commit(std::string_view content, std::string& error);

  const std::string& path() const { return m_path; }

 private:
  struct FileId {
    dev_t device;
    ino_t inode;
    bool operator==(const FileId&) const = default;
  };

  explicit OutputFile(std::string path) : m_path(std::move(path)) {}
  static std::optional<FileId> id_of(int fd);
  static std::optional<FileId> id_named(const std::string& name);

  bool open_descriptor(int fd, std::string& error);
  bool open_existing(int opened, std::string& error);
  bool create_new(std::string& error);
  bool create_in_place(int flags, std::string& error);
  bool make_temporary_beside(const struct stat* replaced);
  static void remove_made(void* file);

  bool replaces() const { return !m_temporary.empty(); }
  std::optional<FileId> landing() const;
  bool target_unchanged() const;
  bool write_all(int fd, std::string_view content, std::string& error);
  bool write_in_place(std::string_view content, std::string& error);
  bool replace(std::string_view content, std::string& error);

  std::string m_path;       // as given, for messages
  int m_target = -1;        // what the kernel opened, or -1 for a name not yet there
  bool m_rewrite = false;   // a regular file written in place: over its start, then cut
  std::string m_made;       // a file this run created in place, removed unless committed
  std::string m_temporary;  // the temporary file, when the target is replaced
  std::string m_final;      // the name the temporary file is renamed to
  int m_temporary_fd = -1;
  bool m_renamed = false;
  bool m_done = false;
  std::optional<signals::UndoOnFault> m_undo_on_fault;
};

}  // namespace platform::posix
