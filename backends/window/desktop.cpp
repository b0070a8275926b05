#include "backends/window/desktop.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <thread>

#include "platform/ending.h"

namespace platform::window {

std::atomic<bool> desktop_gone{false};
std::atomic<bool> window_lost{false};

Uint32 end_event_type = static_cast<Uint32>(-1);
Uint32 input_event_type = static_cast<Uint32>(-1);

void register_outside_events() {
  end_event_type = SDL_RegisterEvents(2);
  input_event_type = end_event_type + 1;
}

// SDL wakes its waiting thread through a connection of its own to the
// desktop: once the desktop is gone, no event is sent, as the waiting
// thread wakes by itself on the dead connection.
void push_event(Uint32 type) {
  if (desktop_gone) return;
  SDL_Event event{};
  event.type = type;
  SDL_PushEvent(&event);
}

namespace xlib {

namespace {

std::thread::id program_thread;
bool window_up = false;  // only the program's thread reads and writes it
std::atomic<unsigned long> up_window{0};

// Xlib calls this when a connection to the desktop is lost, then, once it
// returns, the connection's exit handler, which ends the process. The loss
// is recorded first: where the watcher sees the hang-up before the program's
// thread calls SDL again, that flag ends the run, and SDL is not called.
// Where the program's thread finds the loss inside SDL, only an exception
// through SDL's and Xlib's frames ends the run, and SDL and Xlib are not
// called again: the start fails, or, once the window is up, the run ends as
// a terminal's hang-up ends it, with the files written. Returning there,
// with an exit handler of the program's own on SDL's connection, does not
// end it: SDL's wait for an event spins on the dead connection for good,
// and so does Xlib's write of a request too long for one go (the window's
// icon). The ways-out rows of the display gone, and the storm of it killed
// soon after the start, catch a handler that returns there.
// On the watcher's thread nothing can be thrown to; Xlib is reached there
// only through SDL's wake-up of its waiting thread, on a second connection
// of SDL's own, which SDL never hands out and which keeps Xlib's exit. The
// watcher pushes no event once it has seen the hang-up, which leaves the
// moment between its look and that wake-up, where Xlib still ends the
// process (status 1).
int on_connection_lost(::Display*) {
  desktop_gone = true;
  if (std::this_thread::get_id() != program_thread) return 0;
  if (!window_up) throw LostAtStart{};
  throw Interrupted{{EndCause::display_gone}};
}

// Xlib's own handler would print the request and exit. An error about the
// window means another client destroyed it; SDL's other requests that may
// fail are its own concern, and it handles them.
int on_protocol_error(::Display*, XErrorEvent* error) {
  const unsigned long window = up_window;
  if (window != 0 && error->resourceid == window &&
      (error->error_code == BadWindow || error->error_code == BadDrawable)) {
    window_lost = true;
  }
  return 0;
}

void window_is_up(::Window window) {
  up_window = window;
  window_up = true;
}

}  // namespace

void set_handlers() {
  program_thread = std::this_thread::get_id();
  XSetIOErrorHandler(on_connection_lost);
  XSetErrorHandler(on_protocol_error);
}

unsigned long window_id() { return up_window; }

bool server_answers() {
  ::Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  XCloseDisplay(display);
  return true;
}

}  // namespace xlib

int desktop_connection(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info)) return -1;
  if (info.subsystem == SDL_SYSWM_X11) {
    xlib::window_is_up(info.info.x11.window);
    return ConnectionNumber(info.info.x11.display);
  }
  return -1;
}

namespace {

std::optional<SDL_SysWMinfo> x_window(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return std::nullopt;
  return info;
}

}  // namespace

std::optional<WindowSize> x_window_size(SDL_Window* window) {
  const auto x = x_window(window);
  XWindowAttributes attributes;
  if (!x || !XGetWindowAttributes(x->info.x11.display, x->info.x11.window, &attributes)) return std::nullopt;
  return WindowSize{attributes.width, attributes.height};
}

bool is_frame_change(const XEvent& event) {
  if (event.type != PropertyNotify) return false;
  static const Atom frame = XInternAtom(event.xproperty.display, "_NET_FRAME_EXTENTS", False);
  return event.xproperty.atom == frame;
}

// _NET_FRAME_EXTENTS: four cardinals, left, right, top and bottom.
WindowSize x_frame_size(SDL_Window* window) {
  const auto x = x_window(window);
  if (!x) return {};
  ::Display* display = x->info.x11.display;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, left_over = 0;
  unsigned char* data = nullptr;
  WindowSize frame;
  if (XGetWindowProperty(display, x->info.x11.window, XInternAtom(display, "_NET_FRAME_EXTENTS", False), 0, 4, False,
                         XA_CARDINAL, &type, &format, &count, &left_over, &data) == Success &&
      type == XA_CARDINAL && format == 32 && count == 4) {
    const auto* extents = reinterpret_cast<const long*>(data);  // Xlib's 32-bit items are longs
    frame = {static_cast<int>(extents[0] + extents[1]), static_cast<int>(extents[2] + extents[3])};
  }
  if (data) XFree(data);
  return frame;
}

bool has_hung_up(int connection) {
  if (connection < 0) return false;
  pollfd fd{connection, POLLRDHUP, 0};
  return ::poll(&fd, 1, 0) > 0 && fd.revents != 0;
}

void end_run_if_the_desktop_went_away() {
  if (desktop_gone || window_lost) throw Interrupted{{EndCause::display_gone}};
}

}  // namespace platform::window
