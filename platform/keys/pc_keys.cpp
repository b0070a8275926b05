// The PC keyboard BIOS's codes, as its technical reference tabulates them for
// an enhanced keyboard.
#include "platform/keys/pc_keys.h"

#include <algorithm>
#include <iterator>

namespace platform::keys {

namespace {

using Code = std::optional<PcKey>;

constexpr Code ext(std::uint8_t code) { return extended_key(code); }
constexpr Code chr(std::uint8_t code, std::uint8_t scan) { return character_key(code, scan); }
constexpr Code kNone = std::nullopt;

// What one key reports, alone and with each modifier.
struct KeyCodes {
  Key key;
  Code plain, shift, ctrl, alt;
};

constexpr KeyCodes kKeyCodes[] = {
    // key                  plain      shift      ctrl       alt
    {Key::up,              ext(0x48), ext(0x48), ext(0x8D), ext(0x98)},
    {Key::down,            ext(0x50), ext(0x50), ext(0x91), ext(0xA0)},
    {Key::left,            ext(0x4B), ext(0x4B), ext(0x73), ext(0x9B)},
    {Key::right,           ext(0x4D), ext(0x4D), ext(0x74), ext(0x9D)},
    {Key::home,            ext(0x47), ext(0x47), ext(0x77), ext(0x97)},
    {Key::end,             ext(0x4F), ext(0x4F), ext(0x75), ext(0x9F)},
    {Key::page_up,         ext(0x49), ext(0x49), ext(0x84), ext(0x99)},
    {Key::page_down,       ext(0x51), ext(0x51), ext(0x76), ext(0xA1)},
    {Key::insert,          ext(0x52), ext(0x52), ext(0x92), ext(0xA2)},
    {Key::del,             ext(0x53), ext(0x53), ext(0x93), ext(0xA3)},
    {Key::f1,              ext(0x3B), ext(0x54), ext(0x5E), ext(0x68)},
    {Key::f2,              ext(0x3C), ext(0x55), ext(0x5F), ext(0x69)},
    {Key::f3,              ext(0x3D), ext(0x56), ext(0x60), ext(0x6A)},
    {Key::f4,              ext(0x3E), ext(0x57), ext(0x61), ext(0x6B)},
    {Key::f5,              ext(0x3F), ext(0x58), ext(0x62), ext(0x6C)},
    {Key::f6,              ext(0x40), ext(0x59), ext(0x63), ext(0x6D)},
    {Key::f7,              ext(0x41), ext(0x5A), ext(0x64), ext(0x6E)},
    {Key::f8,              ext(0x42), ext(0x5B), ext(0x65), ext(0x6F)},
    {Key::f9,              ext(0x43), ext(0x5C), ext(0x66), ext(0x70)},
    {Key::f10,             ext(0x44), ext(0x5D), ext(0x67), ext(0x71)},
    {Key::f11,             ext(0x85), ext(0x87), ext(0x89), ext(0x8B)},
    {Key::f12,             ext(0x86), ext(0x88), ext(0x8A), ext(0x8C)},
    {Key::tab,             chr(9, 0x0F), ext(0x0F), ext(0x94), ext(0xA5)},
    {Key::enter,           chr(13, 0x1C), chr(13, 0x1C), chr(10, 0x1C), ext(0x1C)},
    {Key::escape,          chr(27, 0x01), chr(27, 0x01), chr(27, 0x01), ext(0x01)},
    {Key::backspace,       chr(8, 0x0E), chr(8, 0x0E), chr(127, 0x0E), ext(0x0E)},
    // Shift turns Num Lock on for the keypad's 5: it types the digit. Alt
    // starts a character typed by its number, which gives no key of its own.
    {Key::keypad_centre,   ext(0x4C), chr('5', 0x4C), ext(0x8F), kNone},
    // Print Screen prints the screen and Alt+Print Screen is SysRq: neither
    // reaches the queue.
    {Key::print_screen,    kNone, kNone, ext(0x72), kNone},
    // Pause halts the machine until the next key; Ctrl+Pause is Ctrl+Break.
    {Key::pause,           kNone, kNone, kCtrlBreak, kNone},
};

// One key of the main block of a US keyboard: its scan code, the characters
// it types without and with Shift, and what it reports with Ctrl and Alt.
struct CharacterKey {
  std::uint8_t scan;
  char base, shifted;
  Code ctrl, alt;
};

constexpr CharacterKey kCharacterKeys[] = {
    // scan  base  shifted ctrl              alt
    {0x02, '1', '!',  kNone,            ext(0x78)},
    {0x03, '2', '@',  ext(0x03),        ext(0x79)},  // Ctrl+2 types NUL
    {0x04, '3', '#',  kNone,            ext(0x7A)},
    {0x05, '4', '$',  kNone,            ext(0x7B)},
    {0x06, '5', '%',  kNone,            ext(0x7C)},
    {0x07, '6', '^',  chr(0x1E, 0x07),  ext(0x7D)},
    {0x08, '7', '&',  kNone,            ext(0x7E)},
    {0x09, '8', '*',  kNone,            ext(0x7F)},
    {0x0A, '9', '(',  kNone,            ext(0x80)},
    {0x0B, '0', ')',  kNone,            ext(0x81)},
    {0x0C, '-', '_',  chr(0x1F, 0x0C),  ext(0x82)},
    {0x0D, '=', '+',  kNone,            ext(0x83)},
    {0x10, 'q', 'Q',  chr(0x11, 0x10),  ext(0x10)},
    {0x11, 'w', 'W',  chr(0x17, 0x11),  ext(0x11)},
    {0x12, 'e', 'E',  chr(0x05, 0x12),  ext(0x12)},
    {0x13, 'r', 'R',  chr(0x12, 0x13),  ext(0x13)},
    {0x14, 't', 'T',  chr(0x14, 0x14),  ext(0x14)},
    {0x15, 'y', 'Y',  chr(0x19, 0x15),  ext(0x15)},
    {0x16, 'u', 'U',  chr(0x15, 0x16),  ext(0x16)},
    {0x17, 'i', 'I',  chr(0x09, 0x17),  ext(0x17)},
    {0x18, 'o', 'O',  chr(0x0F, 0x18),  ext(0x18)},
    {0x19, 'p', 'P',  chr(0x10, 0x19),  ext(0x19)},
    {0x1A, '[', '{',  chr(0x1B, 0x1A),  ext(0x1A)},
    {0x1B, ']', '}',  chr(0x1D, 0x1B),  ext(0x1B)},
    {0x1E, 'a', 'A',  chr(0x01, 0x1E),  ext(0x1E)},
    {0x1F, 's', 'S',  chr(0x13, 0x1F),  ext(0x1F)},
    {0x20, 'd', 'D',  chr(0x04, 0x20),  ext(0x20)},
    {0x21, 'f', 'F',  chr(0x06, 0x21),  ext(0x21)},
    {0x22, 'g', 'G',  chr(0x07, 0x22),  ext(0x22)},
    {0x23, 'h', 'H',  chr(0x08, 0x23),  ext(0x23)},
    {0x24, 'j', 'J',  chr(0x0A, 0x24),  ext(0x24)},
    {0x25, 'k', 'K',  chr(0x0B, 0x25),  ext(0x25)},
    {0x26, 'l', 'L',  chr(0x0C, 0x26),  ext(0x26)},
    {0x27, ';', ':',  kNone,            ext(0x27)},
    {0x28, '\'', '"', kNone,            ext(0x28)},
    {0x29, '`', '~',  kNone,            ext(0x29)},
    {0x2B, '\\', '|', chr(0x1C, 0x2B),  ext(0x2B)},
    {0x2C, 'z', 'Z',  chr(0x1A, 0x2C),  ext(0x2C)},
    {0x2D, 'x', 'X',  chr(0x18, 0x2D),  ext(0x2D)},
    {0x2E, 'c', 'C',  chr(0x03, 0x2E),  ext(0x2E)},
    {0x2F, 'v', 'V',  chr(0x16, 0x2F),  ext(0x2F)},
    {0x30, 'b', 'B',  chr(0x02, 0x30),  ext(0x30)},
    {0x31, 'n', 'N',  chr(0x0E, 0x31),  ext(0x31)},
    {0x32, 'm', 'M',  chr(0x0D, 0x32),  ext(0x32)},
    {0x33, ',', '<',  kNone,            ext(0x33)},
    {0x34, '.', '>',  kNone,            ext(0x34)},
    {0x35, '/', '?',  kNone,            ext(0x35)},
    {0x39, ' ', ' ',  chr(' ', 0x39),   chr(' ', 0x39)},
};

constexpr bool rows_follow_keys() {
  for (std::size_t i = 0; i < std::size(kKeyCodes); ++i) {
    if (static_cast<std::size_t>(kKeyCodes[i].key) != i) return false;
  }
  return std::size(kKeyCodes) == static_cast<std::size_t>(Key::pause) + 1;
}
static_assert(rows_follow_keys(), "kKeyCodes holds one row per key, in the order of Key");

const CharacterKey* key_typing(std::uint8_t byte) {
  const auto found = std::find_if(std::begin(kCharacterKeys), std::end(kCharacterKeys), [byte](const CharacterKey& key) {
    return static_cast<std::uint8_t>(key.base) == byte || static_cast<std::uint8_t>(key.shifted) == byte;
  });
  return found == std::end(kCharacterKeys) ? nullptr : found;
}

}  // namespace

std::optional<PcKey> pc_key(Key key, Modifiers modifiers) {
  // Ctrl+Alt+Del restarts the machine.
  if (key == Key::del && modifiers.ctrl && modifiers.alt) return std::nullopt;
  const auto& codes = kKeyCodes[static_cast<std::size_t>(key)];
  if (modifiers.alt) return codes.alt;
  if (modifiers.ctrl) return codes.ctrl;
  if (modifiers.shift) return codes.shift;
  return codes.plain;
}

std::optional<PcKey> pc_character(std::uint8_t byte, Modifiers modifiers) {
  const auto* key = key_typing(byte);
  if (!key) {
    // A character that no key of the US layout types (ä, ö, ...) comes with
    // scan code 0, as one typed by its number on the keypad, and gives no key
    // with Ctrl or Alt. Byte 0 is no typed character: {0, 0} is Ctrl+Break.
    if (modifiers.ctrl || modifiers.alt || byte == 0) return std::nullopt;
    return character_key(byte);
  }
  if (modifiers.alt) return key->alt;
  if (modifiers.ctrl) return key->ctrl;
  return character_key(byte, key->scan);
}

}  // namespace platform::keys
