/*
 * Turns a colour into SGR parameters that suit the terminal's colour depth. For limited palettes
 * it first searches for the entry at the smallest squared RGB distance, then writes that entry's
 * number; direct colour passes the components through. The results carry no escape introducer or
 * final 'm', so the caller can join several with semicolons.
 */
#include "backends/terminal/colours.h"

#include <array>
#include <limits>

namespace platform::terminal {

namespace {

// The levels of each component in the 256-colour cube.
constexpr std::array<int, 6> kCubeLevels = {0, 95, 135, 175, 215, 255};

// The sixteen ANSI colours as xterm shows them by default.
constexpr std::array<Rgb8, 16> kAnsi16 = {{
    {0, 0, 0},       {205, 0, 0},   {0, 205, 0},   {205, 205, 0},
    {0, 0, 238},     {205, 0, 205}, {0, 205, 205}, {229, 229, 229},
    {127, 127, 127}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
    {92, 92, 255},   {255, 0, 255}, {0, 255, 255}, {255, 255, 255},
}};

// Squared, as only the order of distances matters; the largest, 3 * 255 * 255 = 195075, fits an
// int.
int distance(Rgb8 a, Rgb8 b) {
  const int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
  return dr * dr + dg * dg + db * db;
}

// Takes 16 to 231, which is 16 + 36 * red + 6 * green + blue in level numbers: 208 gives 192, so
// levels 5, 2, 0 and the colour 255, 135, 0.
Rgb8 cube_colour(int index) {
  const int i = index - 16;
  return {static_cast<std::uint8_t>(kCubeLevels[static_cast<std::size_t>(i / 36)]),
          static_cast<std::uint8_t>(kCubeLevels[static_cast<std::size_t>(i / 6 % 6)]),
          static_cast<std::uint8_t>(kCubeLevels[static_cast<std::size_t>(i % 6)])};
}

// Takes 232 to 255, giving levels 8 to 238.
Rgb8 grey_colour(int index) {
  const auto level = static_cast<std::uint8_t>(8 + 10 * (index - 232));
  return {level, level, level};
}

std::string rgb_parameters(int selector, Rgb8 colour) {
  return std::to_string(selector) + ";2;" + std::to_string(colour.r) + ';' +
         std::to_string(colour.g) + ';' + std::to_string(colour.b);
}

}  // namespace

int nearest_256(Rgb8 colour) {
  int best = 16;
  int best_distance = std::numeric_limits<int>::max();
  for (int index = 16; index < 256; ++index) {
    const int d = distance(colour, index < 232 ? cube_colour(index) : grey_colour(index));
    // Strictly less: on a tie the lower index stays, so the cube wins over the grey ramp.
    if (d < best_distance) {
      best = index;
      best_distance = d;
    }
  }
  return best;
}

int nearest_ansi16(Rgb8 colour) {
  int best = 0;
  for (int index = 1; index < 16; ++index) {
    if (distance(colour, kAnsi16[static_cast<std::size_t>(index)]) <
        distance(colour, kAnsi16[static_cast<std::size_t>(best)])) {
      best = index;
    }
  }
  return best;
}

std::string foreground_parameters(ColourDepth depth, Rgb8 colour) {
  switch (depth) {
    case ColourDepth::none: return {};
    case ColourDepth::eight: {
      // Colour 1 gives "22;31" and colour 9, its bright form, "1;31".
      const int ansi = nearest_ansi16(colour);
      // The bright half is the normal colour in bold; 22 takes bold off again.
      return (ansi < 8 ? "22;3" : "1;3") + std::to_string(ansi % 8);
    }
    case ColourDepth::sixteen: {
      const int ansi = nearest_ansi16(colour);
      // Bright colours start at 90: colour 9 gives 91.
      return std::to_string(ansi < 8 ? 30 + ansi : 90 + ansi - 8);
    }
    case ColourDepth::palette256: return "38;5;" + std::to_string(nearest_256(colour));
    case ColourDepth::direct: return rgb_parameters(38, colour);
  }
  return {};
}

std::string black_background_parameters(ColourDepth depth) {
  switch (depth) {
    case ColourDepth::none: return {};
    case ColourDepth::eight:
    case ColourDepth::sixteen: return "40";
    case ColourDepth::palette256: return "48;5;16";  // the cube's black, not the theme's
    case ColourDepth::direct: return rgb_parameters(48, {});
  }
  return {};
}

}  // namespace platform::terminal
