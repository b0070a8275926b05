#include "platform/module.h"

#include "platform/translation.h"

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace platform {

std::filesystem::path program_folder() {
  std::error_code failed;
  const auto program = std::filesystem::read_symlink("/proc/self/exe", failed);
  return failed ? std::filesystem::path{} : program.parent_path();
}

// Beside the program, then where the install puts it: a staged or moved
// install finds its modules as well. Never unloaded: the module's code may
// run until the process ends.
void* load_module(const char* file, const std::string& what, std::string& error) {
  const auto folder = program_folder();
  if (folder.empty()) {
    error = what + ": " + _("the program's own folder is unknown");
    return nullptr;
  }
  for (const auto& candidate : {folder / file, folder / QUIZ_MODULEDIR_FROM_COMMAND / file}) {
    if (::access(candidate.c_str(), F_OK) != 0) continue;
    if (void* module = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL)) return module;
    // The module is there, a library it needs is not.
    error = what + ": " + ::dlerror();
    return nullptr;
  }
  error = what + ": " + filled_in(_("%s is missing"), {(folder / QUIZ_MODULEDIR_FROM_COMMAND / file).lexically_normal().string()});
  return nullptr;
}

void* module_entry(void* module, const char* name, const std::string& what, std::string& error) {
  void* entry = ::dlsym(module, name);
  if (!entry) error = what + ": " + filled_in(_("the module has no entry '%s'"), {name});
  return entry;
}

}  // namespace platform
