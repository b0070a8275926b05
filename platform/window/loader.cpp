// Finds and loads the window module when the window display is chosen.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/window/module.h"
#include "platform/window/window.h"

namespace platform::window {

namespace {

bool is_set(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

// The folder of the running program, as the kernel knows it: symbolic links
// to the program lead to its real place.
std::filesystem::path program_folder() {
  std::error_code failed;
  const auto program = std::filesystem::read_symlink("/proc/self/exe", failed);
  return failed ? std::filesystem::path{} : program.parent_path();
}

// Beside the program (the build tree), then where the install puts it, as
// seen from the installed program's own folder: a staged or moved install
// finds it as well.
void* load_module(std::string& error) {
  const auto folder = program_folder();
  if (folder.empty()) {
    error = "cannot load the window display: the program's own folder is unknown";
    return nullptr;
  }
  for (const auto& candidate : {folder / kModuleFile, folder / QUIZ_MODULEDIR_FROM_COMMAND / kModuleFile}) {
    if (::access(candidate.c_str(), F_OK) != 0) continue;
    if (void* module = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL)) return module;
    // The module is there, a library it needs is not (SDL not installed).
    error = std::string("cannot load the window display: ") + ::dlerror();
    return nullptr;
  }
  error = "cannot load the window display: " + (folder / QUIZ_MODULEDIR_FROM_COMMAND / kModuleFile).lexically_normal().string() +
          " is missing";
  return nullptr;
}

}  // namespace

bool is_built() { return true; }

bool has_graphical_session() { return is_set("DISPLAY") || is_set("WAYLAND_DISPLAY"); }

std::unique_ptr<Backend> make_window_backend(std::string& error) {
  if (!has_graphical_session()) {
    error = "no graphical session for the window: DISPLAY and WAYLAND_DISPLAY are not set";
    return nullptr;
  }
  // Loaded for the rest of the run: the module's code runs until the process
  // ends, so it is never unloaded.
  void* module = load_module(error);
  if (!module) return nullptr;
  const auto entry = reinterpret_cast<ModuleEntry>(::dlsym(module, kModuleEntry));
  if (!entry) {
    error = "cannot load the window display: the module has no entry '" + std::string(kModuleEntry) + "'";
    return nullptr;
  }
  return std::unique_ptr<Backend>(entry(error));
}

}  // namespace platform::window
