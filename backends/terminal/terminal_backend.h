// The terminal back end: the program's screen on the controlling terminal,
// its keys from it, and the terminal given back exactly as found on every
// way out.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/backend.h"
#include "backends/terminal/profile.h"
#include "backends/terminal/view.h"

namespace platform::terminal {

// Whether the process has a controlling terminal to play on. One that is there
// but cannot be opened now (too many open files) counts: the display's set-up
// then says why it cannot be used, rather than another display being chosen.
bool has_controlling_terminal();

// Whether standard input and output are a terminal that is not the process's
// controlling one (started by setsid, or by su -c, in a session of its own):
// the terminal display cannot take it over.
bool given_a_terminal_not_its_own();

// Null, with a one-line reason in `error`, when there is no controlling
// terminal or it cannot be taken over.
std::unique_ptr<Backend> make_terminal_backend(std::string& error);

// The controlling terminal taken over as the terminal display takes it (its
// keys, signals and ways out), showing the screen through the view that
// `make_view` makes from what the terminal and the locale give. `needs`:
// whether the graphics screen can only be shown on a terminal that places
// its cursor.
enum class Needs { cursor_placement, nothing };
using MakeView = std::function<std::unique_ptr<TerminalView>(const TerminalProfile&)>;
std::unique_ptr<Backend> take_over_terminal(const MakeView& make_view, Needs needs, std::string& error);

}  // namespace platform::terminal
