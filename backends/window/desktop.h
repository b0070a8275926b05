// What the window's parts share about the desktop: its connection, lost or
// not, the window destroyed by another client, the events that come into the
// window's queue from outside SDL, and Xlib's error handlers.
#pragma once

#include <SDL.h>

#include <atomic>
#include <optional>

// Xlib's event, declared alone: Xlib's macros stay out of the header.
union _XEvent;

namespace platform::window {

// The desktop's connection, lost for good: after that SDL is not called
// again, since every call would wait on the dead connection (its end too;
// there is nothing left to give back on a desktop that is gone).
extern std::atomic<bool> desktop_gone;
// The window destroyed by another client while the connection lives on.
extern std::atomic<bool> window_lost;

// The events of the window's queue that come from outside SDL: the run
// ended by a termination signal, and standard input ready to be read.
extern Uint32 end_event_type;
extern Uint32 input_event_type;

// Registers the two event types above with SDL.
void register_outside_events();

// Puts an outside event into the window's queue, while the desktop lives.
void push_event(Uint32 type);

// Xlib's errors, each ending the run the way every outside end does.
namespace xlib {

// The connection lost before the window was up: the start fails.
struct LostAtStart {};

// Set before SDL makes its first call to Xlib.
void set_handlers();

// The X window's id, once it is up (0 before): the error handlers and the
// destruction notice compare against it.
unsigned long window_id();

// Whether an X server answers at the session's display (DISPLAY): a
// connection of its own, closed again.
bool server_answers();

}  // namespace xlib

// The desktop's connection: its descriptor, or -1. On X the window is
// handed to the error handlers too.
int desktop_connection(SDL_Window* window);

// A window's size in its pixels.
struct WindowSize {
  int width = 0, height = 0;
  bool operator==(const WindowSize&) const = default;
};

// The window's size as the X server has it, where the window is on X.
std::optional<WindowSize> x_window_size(SDL_Window* window);

// What a window manager's frame adds to the window on X, once the window is
// up: nothing without one, or elsewhere.
WindowSize x_frame_size(SDL_Window* window);

// Whether an event of X tells of a change of a window's frame.
bool is_frame_change(const ::_XEvent& event);

// Whether the connection has hung up by now.
bool has_hung_up(int connection);

void end_run_if_the_desktop_went_away();

}  // namespace platform::window
