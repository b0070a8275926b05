// The window back end: the 640 x 480 picture in a window of the desktop, and
// the keys typed into it.
#pragma once

#include <memory>
#include <string>

#include "platform/backend.h"

namespace platform::window {

// Whether the desktop can be reached at all: an X11 or a Wayland display.
bool has_graphical_session();

// None, with a one-line reason in `error`, when no window can be opened.
std::unique_ptr<Backend> make_window_backend(std::string& error);

}  // namespace platform::window
