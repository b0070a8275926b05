#include "backends/window/session.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace platform::window {

bool input_is_redirected() {
  struct stat info {};
  if (::fstat(STDIN_FILENO, &info) != 0) return false;
  return S_ISREG(info.st_mode) || S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode);
}

bool is_set(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

std::string session_name() {
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (wayland && *wayland) return std::string("WAYLAND_DISPLAY=") + wayland;
  const char* x11 = std::getenv("DISPLAY");
  return std::string("DISPLAY=") + (x11 ? x11 : "");
}

bool libdecor_has_a_plugin() {
  const char* folder = std::getenv("LIBDECOR_PLUGIN_DIR");
  std::error_code error;
  std::filesystem::directory_iterator entry(folder && *folder ? folder : QUIZ_LIBDECOR_PLUGIN_DIR, error);
  for (; !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
    if (entry->path().extension() == ".so") return true;
  }
  return false;
}

bool is_desktop_driver(const char* name) {
  const std::string_view driver = name ? name : "";
  return driver == "x11" || driver == "wayland";
}

}  // namespace platform::window
