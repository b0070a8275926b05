// Keyboard polling: typed keys as the texts the program compares.
#include <cstdint>

#include "console/internal.h"

namespace console {

namespace {

// The extended codes that reach the program; any other extended key is
// dropped.
struct CodeRange {
  std::uint8_t first, last;
};
constexpr CodeRange kDeliveredExtendedCodes[] = {
    {3, 3},       // Ctrl+2, the NUL character
    {15, 25},     // Shift+Tab; Alt+Q to Alt+P
    {30, 38},     // Alt+A to Alt+L
    {44, 50},     // Alt+Z to Alt+M
    {59, 68},     // F1 to F10
    {71, 73},     // Home, Up, PgUp
    {75, 75},     // Left
    {77, 77},     // Right
    {79, 140},    // End, Down, PgDn, Ins, Del; Shift, Ctrl and Alt+F1 to F10;
                  // Ctrl+PrtSc; Ctrl+Left, Right, End, PgDn, Home; Alt+1 to Alt+=;
                  // Ctrl+PgUp; F11, F12 and their Shift, Ctrl and Alt forms
};

bool is_delivered(std::uint8_t extended_code) {
  for (const auto& range : kDeliveredExtendedCodes) {
    if (extended_code >= range.first && extended_code <= range.last) return true;
  }
  return false;
}

// A key without a character code: 0, or 0xE0 from the grey keys of an
// enhanced keyboard (0xE0 with scan code 0 is the character 224 typed on the
// keypad).
bool is_extended(platform::PcKey key) {
  return key.char_code == 0 || (key.char_code == 0xE0 && key.scan_code != 0);
}

Text read_redirected_input() {
  const auto byte = internal::machine().host.read_input_byte();
  if (!byte) end_program();
  return Text(1, static_cast<char>(*byte));
}

}  // namespace

Text poll_key() {
  if (!start_state().input_is_console) return read_redirected_input();
  auto& keyboard = internal::machine().keyboard;
  while (const auto key = keyboard.take_key()) {
    if (*key == platform::kCtrlBreak) continue;  // skipped: the next key counts
    if (!is_extended(*key)) return Text(1, static_cast<char>(key->char_code));
    if (is_delivered(key->scan_code)) return Text{'\0', static_cast<char>(key->scan_code)};
    return {};  // an extended key the program never sees
  }
  return {};
}

}  // namespace console
