// Finds and loads the window module when the window display is chosen.
#include <cstdlib>

#include "platform/module.h"
#include "platform/translation.h"
#include "backends/window/module.h"
#include "backends/window/window.h"

namespace platform::window {

namespace {

constexpr char kCannotLoad[] = N_("cannot load the window display");

bool is_set(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

}  // namespace

bool is_built() { return true; }

bool has_graphical_session() { return is_set("DISPLAY") || is_set("WAYLAND_DISPLAY"); }

std::unique_ptr<Backend> make_window_backend(std::string& error) {
  if (!has_graphical_session()) {
    error = _("no graphical session for the window: DISPLAY and WAYLAND_DISPLAY are not set");
    return nullptr;
  }
  void* module = load_module(QUIZ_WINDOW_MODULE_FILE, _(kCannotLoad), error);
  if (!module) return nullptr;
  const auto entry = reinterpret_cast<ModuleEntry>(module_entry(module, kModuleEntry, _(kCannotLoad), error));
  if (!entry) return nullptr;
  return std::unique_ptr<Backend>(entry(error));
}

}  // namespace platform::window
