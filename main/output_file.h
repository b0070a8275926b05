// A file written whole or not at all: created under a temporary name when the
// program starts, so that a name that cannot be written is reported before
// the quiz begins, and renamed into place once its content is complete.
// A name that is not a regular file (/dev/stdout, a pipe) is written in place:
// renaming over it would replace the device. A file replaced keeps the old
// one's permission bits, though not its hard links: the new file is another.
// Whatever ends the program, the temporary file does not stay behind: a
// fault that kills the process removes it on the spot.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/posix/signals.h"

namespace app {

class OutputFile {
 public:
  // Null, with the reason in `error`, when the file cannot be created.
  static std::unique_ptr<OutputFile> create(const std::string& path, std::string& error);

  OutputFile(std::string path, std::string target, std::string temporary, int fd);
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();  // removes the temporary file unless committed

  // Writes the content and puts the file in place; false with the reason in
  // `error` when that fails, and then no file of ours is left behind.
  bool commit(std::string_view content, std::string& error);

  const std::string& path() const { return m_path; }

 private:
  static void remove_temporary(void* file);
  bool written_in_place() const { return m_temporary.empty(); }
  bool write_all(std::string_view content, std::string& error);

  std::string m_path;       // as given, for messages
  std::string m_target;     // what the temporary file becomes
  std::string m_temporary;  // empty when written in place
  int m_fd = -1;
  bool m_done = false;
  std::optional<platform::posix::signals::UndoOnFault> m_undo_on_fault;
};

}  // namespace app
