// The page's key events, as the browser names them, as PC keys.
#include <gtest/gtest.h>

#include "backends/web/browser_keys.h"
#include "tests/keys/pc_key_printer.h"

using platform::PcKey;
using platform::keys::Modifiers;
using platform::web::BrowserKey;
using platform::web::pc_key_of;

namespace {

constexpr Modifiers kNone{};
constexpr Modifiers kShift{true, false, false};
constexpr Modifiers kCtrl{false, true, false};
constexpr Modifiers kAlt{false, false, true};

BrowserKey named(const char* name, Modifiers modifiers = kNone) { return {name, 0, modifiers}; }
// A key that types one character: the browser names it by that character.
BrowserKey typing(const char* name, char32_t character, Modifiers modifiers = kNone) {
  return {name, character, modifiers};
}

PcKey ext(std::uint8_t code) { return platform::extended_key(code); }
PcKey chr(std::uint8_t code, std::uint8_t scan = 0) { return platform::character_key(code, scan); }

}  // namespace

TEST(BrowserKeys, KeyEventsBecomeTheKeysOfAPcKeyboard) {
  struct Case {
    const char* name;
    BrowserKey key;
    std::optional<PcKey> pc_key;
  } cases[] = {
      // The quiz's own keys; the keypad with Num Lock off has the same names.
      {"down arrow", named("ArrowDown"), ext(0x50)},
      {"up arrow", named("ArrowUp"), ext(0x48)},
      {"Enter", named("Enter"), chr(13, 0x1C)},
      {"Esc", named("Escape"), chr(27, 0x01)},
      {"a digit", typing("3", U'3'), chr('3', 0x04)},
      {"Q with Shift", typing("Q", U'Q', kShift), chr('Q', 0x10)},
      {"keypad 5, Num Lock off", named("Clear"), ext(0x4C)},
      // Function and editing keys as their extended codes, with their modifiers.
      {"F1", named("F1"), ext(59)},
      {"Ctrl+F12", named("F12", kCtrl), ext(138)},
      {"Shift+Tab", named("Tab", kShift), ext(0x0F)},
      {"Alt with an arrow", named("ArrowLeft", kAlt), ext(0x9B)},
      {"Delete", named("Delete"), ext(0x53)},
      {"Ctrl+Break", named("Pause", kCtrl), platform::kCtrlBreak},
      // Characters beyond ASCII as code page 437 bytes; those it lacks type nothing.
      {"a with diaeresis", typing("\xC3\xA4", U'\u00E4'), chr(0x84)},
      {"capital O with diaeresis", typing("\xC3\x96", U'\u00D6', kShift), chr(0x99)},
      {"euro sign", typing("\xE2\x82\xAC", U'\u20AC'), std::nullopt},
      // The glyphs of the control bytes too, as typed by their number.
      {"section sign", typing("\xC2\xA7", U'\u00A7'), chr(0x15)},
      {"pilcrow", typing("\xC2\xB6", U'\u00B6', kShift), chr(0x14)},
      {"house", typing("\xE2\x8C\x82", U'\u2302'), chr(0x7F)},
      // Ctrl and Alt forms of characters.
      {"Ctrl+C is the character 3", typing("c", U'c', kCtrl), chr(3, 0x2E)},
      {"Alt+Q", typing("q", U'q', kAlt), ext(16)},
      {"Alt+Shift+Q", typing("Q", U'Q', {true, false, true}), ext(16)},
      {"Alt+1", typing("1", U'1', kAlt), ext(120)},
      {"Alt+a with diaeresis: no key", typing("\xC3\xA4", U'\u00E4', kAlt), std::nullopt},
      // Keys that type nothing for the PC: modifiers alone, a dead key, Pause.
      {"Shift alone", named("Shift", kShift), std::nullopt},
      {"a dead key", named("Dead"), std::nullopt},
      {"an unknown key", named("Unidentified"), std::nullopt},
      {"Pause", named("Pause"), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(pc_key_of(c.key), c.pc_key) << c.name;
}
