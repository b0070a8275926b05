// The Wayland seat: its keyboard's keys, through xkbcommon and the window's
// key table, and its pointer's clicks on the picture, into the window's
// queue of keys. Wayland leaves repeating a held key to the client: the key
// is typed again at the compositor's rate, from the wait's deadline.
#pragma once

#include <wayland-client.h>

#include <chrono>
#include <optional>

#include "backends/window/wayland_connection.h"
#include "backends/window/wayland_window.h"
#include "backends/window/xkb_keys.h"
#include "platform/display.h"
#include "platform/keyboard.h"

namespace platform::window {

class Seat {
 public:
  Seat(Connection& connection, WaylandWindow& window, const Display& display, KeyQueue& queue);
  ~Seat();
  Seat(const Seat&) = delete;
  Seat& operator=(const Seat&) = delete;

  // When the key held is next typed again; none while no key is held.
  Connection::Deadline repeat_deadline() const;
  // Types the key held again for each repeat that is due.
  void repeat_due();

  // The keys typed before now are dropped; a key held stops repeating.
  void forget_held() { m_held.reset(); }

 private:
  using Clock = std::chrono::steady_clock;

  static const wl_seat_listener kSeatListener;
  static const wl_keyboard_listener kKeyboardListener;
  static const wl_pointer_listener kPointerListener;
  static void capabilities(void* data, wl_seat* seat, std::uint32_t capabilities);
  static void name(void* data, wl_seat* seat, const char* name);
  static void keymap(void* data, wl_keyboard* keyboard, std::uint32_t format, std::int32_t fd, std::uint32_t size);
  static void keyboard_enter(void* data, wl_keyboard* keyboard, std::uint32_t serial, wl_surface* surface,
                             wl_array* keys);
  static void keyboard_leave(void* data, wl_keyboard* keyboard, std::uint32_t serial, wl_surface* surface);
  static void key(void* data, wl_keyboard* keyboard, std::uint32_t serial, std::uint32_t time, std::uint32_t key,
                  std::uint32_t state);
  static void modifiers(void* data, wl_keyboard* keyboard, std::uint32_t serial, std::uint32_t depressed,
                        std::uint32_t latched, std::uint32_t locked, std::uint32_t group);
  static void repeat_info(void* data, wl_keyboard* keyboard, std::int32_t rate, std::int32_t delay);
  static void pointer_enter(void* data, wl_pointer* pointer, std::uint32_t serial, wl_surface* surface,
                            wl_fixed_t x, wl_fixed_t y);
  static void pointer_leave(void* data, wl_pointer* pointer, std::uint32_t serial, wl_surface* surface);
  static void motion(void* data, wl_pointer* pointer, std::uint32_t time, wl_fixed_t x, wl_fixed_t y);
  static void button(void* data, wl_pointer* pointer, std::uint32_t serial, std::uint32_t time, std::uint32_t button,
                     std::uint32_t state);

  void pressed(std::uint32_t keycode);
  void click();

  WaylandWindow& m_window;
  const Display& m_display;
  KeyQueue& m_queue;
  wl_seat* m_seat;
  wl_keyboard* m_keyboard = nullptr;
  wl_pointer* m_pointer = nullptr;
  XkbKeys m_keys;
  double m_x = 0, m_y = 0;  // the pointer, in the surface's points
  bool m_over_picture = false;
  struct Held {
    std::uint32_t keycode;
    PcKey key;
    Clock::time_point next;
  };
  std::optional<Held> m_held;
  // The compositor's repeat, until it tells its own: the usual 25 a second
  // after 600 ms; a rate of 0 repeats nothing.
  int m_rate = 25;
  std::chrono::milliseconds m_delay{600};
};

}  // namespace platform::window
