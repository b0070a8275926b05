#include "platform/pixels/surface.h"

#include "platform/pixels/font.h"

namespace platform::pixels {

namespace {

// The graphics mode has four bit planes: a colour is its low four bits.
constexpr std::uint8_t kColourMask = 0x0F;

// The cell at row r, column c (from 1) covers x = 8(c - 1) to 8c - 1 and
// y = 16(r - 1) to 16r - 1: the glyph's lit pixels in the cell's colour, all
// others in colour 0.
void draw_cell(Surface& surface, int row, int column, Cell cell) {
  const Glyph& glyph = kFont8x16[cell.byte];
  const auto ink = static_cast<std::uint8_t>(cell.color & kColourMask);
  const int left = (column - 1) * kGlyphWidth;
  const int top = (row - 1) * kGlyphHeight;
  for (int y = 0; y < kGlyphHeight; ++y) {
    std::uint8_t* line = &surface.pixels[static_cast<std::size_t>((top + y) * kWidth + left)];
    const std::uint8_t bits = glyph[static_cast<std::size_t>(y)];
    for (int x = 0; x < kGlyphWidth; ++x) line[x] = (bits & (0x80 >> x)) ? ink : 0;
  }
}

}  // namespace

Colours colours_of(const Palette& palette) {
  Colours colours;
  for (std::size_t i = 0; i < palette.size(); ++i) {
    colours[i] = to_rgb8(palette[i]);
  }
  return colours;
}

Surface render(const Display& display) {
  Surface surface;
  const auto& cells = display.graphics();
  for (int row = 1; row <= kGraphicsRows; ++row) {
    for (int column = 1; column <= kGraphicsColumns; ++column) {
      draw_cell(surface, row, column, cells[static_cast<std::size_t>((row - 1) * kGraphicsColumns + column - 1)]);
    }
  }
  surface.colours = colours_of(display.palette());
  return surface;
}

}  // namespace platform::pixels
