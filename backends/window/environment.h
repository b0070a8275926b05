// What the window's start reads of the process's environment: the desktop
// session's names and standard input, before it opens anything.
#pragma once

#include <string>

namespace platform::window {

// Standard input takes the place of the keyboard when data is redirected into
// it: a file, a pipe or a socket. A terminal, or nothing at all (/dev/null,
// as a desktop starts programs), leaves the keys to the window.
bool input_is_redirected();

bool is_set(const char* name);

// The desktop's display, as the environment names it: the X display's
// for the X11 window, the compositor's for the Wayland window.
std::string x11_session_name();
std::string wayland_session_name();

// The window's title: the program's shown name as the desktop's menu shows
// it, in the user's language where the menu entry's translation is found, in
// UTF-8 (a window title's character set, whatever the locale's).
std::string window_title();

}  // namespace platform::window
