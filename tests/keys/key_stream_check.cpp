#include "tests/keys/key_stream_check.h"

#include <chrono>
#include <cstdio>
#include <string_view>
#include <vector>

#include "platform/keys/terminal_decoder.h"

namespace key_stream {

namespace {

using namespace std::chrono_literals;
using platform::PcKey;
using platform::keys::TerminalDecoder;
using Clock = TerminalDecoder::Clock;
using Keys = std::vector<PcKey>;

// The keys as the PC keyboard BIOS reports them (its technical reference's
// tables), written out here rather than taken from the program's tables.
constexpr PcKey ext(std::uint8_t code) { return {0, code}; }
constexpr PcKey chr(std::uint8_t code, std::uint8_t scan) { return {code, scan}; }

enum class Locale : std::uint8_t { any, utf8, latin1 };
// A lone Esc is told from the start of a sequence only by the time after
// it: such a row is followed by a pause of the Esc delay.
enum class After : bool { nothing, pause };

struct Known {
  std::string_view bytes;
  Keys keys;
  Locale locale = Locale::any;
  After after = After::nothing;
};

// What terminals send (the terminfo entries and documentation of xterm, VTE,
// konsole, urxvt, the Linux console, tmux and screen), and the PC keys.
const std::vector<Known> kKnown = {
    // Cursor keys in both cursor modes, and the editing keys.
    {"\x1b[A", {ext(0x48)}},
    {"\x1b[B", {ext(0x50)}},
    {"\x1b[C", {ext(0x4D)}},
    {"\x1b[D", {ext(0x4B)}},
    {"\x1bOA", {ext(0x48)}},
    {"\x1bOB", {ext(0x50)}},
    {"\x1b[H", {ext(0x47)}},
    {"\x1bOF", {ext(0x4F)}},
    {"\x1b[1~", {ext(0x47)}},
    {"\x1b[4~", {ext(0x4F)}},
    {"\x1b[2~", {ext(0x52)}},
    {"\x1b[3~", {ext(0x53)}},
    {"\x1b[5~", {ext(0x49)}},
    {"\x1b[6~", {ext(0x51)}},
    // Function keys.
    {"\x1bOP", {ext(0x3B)}},
    {"\x1bOS", {ext(0x3E)}},
    {"\x1b[[A", {ext(0x3B)}},
    {"\x1b[[E", {ext(0x3F)}},
    {"\x1b[11~", {ext(0x3B)}},
    {"\x1b[15~", {ext(0x3F)}},
    {"\x1b[21~", {ext(0x44)}},
    {"\x1b[23~", {ext(0x85)}},
    {"\x1b[24~", {ext(0x86)}},
    // With Shift, Ctrl and Alt.
    {"\x1b[1;5A", {ext(0x8D)}},      // Ctrl+Up
    {"\x1b[1;3A", {ext(0x98)}},      // Alt+Up
    {"\x1b[1;2A", {ext(0x48)}},      // Shift+Up is Up
    {"\x1b[1;5D", {ext(0x73)}},      // Ctrl+Left
    {"\x1b[1;2P", {ext(0x54)}},      // Shift+F1
    {"\x1b[1;5P", {ext(0x5E)}},      // Ctrl+F1
    {"\x1b[15;2~", {ext(0x58)}},     // Shift+F5
    {"\x1b[24;3~", {ext(0x8C)}},     // Alt+F12
    {"\x1b[5;5~", {ext(0x84)}},      // Ctrl+PgUp
    {"\x1bO5Q", {ext(0x5F)}},        // Ctrl+F2, konsole
    {"\x1b[a", {ext(0x48)}},         // Shift+Up, urxvt
    {"\x1bOa", {ext(0x8D)}},         // Ctrl+Up, urxvt
    {"\x1b[7^", {ext(0x77)}},        // Ctrl+Home, urxvt
    {"\x1b\x1b[A", {ext(0x98)}},     // Alt+Up, urxvt
    // The keypad.
    {"\x1bOu", {chr('5', 0x06)}},
    {"\x1bOM", {chr(13, 0x1C)}},
    {"\x1b[G", {ext(0x4C)}},
    // Tab, Enter, Backspace, Esc.
    {"\t", {chr(9, 0x0F)}},
    {"\x1b[Z", {ext(0x0F)}},
    {"\r", {chr(13, 0x1C)}},
    {"\n", {chr(13, 0x1C)}},
    {"\x7f", {chr(8, 0x0E)}},
    {"\x1b", {chr(27, 0x01)}, Locale::any, After::pause},
    {"\x1b\x1b", {ext(0x01)}, Locale::any, After::pause},  // Alt+Esc
    // Characters, Ctrl and Alt.
    {"1", {chr('1', 0x02)}},
    {"2", {chr('2', 0x03)}},
    {"5", {chr('5', 0x06)}},
    {"q", {chr('q', 0x10)}},
    {"Q", {chr('Q', 0x10)}},
    {"b", {chr('b', 0x30)}},
    {"B", {chr('B', 0x30)}},
    {" ", {chr(' ', 0x39)}},
    {"~", {chr('~', 0x29)}},
    {"\x03", {chr(3, 0x2E)}},        // Ctrl+C
    {std::string_view("\0", 1), {ext(0x03)}},  // Ctrl+2
    {"\x1bq", {ext(0x10)}},          // Alt+Q
    {"\x1b" "5", {ext(0x7C)}},       // Alt+5
    {"\x1b\r", {ext(0x1C)}},         // Alt+Enter
    {"\x1b\x7f", {ext(0x0E)}},       // Alt+Backspace
    // Characters beyond ASCII, as code page 437 bytes; none for a character
    // the code page lacks.
    {"\xC3\xA4", {chr(0x84, 0)}, Locale::utf8},      // a with diaeresis
    {"\xC3\xB6", {chr(0x94, 0)}, Locale::utf8},      // o with diaeresis
    {"\xE2\x96\x91", {chr(0xB0, 0)}, Locale::utf8},  // light shade
    {"\xE2\x82\xAC", {}, Locale::utf8},              // the euro sign
    {"\xE4", {chr(0x84, 0)}, Locale::latin1},
    {"\xF6", {chr(0x94, 0)}, Locale::latin1},
    {"\xA4", {}, Locale::latin1},                    // the currency sign
    // Reports and keys of no PC: nothing.
    {"\x1b[I", {}},
    {"\x1b[?1;2c", {}},
    {"\x1b[200~", {}},
    {"\x1b[<0;10;20M", {}},
    {"\x1b[99~", {}},
    {"\x1b]11;rgb:0000/0000/0000\x07", {}},
    {"\x1b]11;rgb:ffff/ffff/ffff\x1b\\", {}},
    {"\x1bP1$r0m\x1b\\", {}},
    {"\x1bP>|term b\x1b\\", {}},
    {"\x1b_Gi=1;OK\x1b\\", {}},
    {"\x1b^b\x1b\\", {}},
    {"\x1bXq\x07", {}},
    {"\x1b[M #!", {}},
    {"\x1b[M3b3", {}},
    {"\x1b[M \xc3\x80\xc2\xa0", {}, Locale::utf8},
    {"\x1b[M \xe4\xf6", {}, Locale::latin1},
    {"\x1b[4;1$y", {}},
};

constexpr auto kEscDelay = 25ms;
constexpr auto kSequenceTimeout = 400ms;
const Clock::time_point kStart = Clock::time_point{} + 1h;

// The input, a byte at a time; zeros once it has run out.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}
  bool empty() const { return m_at == m_bytes.size(); }
  std::uint8_t take() { return empty() ? 0 : m_bytes[m_at++]; }
  std::string take_string(std::size_t n) {
    std::string out;
    while (out.size() < n && !empty()) out += static_cast<char>(take());
    return out;
  }

 private:
  std::span<const std::uint8_t> m_bytes;
  std::size_t m_at = 0;
};

TerminalDecoder::Settings settings_for(Locale locale) {
  TerminalDecoder::Settings settings;
  settings.esc_delay = kEscDelay;
  settings.sequence_timeout = kSequenceTimeout;
  if (locale == Locale::latin1) {
    settings.single_byte_charset.emplace();
    (*settings.single_byte_charset)[0xE4 - 0x80] = 0x84;
    (*settings.single_byte_charset)[0xF6 - 0x80] = 0x94;
  }
  return settings;
}

std::string printable(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x21 && byte < 0x7F && byte != '\\') {
      out += c;
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      out += hex;
    }
  }
  return out;
}

std::string printable(const Keys& keys) {
  std::string out;
  for (const auto& key : keys) {
    char text[16];
    std::snprintf(text, sizeof text, "{%d,%d}", key.char_code, key.scan_code);
    out += text;
  }
  return out;
}

// One piece of the stream, fed at one time.
struct Piece {
  std::string bytes;
  std::chrono::milliseconds gap_after{};
};

// Known sequences one after another, as the input picks them (a byte each),
// cut where it says (a byte of cut points each, bit k: after byte k + 1 of
// the sequence; bit 7: not after its last), with gaps it chooses below the
// Esc delay.
std::optional<std::string> check_known_sequences(Reader& input) {
  const Locale locale = input.take() % 2 == 0 ? Locale::utf8 : Locale::latin1;
  std::vector<const Known*> rows;
  for (const auto& known : kKnown) {
    if (known.locale == Locale::any || known.locale == locale) rows.push_back(&known);
  }

  std::vector<Piece> pieces(1);
  std::string stream;
  Keys expected;
  while (!input.empty()) {
    const Known& known = *rows[input.take() % rows.size()];
    const std::uint8_t cuts = input.take();
    const auto gap = std::chrono::milliseconds(input.take() % kEscDelay.count());
    for (std::size_t i = 0; i < known.bytes.size(); ++i) {
      pieces.back().bytes += known.bytes[i];
      const bool last = i + 1 == known.bytes.size();
      const bool cut = last ? (known.after == After::pause || (cuts & 0x80) == 0) : i < 7 && (cuts >> i) & 1;
      if (!cut) continue;
      pieces.back().gap_after = last && known.after == After::pause ? kEscDelay : gap;
      pieces.emplace_back();
    }
    stream += known.bytes;
    expected.insert(expected.end(), known.keys.begin(), known.keys.end());
  }

  TerminalDecoder decoder(settings_for(locale));
  Keys decoded;
  auto now = kStart;
  auto take_keys = [&] {
    while (const auto key = decoder.next(now)) decoded.push_back(*key);
  };
  for (const auto& piece : pieces) {
    decoder.feed(piece.bytes, now);
    take_keys();
    now += piece.gap_after;
    take_keys();
  }
  if (const auto due = decoder.deadline()) now = *due;
  take_keys();
  if (decoded == expected && !decoder.deadline()) return std::nullopt;
  return "the stream " + printable(stream) + (locale == Locale::latin1 ? " (Latin-1)" : "") + " decoded as " +
         printable(decoded) + ", not " + printable(expected) +
         (decoder.deadline() ? "; something is still pending" : "");
}

// The extended codes of the enhanced PC keyboard BIOS.
struct CodeRange {
  std::uint8_t first, last;
};
constexpr CodeRange kBiosExtendedCodes[] = {
    {0x01, 0x01}, {0x03, 0x03}, {0x0E, 0x1C}, {0x1E, 0x29}, {0x2B, 0x35},
    {0x37, 0x37}, {0x3B, 0x44}, {0x47, 0x53}, {0x54, 0xA6},
};

bool is_pc_key(PcKey key) {
  // 0xE0 with a scan code is a grey key's extended code: never a character.
  if (key.char_code == 0xE0) return key.scan_code == 0;
  if (key.char_code != 0) return true;
  for (const auto& range : kBiosExtendedCodes) {
    if (key.scan_code >= range.first && key.scan_code <= range.last) return true;
  }
  return false;  // {0, 0}, Ctrl+Break, is no key a terminal sends
}

// The input's own bytes, in pieces of up to 16 bytes at gaps of up to 600 ms
// that it chooses.
std::optional<std::string> check_any_bytes(Reader& input) {
  TerminalDecoder decoder(settings_for(input.take() % 2 == 0 ? Locale::utf8 : Locale::latin1));
  auto now = kStart;
  std::size_t bytes_fed = 0;
  std::size_t keys_taken = 0;
  std::optional<std::string> failure;
  auto take_keys = [&] {
    while (const auto key = decoder.next(now)) {
      if (!is_pc_key(*key)) failure = "a key no PC reports: " + printable(Keys{*key});
      ++keys_taken;
    }
    if (const auto due = decoder.deadline(); due && *due <= now) failure = "a deadline already past";
  };
  while (!input.empty() && !failure) {
    const auto piece = input.take_string(input.take() % 17);
    decoder.feed(piece, now);
    bytes_fed += piece.size();
    take_keys();
    now += std::chrono::milliseconds(input.take() * 600 / 255);
    take_keys();
  }
  if (const auto due = decoder.deadline()) now = *due;
  take_keys();
  if (!failure && decoder.deadline()) failure = "still pending after its deadline";
  if (!failure && keys_taken > bytes_fed) failure = "more keys than bytes";
  return failure;
}

}  // namespace

std::optional<std::string> check(std::span<const std::uint8_t> input) {
  Reader known(input);
  if (auto failure = check_known_sequences(known)) return failure;
  Reader any(input);
  return check_any_bytes(any);
}

}  // namespace key_stream
