// SDL's key and text events, in the order a window gets them, as PC keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/keyboard.h"
#include "backends/window/sdl_keys.h"

using platform::PcKey;
using platform::window::KeyTranslator;

namespace {

// One event: a key going down (with the modifiers held), or typed text.
struct Event {
  SDL_Keycode sym = SDLK_UNKNOWN;
  Uint16 mod = KMOD_NONE;
  const char* text = nullptr;
};
Event down(SDL_Keycode sym, Uint16 mod = KMOD_NONE) { return {sym, mod, nullptr}; }
Event text(const char* utf8) { return {SDLK_UNKNOWN, KMOD_NONE, utf8}; }

// What the window queues for these events, as it does (F11 and Alt+Enter
// are its own), and the program then takes from the queue.
std::vector<PcKey> keys_of(const std::vector<Event>& events) {
  KeyTranslator translator;
  platform::KeyQueue queue;
  for (const auto& e : events) {
    if (e.text) {
      for (const auto key : translator.text_input(e.text)) queue.push(key);
      continue;
    }
    SDL_Keysym keysym{};
    keysym.sym = e.sym;
    keysym.mod = e.mod;
    if (KeyTranslator::is_full_screen_toggle(keysym)) continue;
    if (const auto key = translator.key_down(keysym)) queue.push(*key);
  }
  std::vector<PcKey> keys;
  while (const auto key = queue.take()) keys.push_back(*key);
  return keys;
}

PcKey ext(std::uint8_t code) { return platform::extended_key(code); }
PcKey chr(std::uint8_t code, std::uint8_t scan = 0) { return platform::character_key(code, scan); }

}  // namespace

TEST(SdlKeys, EventsBecomeTheKeysOfAPcKeyboard) {
  struct Case {
    const char* name;
    std::vector<Event> events;
    std::vector<PcKey> keys;
  } cases[] = {
      // The quiz's own keys.
      {"down arrow", {down(SDLK_DOWN)}, {ext(0x50)}},
      {"up arrow", {down(SDLK_UP)}, {ext(0x48)}},
      {"Enter", {down(SDLK_RETURN)}, {chr(13, 0x1C)}},
      {"keypad Enter", {down(SDLK_KP_ENTER)}, {chr(13, 0x1C)}},
      {"Esc", {down(SDLK_ESCAPE)}, {chr(27, 0x01)}},
      {"a digit: its key event, then its text", {down(SDLK_3), text("3")}, {chr('3', 0x04)}},
      {"Q with Shift", {down(SDLK_q, KMOD_LSHIFT), text("Q")}, {chr('Q', 0x10)}},
      // The keypad: cursor keys with Num Lock off, digits as text with it on.
      {"keypad 8, Num Lock off", {down(SDLK_KP_8)}, {ext(0x48)}},
      {"keypad 2, Num Lock on", {down(SDLK_KP_2, KMOD_NUM), text("2")}, {chr('2', 0x03)}},
      {"keypad 5, Num Lock off", {down(SDLK_KP_5)}, {ext(0x4C)}},
      // Characters beyond ASCII as code page 437 bytes; those it lacks type nothing.
      {"a with diaeresis", {text("\xC3\xA4")}, {chr(0x84)}},
      {"two characters in one event", {text("\xC3\xB6x")}, {chr(0x94), chr('x', 0x2D)}},
      {"euro sign", {text("\xE2\x82\xAC")}, {}},
      // Combinations come from key events; the text after them is dropped.
      {"Alt+Q once, not also q", {down(SDLK_q, KMOD_LALT), text("q")}, {ext(16)}},
      {"Alt+a with diaeresis: no key", {down(0xE4, KMOD_LALT), text("\xC3\xA4")}, {}},
      {"text after the combination's key is let go counts again",
       {down(SDLK_q, KMOD_LALT), text("q"), down(SDLK_w), text("w")}, {ext(16), chr('w', 0x11)}},
      {"Ctrl+C is the character 3", {down(SDLK_c, KMOD_LCTRL)}, {chr(3, 0x2E)}},
      {"Ctrl+Shift+Z", {down(SDLK_z, KMOD_RCTRL | KMOD_LSHIFT)}, {chr(26, 0x2C)}},
      {"AltGr types its character", {down(SDLK_2, KMOD_RALT), text("@")}, {chr('@', 0x03)}},
      {"Alt with an arrow", {down(SDLK_LEFT, KMOD_RALT)}, {ext(0x9B)}},
      {"Shift+Tab", {down(SDLK_TAB, KMOD_LSHIFT)}, {ext(0x0F)}},
      {"F1, Shift+F1, Ctrl+F12", {down(SDLK_F1), down(SDLK_F1, KMOD_LSHIFT), down(SDLK_F12, KMOD_LCTRL)},
       {ext(59), ext(84), ext(138)}},
      // Keys the program never sees: Pause, Ctrl+Break (skipped by the
      // keyboard's reader), F11 and Alt+Enter (the window's full screen),
      // modifiers alone.
      {"Pause", {down(SDLK_PAUSE)}, {}},
      {"Ctrl+Break", {down(SDLK_PAUSE, KMOD_LCTRL)}, {platform::kCtrlBreak}},
      {"Alt+Enter", {down(SDLK_RETURN, KMOD_LALT), down(SDLK_KP_ENTER, KMOD_RALT)}, {}},
      {"F11, alone and with Shift", {down(SDLK_F11), down(SDLK_F11, KMOD_LSHIFT)}, {}},
      {"Shift and Ctrl alone", {down(SDLK_LSHIFT, KMOD_LSHIFT), down(SDLK_LCTRL, KMOD_LCTRL)}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(keys_of(c.events), c.keys) << c.name;
}
