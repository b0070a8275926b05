// What the window's start asks of the process and the desktop session
// before it opens anything.
#pragma once

#include <string>

namespace platform::window {

// Standard input takes the place of the keyboard when data is redirected into
// it: a file, a pipe or a socket. A terminal, or nothing at all (/dev/null,
// as a desktop starts programs), leaves the keys to the window.
bool input_is_redirected();

bool is_set(const char* name);

// The desktop's display, as the environment names it.
std::string session_name();

// SDL draws a Wayland window's title bar through libdecor, whose drawing is
// a plugin, packaged apart. Without one, libdecor says so on standard error
// and draws nothing: then SDL is told not to use it, and the compositor
// decorates the window where it offers to.
bool libdecor_has_a_plugin();

bool is_desktop_driver(const char* name);

}  // namespace platform::window
