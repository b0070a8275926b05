// The window display: the 640 x 480 picture in a window of the desktop, and
// the keys typed into it. It lives in a module of its own, loaded only when
// the window is chosen, so that a run on the terminal or headless loads no
// SDL, X or sound library.
#pragma once

#include <memory>
#include <string>

#include "platform/backend.h"

namespace platform::window {

// Whether this build has the window display at all.
bool is_built();

// Whether the desktop can be reached at all: an X11 or a Wayland display.
bool has_graphical_session();

// How the window starts.
struct WindowStart {
  bool full_screen = false;
  int icon_highlight = 0;  // the colour of the icon's highlighted line: the quiz's highlight
};

// None, with a one-line reason in `error`, when no window can be opened:
// no desktop, the module or a library it needs missing, or the window refused.
std::unique_ptr<Backend> make_window_backend(const WindowStart& start, std::string& error);

}  // namespace platform::window
