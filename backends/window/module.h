// The one door between the program and the window module: a function with
// C linkage, looked up by name once the module is loaded. Everything else the
// module needs (the picture, the keys, the host) it takes from the program
// that loaded it, so there is one copy of each.
#pragma once

#include <string>

#include "backends/window/window.h"
#include "platform/backend.h"

namespace platform::window {

// The module's file (QUIZ_WINDOW_MODULE_FILE, named by the build for the
// loader) is beside the program in the build tree, and in the folder of
// private modules (cmake/install_dirs.cmake) where it is installed.
inline constexpr char kModuleEntry[] = "quiz_open_window";

using ModuleEntry = Backend* (*)(const WindowStart& start, std::string& error);

}  // namespace platform::window

// A window back end owned by the caller, or null with a one-line reason.
extern "C" platform::Backend* quiz_open_window(const platform::window::WindowStart& start, std::string& error);
