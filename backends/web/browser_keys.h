// The page's keyboard events as the keys of a PC keyboard.
#pragma once

#include <optional>
#include <string_view>

#include "platform/keyboard.h"
#include "platform/keys/pc_keys.h"

namespace platform::web {

// One key going down, as the browser reports it: the key's name (the
// KeyboardEvent's `key`: "ArrowUp", "Enter", "F5"), or the one character it
// types, and the modifiers held. AltGr types characters: it is no Alt.
struct BrowserKey {
  std::string_view name;
  char32_t character = 0;  // 0 when the key types no single character
  keys::Modifiers modifiers;
};

// None for a key that types nothing the PC knows (Shift alone, a dead key, a
// character outside code page 437).
std::optional<PcKey> pc_key_of(const BrowserKey& key);

}  // namespace platform::web
