// The graphics screen as the 640 x 480 picture it shows: every pixel a colour
// index, and the colours those indices stand for.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/display.h"

namespace platform::pixels {

inline constexpr int kWidth = 640;
inline constexpr int kHeight = 480;

using Colours = std::array<Rgb8, 16>;

struct Surface {
  // Row-major, top row first: kWidth * kHeight colour indices 0 to 15.
  std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(kWidth * kHeight);
  Colours colours{};

  std::uint8_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y * kWidth + x)]; }
};

// The picture of the display's graphics screen (the mode-12 screen, or the
// last one it showed), through its colour registers.
Surface render(const Display& display);

// The 8-bit colours of the colour registers.
Colours colours_of(const Palette& palette);

}  // namespace platform::pixels
