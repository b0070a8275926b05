// SDL's key and text events as the keys of a PC keyboard.
#pragma once

#include <SDL.h>

#include <optional>
#include <string_view>
#include <vector>

#include "platform/keyboard.h"

namespace platform::window {

// Extended keys and Ctrl and Alt combinations come from key events,
// characters from text input. One translator follows one window's events, in
// order: a text event that belongs to a combination is dropped.
class KeyTranslator {
 public:
  // F11 and Alt+Enter belong to the window (full screen on and off), not to
  // the program.
  static bool is_full_screen_toggle(const SDL_Keysym& key);

  std::optional<PcKey> key_down(const SDL_Keysym& key);
  std::vector<PcKey> text_input(std::string_view utf8);

 private:
  // Alt+letter sends the letter as text after its key event.
  bool m_last_key_was_combination = false;
};

}  // namespace platform::window
