// Finds and loads the window module when the window display is chosen.
#include <cstdlib>

#include "platform/keys/pointer.h"
#include "platform/module.h"
#include "platform/screen_reading.h"
#include "platform/translation.h"
#include "backends/window/module.h"
#include "backends/window/window.h"

namespace platform::window {

namespace {

constexpr char kCannotLoad[] = N_("cannot load the window display");

// What the module takes from the program that nothing else in the program
// calls: named here, so that the linker keeps it in the program for the
// module to find (a click's key, from the screen's reading).
struct LentToTheModule {
  decltype(&keys::key_for_pointer) pointer_key;
  decltype(&platform::read_screen) screen_reading;
};
[[gnu::used]] constexpr LentToTheModule kLentToTheModule{&keys::key_for_pointer, &read_screen};

bool is_set(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}

}  // namespace

bool is_built() { return true; }

bool has_graphical_session() { return is_set("DISPLAY") || is_set("WAYLAND_DISPLAY"); }

namespace {

std::unique_ptr<Backend> open_module(const char* file, const WindowStart& start, std::string& error) {
  void* module = load_module(file, _(kCannotLoad), error);
  if (!module) return nullptr;
  const auto entry = reinterpret_cast<ModuleEntry>(module_entry(module, kModuleEntry, _(kCannotLoad), error));
  if (!entry) return nullptr;
  return std::unique_ptr<Backend>(entry(start, error));
}

}  // namespace

// A Wayland session gets the Wayland window; where that cannot open and an
// X display is there too (an X server beside the compositor), the X11
// window opens on that.
std::unique_ptr<Backend> make_window_backend(const WindowStart& start, std::string& error) {
  if (!has_graphical_session()) {
    error = _("no graphical session for the window: DISPLAY and WAYLAND_DISPLAY are not set");
    return nullptr;
  }
  if (is_set("WAYLAND_DISPLAY")) {
    auto backend = open_module(QUIZ_WAYLAND_MODULE_FILE, start, error);
    if (backend || !is_set("DISPLAY")) return backend;
  }
  return open_module(QUIZ_WINDOW_MODULE_FILE, start, error);
}

}  // namespace platform::window
