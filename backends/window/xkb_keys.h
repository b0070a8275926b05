// The keys of a Wayland seat's keyboard, through xkbcommon, as the keys of a
// PC keyboard: the compositor hands over its keymap and the modifiers' state,
// and each key pressed is translated with them.
#pragma once

#include <xkbcommon/xkbcommon.h>

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/keyboard.h"

namespace platform::window {

class XkbKeys {
 public:
  XkbKeys();
  ~XkbKeys();
  XkbKeys(const XkbKeys&) = delete;
  XkbKeys& operator=(const XkbKeys&) = delete;

  // The keymap, as text; false when xkbcommon cannot read it.
  bool set_keymap(std::string_view text);
  bool has_keymap() const { return m_state != nullptr; }
  void set_modifiers(std::uint32_t depressed, std::uint32_t latched, std::uint32_t locked, std::uint32_t group);

  // What a key pressed does, by its keycode in the keymap (the kernel's
  // code + 8): a PC key, or nothing; the window's own full-screen toggle is
  // no key of the program's.
  struct Press {
    std::optional<PcKey> key;
    bool full_screen_toggle = false;
  };
  Press press(std::uint32_t keycode) const;

  // Whether holding the key repeats it, as the keymap says.
  bool repeats(std::uint32_t keycode) const;

 private:
  xkb_context* m_context;
  xkb_keymap* m_keymap = nullptr;
  xkb_state* m_state = nullptr;
};

}  // namespace platform::window
