#include "backends/window/wayland_input.h"

#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string_view>

#include "platform/keys/pointer.h"
#include "platform/pixels/font.h"
#include "platform/screen_reading.h"

namespace platform::window {

namespace {

// The keymap's keycodes are the kernel's key codes plus 8, as X numbered them.
constexpr std::uint32_t kKeycodeOffset = 8;

void no_axis(void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {}
void no_frame(void*, wl_pointer*) {}
void no_axis_source(void*, wl_pointer*, std::uint32_t) {}
void no_axis_stop(void*, wl_pointer*, std::uint32_t, std::uint32_t) {}
void no_axis_discrete(void*, wl_pointer*, std::uint32_t, std::int32_t) {}

// Released where the seat's version knows the request (3 on), destroyed
// on this side alone before.
void release(wl_keyboard* keyboard) {
  if (wl_keyboard_get_version(keyboard) >= WL_KEYBOARD_RELEASE_SINCE_VERSION) {
    wl_keyboard_release(keyboard);
  } else {
    wl_keyboard_destroy(keyboard);
  }
}

void release(wl_pointer* pointer) {
  if (wl_pointer_get_version(pointer) >= WL_POINTER_RELEASE_SINCE_VERSION) {
    wl_pointer_release(pointer);
  } else {
    wl_pointer_destroy(pointer);
  }
}

}  // namespace

const wl_seat_listener Seat::kSeatListener{&Seat::capabilities, &Seat::name};
const wl_keyboard_listener Seat::kKeyboardListener{&Seat::keymap,    &Seat::keyboard_enter, &Seat::keyboard_leave,
                                                   &Seat::key,       &Seat::modifiers,      &Seat::repeat_info};
// Each listener's members up to the version bound; those of later versions,
// which differ between releases of the library, stay null.
const wl_pointer_listener Seat::kPointerListener = [] {
  wl_pointer_listener listener{};
  listener.enter = &Seat::pointer_enter;
  listener.leave = &Seat::pointer_leave;
  listener.motion = &Seat::motion;
  listener.button = &Seat::button;
  listener.axis = no_axis;
  listener.frame = no_frame;
  listener.axis_source = no_axis_source;
  listener.axis_stop = no_axis_stop;
  listener.axis_discrete = no_axis_discrete;
  return listener;
}();

Seat::Seat(Connection& connection, WaylandWindow& window, const Display& display, KeyQueue& queue)
    : m_window(window), m_display(display), m_queue(queue), m_seat(connection.bind_seat()) {
  if (m_seat) wl_seat_add_listener(m_seat, &kSeatListener, this);
}

Seat::~Seat() {
  if (m_keyboard) release(m_keyboard);
  if (m_pointer) release(m_pointer);
  if (!m_seat) return;
  if (wl_seat_get_version(m_seat) >= WL_SEAT_RELEASE_SINCE_VERSION) {
    wl_seat_release(m_seat);
  } else {
    wl_seat_destroy(m_seat);
  }
}

void Seat::capabilities(void* data, wl_seat* seat, std::uint32_t capabilities) {
  auto* self = static_cast<Seat*>(data);
  const bool keyboard = capabilities & WL_SEAT_CAPABILITY_KEYBOARD;
  const bool pointer = capabilities & WL_SEAT_CAPABILITY_POINTER;
  if (keyboard && !self->m_keyboard) {
    self->m_keyboard = wl_seat_get_keyboard(seat);
    wl_keyboard_add_listener(self->m_keyboard, &kKeyboardListener, self);
  } else if (!keyboard && self->m_keyboard) {
    release(self->m_keyboard);
    self->m_keyboard = nullptr;
    self->m_held.reset();
  }
  if (pointer && !self->m_pointer) {
    self->m_pointer = wl_seat_get_pointer(seat);
    wl_pointer_add_listener(self->m_pointer, &kPointerListener, self);
  } else if (!pointer && self->m_pointer) {
    release(self->m_pointer);
    self->m_pointer = nullptr;
  }
}

void Seat::name(void*, wl_seat*, const char*) {}

// The compositor's keymap comes as a file to map; a keymap that cannot be
// read leaves the keys as they were.
void Seat::keymap(void* data, wl_keyboard*, std::uint32_t format, std::int32_t fd, std::uint32_t size) {
  auto* self = static_cast<Seat*>(data);
  if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 0) {
    void* text = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (text != MAP_FAILED) {
      // The text ends in a NUL, which is no part of the keymap.
      self->m_keys.set_keymap(std::string_view(static_cast<const char*>(text), size - 1));
      ::munmap(text, size);
    }
  }
  ::close(fd);
}

void Seat::keyboard_enter(void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {}

// Away from the window, no key is held for it.
void Seat::keyboard_leave(void* data, wl_keyboard*, std::uint32_t, wl_surface*) {
  static_cast<Seat*>(data)->m_held.reset();
}

void Seat::key(void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t key, std::uint32_t state) {
  auto* self = static_cast<Seat*>(data);
  const std::uint32_t keycode = key + kKeycodeOffset;
  if (state == WL_KEYBOARD_KEY_STATE_PRESSED) {
    self->pressed(keycode);
  } else if (self->m_held && self->m_held->keycode == keycode) {
    self->m_held.reset();
  }
}

// A key held repeats, as the keymap says; the window's own full-screen
// toggle never does: one toggle per press.
void Seat::pressed(std::uint32_t keycode) {
  m_window.keys_typed();
  m_held.reset();
  const auto press = m_keys.press(keycode);
  if (press.full_screen_toggle) {
    m_window.toggle_full_screen();
    return;
  }
  if (!press.key) return;
  m_queue.push(*press.key);
  if (m_rate > 0 && m_keys.repeats(keycode)) m_held = Held{keycode, *press.key, Clock::now() + m_delay};
}

void Seat::modifiers(void* data, wl_keyboard*, std::uint32_t, std::uint32_t depressed, std::uint32_t latched,
                     std::uint32_t locked, std::uint32_t group) {
  static_cast<Seat*>(data)->m_keys.set_modifiers(depressed, latched, locked, group);
}

void Seat::repeat_info(void* data, wl_keyboard*, std::int32_t rate, std::int32_t delay) {
  auto* self = static_cast<Seat*>(data);
  self->m_rate = rate;
  self->m_delay = std::chrono::milliseconds(delay);
  if (rate <= 0) self->m_held.reset();
}

Connection::Deadline Seat::repeat_deadline() const {
  if (!m_held) return std::nullopt;
  return m_held->next;
}

void Seat::repeat_due() {
  if (!m_held) return;
  const auto interval = std::chrono::microseconds(1'000'000 / m_rate);
  for (const auto now = Clock::now(); m_held->next <= now; m_held->next += interval) m_queue.push(m_held->key);
}

// The pointer over the title bar is libdecor's, whose plugin follows it with
// a pointer of its own: over there, this one neither clicks nor sets the
// pointer's image.
void Seat::pointer_enter(void* data, wl_pointer* pointer, std::uint32_t serial, wl_surface* surface, wl_fixed_t x,
                         wl_fixed_t y) {
  auto* self = static_cast<Seat*>(data);
  self->m_over_picture = surface == self->m_window.surface();
  if (!self->m_over_picture) return;
  self->m_x = wl_fixed_to_double(x);
  self->m_y = wl_fixed_to_double(y);
  self->m_window.pointer_entered(pointer, serial);
}

void Seat::pointer_leave(void* data, wl_pointer*, std::uint32_t, wl_surface*) {
  static_cast<Seat*>(data)->m_over_picture = false;
}

void Seat::motion(void* data, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y) {
  auto* self = static_cast<Seat*>(data);
  if (!self->m_over_picture) return;
  self->m_x = wl_fixed_to_double(x);
  self->m_y = wl_fixed_to_double(y);
  self->m_window.pointer_moved();
}

void Seat::button(void* data, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t button, std::uint32_t state) {
  auto* self = static_cast<Seat*>(data);
  if (self->m_over_picture && button == BTN_LEFT && state == WL_POINTER_BUTTON_STATE_PRESSED) self->click();
}

// A click on the picture is the key it stands for on the screen shown.
void Seat::click() {
  const auto point = m_window.picture_point(m_x, m_y);
  if (!point) return;
  const CellPosition cell{point->y / pixels::kGlyphHeight + 1, point->x / pixels::kGlyphWidth + 1};
  if (const auto key = keys::key_for_pointer(read_screen(m_display.graphics()), cell)) m_queue.push(*key);
}

}  // namespace platform::window
