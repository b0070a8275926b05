// The terminal back end: the program's screen on the controlling terminal,
// its keys from it, and the terminal given back exactly as found on every
// way out.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/backend.h"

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
// terminal or it cannot be taken over. `highlight`: the colour index that
// must stand out on a terminal without colours (shown in reverse video).
std::unique_ptr<Backend> make_terminal_backend(std::optional<std::uint8_t> highlight, std::string& error);

}  // namespace platform::terminal
