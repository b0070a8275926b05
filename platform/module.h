// The program's own modules: shared objects beside the program, loaded only
// by the runs that use them, so that every other run maps none of the
// libraries they bring in.
#pragma once

#include <filesystem>
#include <string>

namespace platform {

// The folder of the running program, as the kernel knows it: symbolic links
// to the program lead to its real place. Empty when it cannot be known.
std::filesystem::path program_folder();

// Loads the module `file` (for example "window.so") for the rest of the run:
// beside the program (the build tree), then in the installed folder of
// modules as seen from the program's own folder. Null, with a one-line
// reason that begins with `what` ("cannot load the window display"), when it
// is missing or a library it needs is.
void* load_module(const char* file, const std::string& what, std::string& error);

// The module's function of this name; null, with a one-line reason, when it
// has none.
void* module_entry(void* module, const char* name, const std::string& what, std::string& error);

}  // namespace platform
