/*
 * Checks how a key, or a character byte, together with its modifiers becomes the codes a PC
 * keyboard reports, and in what order the key queue gives keys back. The two table tests walk rows
 * of input and expected result. Both sides are compared as text made by shown, so a mismatch
 * prints the codes, and a combination that yields no key compares as the word none. The queue test
 * uses the same text form to compare a whole run of takes with one string.
 */
#include "platform/keys/pc_keys.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::PcKey;
using platform::keys::Key;
using platform::keys::Modifiers;
using platform::keys::pc_character;
using platform::keys::pc_key;

constexpr Modifiers kPlain{};
constexpr Modifiers kShift{.shift = true};
constexpr Modifiers kCtrl{.ctrl = true};
constexpr Modifiers kAlt{.alt = true};
constexpr Modifiers kCtrlAlt{.ctrl = true, .alt = true};
constexpr Modifiers kShiftCtrl{.shift = true, .ctrl = true};

// Returns an optional, like chr below, so that the result can stand in the same column as nullopt
// and be compared with what the lookups return.
std::optional<PcKey> ext(std::uint8_t code) { return platform::extended_key(code); }
std::optional<PcKey> chr(std::uint8_t code, std::uint8_t scan) { return platform::character_key(code, scan); }

// Character code first, then scan code, both in decimal: Enter, chr(13, 0x1C), reads as {13, 28}.
// The conversion to numbers matters, since a one-byte code streamed directly would come out as a
// character.
std::string shown(const std::optional<PcKey>& key) {
  if (!key) return "none";
  return std::string("{").append(std::to_string(key->char_code)).append(", ").append(std::to_string(key->scan_code)).append("}");
}

// One call of pc_key and its result; an expected nullopt means that the combination reports no key
// at all, unlike a key that the console drops later.
struct KeyCase {
  Key key;
  Modifiers modifiers;
  std::optional<PcKey> expected;
};

// The extended codes the console delivers, read off its table, and the
// codes the BIOS reports for combinations that the console then drops.
const KeyCase kKeyCases[] = {
    {Key::home, kPlain, ext(71)},       {Key::up, kPlain, ext(72)},        {Key::page_up, kPlain, ext(73)},
    {Key::left, kPlain, ext(75)},       {Key::right, kPlain, ext(77)},     {Key::end, kPlain, ext(79)},
    {Key::down, kPlain, ext(80)},       {Key::page_down, kPlain, ext(81)}, {Key::insert, kPlain, ext(82)},
    {Key::del, kPlain, ext(83)},        {Key::f1, kPlain, ext(59)},        {Key::f10, kPlain, ext(68)},
    {Key::f1, kShift, ext(84)},         {Key::f10, kShift, ext(93)},       {Key::f1, kCtrl, ext(94)},
    {Key::f10, kCtrl, ext(103)},        {Key::f1, kAlt, ext(104)},         {Key::f10, kAlt, ext(113)},
    {Key::print_screen, kCtrl, ext(114)},
    {Key::left, kCtrl, ext(115)},       {Key::right, kCtrl, ext(116)},     {Key::end, kCtrl, ext(117)},
    {Key::page_down, kCtrl, ext(118)},  {Key::home, kCtrl, ext(119)},      {Key::page_up, kCtrl, ext(132)},
    {Key::f11, kPlain, ext(133)},       {Key::f12, kPlain, ext(134)},      {Key::f11, kShift, ext(135)},
    {Key::f12, kShift, ext(136)},       {Key::f11, kCtrl, ext(137)},       {Key::f12, kCtrl, ext(138)},
    {Key::f11, kAlt, ext(139)},         {Key::f12, kAlt, ext(140)},        {Key::tab, kShift, ext(15)},
    // Shift leaves a cursor key as it is.
    {Key::up, kShift, ext(72)},         {Key::down, kShift, ext(80)},
    // Alt outweighs Ctrl, Ctrl outweighs Shift.
    {Key::f1, kCtrlAlt, ext(104)},      {Key::f1, kShiftCtrl, ext(94)},
    // Keys the console drops.
    {Key::up, kCtrl, ext(0x8D)},        {Key::up, kAlt, ext(0x98)},        {Key::down, kAlt, ext(0xA0)},
    {Key::escape, kAlt, ext(0x01)},     {Key::enter, kAlt, ext(0x1C)},     {Key::backspace, kAlt, ext(0x0E)},
    {Key::tab, kCtrl, ext(0x94)},       {Key::keypad_centre, kPlain, ext(0x4C)},
    // Keys with a character code.
    {Key::enter, kPlain, chr(13, 0x1C)}, {Key::enter, kCtrl, chr(10, 0x1C)}, {Key::escape, kPlain, chr(27, 0x01)},
    {Key::backspace, kPlain, chr(8, 0x0E)}, {Key::backspace, kCtrl, chr(127, 0x0E)}, {Key::tab, kPlain, chr(9, 0x0F)},
    {Key::keypad_centre, kShift, chr('5', 0x4C)},
    // No key at all.
    {Key::pause, kPlain, std::nullopt}, {Key::print_screen, kPlain, std::nullopt}, {Key::del, kCtrlAlt, std::nullopt},
    {Key::pause, kCtrl, platform::kCtrlBreak},
};

TEST(PcKeyTable, EachKeyAndModifierGivesTheBiosCode) {
  for (const auto& c : kKeyCases) {
    // Names the row in a failure, the key by its enum number, because the compared texts hold only
    // the codes.
    SCOPED_TRACE("key " + std::to_string(static_cast<int>(c.key)) + " shift " + std::to_string(c.modifiers.shift) +
                 " ctrl " + std::to_string(c.modifiers.ctrl) + " alt " + std::to_string(c.modifiers.alt));
    EXPECT_EQ(shown(pc_key(c.key, c.modifiers)), shown(c.expected));
  }
}

// The byte is the character as typed, so Shift is already in it: Alt with '1' and Alt with '!'
// both expect code 120, the two being on one key.
struct CharacterCase {
  std::uint8_t byte;
  Modifiers modifiers;
  std::optional<PcKey> expected;
};

// Bytes from 128 up are code page 437 characters, such as 132 for a with diaeresis.
const CharacterCase kCharacterCases[] = {
    {'q', kPlain, chr('q', 0x10)}, {'Q', kPlain, chr('Q', 0x10)}, {'1', kPlain, chr('1', 0x02)},
    {' ', kPlain, chr(' ', 0x39)},
    // Ctrl+letters are 1 to 26, whatever Shift says.
    {'a', kCtrl, chr(1, 0x1E)}, {'c', kCtrl, chr(3, 0x2E)}, {'Z', kCtrl, chr(26, 0x2C)},
    {'s', kCtrl, chr(19, 0x1F)}, {'\\', kCtrl, chr(28, 0x2B)}, {'[', kCtrl, chr(27, 0x1A)},
    {'2', kCtrl, ext(3)}, {'@', kCtrl, ext(3)}, {'6', kCtrl, chr(30, 0x07)}, {'_', kCtrl, chr(31, 0x0C)},
    {'1', kCtrl, std::nullopt}, {';', kCtrl, std::nullopt},
    // Alt+letter is the letter's scan code; the digit row has codes of its own.
    {'q', kAlt, ext(16)}, {'P', kAlt, ext(25)}, {'a', kAlt, ext(30)}, {'l', kAlt, ext(38)},
    {'z', kAlt, ext(44)}, {'m', kAlt, ext(50)}, {'1', kAlt, ext(120)}, {'9', kAlt, ext(128)},
    {'0', kAlt, ext(129)}, {'-', kAlt, ext(130)}, {'=', kAlt, ext(131)}, {'!', kAlt, ext(120)},
    {'c', kCtrlAlt, ext(0x2E)},
    // Beyond the US layout: the byte alone, and nothing with Ctrl or Alt.
    {132, kPlain, chr(132, 0)}, {148, kPlain, chr(148, 0)}, {132, kAlt, std::nullopt}, {148, kCtrl, std::nullopt},
    {0, kPlain, std::nullopt},
};

TEST(PcCharacterTable, EachCharacterAndModifierGivesTheBiosCode) {
  for (const auto& c : kCharacterCases) {
    SCOPED_TRACE("byte " + std::to_string(c.byte) + " ctrl " + std::to_string(c.modifiers.ctrl) + " alt " +
                 std::to_string(c.modifiers.alt));
    EXPECT_EQ(shown(pc_character(c.byte, c.modifiers)), shown(c.expected));
  }
}

}  // namespace

// The keyboard's queue hands the keys out oldest first, however they come
// and go: taken while others are typed, emptied, typed again.
TEST(KeyQueueTest, KeysComeOutInTheOrderTyped) {
  // Seven keys are asked for but only six are typed, and the sixth is pushed after two have been
  // taken, so the queue is refilled while partly used.
  platform::KeyQueue queue;
  std::string out;
  const auto take = [&] { out += shown(queue.take()) + " "; };
  for (std::uint8_t n = 1; n <= 5; ++n) queue.push(chr(n, 0).value());
  take();
  take();
  queue.push(chr(6, 0).value());
  // Takes 3, 4, 5 and 6, and then once more from the empty queue, which must give none.
  for (int n = 0; n < 5; ++n) take();
  EXPECT_EQ(out, "{1, 0} {2, 0} {3, 0} {4, 0} {5, 0} {6, 0} none ");
  EXPECT_TRUE(queue.empty());
  queue.push(chr(7, 0).value());
  queue.push(chr(8, 0).value());
  // Keys 7 and 8 are still waiting here. If clear left either behind, the next take would return
  // it instead of 9.
  queue.clear();
  EXPECT_TRUE(queue.empty());
  queue.push(chr(9, 0).value());
  EXPECT_EQ(shown(queue.take()), "{9, 0}");
  EXPECT_EQ(shown(queue.take()), "none");
}
