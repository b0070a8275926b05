#include "backends/window/sdl_keys.h"

#include <cstring>
#include <string>

#include "backends/window/named_keys.h"
#include "platform/cp437.h"
#include "platform/keys/pc_keys.h"

namespace platform::window {

namespace {

using keys::Key;

struct NamedKey {
  SDL_Keycode sdl;
  Key key;
};

#define QUIZ_SDL_ROW(sdl, xkb, key) {SDLK_##sdl, Key::key},
constexpr NamedKey kNamedKeys[] = {QUIZ_NAMED_KEYS(QUIZ_SDL_ROW)};
constexpr NamedKey kKeypadKeys[] = {QUIZ_KEYPAD_KEYS(QUIZ_SDL_ROW)};
#undef QUIZ_SDL_ROW

std::optional<Key> find_key(const NamedKey* begin, const NamedKey* end, SDL_Keycode code) {
  for (const auto* k = begin; k != end; ++k) {
    if (k->sdl == code) return k->key;
  }
  return std::nullopt;
}

std::optional<Key> named_key(const SDL_Keysym& key) {
  if (auto found = find_key(std::begin(kNamedKeys), std::end(kNamedKeys), key.sym)) return found;
  if (key.mod & KMOD_NUM) return std::nullopt;
  return find_key(std::begin(kKeypadKeys), std::end(kKeypadKeys), key.sym);
}

// The right Alt key is AltGr on most layouts: it types characters, which
// come as text. Only the left one makes Alt combinations of characters; with
// the named keys either Alt counts.
enum class RightAlt : bool { is_alt_gr, is_alt };

keys::Modifiers modifiers_of(const SDL_Keysym& key, RightAlt right_alt) {
  const SDL_Keymod alt = right_alt == RightAlt::is_alt ? KMOD_ALT : KMOD_LALT;
  return {(key.mod & KMOD_SHIFT) != 0, (key.mod & KMOD_CTRL) != 0, (key.mod & alt) != 0};
}

// The character a key types without modifiers, when it types one: SDL names
// such keys by their Unicode character.
std::optional<std::uint8_t> character_of(SDL_Keycode code) {
  if (code < SDLK_SPACE || code == SDLK_DELETE || (code & SDLK_SCANCODE_MASK)) return std::nullopt;
  return cp437_from_unicode(static_cast<char32_t>(code));
}

// The characters of a UTF-8 text, through SDL's converter to big-endian
// UCS-4 (with the terminating NUL, so that the result ends in one too).
std::u32string characters_of(std::string_view utf8) {
  const std::string text(utf8);
  char* ucs4 = SDL_iconv_string("UCS-4", "UTF-8", text.c_str(), text.size() + 1);
  std::u32string characters;
  if (!ucs4) return characters;
  for (const char* at = ucs4;; at += sizeof(Uint32)) {
    Uint32 big_endian;
    std::memcpy(&big_endian, at, sizeof big_endian);
    if (big_endian == 0) break;
    characters += static_cast<char32_t>(SDL_SwapBE32(big_endian));
  }
  SDL_free(ucs4);
  return characters;
}

}  // namespace

bool KeyTranslator::is_full_screen_toggle(const SDL_Keysym& key) {
  if (key.sym == SDLK_F11) return true;
  return (key.sym == SDLK_RETURN || key.sym == SDLK_KP_ENTER) && (key.mod & KMOD_ALT);
}

std::optional<PcKey> KeyTranslator::key_down(const SDL_Keysym& key) {
  m_last_key_was_combination = false;
  if (const auto named = named_key(key)) return keys::pc_key(*named, modifiers_of(key, RightAlt::is_alt));
  const auto modifiers = modifiers_of(key, RightAlt::is_alt_gr);
  if (!modifiers.ctrl && !modifiers.alt) return std::nullopt;  // the character comes as text
  m_last_key_was_combination = true;
  const auto byte = character_of(key.sym);
  if (!byte) return std::nullopt;
  return keys::pc_character(*byte, modifiers);
}

std::vector<PcKey> KeyTranslator::text_input(std::string_view utf8) {
  std::vector<PcKey> typed;
  if (m_last_key_was_combination) return typed;
  for (const char32_t c : characters_of(utf8)) {
    const auto byte = cp437_from_unicode(c);
    if (!byte) continue;  // a character the code page lacks types nothing
    if (const auto key = keys::pc_character(*byte, {})) typed.push_back(*key);
  }
  return typed;
}

}  // namespace platform::window
