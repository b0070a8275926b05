// The keys of a Wayland seat's keyboard, through the keymaps xkbcommon
// compiles (as a compositor hands them over), as PC keys: the same keys as
// SDL's on X (sdl_keys_test.cpp), from the same key table.
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <xkbcommon/xkbcommon.h>

#include <memory>
#include <string>
#include <vector>

#include "backends/window/xkb_keys.h"
#include "platform/keyboard.h"

using platform::PcKey;
using platform::window::XkbKeys;

namespace {

// A key of the kernel's codes going down, going up, or both.
struct Step {
  std::uint32_t key;
  enum { down, up, tap } what;
};
Step hold(std::uint32_t key) { return {key, Step::down}; }
Step release(std::uint32_t key) { return {key, Step::up}; }
Step tap(std::uint32_t key) { return {key, Step::tap}; }

constexpr std::uint32_t kOffset = 8;  // a keymap's keycodes are the kernel's + 8

template <class T, void (*unref)(T*)>
struct Unref {
  void operator()(T* p) const { unref(p); }
};
using Context = std::unique_ptr<xkb_context, Unref<xkb_context, xkb_context_unref>>;
using Keymap = std::unique_ptr<xkb_keymap, Unref<xkb_keymap, xkb_keymap_unref>>;
using State = std::unique_ptr<xkb_state, Unref<xkb_state, xkb_state_unref>>;

// What the window queues for these steps on a keyboard of this layout, as a
// compositor tells it: the keymap as text first, each key as it goes down,
// and the modifiers after every key that changes them. F11 and Alt+Enter
// are the window's own.
std::vector<PcKey> keys_of(const char* layout, const std::vector<Step>& steps) {
  const Context context(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
  const xkb_rule_names names{"evdev", "pc105", layout, "", ""};
  const Keymap keymap(xkb_keymap_new_from_names(context.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS));
  if (!keymap) return {PcKey{0xFF, 0xFF}};  // no such layout here: a key no case expects
  const std::unique_ptr<char, decltype(&free)> text(xkb_keymap_get_as_string(keymap.get(), XKB_KEYMAP_FORMAT_TEXT_V1),
                                                    &free);
  XkbKeys keys;
  EXPECT_TRUE(keys.set_keymap(text.get()));
  const State state(xkb_state_new(keymap.get()));
  std::vector<PcKey> typed;
  auto change = [&](std::uint32_t keycode, xkb_key_direction direction) {
    xkb_state_update_key(state.get(), keycode, direction);
    keys.set_modifiers(xkb_state_serialize_mods(state.get(), XKB_STATE_MODS_DEPRESSED),
                       xkb_state_serialize_mods(state.get(), XKB_STATE_MODS_LATCHED),
                       xkb_state_serialize_mods(state.get(), XKB_STATE_MODS_LOCKED),
                       xkb_state_serialize_layout(state.get(), XKB_STATE_LAYOUT_EFFECTIVE));
  };
  for (const auto& step : steps) {
    const std::uint32_t keycode = step.key + kOffset;
    if (step.what != Step::up) {
      const auto press = keys.press(keycode);
      if (!press.full_screen_toggle && press.key) typed.push_back(*press.key);
      change(keycode, XKB_KEY_DOWN);
    }
    if (step.what != Step::down) change(keycode, XKB_KEY_UP);
  }
  return typed;
}

PcKey ext(std::uint8_t code) { return platform::extended_key(code); }
PcKey chr(std::uint8_t code, std::uint8_t scan = 0) { return platform::character_key(code, scan); }

}  // namespace

TEST(XkbKeys, KeysOfAKeymapBecomeTheKeysOfAPcKeyboard) {
  struct Case {
    const char* name;
    const char* layout;
    std::vector<Step> steps;
    std::vector<PcKey> keys;
  } cases[] = {
      // The quiz's own keys.
      {"down arrow", "us", {tap(KEY_DOWN)}, {ext(0x50)}},
      {"up arrow", "us", {tap(KEY_UP)}, {ext(0x48)}},
      {"Enter", "us", {tap(KEY_ENTER)}, {chr(13, 0x1C)}},
      {"keypad Enter", "us", {tap(KEY_KPENTER)}, {chr(13, 0x1C)}},
      {"Esc", "us", {tap(KEY_ESC)}, {chr(27, 0x01)}},
      {"a digit", "us", {tap(KEY_3)}, {chr('3', 0x04)}},
      {"Q with Shift", "us", {hold(KEY_LEFTSHIFT), tap(KEY_Q), release(KEY_LEFTSHIFT)}, {chr('Q', 0x10)}},
      {"q again once Shift is let go", "us", {hold(KEY_LEFTSHIFT), release(KEY_LEFTSHIFT), tap(KEY_Q)},
       {chr('q', 0x10)}},
      // The keypad: cursor keys with Num Lock off, digits with it on.
      {"keypad 8, Num Lock off", "us", {tap(KEY_KP8)}, {ext(0x48)}},
      {"keypad 2, Num Lock on", "us", {tap(KEY_NUMLOCK), tap(KEY_KP2)}, {chr('2', 0x03)}},
      {"keypad 5, Num Lock off", "us", {tap(KEY_KP5)}, {ext(0x4C)}},
      // Characters beyond ASCII as code page 437 bytes.
      {"a and o with diaeresis, Finnish layout", "fi", {tap(KEY_APOSTROPHE), tap(KEY_SEMICOLON)},
       {chr(0x84), chr(0x94)}},
      {"AltGr types its character, Finnish layout", "fi", {hold(KEY_RIGHTALT), tap(KEY_2), release(KEY_RIGHTALT)},
       {chr('@', 0x03)}},
      // Combinations: the character the key types without Shift.
      {"Alt+Q", "us", {hold(KEY_LEFTALT), tap(KEY_Q), release(KEY_LEFTALT)}, {ext(16)}},
      {"Ctrl+C is the character 3", "us", {hold(KEY_LEFTCTRL), tap(KEY_C), release(KEY_LEFTCTRL)}, {chr(3, 0x2E)}},
      {"Ctrl+Shift+Z", "us", {hold(KEY_RIGHTCTRL), hold(KEY_LEFTSHIFT), tap(KEY_Z)}, {chr(26, 0x2C)}},
      {"Alt with an arrow", "us", {hold(KEY_LEFTALT), tap(KEY_LEFT)}, {ext(0x9B)}},
      {"Shift+Tab", "us", {hold(KEY_LEFTSHIFT), tap(KEY_TAB)}, {ext(0x0F)}},
      {"F1, Shift+F1, Ctrl+F12", "us",
       {tap(KEY_F1), hold(KEY_LEFTSHIFT), tap(KEY_F1), release(KEY_LEFTSHIFT), hold(KEY_LEFTCTRL), tap(KEY_F12)},
       {ext(59), ext(84), ext(138)}},
      // Keys the program never sees: Pause, Ctrl+Break (skipped by the
      // keyboard's reader), F11 and Alt+Enter (the window's full screen),
      // modifiers alone.
      {"Pause", "us", {tap(KEY_PAUSE)}, {}},
      {"Ctrl+Break", "us", {hold(KEY_LEFTCTRL), tap(KEY_PAUSE)}, {platform::kCtrlBreak}},
      {"Alt+Enter", "us", {hold(KEY_LEFTALT), tap(KEY_ENTER), tap(KEY_KPENTER)}, {}},
      {"F11, alone and with Shift", "us", {tap(KEY_F11), hold(KEY_LEFTSHIFT), tap(KEY_F11)}, {}},
      {"Shift and Ctrl alone", "us", {tap(KEY_LEFTSHIFT), tap(KEY_LEFTCTRL)}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(keys_of(c.layout, c.steps), c.keys) << c.name;
}

TEST(XkbKeys, HeldKeysRepeatAsTheKeymapSays) {
  const Context context(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
  const xkb_rule_names names{"evdev", "pc105", "us", "", ""};
  const Keymap keymap(xkb_keymap_new_from_names(context.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS));
  ASSERT_TRUE(keymap);
  XkbKeys keys;
  const std::unique_ptr<char, decltype(&free)> text(xkb_keymap_get_as_string(keymap.get(), XKB_KEYMAP_FORMAT_TEXT_V1),
                                                    &free);
  ASSERT_TRUE(keys.set_keymap(text.get()));
  EXPECT_TRUE(keys.repeats(KEY_DOWN + kOffset));
  EXPECT_TRUE(keys.repeats(KEY_A + kOffset));
  EXPECT_FALSE(keys.repeats(KEY_LEFTSHIFT + kOffset));
}
