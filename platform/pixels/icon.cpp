#include "platform/pixels/icon.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "platform/pixels/font.h"

namespace platform::pixels {

namespace {

// Colour indices of the quiz's screens; kClear is no colour at all, kMark
// the highlighted answer's colour, whichever it is.
constexpr int kClear = -1;
constexpr int kScreen = 0;   // black
constexpr int kAnswer = 12;  // light red, the answers' colour
constexpr int kMark = 16;    // not a colour of the palette: the one given

using Grid = std::array<std::array<int, kIconGrid>, kIconGrid>;

// The answer lines, right of the question mark: a row, and the columns
// they run over (end excluded); like words of text, not all of one length.
struct AnswerLine {
  int row, from, to, colour;
};
constexpr std::array<AnswerLine, 5> kAnswerLines = {{
    {3, 9, 15, kAnswer},
    {5, 9, 14, kMark},
    {7, 9, 15, kAnswer},
    {9, 9, 13, kAnswer},
    {11, 9, 14, kAnswer},
}};

// The rows and columns of a glyph that have ink.
struct Ink {
  int top = kGlyphHeight, bottom = -1, left = kGlyphWidth, right = -1;  // inclusive
};

Ink ink_of(const Glyph& glyph) {
  Ink ink;
  for (int y = 0; y < kGlyphHeight; ++y) {
    for (int x = 0; x < kGlyphWidth; ++x) {
      if (!(glyph[static_cast<std::size_t>(y)] & (0x80u >> x))) continue;
      ink.top = std::min(ink.top, y);
      ink.bottom = std::max(ink.bottom, y);
      ink.left = std::min(ink.left, x);
      ink.right = std::max(ink.right, x);
    }
  }
  return ink;
}

// The question mark's ink, one pixel in from the left, centred down.
void draw_question_mark(Grid& grid) {
  const Glyph& glyph = kFont8x16['?'];
  const Ink ink = ink_of(glyph);
  const int top = (kIconGrid - (ink.bottom - ink.top + 1)) / 2;
  for (int y = ink.top; y <= ink.bottom; ++y) {
    for (int x = ink.left; x <= ink.right; ++x) {
      if (glyph[static_cast<std::size_t>(y)] & (0x80u >> x)) grid[top + y - ink.top][1 + x - ink.left] = kMark;
    }
  }
}

Grid draw_grid() {
  Grid grid;
  for (auto& row : grid) row.fill(kScreen);
  for (const int y : {0, kIconGrid - 1}) {
    for (const int x : {0, kIconGrid - 1}) grid[y][x] = kClear;  // the rounded corners
  }
  draw_question_mark(grid);
  for (const auto& line : kAnswerLines) {
    for (int x = line.from; x < line.to; ++x) grid[line.row][x] = line.colour;
  }
  return grid;
}

}  // namespace

std::vector<Rgba8> draw_icon(int size, const Colours& colours, int highlight) {
  const Grid grid = draw_grid();
  const int scale = size / kIconGrid;
  std::vector<Rgba8> pixels(static_cast<std::size_t>(size * size));
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      int index = grid[y / scale][x / scale];
      if (index == kClear) continue;
      if (index == kMark) index = highlight;
      const Rgb8 colour = colours[static_cast<std::size_t>(index)];
      pixels[static_cast<std::size_t>(y * size + x)] = {colour.r, colour.g, colour.b, 255};
    }
  }
  return pixels;
}

}  // namespace platform::pixels
