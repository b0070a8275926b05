// A build without the window display (QUIZ_WINDOW off).
#include "platform/translation.h"
#include "backends/window/window.h"

namespace platform::window {

bool is_built() { return false; }

bool has_graphical_session() { return false; }

std::unique_ptr<Backend> make_window_backend(const WindowStart&, std::string& error) {
  error = _("this build of the program has no window display");
  return nullptr;
}

}  // namespace platform::window
