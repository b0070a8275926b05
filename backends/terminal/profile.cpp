#include "backends/terminal/profile.h"

#include <langinfo.h>
#include <locale.h>
#include <wchar.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/cp437.h"
#include "backends/terminal/terminfo.h"

namespace platform::terminal {

static_assert(sizeof(wchar_t) == 4, "wchar_t holds Unicode characters");

namespace {

// An environment entry counts when it is set and not empty.
bool set_and_not_empty(const char* value) { return value != nullptr && *value != '\0'; }

// The locale's multibyte form of a character; empty when it has none.
std::string in_locale(char32_t c, locale_t locale) {
  char bytes[MB_LEN_MAX];
  mbstate_t state{};
  const locale_t previous = uselocale(locale);
  const std::size_t n = wcrtomb(bytes, static_cast<wchar_t>(c), &state);
  uselocale(previous);
  if (n == static_cast<std::size_t>(-1)) return {};
  return std::string(bytes, n);
}

// The character a single byte stands for in the locale; none for a byte that
// is no character there.
std::optional<char32_t> from_locale(std::uint8_t byte, locale_t locale) {
  wchar_t c;
  mbstate_t state{};
  const char in = static_cast<char>(byte);
  const locale_t previous = uselocale(locale);
  const std::size_t n = mbrtowc(&c, &in, 1, &state);
  uselocale(previous);
  if (n != 1) return std::nullopt;
  return static_cast<char32_t>(c);
}

std::string locale_glyph(std::uint8_t byte, locale_t locale) {
  const char32_t c = kCp437Unicode[byte];
  // ASCII is itself everywhere; every other character (the shapes of the
  // control bytes among them) in the locale's own form where it has one.
  if (c >= 0x20 && c < 0x7F) return std::string(1, static_cast<char>(c));
  std::string glyph = in_locale(c, locale);
  return glyph.empty() ? "?" : glyph;
}

// The ANSI forms (ECMA-48) of what the canvas sends besides the entry's own
// strings: the colours and reverse video as SGR, and xterm's request to
// resize the window to 30 rows of 80 columns.
constexpr char kAnsiPlain[] = "\x1b[0m";
constexpr char kAnsiReversed[] = "\x1b[0;7m";
constexpr char kResizeRequest[] = "\x1b[8;30;80t";

// Whether the terminal takes ANSI control sequences: its cursor moves as
// ANSI's do, and its colours, where it has any, are SGR's: the eight colours'
// own parameters, or every colour as an entry of its palette (38;5, as
// rxvt-unicode's entries give even the first eight). Any other terminal (a
// VT52, an ADM-3A) would show them as text.
bool speaks_ansi(const TerminfoEntry& entry) {
  const std::string red = with_parameters(entry.setaf, 1);
  return with_parameters(entry.cup, 4, 9) == "\x1b[5;10H" &&
         (entry.setaf.empty() || red == "\x1b[31m" || red == "\x1b[38;5;1m");
}

// Another terminal shows no colours, and the highlight in its own reverse
// video or standout mode, where it has one.
void use_own_attributes(const TerminfoEntry& entry, TerminalTraits& traits) {
  traits.depth = ColourDepth::none;
  if (!entry.sgr0.empty() && !entry.rev.empty()) {
    traits.plain = entry.sgr0;
    traits.reversed = entry.sgr0 + entry.rev;
  } else if (!entry.smso.empty() && !entry.rmso.empty()) {
    traits.plain = entry.rmso;
    traits.reversed = entry.smso;
  }
}

}  // namespace

ColourDepth choose_depth(int terminfo_colours, bool terminfo_direct, const char* colorterm,
                         const char* no_color) {
  if (set_and_not_empty(no_color)) return ColourDepth::none;
  const std::string_view colour_term = colorterm ? colorterm : "";
  if (colour_term == "truecolor" || colour_term == "24bit" || terminfo_direct) return ColourDepth::direct;
  if (terminfo_colours >= 256) return ColourDepth::palette256;
  if (terminfo_colours >= 16) return ColourDepth::sixteen;
  if (terminfo_colours >= 8) return ColourDepth::eight;
  return ColourDepth::none;
}

Charset locale_charset() {
  Charset charset;
  locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
  if (locale == static_cast<locale_t>(0)) locale = newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(0));
  charset.utf8 = std::strcmp(nl_langinfo_l(CODESET, locale), "UTF-8") == 0;
  for (int byte = 0; byte < 256; ++byte) {
    const auto b = static_cast<std::uint8_t>(byte);
    auto& glyph = charset.glyphs[b];
    if (charset.utf8) {
      append_utf8(glyph, kCp437Unicode[b]);
    } else {
      glyph = locale_glyph(b, locale);
      if (b < 0x80) continue;
      if (const auto c = from_locale(b, locale)) charset.typed[b - 0x80u] = cp437_from_unicode(*c);
    }
  }
  freelocale(locale);
  return charset;
}

TerminalProfile read_profile(int terminal_fd) {
  TerminalProfile profile;
  profile.charset = locale_charset();
  profile.traits.glyphs = profile.charset.glyphs;
  const auto entry = read_terminfo(terminal_fd);
  // No entry for TERM (or no TERM): a terminal we know nothing of, which
  // cannot show the canvas.
  if (!entry) {
    profile.traits.depth = ColourDepth::none;
    return profile;
  }
  profile.can_place_cursor = entry->can_place_cursor;
  profile.traits.cursor_address = entry->cup;
  if (speaks_ansi(*entry)) {
    profile.traits.depth = choose_depth(entry->colours, entry->direct_colour, std::getenv("COLORTERM"),
                                        std::getenv("NO_COLOR"));
    profile.traits.plain = kAnsiPlain;
    profile.traits.reversed = kAnsiReversed;
    profile.traits.resize_request = kResizeRequest;
  } else {
    use_own_attributes(*entry, profile.traits);
  }
  profile.traits.clear = entry->sgr0 + entry->clear;
  profile.traits.enter_canvas = entry->smcup + entry->civis;
  // Without an alternate screen, the screen is left cleared, as it was
  // before the canvas.
  profile.traits.leave_canvas = entry->sgr0 + entry->cnorm + (entry->rmcup.empty() ? entry->clear : entry->rmcup);
  profile.traits.bell = entry->bel;
  return profile;
}

}  // namespace platform::terminal
