// What the terminal and the locale give the program to work with: read once
// when the terminal is taken over, from the terminfo entry of TERM, the
// environment and the character set of the locale.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/cp437.h"
#include "backends/terminal/presenter.h"

namespace platform::terminal {

struct Charset {
  bool utf8 = true;
  // The glyph of every code page 437 byte: its Unicode character in UTF-8,
  // else the locale's own character, else "?".
  std::array<std::string, 256> glyphs;
  // For a single-byte locale: what its bytes from 128 up stand for.
  SingleByteTable typed;
};

struct TerminalProfile {
  TerminalTraits traits;
  // A terminal that cannot place its cursor cannot show the canvas.
  bool can_place_cursor = false;
  Charset charset;
};

// The colours to use, from the terminfo colour count and its flag for 24-bit
// colour, and the COLORTERM and NO_COLOR entries (null when not set).
ColourDepth choose_depth(int terminfo_colours, bool terminfo_direct, const char* colorterm,
                         const char* no_color);

// The character set of the locale the environment selects (LC_ALL, LC_CTYPE, LANG).
Charset locale_charset();

// Reads the terminfo entry of TERM for the terminal on this file descriptor.
TerminalProfile read_profile(int terminal_fd);

}  // namespace platform::terminal
