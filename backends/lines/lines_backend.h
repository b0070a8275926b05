// The line display: the controlling terminal taken over as the terminal
// display takes it, with its keys read the same way, and the screen written
// to it as plain lines. For a braille or speech console, a terminal that
// cannot place a cursor (TERM=dumb), a shell inside an editor.
#pragma once

#include <memory>
#include <string>

#include "platform/backend.h"

namespace platform::lines {

// Null, with a one-line reason in `error`, when there is no controlling
// terminal or it cannot be taken over.
std::unique_ptr<Backend> make_lines_backend(std::string& error);

}  // namespace platform::lines
