// A file written whole or not at all: created under a temporary name when the
// program starts, so that a name that cannot be written is reported before
// the quiz begins, and renamed into place once its content is complete.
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
  // `error` when that fails, and then nothing is left behind.
  bool commit(std::string_view content, std::string& error);

  // The temporary file, for a writer that needs its own handle on it.
  const std::string& temporary_path() const { return m_temporary; }
  // Puts an already written temporary file in place.
  bool rename_into_place(std::string& error);

  const std::string& path() const { return m_path; }

 private:
  OutputFile(std::string path, std::string temporary, int fd)
      : m_path(std::move(path)), m_temporary(std::move(temporary)), m_fd(fd) {}

  std::string m_path;
  std::string m_temporary;
  int m_fd = -1;
  bool m_done = false;
};

}  // namespace app
