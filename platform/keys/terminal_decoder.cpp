// The terminal key decoder: a small state machine over the bytes as they
// come, with a table for each family of sequences.
#include "platform/keys/terminal_decoder.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <iterator>

#include "platform/cp437.h"

namespace platform::keys {

namespace {

constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint8_t kBel = 0x07;

// What follows ESC to open a control string, which runs to ST (ESC \\) or
// BEL: a device control string (DECRQSS, XTGETTCAP, XTVERSION and DA3
// replies), an operating system command (colour, clipboard and title
// replies), start of string, privacy message, application program command
// (kitty's graphics replies). A terminal sends them as answers, to this
// program's queries or, through a multiplexer, to another program's: none of
// their bytes is a key.
constexpr std::uint8_t kControlStringIntroducers[] = {'P', ']', 'X', '^', '_'};

// A final letter after CSI [1;m] or SS3 [m]: the cursor and a few other
// keys, one column per introducer.
struct LetterMeaning {
  Key key;
  Modifiers implied;  // what the sequence itself means (urxvt's Shift and Ctrl)
};
struct LetterKey {
  std::uint8_t final_byte;
  std::optional<LetterMeaning> csi, ss3;
};
constexpr LetterMeaning plain(Key key) { return {key, {}}; }
constexpr LetterMeaning shifted(Key key) { return {key, {.shift = true}}; }
constexpr LetterMeaning with_ctrl(Key key) { return {key, {.ctrl = true}}; }
constexpr LetterKey kLetterKeys[] = {
    // The arrows. CSI: normal cursor mode in xterm, VTE, konsole, urxvt, the
    // Linux console, tmux and screen, with the modifier parameter in the
    // xterm family. SS3: application cursor mode in xterm, VTE, konsole, tmux
    // and screen.
    {'A', plain(Key::up), plain(Key::up)},
    {'B', plain(Key::down), plain(Key::down)},
    {'C', plain(Key::right), plain(Key::right)},
    {'D', plain(Key::left), plain(Key::left)},
    // Home and End in either cursor mode: xterm, VTE and konsole.
    {'H', plain(Key::home), plain(Key::home)},
    {'F', plain(Key::end), plain(Key::end)},
    // The keypad's 5 with Num Lock off: xterm and VTE (CSI E), the Linux
    // console (CSI G), xterm in application keypad mode (SS3 E).
    {'E', plain(Key::keypad_centre), plain(Key::keypad_centre)},
    {'G', plain(Key::keypad_centre), std::nullopt},
    // F1 to F4. CSI with a modifier parameter: xterm, VTE, tmux. SS3: xterm,
    // VTE, konsole, tmux, screen; konsole puts a modifier between (SS3 2 P
    // is Shift+F1).
    {'P', plain(Key::f1), plain(Key::f1)},
    {'Q', plain(Key::f2), plain(Key::f2)},
    {'R', plain(Key::f3), plain(Key::f3)},
    {'S', plain(Key::f4), plain(Key::f4)},
    // Back tab: xterm, VTE, konsole, urxvt, tmux, screen, and the Linux
    // console's second entry for it.
    {'Z', shifted(Key::tab), std::nullopt},
    // Keypad Enter in application keypad mode.
    {'M', std::nullopt, plain(Key::enter)},
    // urxvt: Shift+arrows after CSI, Ctrl+arrows after SS3.
    {'a', shifted(Key::up), with_ctrl(Key::up)},
    {'b', shifted(Key::down), with_ctrl(Key::down)},
    {'c', shifted(Key::right), with_ctrl(Key::right)},
    {'d', shifted(Key::left), with_ctrl(Key::left)},
};

// CSI n [;m] ~, and urxvt's CSI n $, CSI n ^, CSI n @.
struct NumberedKey {
  std::uint16_t number;
  Key key;
  bool shift;  // the number itself means Shift
};
constexpr NumberedKey kNumberedKeys[] = {
    // Home and End as the Linux console, tmux and screen send them (urxvt's
    // Find and Select).
    {1, Key::home, false},
    {4, Key::end, false},
    // Every terminal.
    {2, Key::insert, false},
    {3, Key::del, false},
    {5, Key::page_up, false},
    {6, Key::page_down, false},
    // urxvt's Home and End.
    {7, Key::home, false},
    {8, Key::end, false},
    // F1 to F4: urxvt, and xterm with its old function keys.
    {11, Key::f1, false},
    {12, Key::f2, false},
    {13, Key::f3, false},
    {14, Key::f4, false},
    // Every terminal (there is no 16 and no 22).
    {15, Key::f5, false},
    {17, Key::f6, false},
    {18, Key::f7, false},
    {19, Key::f8, false},
    {20, Key::f9, false},
    {21, Key::f10, false},
    {23, Key::f11, false},
    {24, Key::f12, false},
    // urxvt's Shift+F3 to Shift+F10 (its F13 to F20; Shift+F1 and Shift+F2
    // send plain F11 and F12). The Linux console with some keymaps sends
    // these for Shift+F1 to Shift+F8.
    {25, Key::f3, true},
    {26, Key::f4, true},
    {28, Key::f5, true},
    {29, Key::f6, true},
    {31, Key::f7, true},
    {32, Key::f8, true},
    {33, Key::f9, true},
    {34, Key::f10, true},
};

// urxvt's final bytes in place of ~ for the modified keys.
struct ModifierFinal {
  std::uint8_t final_byte;
  Modifiers modifiers;
};
constexpr ModifierFinal kUrxvtModifierFinals[] = {
    {'~', {}},
    {'$', {.shift = true}},
    {'^', {.ctrl = true}},
    {'@', {.shift = true, .ctrl = true}},
};

// The application keypad's other keys (xterm, urxvt, tmux, screen): the
// characters they carry on the keypad's keys.
struct Ss3Character {
  std::uint8_t final_byte;
  char character;
};
constexpr Ss3Character kSs3Characters[] = {
    {'j', '*'}, {'k', '+'}, {'l', ','}, {'m', '-'}, {'n', '.'}, {'o', '/'}, {'X', '='},
    {'p', '0'}, {'q', '1'}, {'r', '2'}, {'s', '3'}, {'t', '4'},
    {'u', '5'}, {'v', '6'}, {'w', '7'}, {'x', '8'}, {'y', '9'},
};

template <typename Row, std::size_t n, typename Value>
const Row* find_row(const Row (&table)[n], Value Row::*field, Value value) {
  const auto* found = std::find_if(std::begin(table), std::end(table), [&](const Row& row) { return row.*field == value; });
  return found == std::end(table) ? nullptr : found;
}

Modifiers combined(Modifiers a, Modifiers b) {
  return {.shift = a.shift || b.shift, .ctrl = a.ctrl || b.ctrl, .alt = a.alt || b.alt};
}

bool is_final_byte(std::uint8_t byte) { return byte >= 0x40 && byte <= 0x7E; }
bool is_parameter_byte(std::uint8_t byte) { return byte >= 0x30 && byte <= 0x3F; }
bool is_intermediate_byte(std::uint8_t byte) { return byte >= 0x20 && byte <= 0x2F; }

}  // namespace

TerminalDecoder::TerminalDecoder(Settings settings) : m_settings(settings) {}

void TerminalDecoder::feed(std::string_view bytes, Clock::time_point now) {
  settle(now);
  for (const char byte : bytes) take(static_cast<std::uint8_t>(byte), now);
}

std::optional<PcKey> TerminalDecoder::next(Clock::time_point now) {
  settle(now);
  if (m_keys.empty()) return std::nullopt;
  const PcKey key = m_keys.front();
  m_keys.pop_front();
  return key;
}

std::optional<TerminalDecoder::Clock::time_point> TerminalDecoder::deadline() const {
  switch (m_state) {
    case State::ground:
      return std::nullopt;
    case State::escape:
      return m_started + m_settings.esc_delay;
    default:
      return m_started + m_settings.sequence_timeout;
  }
}

// No more bytes came in time: a lone Esc is the Esc key (two of them Alt+Esc),
// an unfinished sequence or character is dropped.
void TerminalDecoder::settle(Clock::time_point now) {
  const auto due = deadline();
  if (!due || now < *due) return;
  if (m_state == State::escape) emit(pc_key(Key::escape, {.alt = m_alt}));
  m_state = State::ground;
  m_alt = false;
}

void TerminalDecoder::take(std::uint8_t byte, Clock::time_point now) {
  switch (m_state) {
    case State::ground:
      return in_ground(byte, now);
    case State::escape:
      return in_escape(byte, now);
    case State::csi:
      return in_csi(byte, now);
    case State::linux_function_key:
      return in_linux_function_key(byte, now);
    case State::ss3:
      return in_sequence(byte, now);
    case State::utf8:
      return in_utf8(byte, now);
    case State::control_string:
      return in_control_string(byte);
    case State::control_string_escape:
      return in_control_string_escape(byte, now);
    case State::x10_mouse:
      return in_x10_mouse(byte, now);
  }
}

void TerminalDecoder::begin(State state, Clock::time_point now) {
  m_state = state;
  m_started = now;
  m_unknown = false;
  m_private = false;
  m_parameter_count = 0;
  m_parameters = {};
}

void TerminalDecoder::in_ground(std::uint8_t byte, Clock::time_point now) {
  m_alt = false;
  if (byte == kEsc) return begin(State::escape, now);
  take_character(byte, {}, now);
}

// Alt+[, Alt+Shift+O and the Alt keys of the control strings' introducers
// send what starts a sequence: they wait out the sequence timeout and are
// dropped as unfinished sequences, with what was typed meanwhile.
void TerminalDecoder::in_escape(std::uint8_t byte, Clock::time_point now) {
  if (byte == '[') return begin(State::csi, now);
  if (byte == 'O') return begin(State::ss3, now);
  if (std::find(std::begin(kControlStringIntroducers), std::end(kControlStringIntroducers), byte) != std::end(kControlStringIntroducers)) {
    return begin(State::control_string, now);
  }
  if (m_alt) {
    // ESC ESC and no sequence after it: Alt+Esc, and this byte on its own.
    emit(pc_key(Key::escape, {.alt = true}));
    m_state = State::ground;
    return in_ground(byte, now);
  }
  if (byte == kEsc) {
    // Alt+Esc, or urxvt's Alt before a sequence (ESC ESC [ A is Alt+Up).
    m_alt = true;
    m_started = now;
    return;
  }
  m_state = State::ground;
  // The Linux console's back tab is ESC TAB.
  if (byte == '\t') return emit(pc_key(Key::tab, {.shift = true}));
  take_character(byte, {.alt = true}, now);
}

void TerminalDecoder::in_csi(std::uint8_t byte, Clock::time_point now) {
  const bool first = m_parameter_count == 0 && !m_private && !m_unknown;
  // The Linux console's F1 to F5 are CSI [ A to CSI [ E.
  if (byte == '[' && first) return begin(State::linux_function_key, now);
  // urxvt's Shift form ends in $ where others have an intermediate byte
  // (a mode report, CSI n ; m $ y, has two parameters before it).
  if (byte == '$' && !m_private && m_parameter_count <= 1) {
    m_state = State::ground;
    return finish_csi(byte);
  }
  in_sequence(byte, now);
}

void TerminalDecoder::in_linux_function_key(std::uint8_t byte, Clock::time_point now) {
  if (!is_final_byte(byte)) return abandon_and_retake(byte, now);
  m_state = State::ground;
  constexpr Key kLinuxFunctionKeys[] = {Key::f1, Key::f2, Key::f3, Key::f4, Key::f5};
  if (byte >= 'A' && byte <= 'E') emit(pc_key(kLinuxFunctionKeys[byte - 'A'], {.alt = m_alt}));
}

// A byte after CSI or SS3: parameter bytes are collected and a final byte
// ends the sequence; an intermediate byte makes it one that no key sends.
void TerminalDecoder::in_sequence(std::uint8_t byte, Clock::time_point now) {
  if (is_parameter_byte(byte)) return take_parameter_byte(byte);
  if (is_final_byte(byte)) {
    const State introducer = m_state;
    m_state = State::ground;
    // ESC [ M with no parameter is an X10 mouse report (modes 1000 to 1003
    // without 1006, of a program that left them on): three characters follow.
    if (introducer == State::csi && byte == 'M' && m_parameter_count == 0 && !m_private && !m_unknown) {
      m_state = State::x10_mouse;
      m_x10_remaining = kX10ReportCharacters;
      m_x10_continuation = false;
      return;
    }
    return introducer == State::csi ? finish_csi(byte) : finish_ss3(byte);
  }
  if (is_intermediate_byte(byte)) {
    m_unknown = true;
    return;
  }
  abandon_and_retake(byte, now);
}

// Digits and semicolons; colons and private markers make the sequence one
// that no key sends.
void TerminalDecoder::take_parameter_byte(std::uint8_t byte) {
  if (byte >= '0' && byte <= '9') {
    if (m_parameter_count == 0) m_parameter_count = 1;
    auto& value = m_parameters[m_parameter_count - 1];
    value = static_cast<std::uint16_t>(std::min<int>(value * 10 + (byte - '0'), kParameterLimit));
  } else if (byte == ';') {
    if (m_parameter_count == 0) m_parameter_count = 1;
    if (m_parameter_count == kMaxParameters) {
      m_unknown = true;
    } else {
      ++m_parameter_count;
    }
  } else if (byte == ':') {
    m_unknown = true;
  } else {
    m_private = true;
  }
}

// A byte that cannot be part of a sequence ends it unfinished: the sequence
// is dropped and the byte read on its own.
void TerminalDecoder::abandon_and_retake(std::uint8_t byte, Clock::time_point now) {
  m_state = State::ground;
  take(byte, now);
}

// The xterm modifier parameter: 1 + Shift 1, Alt 2, Ctrl 4, Meta 8 (taken as Alt).
std::optional<Modifiers> TerminalDecoder::parameter_modifiers(std::size_t index) const {
  const int value = index < m_parameter_count && m_parameters[index] != 0 ? m_parameters[index] : 1;
  if (value > 16) return std::nullopt;
  const int bits = value - 1;
  return Modifiers{.shift = (bits & 1) != 0, .ctrl = (bits & 4) != 0, .alt = (bits & 10) != 0};
}

void TerminalDecoder::finish_csi(std::uint8_t final_byte) {
  if (m_unknown || m_private) return;
  const bool first_is_default = m_parameter_count == 0 || m_parameters[0] <= 1;
  std::optional<Key> key;
  std::optional<Modifiers> modifiers;
  const auto* letter = find_row(kLetterKeys, &LetterKey::final_byte, final_byte);
  if (letter && letter->csi) {
    if (!first_is_default) return;
    key = letter->csi->key;
    modifiers = parameter_modifiers(1);
    if (modifiers) modifiers = combined(*modifiers, letter->csi->implied);
  } else if (const auto* final_row = find_row(kUrxvtModifierFinals, &ModifierFinal::final_byte, final_byte)) {
    const std::uint16_t number = m_parameter_count == 0 ? 1 : m_parameters[0];
    const auto* numbered = find_row(kNumberedKeys, &NumberedKey::number, number);
    if (!numbered) return;
    key = numbered->key;
    if (final_byte == '~') {
      modifiers = parameter_modifiers(1);
    } else if (m_parameter_count <= 1) {
      modifiers = final_row->modifiers;
    }
    if (modifiers) modifiers->shift = modifiers->shift || numbered->shift;
  }
  if (!key || !modifiers) return;
  emit(pc_key(*key, combined(*modifiers, {.alt = m_alt})));
}

void TerminalDecoder::finish_ss3(std::uint8_t final_byte) {
  if (m_unknown || m_private || m_parameter_count > 1) return;
  auto modifiers = parameter_modifiers(0);
  if (!modifiers) return;
  modifiers->alt = modifiers->alt || m_alt;
  if (const auto* letter = find_row(kLetterKeys, &LetterKey::final_byte, final_byte); letter && letter->ss3) {
    return emit(pc_key(letter->ss3->key, combined(*modifiers, letter->ss3->implied)));
  }
  if (const auto* keypad = find_row(kSs3Characters, &Ss3Character::final_byte, final_byte)) {
    emit_character(static_cast<std::uint8_t>(keypad->character), *modifiers);
  }
}

// A byte outside any sequence: a control character, a character, or the
// start of a UTF-8 one.
void TerminalDecoder::take_character(std::uint8_t byte, Modifiers modifiers, Clock::time_point now) {
  switch (byte) {
    case '\r':
    case '\n':  // tmux's keypad Enter
      return emit(pc_key(Key::enter, modifiers));
    case '\t':
      return emit(pc_key(Key::tab, modifiers));
    case 0x7F:
    case 0x08:  // Backspace in some configurations, and Ctrl+H
      return emit(pc_key(Key::backspace, modifiers));
    default:
      break;
  }
  if (byte < 0x20) return emit_character(byte | 0x40, combined(modifiers, {.ctrl = true}));  // Ctrl+letter, Ctrl+2 ...
  if (byte < 0x80) return emit_character(byte, modifiers);
  if (m_settings.single_byte_charset) {
    if (const auto cp437 = (*m_settings.single_byte_charset)[byte - 0x80]) emit_character(*cp437, modifiers);
    return;
  }
  m_alt = modifiers.alt;
  start_utf8(byte, now);
}

// UTF-8 as its standard defines it: the first byte tells how many follow and
// the range the second may take (no overlong forms, no surrogates, nothing
// beyond U+10FFFF). A malformed character yields nothing.
void TerminalDecoder::start_utf8(std::uint8_t lead, Clock::time_point now) {
  struct Lead {
    std::uint8_t first, last;
    int continuation_bytes;
    std::uint8_t low, high;
  };
  constexpr Lead kLeads[] = {
      {0xC2, 0xDF, 1, 0x80, 0xBF}, {0xE0, 0xE0, 2, 0xA0, 0xBF}, {0xE1, 0xEC, 2, 0x80, 0xBF},
      {0xED, 0xED, 2, 0x80, 0x9F}, {0xEE, 0xEF, 2, 0x80, 0xBF}, {0xF0, 0xF0, 3, 0x90, 0xBF},
      {0xF1, 0xF3, 3, 0x80, 0xBF}, {0xF4, 0xF4, 3, 0x80, 0x8F},
  };
  const auto* row = std::find_if(std::begin(kLeads), std::end(kLeads), [lead](const Lead& l) { return lead >= l.first && lead <= l.last; });
  if (row == std::end(kLeads)) return;
  begin(State::utf8, now);
  m_utf8_remaining = row->continuation_bytes;
  m_utf8_low = row->low;
  m_utf8_high = row->high;
  m_code_point = lead & (0x7F >> (row->continuation_bytes + 1));
}

void TerminalDecoder::in_utf8(std::uint8_t byte, Clock::time_point now) {
  if (byte < m_utf8_low || byte > m_utf8_high) return abandon_and_retake(byte, now);
  m_code_point = (m_code_point << 6) | (byte & 0x3F);
  m_utf8_low = 0x80;
  m_utf8_high = 0xBF;
  if (--m_utf8_remaining > 0) return;
  m_state = State::ground;
  if (const auto cp437 = cp437_from_unicode(m_code_point)) emit_character(*cp437, {.alt = m_alt});
}

// A control string's bytes, whatever they are, up to its end; an Esc in it
// may be the first half of ST.
void TerminalDecoder::in_control_string(std::uint8_t byte) {
  if (byte == kBel) {
    m_state = State::ground;
  } else if (byte == kEsc) {
    m_state = State::control_string_escape;
  }
}

// ESC \ ends the string. Any other byte ends it as the terminal's parser
// would: the Esc opens a new sequence. The string is dropped either way. Its
// deadline holds while the Esc waits: a lone Esc here is never the Esc key,
// so a reply split between its Esc and its backslash ends no run.
void TerminalDecoder::in_control_string_escape(std::uint8_t byte, Clock::time_point now) {
  m_state = State::ground;
  if (byte == '\\') return;
  begin(State::escape, now);
  m_alt = false;
  // A second Esc starts the sequence afresh, as in the terminal's parser: not Alt.
  if (byte != kEsc) in_escape(byte, now);
}

// The report's three characters are bytes of 32 and up, anything at all; in
// a UTF-8 locale a terminal in mode 1005 sends a large coordinate as two.
void TerminalDecoder::in_x10_mouse(std::uint8_t byte, Clock::time_point now) {
  if (m_x10_continuation) {
    m_x10_continuation = false;
    if (byte >= 0x80 && byte <= 0xBF) {
      if (m_x10_remaining == 0) m_state = State::ground;
      return;
    }
    if (m_x10_remaining == 0) return abandon_and_retake(byte, now);
  }
  --m_x10_remaining;
  m_x10_continuation = !m_settings.single_byte_charset && byte >= 0xC2 && byte <= 0xDF;
  if (m_x10_remaining == 0 && !m_x10_continuation) m_state = State::ground;
}

void TerminalDecoder::emit(std::optional<PcKey> key) {
  if (key) m_keys.push_back(*key);
}

void TerminalDecoder::emit_character(std::uint8_t cp437_byte, Modifiers modifiers) {
  emit(pc_character(cp437_byte, modifiers));
}

std::chrono::milliseconds esc_delay_from_environment(const char* value) {
  if (!value) return kDefaultEscDelay;
  const char* end = value + std::strlen(value);
  int milliseconds = 0;
  const auto [stop, error] = std::from_chars(value, end, milliseconds);
  if (error != std::errc{} || stop != end || stop == value || milliseconds < 0) return kDefaultEscDelay;
  return std::chrono::milliseconds{milliseconds};
}

}  // namespace platform::keys
