#include "backends/window/session.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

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

// Read with the C library's calls: the C++ library's own would bring its
// locale machinery into the module, which every window start would load.
bool libdecor_has_a_plugin() {
  const char* folder = std::getenv("LIBDECOR_PLUGIN_DIR");
  DIR* directory = ::opendir(folder && *folder ? folder : QUIZ_LIBDECOR_PLUGIN_DIR);
  if (!directory) return false;
  bool found = false;
  while (const dirent* entry = found ? nullptr : ::readdir(directory)) {
    const std::string_view name = entry->d_name;
    found = name.size() > 3 && name.ends_with(".so");  // a plugin, not a hidden ".so"
  }
  ::closedir(directory);
  return found;
}

bool is_desktop_driver(const char* name) {
  const std::string_view driver = name ? name : "";
  return driver == "x11" || driver == "wayland";
}

}  // namespace platform::window
