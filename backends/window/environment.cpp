#include "backends/window/environment.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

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

namespace {

std::string named(const char* variable) {
  const char* value = std::getenv(variable);
  return std::string(variable) + "=" + (value ? value : "");
}

}  // namespace

std::string x11_session_name() { return named("DISPLAY"); }

std::string wayland_session_name() { return named("WAYLAND_DISPLAY"); }


}  // namespace platform::window
