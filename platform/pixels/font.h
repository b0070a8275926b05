// The 8 x 16 glyphs of the IBM PC character set (code page 437), converted at
// build time from the VGA console fonts.
#pragma once

#include <array>
#include <cstdint>

namespace platform::pixels {

inline constexpr int kGlyphWidth = 8;
inline constexpr int kGlyphHeight = 16;

// One line per pixel row, top row first; the leftmost pixel is the top bit.
using Glyph = std::array<std::uint8_t, kGlyphHeight>;

extern const std::array<Glyph, 256> kFont8x16;

}  // namespace platform::pixels
