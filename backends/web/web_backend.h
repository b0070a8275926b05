// The web page back end: the 640 x 480 picture on the page's canvas, the keys
// typed on the page (or its touch buttons), and a host without an operating
// system: no environment, no redirection, output shown on the canvas.
#pragma once

#include <memory>
#include <string_view>

#include "platform/backend.h"

namespace platform::web {

class WebBackend : public Backend {
 public:
  // The program has ended: the last picture stays, the page says so (with
  // the words for how it ended, where that needs any), and the next key or
  // click returns.
  virtual void wait_after_end(std::string_view how) = 0;
};

std::unique_ptr<WebBackend> make_web_backend();

}  // namespace platform::web
