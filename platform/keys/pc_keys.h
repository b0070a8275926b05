// The keys of a PC keyboard and the codes its BIOS reports for them: one
// table that every back end translates its own key events through.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/keyboard.h"

namespace platform::keys {

// The keys that type no character of their own.
enum class Key : std::uint8_t {
  up, down, left, right, home, end, page_up, page_down, insert, del,
  f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12,
  tab, enter, escape, backspace, keypad_centre, print_screen, pause
};

struct Modifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
};

// The key the PC keyboard BIOS reports for this key with these modifiers;
// none where the PC reports no key at all (Pause, Print Screen, Ctrl+Alt+Del).
// Alt outweighs Ctrl and Ctrl outweighs Shift, as in the BIOS. The cursor and
// editing keys are the grey ones, which Shift leaves as they are; they come
// with character code 0, as the BIOS's standard read hands them out (its
// enhanced read gives 0xE0).
std::optional<PcKey> pc_key(Key key, Modifiers modifiers);

// A typed character (a code page 437 byte, already shifted) with Ctrl and Alt
// held or not: Ctrl+letter 1..26, Alt+letter {0, its scan code}, Alt+digit
// 120..129, Alt+- 130, Alt+= 131, Ctrl+2 {0, 3}, ...; none where the PC gives
// no key. Scan codes are those of a US keyboard; a character without a key
// there comes with scan code 0, as one typed as Alt and its number.
std::optional<PcKey> pc_character(std::uint8_t byte, Modifiers modifiers);

}  // namespace platform::keys
