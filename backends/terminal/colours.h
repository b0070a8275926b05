// Colour on a terminal: the palette registers of the display as the SGR
// parameters of whatever colours the terminal has.
#pragma once

#include <cstdint>
#include <string>

#include "platform/display.h"

namespace platform::terminal {

enum class ColourDepth {
  none,       // no colour at all (NO_COLOR, or a monochrome terminal)
  eight,      // the eight ANSI colours; the bright ones through bold
  sixteen,    // the sixteen ANSI colours
  palette256, // the xterm 256-colour palette
  direct,     // 24-bit colour
};

// The entry of the 256-colour palette nearest to a colour. Only the 6 x 6 x 6
// cube and the grey ramp (16 to 255) are candidates: entries 0 to 15 are the
// terminal theme's own and may show anything.
int nearest_256(Rgb8 colour);

// The ANSI colour (0 to 15) nearest to a colour, as a terminal shows them by
// default.
int nearest_ansi16(Rgb8 colour);

// The SGR parameters that set the foreground to a colour, including the reset
// of whatever the previous foreground needed (bold in eight colours), so that
// they can follow one another in any order. Empty for ColourDepth::none.
std::string foreground_parameters(ColourDepth depth, Rgb8 colour);

// The SGR parameters of a black background; empty for ColourDepth::none.
std::string black_background_parameters(ColourDepth depth);

}  // namespace platform::terminal
