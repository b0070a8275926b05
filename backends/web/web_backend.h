// The web page back end: the 640 x 480 picture on the page's canvas, the keys
// typed on the page (or its touch buttons), and a host without an operating
// system: no environment, no redirection, output shown on the canvas.
#pragma once

#include <memory>

#include "platform/backend.h"

namespace platform::web {

// One per run of the program. The run's end is the page's
// (platform::end_run_in_place): the last picture stays, the page says the
// program has ended (with the words for how, where that needs any), and it
// starts a new instance of the program at the next key or click.
std::unique_ptr<Backend> make_web_backend();

}  // namespace platform::web
