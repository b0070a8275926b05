#include "backends/web/browser_keys.h"

#include "platform/cp437.h"

namespace platform::web {

namespace {

using keys::Key;

struct NamedKey {
  std::string_view name;
  Key key;
};

// Keys that type no character, by the browser's names for them. The keypad
// with Num Lock off reports the cursor keys' names, and "Clear" for its centre.
constexpr NamedKey kNamedKeys[] = {
    {"ArrowUp", Key::up},        {"ArrowDown", Key::down},      {"ArrowLeft", Key::left},
    {"ArrowRight", Key::right},  {"Home", Key::home},           {"End", Key::end},
    {"PageUp", Key::page_up},    {"PageDown", Key::page_down},  {"Insert", Key::insert},
    {"Delete", Key::del},        {"F1", Key::f1},               {"F2", Key::f2},
    {"F3", Key::f3},             {"F4", Key::f4},               {"F5", Key::f5},
    {"F6", Key::f6},             {"F7", Key::f7},               {"F8", Key::f8},
    {"F9", Key::f9},             {"F10", Key::f10},             {"F11", Key::f11},
    {"F12", Key::f12},           {"Tab", Key::tab},             {"Enter", Key::enter},
    {"Escape", Key::escape},     {"Backspace", Key::backspace}, {"Clear", Key::keypad_centre},
    {"PrintScreen", Key::print_screen}, {"Pause", Key::pause},
};

std::optional<Key> named_key(std::string_view name) {
  for (const auto& named : kNamedKeys) {
    if (named.name == name) return named.key;
  }
  return std::nullopt;
}

}  // namespace

std::optional<PcKey> pc_key_of(const BrowserKey& key) {
  if (const auto named = named_key(key.name)) return keys::pc_key(*named, key.modifiers);
  if (key.character == 0) return std::nullopt;
  const auto byte = cp437_from_unicode(key.character);
  if (!byte) return std::nullopt;  // a character the code page lacks types nothing
  return keys::pc_character(*byte, key.modifiers);
}

}  // namespace platform::web
