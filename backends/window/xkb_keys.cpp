#include "backends/window/xkb_keys.h"

#include <string>

#include "backends/window/named_keys.h"
#include "platform/cp437.h"
#include "platform/keys/pc_keys.h"

namespace platform::window {

namespace {

using keys::Key;

struct NamedKey {
  xkb_keysym_t xkb;
  Key key;
};

#define QUIZ_XKB_ROW(sdl, xkb, key) {XKB_KEY_##xkb, Key::key},
constexpr NamedKey kNamedKeys[] = {QUIZ_NAMED_KEYS(QUIZ_XKB_ROW)};
constexpr NamedKey kKeypadKeys[] = {QUIZ_KEYPAD_KEYS(QUIZ_XKB_ROW)};
#undef QUIZ_XKB_ROW

template <std::size_t n>
std::optional<Key> find_key(const NamedKey (&table)[n], xkb_keysym_t sym) {
  for (const auto& row : table) {
    if (row.xkb == sym) return row.key;
  }
  return std::nullopt;
}

bool is_active(xkb_state* state, const char* modifier) {
  return xkb_state_mod_name_is_active(state, modifier, XKB_STATE_MODS_EFFECTIVE) > 0;
}

// The character as the code page has it; none for a control character.
std::optional<std::uint8_t> character_of(char32_t c) {
  if (c < U' ' || c == U'\x7f') return std::nullopt;
  return cp437_from_unicode(c);
}

}  // namespace

XkbKeys::XkbKeys() : m_context(xkb_context_new(XKB_CONTEXT_NO_FLAGS)) {}

XkbKeys::~XkbKeys() {
  xkb_state_unref(m_state);
  xkb_keymap_unref(m_keymap);
  xkb_context_unref(m_context);
}

bool XkbKeys::set_keymap(std::string_view text) {
  if (!m_context) return false;
  const std::string keymap_text(text);
  xkb_keymap* keymap =
      xkb_keymap_new_from_string(m_context, keymap_text.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
  if (!keymap) return false;
  xkb_state* state = xkb_state_new(keymap);
  if (!state) {
    xkb_keymap_unref(keymap);
    return false;
  }
  xkb_state_unref(m_state);
  xkb_keymap_unref(m_keymap);
  m_keymap = keymap;
  m_state = state;
  return true;
}

void XkbKeys::set_modifiers(std::uint32_t depressed, std::uint32_t latched, std::uint32_t locked,
                            std::uint32_t group) {
  if (m_state) xkb_state_update_mask(m_state, depressed, latched, locked, 0, 0, group);
}

// The named keys by what the key does with the modifiers in force (the
// keypad's Num Lock, Shift with it), then by the key's own first symbol
// (Shift+Tab is ISO_Left_Tab, a Tab with Shift). Ctrl and Alt with a
// character take the character the key types without Shift, as SDL's key
// names do; a character alone is what the key types.
XkbKeys::Press XkbKeys::press(std::uint32_t keycode) const {
  Press press;
  if (!m_state) return press;
  const xkb_keysym_t sym = xkb_state_key_get_one_sym(m_state, keycode);
  const keys::Modifiers modifiers{is_active(m_state, XKB_MOD_NAME_SHIFT), is_active(m_state, XKB_MOD_NAME_CTRL),
                                  is_active(m_state, XKB_MOD_NAME_ALT)};
  press.full_screen_toggle =
      sym == XKB_KEY_F11 || ((sym == XKB_KEY_Return || sym == XKB_KEY_KP_Enter) && modifiers.alt);
  if (press.full_screen_toggle) return press;
  const xkb_keysym_t* first = nullptr;
  const xkb_layout_index_t layout = xkb_state_key_get_layout(m_state, keycode);
  const xkb_keysym_t plain =
      xkb_keymap_key_get_syms_by_level(m_keymap, keycode, layout, 0, &first) > 0 ? first[0] : XKB_KEY_NoSymbol;
  auto named = find_key(kNamedKeys, sym);
  if (!named) named = find_key(kKeypadKeys, sym);
  if (!named) named = find_key(kNamedKeys, plain);
  if (named) {
    press.key = keys::pc_key(*named, modifiers);
    return press;
  }
  if (modifiers.ctrl || modifiers.alt) {
    if (const auto byte = character_of(xkb_keysym_to_utf32(plain))) press.key = keys::pc_character(*byte, modifiers);
    return press;
  }
  if (const auto byte = character_of(xkb_state_key_get_utf32(m_state, keycode))) {
    press.key = keys::pc_character(*byte, {});
  }
  return press;
}

bool XkbKeys::repeats(std::uint32_t keycode) const { return m_keymap && xkb_keymap_key_repeats(m_keymap, keycode); }

}  // namespace platform::window
