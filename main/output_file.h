// A file written whole or not at all: created under a temporary name when the
// program starts, so that a name that cannot be written is reported before
// the quiz begins, and renamed into place once its content is complete.
// A name that is not a regular file (/dev/stdout, a pipe) is written in place:
// renaming over it would replace the device.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace app {

class OutputFile {
 public:
  // Empty, with the reason in `error`, when the file cannot be created.
  static std::optional<OutputFile> create(const std::string& path, std::string& error);

  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&&) = delete;
  ~OutputFile();  // removes the temporary file unless committed

  // Writes the content and puts the file in place; false with the reason in
  // `error` when that fails, and then no file of ours is left behind.
  bool commit(std::string_view content, std::string& error);

  const std::string& path() const { return m_path; }

 private:
  OutputFile(std::string path, std::string target, std::string temporary, int fd)
      : m_path(std::move(path)), m_target(std::move(target)), m_temporary(std::move(temporary)), m_fd(fd) {}
  bool written_in_place() const { return m_temporary.empty(); }
  bool write_all(std::string_view content, std::string& error);

  std::string m_path;       // as given, for messages
  std::string m_target;     // what the temporary file becomes
  std::string m_temporary;  // empty when written in place
  int m_fd = -1;
  bool m_done = false;
};

}  // namespace app
