/*
 * Feeds byte strings to the terminal key decoder and compares the PC keys that come out with
 * expected lists. Tables of cases go through one checker, which replays each input whole, cut in
 * two and byte by byte, so a result may not depend on how reads divide a sequence. Time is a plain
 * value handed to the decoder with each call, so the waits are tested to the millisecond without
 * sleeping. A replay feeds a piece, drains the finished keys, then moves the time on from the
 * deadline the decoder reports. Separate tests pin the deadlines themselves and the parsing of the
 * Esc delay setting.
 */
#include "platform/keys/terminal_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/keys/pc_key_printer.h"

namespace {

using namespace std::chrono_literals;
using platform::PcKey;
using platform::keys::Key;
using platform::keys::Modifiers;
using platform::keys::TerminalDecoder;
using Clock = TerminalDecoder::Clock;
using Keys = std::vector<PcKey>;

// An arbitrary origin: the tests use only offsets from it, so its value has no bearing on the
// results.
const Clock::time_point kStart{1000s};

// Members not named keep their defaults, so each constant is meant to stand for one modifier
// alone; combinations are spelled out in the cases.
constexpr Modifiers kShift{.shift = true};
constexpr Modifiers kCtrl{.ctrl = true};
constexpr Modifiers kAlt{.alt = true};

// The result is dereferenced unchecked, so only ask for combinations pc_key has a key for. A case
// with no PC key, such as Alt+ä, must be written with an expectation that leaves it out.
PcKey key(Key k, Modifiers modifiers = {}) { return *platform::keys::pc_key(k, modifiers); }
// Same precondition as key(). The cast keeps a char above 0x7f from turning negative where char is
// signed.
PcKey character(char c, Modifiers modifiers = {}) {
  return *platform::keys::pc_character(static_cast<std::uint8_t>(c), modifiers);
}
// Takes the code page 437 number, not Unicode or Latin-1: ä is 132 here, though its Latin-1 byte
// is 0xE4.
PcKey cp437(std::uint8_t byte) { return platform::character_key(byte); }

// Asks again at the same moment until the decoder has nothing more to give, because one feed can
// complete several keys. Keys are appended, so a caller can gather them over several feeds.
void take_all(TerminalDecoder& decoder, Clock::time_point now, Keys& keys) {
  while (const auto k = decoder.next(now)) keys.push_back(*k);
}

// Feeds the pieces one after another, each as late as it may come: just
// before the decoder would give up on what is pending. Then lets every wait
// run out, after which nothing may be pending.
Keys decode(const std::vector<std::string>& pieces, TerminalDecoder::Settings settings = {}) {
  // A new decoder for each replay, so nothing left over from one split can affect the next.
  TerminalDecoder decoder(settings);
  auto now = kStart;
  Keys keys;
  for (const auto& piece : pieces) {
    // The deadline is read afresh for each piece, since the piece before may have started,
    // finished or extended a wait. One millisecond is taken off because bytes that come at the
    // deadline itself are already too late: with a 25 ms Esc delay the next piece comes at 24 ms.
    // With nothing pending the time stands still.
    if (const auto due = decoder.deadline()) now = *due - 1ms;
    decoder.feed(piece, now);
    // Drained before the next piece, so keys are taken at the time their last byte came.
    take_all(decoder, now, keys);
  }
  // The deadline itself is late enough, with no extra millisecond: here a lone Esc becomes a key
  // and an unfinished sequence is dropped.
  if (const auto due = decoder.deadline()) now = *due;
  take_all(decoder, now, keys);
  // EXPECT rather than ASSERT, because ASSERT returns from the function without a value and this
  // one has to return the keys.
  EXPECT_FALSE(decoder.deadline().has_value());
  return keys;
}

// An empty list of keys means that the bytes must yield nothing at all. The bytes are a
// std::string because they may hold a NUL: Ctrl+2 is built as std::string(1, '\0'), where a plain
// literal would end at the NUL and give an empty input.
struct Case {
  const char* where;  // the terminal or document the bytes come from
  std::string bytes;
  Keys expected;
};

// Each case whole, split at every point, and byte by byte.
void check(const Case& c, TerminalDecoder::Settings settings = {}) {
  // PrintToString escapes the control bytes, which would otherwise act on the terminal that shows
  // the failure.
  SCOPED_TRACE(std::string(c.where) + ": " + testing::PrintToString(c.bytes));
  EXPECT_EQ(decode({c.bytes}, settings), c.expected);
  // From 1 to size - 1, so neither piece is empty: the three bytes of Esc [ A are cut after the
  // first and after the second, and a one-byte case is not cut.
  for (std::size_t split = 1; split < c.bytes.size(); ++split) {
    SCOPED_TRACE("split at " + std::to_string(split));
    EXPECT_EQ(decode({c.bytes.substr(0, split), c.bytes.substr(split)}, settings), c.expected);
  }
  // Built with a count and a character, so a NUL becomes a string of one byte too. This replay
  // puts the longest waits between bytes, so a sequence has to survive a pause after each of them.
  std::vector<std::string> bytes;
  for (char b : c.bytes) bytes.emplace_back(1, b);
  SCOPED_TRACE("byte by byte");
  EXPECT_EQ(decode(bytes, settings), c.expected);
}

// In the xterm forms the modifier parameter is 1 plus a sum of Shift 1, Alt 2, Ctrl 4 and Meta 8:
// 5 is Ctrl, 7 is Ctrl and Alt, 9 is Meta, expected as Alt, and 17 is out of range. A trailing q
// shows that a dropped sequence took neither too few bytes, which would give extra keys, nor too
// many, which would swallow the q. Literals such as "\x1b" "a" are in two parts because a hex
// escape takes in all hex digits that follow it.
const Case kTerminalSequences[] = {
    // Cursor keys in both cursor modes (terminfo kcuu1 ... of every entry;
    // xterm's documentation for the normal-mode forms).
    {"xterm normal, urxvt, linux, tmux, screen", "\x1b[A", {key(Key::up)}},
    {"xterm normal", "\x1b[B", {key(Key::down)}},
    {"xterm normal", "\x1b[C", {key(Key::right)}},
    {"xterm normal", "\x1b[D", {key(Key::left)}},
    {"xterm, vte, konsole, tmux, screen app", "\x1bOA", {key(Key::up)}},
    {"xterm app", "\x1bOB", {key(Key::down)}},
    {"xterm app", "\x1bOC", {key(Key::right)}},
    {"xterm app", "\x1bOD", {key(Key::left)}},
    {"xterm normal", "\x1b[H", {key(Key::home)}},
    {"xterm normal", "\x1b[F", {key(Key::end)}},
    {"xterm, vte, konsole khome/kend", "\x1bOH", {key(Key::home)}},
    {"xterm, vte, konsole kend", "\x1bOF", {key(Key::end)}},
    {"linux, tmux, screen khome", "\x1b[1~", {key(Key::home)}},
    {"linux, tmux, screen kend", "\x1b[4~", {key(Key::end)}},
    {"urxvt khome", "\x1b[7~", {key(Key::home)}},
    {"urxvt kend", "\x1b[8~", {key(Key::end)}},
    {"all kich1", "\x1b[2~", {key(Key::insert)}},
    {"all kdch1", "\x1b[3~", {key(Key::del)}},
    {"all kpp", "\x1b[5~", {key(Key::page_up)}},
    {"all knp", "\x1b[6~", {key(Key::page_down)}},
    // Function keys.
    {"xterm, vte, konsole, tmux, screen kf1", "\x1bOP", {key(Key::f1)}},
    {"xterm kf4", "\x1bOS", {key(Key::f4)}},
    {"urxvt kf1", "\x1b[11~", {key(Key::f1)}},
    {"urxvt kf4", "\x1b[14~", {key(Key::f4)}},
    {"linux kf1", "\x1b[[A", {key(Key::f1)}},
    {"linux kf5", "\x1b[[E", {key(Key::f5)}},
    {"all kf5", "\x1b[15~", {key(Key::f5)}},
    {"all kf6", "\x1b[17~", {key(Key::f6)}},
    {"all kf10", "\x1b[21~", {key(Key::f10)}},
    {"all kf11", "\x1b[23~", {key(Key::f11)}},
    {"all kf12", "\x1b[24~", {key(Key::f12)}},
    // xterm's modifier parameter (xterm-256color, vte, tmux: kUP, kUP3, kf13 ...).
    {"xterm kUP: Shift+Up is Up", "\x1b[1;2A", {key(Key::up)}},
    {"xterm kUP3", "\x1b[1;3A", {key(Key::up, kAlt)}},
    {"xterm kUP5", "\x1b[1;5A", {key(Key::up, kCtrl)}},
    {"xterm kDN7", "\x1b[1;7B", {key(Key::down, {.ctrl = true, .alt = true})}},
    {"xterm kLFT5", "\x1b[1;5D", {key(Key::left, kCtrl)}},
    {"xterm kRIT5", "\x1b[1;5C", {key(Key::right, kCtrl)}},
    {"xterm kHOM5", "\x1b[1;5H", {key(Key::home, kCtrl)}},
    {"xterm kEND5", "\x1b[1;5F", {key(Key::end, kCtrl)}},
    {"xterm kPRV5", "\x1b[5;5~", {key(Key::page_up, kCtrl)}},
    {"xterm kNXT5", "\x1b[6;5~", {key(Key::page_down, kCtrl)}},
    {"xterm kNXT3", "\x1b[6;3~", {key(Key::page_down, kAlt)}},
    {"xterm kDC", "\x1b[3;2~", {key(Key::del, kShift)}},
    {"xterm kf13", "\x1b[1;2P", {key(Key::f1, kShift)}},
    {"xterm kf25", "\x1b[1;5P", {key(Key::f1, kCtrl)}},
    {"xterm kf49", "\x1b[1;3P", {key(Key::f1, kAlt)}},
    {"xterm kf37: Ctrl+Shift+F1 is Ctrl+F1", "\x1b[1;6P", {key(Key::f1, kCtrl)}},
    {"xterm kf17", "\x1b[15;2~", {key(Key::f5, kShift)}},
    {"xterm kf34", "\x1b[21;5~", {key(Key::f10, kCtrl)}},
    {"xterm kf24", "\x1b[24;2~", {key(Key::f12, kShift)}},
    {"xterm kf36", "\x1b[24;5~", {key(Key::f12, kCtrl)}},
    {"xterm kf60", "\x1b[24;3~", {key(Key::f12, kAlt)}},
    {"xterm Meta (alwaysUseMods)", "\x1b[1;9A", {key(Key::up, kAlt)}},
    // konsole's F1 to F4 with a modifier.
    {"konsole kf13", "\x1bO2P", {key(Key::f1, kShift)}},
    {"konsole kf26", "\x1bO5Q", {key(Key::f2, kCtrl)}},
    {"konsole kf52", "\x1bO3S", {key(Key::f4, kAlt)}},
    // urxvt's own forms.
    {"urxvt kUP", "\x1b[a", {key(Key::up)}},
    {"urxvt kLFT", "\x1b[d", {key(Key::left)}},
    {"urxvt kUP5", "\x1bOa", {key(Key::up, kCtrl)}},
    {"urxvt kLFT5", "\x1bOd", {key(Key::left, kCtrl)}},
    {"urxvt kHOM", "\x1b[7$", {key(Key::home, kShift)}},
    {"urxvt kHOM5", "\x1b[7^", {key(Key::home, kCtrl)}},
    {"urxvt kEND5", "\x1b[8^", {key(Key::end, kCtrl)}},
    {"urxvt kPRV5", "\x1b[5^", {key(Key::page_up, kCtrl)}},
    {"urxvt kDC6", "\x1b[3@", {key(Key::del, kCtrl)}},
    {"urxvt Ctrl+F1", "\x1b[11^", {key(Key::f1, kCtrl)}},
    {"urxvt Shift+F11", "\x1b[23$", {key(Key::f11, kShift)}},
    {"urxvt kf13: Shift+F3", "\x1b[25~", {key(Key::f3, kShift)}},
    {"urxvt kf20: Shift+F10", "\x1b[34~", {key(Key::f10, kShift)}},
    {"urxvt Alt+Up, Esc prefix", "\x1b\x1b[A", {key(Key::up, kAlt)}},
    {"urxvt Alt+F1, Esc prefix", "\x1b\x1b[11~", {key(Key::f1, kAlt)}},
    // The keypad.
    {"xterm kb2, app keypad", "\x1bOE", {key(Key::keypad_centre)}},
    {"vte kb2", "\x1b[E", {key(Key::keypad_centre)}},
    {"linux kb2", "\x1b[G", {key(Key::keypad_centre)}},
    {"app keypad Enter (kent)", "\x1bOM", {key(Key::enter)}},
    {"app keypad 1 (kc1)", "\x1bOq", {character('1')}},
    {"app keypad 5 (kb2 of xterm)", "\x1bOu", {character('5')}},
    {"app keypad 0", "\x1bOp", {character('0')}},
    {"app keypad +", "\x1bOk", {character('+')}},
    {"tmux keypad Enter", "\n", {key(Key::enter)}},
    // Tab, Enter, Backspace, Esc.
    {"kcbt of xterm, vte, konsole, urxvt, tmux, screen", "\x1b[Z", {key(Key::tab, kShift)}},
    {"linux kcbt", "\x1b\t", {key(Key::tab, kShift)}},
    {"Tab", "\t", {key(Key::tab)}},
    {"Enter", "\r", {key(Key::enter)}},
    {"kbs of every entry", "\x7f", {key(Key::backspace)}},
    {"Backspace as BS", "\x08", {key(Key::backspace)}},
    {"lone Esc", "\x1b", {key(Key::escape)}},
    // Alt as an Esc prefix.
    {"Alt+a", "\x1b" "a", {character('a', kAlt)}},
    {"Alt+Shift+A", "\x1b" "A", {character('a', kAlt)}},
    {"Alt+1", "\x1b" "1", {character('1', kAlt)}},
    {"Alt+0", "\x1b" "0", {character('0', kAlt)}},
    {"Alt+=", "\x1b=", {character('=', kAlt)}},
    {"Alt+Enter", "\x1b\r", {key(Key::enter, kAlt)}},
    {"Alt+Backspace", "\x1b\x7f", {key(Key::backspace, kAlt)}},
    {"Alt+Esc", "\x1b\x1b", {key(Key::escape, kAlt)}},
    {"Alt+Esc, then a key", "\x1b\x1bq", {key(Key::escape, kAlt), character('q')}},
    {"Alt+Ctrl+A", "\x1b\x01", {character('a', kAlt)}},
    // Control characters.
    {"Ctrl+2", std::string(1, '\0'), {character('2', kCtrl)}},
    {"Ctrl+A", "\x01", {character('a', kCtrl)}},
    {"Ctrl+C", "\x03", {character('c', kCtrl)}},
    {"Ctrl+Q", "\x11", {character('q', kCtrl)}},
    {"Ctrl+S", "\x13", {character('s', kCtrl)}},
    {"Ctrl+Z", "\x1a", {character('z', kCtrl)}},
    {"Ctrl+\\", "\x1c", {character('\\', kCtrl)}},
    // Several keys in one read.
    {"typed ahead", "\x1b[A\x1bOB" "2\r", {key(Key::up), key(Key::down), character('2'), key(Key::enter)}},
    // Sequences no key sends are dropped whole; the next key comes through.
    {"unknown key number", "\x1b[99~q", {character('q')}},
    {"too many parameters", "\x1b[1;2;3Aq", {character('q')}},
    {"forty parameters", "\x1b[" + std::string(80, ';') + "Aq", {character('q')}},
    {"a huge parameter", "\x1b[" + std::string(100, '9') + "~q", {character('q')}},
    {"modifier out of range", "\x1b[1;17Aq", {character('q')}},
    {"sub-parameters", "\x1b[1;5:1Aq", {character('q')}},
    {"device attributes report", "\x1b[?1;2cq", {character('q')}},
    {"private $ is no urxvt final", "\x1b[?2$yq", {character('q')}},
    {"SGR mouse report", "\x1b[<0;10;20Mq", {character('q')}},
    {"focus in", "\x1b[Iq", {character('q')}},
    {"intermediate byte", "\x1b[ Aq", {character('q')}},
    {"CSI [ beyond F5", "\x1b[[Zq", {character('q')}},
    {"unknown SS3 final", "\x1bOzq", {character('q')}},
    {"SS3 with two parameters", "\x1bO1;2Pq", {character('q')}},
    {"bracketed paste start", "\x1b[200~q", {character('q')}},
    // What a terminal answers, to this program or, through a multiplexer, to
    // another: none of it is a key, whatever letters and digits it carries.
    {"OSC 11 colour reply, BEL", "\x1b]11;rgb:0000/0000/0000\x07q", {character('q')}},
    {"OSC 11 colour reply, ST", "\x1b]11;rgb:0000/0000/0000\x1b\\q", {character('q')}},
    {"OSC 4 palette reply", "\x1b]4;3;rgb:cdcd/0000/0000\x1b\\q", {character('q')}},
    {"OSC 52 clipboard reply", "\x1b]52;c;MTIzNDVi\x07q", {character('q')}},
    {"OSC l title report", "\x1b]lTuike b 3\x1b\\q", {character('q')}},
    {"DCS DECRQSS reply", "\x1bP1$r0;1;33m\x1b\\q", {character('q')}},
    {"DCS XTGETTCAP reply", "\x1bP1+r636f6c6f7273=323536\x1b\\q", {character('q')}},
    {"DCS XTVERSION reply", "\x1bP>|xterm(390) b\x1b\\q", {character('q')}},
    {"DCS DA3 reply", "\x1bP!|00000000\x1b\\q", {character('q')}},
    {"APC kitty graphics reply", "\x1b_Gi=31;OK\x1b\\q", {character('q')}},
    {"PM", "\x1b^b 1\x1b\\q", {character('q')}},
    {"SOS", "\x1bXb 1\x07q", {character('q')}},
    {"a clipboard reply of 3,000 bytes", "\x1b]52;c;" + std::string(3000, 'b') + "\x1b\\q", {character('q')}},
    {"a CSI of 3,000 bytes", "\x1b[" + std::string(3000, '3') + "~q", {character('q')}},
    {"a string cut short by a sequence", "\x1b]11;rgb:00\x1b[B", {key(Key::down)}},
    {"a string's Esc before a sequence", "\x1bP1$r\x1b\x1b[B", {key(Key::down)}},
    {"X10 mouse report", "\x1b[M #!q", {character('q')}},
    {"X10 mouse report of digits", "\x1b[M333\x1b[B", {key(Key::down)}},
    {"X10 mouse report, mode 1005", "\x1b[M \xc3\x80\xc3\xbfq", {character('q')}},
    {"X10 mouse report, a coordinate of 162 in one byte", "\x1b[M \xc2!q", {character('q')}},
    {"urxvt mouse report", "\x1b[32;10;20Mq", {character('q')}},
    {"SGR mouse release", "\x1b[<0;10;20mq", {character('q')}},
    {"cursor position report", "\x1b[12;40Rq", {character('q')}},
    {"ANSI mode report", "\x1b[4;1$yq", {character('q')}},
    {"DEC mode report", "\x1b[?2004;2$yq", {character('q')}},
    {"window size report", "\x1b[8;30;80tq", {character('q')}},
    {"status report", "\x1b[0nq", {character('q')}},
    {"secondary device attributes", "\x1b[>41;390;0cq", {character('q')}},
    {"kitty keyboard flags", "\x1b[?1uq", {character('q')}},
    {"colour scheme report", "\x1b[?997;1nq", {character('q')}},
    {"focus out", "\x1b[Oq", {character('q')}},
    {"bracketed paste end", "\x1b[201~q", {character('q')}},
    // A byte that cannot be in a sequence ends it unfinished and counts alone.
    {"Esc inside a sequence", "\x1b[1;\x1b[B", {key(Key::down)}},
    {"Ctrl+C inside a sequence", "\x1b[1\x03", {character('c', kCtrl)}},
    {"Esc inside SS3", "\x1bO\x1bOB", {key(Key::down)}},
};

// The checks are non-fatal, so one run reports all failing entries, each with its terminal, bytes
// and split.
TEST(TerminalDecoder, DecodesTheSequencesOfEveryTerminalInAnySplit) {
  for (const auto& c : kTerminalSequences) check(c);
}

// Malformed input must vanish without taking the next key along. The overlong forms are chosen so
// that a lax decoder would show itself by an extra key: E0 81 81 works out as 0x41, the letter A,
// and C1 BF as 0x7f, Backspace. F4 90 80 80 works out as 0x110000, one past the last code point.
// In the truncated cases the byte that breaks the character off is not part of it and still
// counts, be it a letter or the Esc of a sequence.
const Case kUtf8Input[] = {
    {"ä", "\xc3\xa4", {cp437(132)}},
    {"ö", "\xc3\xb6", {cp437(148)}},
    {"Ä", "\xc3\x84", {cp437(142)}},
    {"Ö", "\xc3\x96", {cp437(153)}},
    {"no-break space", "\xc2\xa0", {cp437(255)}},
    {"light shade, three bytes", "\xe2\x96\x91", {cp437(176)}},
    {"euro sign: not in code page 437", "\xe2\x82\xac", {}},
    {"emoji: not in code page 437", "\xf0\x9f\x98\x80q", {character('q')}},
    {"Alt+ä: no PC key", "\x1b\xc3\xa4q", {character('q')}},
    {"overlong", "\xc0\x80\xc1\xbfq", {character('q')}},
    {"overlong three bytes", "\xe0\x80\x80q", {character('q')}},
    {"overlong A", "\xe0\x81\x81\xf0\x80\x81\x81q", {character('q')}},
    {"surrogate", "\xed\xa0\x80q", {character('q')}},
    {"beyond U+10FFFF", "\xf4\x90\x80\x80q", {character('q')}},
    {"lone continuation byte", "\x80q", {character('q')}},
    {"invalid lead byte", "\xffq", {character('q')}},
    {"truncated, then a letter", "\xc3q", {character('q')}},
    {"truncated, then a sequence", "\xe2\x96\x1b[A", {key(Key::up)}},
};

// Runs with the default settings, which have no single-byte table; that is what makes the decoder
// read high bytes as UTF-8.
TEST(TerminalDecoder, TurnsUtf8IntoCodePage437) {
  for (const auto& c : kUtf8Input) check(c);
}

// With a table present a high byte is a character by itself and is looked up at its value less
// 0x80, so 0xE4 is entry 100.
TEST(TerminalDecoder, TranslatesASingleByteLocaleThroughItsTable) {
  TerminalDecoder::Settings latin1;
  // Creates the table with its entries empty. Only ä is filled in below, so the byte 0xA4 stays
  // without a key.
  latin1.single_byte_charset.emplace();
  (*latin1.single_byte_charset)[0xE4 - 0x80] = 132;  // ä
  // In UTF-8 the byte 0xE4 would open a three-byte character and wait for the rest; here it has to
  // give its key alone.
  check({"Latin-1 ä", "\xe4", {cp437(132)}}, latin1);
  check({"a byte code page 437 lacks", "\xa4q", {character('q')}}, latin1);
  check({"Alt+a in a single-byte locale", "\x1b" "a", {character('a', kAlt)}}, latin1);
  // Coordinates are sent with 32 added, so from 96 on they are bytes of 0x80 and above: 0xE4 is
  // 196 and 0xC3 is 163. Although 0xE4 has a key in this table, inside the report it must be
  // consumed as a coordinate.
  check({"X10 mouse report past column 95", "\x1b[M \xe4\xc3q", {character('q')}}, latin1);
}

// The waits on a fake clock.
TerminalDecoder::Settings delays(std::chrono::milliseconds esc_delay, std::chrono::milliseconds sequence_timeout) {
  // Starts from the defaults, so a timing test changes the two waits and nothing else.
  TerminalDecoder::Settings settings;
  settings.esc_delay = esc_delay;
  settings.sequence_timeout = sequence_timeout;
  return settings;
}

// Pins the boundary that decode() relies on: at 24 ms the Esc is still open, at exactly 25 ms it
// is a key, and taking it clears the deadline.
TEST(TerminalDecoderTiming, ALoneEscIsEscOnceTheDelayHasPassed) {
  TerminalDecoder decoder(delays(25ms, 400ms));
  decoder.feed("\x1b", kStart);
  EXPECT_EQ(decoder.deadline(), kStart + 25ms);
  EXPECT_FALSE(decoder.next(kStart + 24ms));
  EXPECT_EQ(decoder.next(kStart + 25ms), key(Key::escape));
  EXPECT_FALSE(decoder.deadline());
}

// The same three bytes in time would be Down.
TEST(TerminalDecoderTiming, BytesAfterTheEscDelayAreKeysOfTheirOwn) {
  TerminalDecoder decoder(delays(25ms, 400ms));
  decoder.feed("\x1b", kStart);
  // No call to next() comes between the two feeds, so the decoder has to notice from the time
  // given here that the Esc has already run out.
  decoder.feed("OB", kStart + 25ms);
  Keys keys;
  take_all(decoder, kStart + 25ms, keys);
  EXPECT_EQ(keys, (Keys{key(Key::escape), character('O'), character('B')}));
}

// Once bytes follow the Esc, the longer sequence timeout replaces the Esc delay, so a slow
// connection does not break a sequence into stray keys.
TEST(TerminalDecoderTiming, ASequenceTailMayComeUntilTheSequenceTimeout) {
  const auto settings = delays(25ms, 400ms);
  {
    TerminalDecoder decoder(settings);
    decoder.feed("\x1b[1;", kStart);
    // 400 ms and not 25: the bytes after the Esc have already shown that it opens a sequence.
    EXPECT_EQ(decoder.deadline(), kStart + 400ms);
    // The last millisecond in time; the two parts must join to Ctrl+Up.
    decoder.feed("5A", kStart + 399ms);
    EXPECT_EQ(decoder.next(kStart + 399ms), key(Key::up, kCtrl));
  }
  {
    TerminalDecoder decoder(settings);
    decoder.feed("\x1b[1;", kStart);
    // Neither an Escape key nor the characters [1; may come out of the abandoned sequence.
    EXPECT_FALSE(decoder.next(kStart + 400ms));  // dropped whole
    EXPECT_FALSE(decoder.deadline());
    // Shows that the drop left the decoder in its initial state: the q is a plain key, not the end
    // of the old sequence.
    decoder.feed("q", kStart + 401ms);
    EXPECT_EQ(decoder.next(kStart + 401ms), character('q'));
  }
}

// A deadline tells the caller how long to wait for more bytes, so it may be set only while more
// bytes could change the result.
TEST(TerminalDecoderTiming, NothingIsPendingWithoutAnEscOrAnUnfinishedCharacter) {
  TerminalDecoder decoder({});
  EXPECT_FALSE(decoder.deadline());
  // Both keys are complete but have not been taken yet; keys waiting to be read do not count as
  // pending.
  decoder.feed("a\x1b[A", kStart);
  EXPECT_FALSE(decoder.deadline());
  // The first byte of a two-byte character, which can only be completed or given up.
  decoder.feed("\xc3", kStart);
  EXPECT_TRUE(decoder.deadline());
}

// Only a plain whole number is taken, zero included. Anything else falls back to 25 as a whole:
// "10ms" is not read as 10, a sign or a leading space is refused, and so is a number too large.
TEST(EscDelay, ReadsTheEnvironmentValueAsMilliseconds) {
  const struct {
    const char* value;
    int expected;
  } cases[] = {
      {nullptr, 25}, {"", 25}, {"0", 0}, {"10", 10}, {"1000", 1000},
      {"abc", 25}, {"-5", 25}, {"10ms", 25}, {" 10", 25}, {"99999999999", 25},
  };
  for (const auto& c : cases) {
    // A null value stands for a variable that is not set, which the trace has to name because
    // there is no text to show.
    SCOPED_TRACE(c.value ? c.value : "unset");
    EXPECT_EQ(platform::keys::esc_delay_from_environment(c.value).count(), c.expected);
  }
}

}  // namespace
