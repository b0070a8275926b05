// A click or tap on the picture as the key it stands for: one translation
// that every display with a pointer (the window, the page) uses, from the
// cell under the pointer and the one reading of the screen.
#pragma once

#include <optional>

#include "platform/keyboard.h"
#include "platform/screen_reading.h"

namespace platform::keys {

// The key a press on `cell` stands for:
// - on a screen with text and no answers (the intro, which waits for any
//   key): Space. Not Enter: a double click on the intro would leave its
//   second Enter to the first question, which would confirm answer 1.
// - on an answer row: that answer's digit, which highlights it; confirming
//   stays the Enter key's.
// - anywhere else on a screen with answers, and on an empty screen: none.
std::optional<PcKey> key_for_pointer(const ScreenReading& reading, CellPosition cell);

}  // namespace platform::keys
