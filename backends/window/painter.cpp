#include "backends/window/painter.h"

#include <algorithm>
#include <cstring>

#include "platform/pixels/font.h"

namespace platform::window {

namespace {

using pixels::kGlyphHeight;
using pixels::kGlyphWidth;
using pixels::kHeight;
using pixels::kWidth;

// The graphics mode has four bit planes: a colour is its low four bits.
constexpr std::uint8_t kColourMask = 0x0F;
constexpr int kGlyphLines = 256;  // the lines a glyph's row of 8 pixels can be

// Four pixels at a time, in the compilers' vector type: a glyph's line at any
// scale is 8 x scale pixels, a whole number of fours.
using Four = std::uint32_t __attribute__((vector_size(16)));

// The part of `rect` inside pixels of width x height.
PixelRect clipped(PixelRect rect, int width, int height) {
  const int right = std::min(rect.x + rect.w, width);
  const int bottom = std::min(rect.y + rect.h, height);
  rect.x = std::max(rect.x, 0);
  rect.y = std::max(rect.y, 0);
  rect.w = std::max(right - rect.x, 0);
  rect.h = std::max(bottom - rect.y, 0);
  return rect;
}

std::uint32_t pixel_of(Rgb8 colour, const PixelFormat& format) {
  return std::uint32_t{colour.r} << format.red_shift | std::uint32_t{colour.g} << format.green_shift |
         std::uint32_t{colour.b} << format.blue_shift | format.opaque;
}

std::uint32_t* row_of(const Pixels& target, int y) {
  return reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::uint8_t*>(target.data) +
                                          static_cast<std::ptrdiff_t>(y) * target.pitch);
}

}  // namespace

// The largest whole scale at which the picture fits both ways, centred.
void Painter::place(int width, int height) {
  m_width = width;
  m_height = height;
  const int scale = std::max(1, std::min(width / kWidth, height / kHeight));
  m_left = std::max(0, (width - kWidth * scale) / 2);
  m_top = std::max(0, (height - kHeight * scale) / 2);
  if (scale == m_scale && !m_lit.empty()) return;
  m_scale = scale;
  const int line = kGlyphWidth * scale;
  m_lit.assign(static_cast<std::size_t>(kGlyphLines * line), 0);
  for (int bits = 0; bits < kGlyphLines; ++bits) {
    for (int x = 0; x < line; ++x) {
      if (bits & (0x80 >> (x / scale))) m_lit[static_cast<std::size_t>(bits * line + x)] = ~std::uint32_t{0};
    }
  }
}

std::vector<PixelRect> Painter::paint(const Pixels& target, const Display& display) {
  std::vector<PixelRect> drawn;
  const auto colours = pixels::colours_of(display.palette());
  const Rgb8 border = display.border_colour();
  if (target.data != m_data || target.width != m_width || target.height != m_height || target.format != m_format ||
      colours != m_colours || border != m_border) {
    m_whole = true;
  }
  if (m_whole) {
    m_data = target.data;
    place(target.width, target.height);
    m_format = target.format;
    m_colours = colours;
    for (std::size_t i = 0; i < colours.size(); ++i) m_mapped[i] = pixel_of(colours[i], m_format);
    paint_border(target, border);
  }
  // Each row from its first changed cell to its last, in one go.
  const auto& cells = display.graphics();
  for (int row = 0; row < kGraphicsRows; ++row) {
    const auto from = cells.begin() + row * kGraphicsColumns;
    const auto kept = m_cells.begin() + row * kGraphicsColumns;
    int first = 0, end = kGraphicsColumns;
    if (!m_whole) {
      while (first < end && from[first] == kept[first]) ++first;
      while (end > first && from[end - 1] == kept[end - 1]) --end;
      if (first == end) continue;
    }
    std::copy(from + first, from + end, kept + first);
    const PixelRect rect = paint_span(target, cells, row, first, end);
    if (!m_whole && rect.w > 0 && rect.h > 0) drawn.push_back(rect);
  }
  if (m_whole) drawn.assign(1, PixelRect{0, 0, m_width, m_height});
  m_whole = false;
  m_border = border;
  return drawn;
}

// Around the picture only: the picture's own pixels are all drawn after.
void Painter::paint_border(const Pixels& target, Rgb8 border) const {
  const std::uint32_t pixel = pixel_of(border, m_format);
  const PixelRect picture = clipped({m_left, m_top, kWidth * m_scale, kHeight * m_scale}, target.width, target.height);
  for (int y = 0; y < target.height; ++y) {
    std::uint32_t* line = row_of(target, y);
    if (y < picture.y || y >= picture.y + picture.h) {
      std::fill_n(line, target.width, pixel);
      continue;
    }
    std::fill_n(line, picture.x, pixel);
    std::fill_n(line + picture.x + picture.w, target.width - picture.x - picture.w, pixel);
  }
}

// The cells `first` to `end` of a row: their glyphs' lit pixels in each
// cell's colour, all others in colour 0, each a square of scale x scale
// pixels. Each of the glyphs' 16 rows is made once as one line across the
// span and copied to its `scale` rows of pixels.
PixelRect Painter::paint_span(const Pixels& target, const GraphicsCells& cells, int row, int first, int end) {
  const int s = m_scale;
  const int cell_width = kGlyphWidth * s;
  const PixelRect whole = span_rect(row, first, end);
  const PixelRect visible = clipped(whole, target.width, target.height);
  if (visible.w == 0 || visible.h == 0) return visible;
  const std::uint32_t paper = m_mapped[0];
  const Four paper4 = {paper, paper, paper, paper};
  m_line.resize(static_cast<std::size_t>(whole.w));
  for (int glyph_row = (visible.y - whole.y) / s, y = visible.y; y < visible.y + visible.h; ++glyph_row) {
    std::uint32_t* out = m_line.data();
    for (int column = first; column < end; ++column, out += cell_width) {
      const Cell cell = cells[static_cast<std::size_t>(row * kGraphicsColumns + column)];
      const std::uint8_t bits = pixels::kFont8x16[cell.byte][static_cast<std::size_t>(glyph_row)];
      const std::uint32_t ink = m_mapped[cell.color & kColourMask] ^ paper;
      const std::uint32_t* lit = &m_lit[static_cast<std::size_t>(bits * cell_width)];
      const Four ink4 = {ink, ink, ink, ink};
      for (int x = 0; x < cell_width; x += 4) {
        Four mask;
        std::memcpy(&mask, lit + x, sizeof mask);
        const Four pixels4 = paper4 ^ (ink4 & mask);
        std::memcpy(out + x, &pixels4, sizeof pixels4);
      }
    }
    const std::uint32_t* from = m_line.data() + (visible.x - whole.x);
    for (const int stop = std::min(whole.y + (glyph_row + 1) * s, visible.y + visible.h); y < stop; ++y) {
      std::copy_n(from, visible.w, row_of(target, y) + visible.x);
    }
  }
  return visible;
}

PixelRect Painter::span_rect(int row, int first, int end) const {
  const int cell_width = kGlyphWidth * m_scale;
  return {m_left + first * cell_width, m_top + row * kGlyphHeight * m_scale, (end - first) * cell_width,
          kGlyphHeight * m_scale};
}

std::vector<PixelRect> Painter::changed(const GraphicsCells& before, const GraphicsCells& now) const {
  std::vector<PixelRect> spans;
  for (int row = 0; row < kGraphicsRows; ++row) {
    const auto was = before.begin() + row * kGraphicsColumns;
    const auto is = now.begin() + row * kGraphicsColumns;
    int first = 0, end = kGraphicsColumns;
    while (first < end && is[first] == was[first]) ++first;
    while (end > first && is[end - 1] == was[end - 1]) --end;
    const PixelRect rect = clipped(span_rect(row, first, end), m_width, m_height);
    if (first < end && rect.w > 0 && rect.h > 0) spans.push_back(rect);
  }
  return spans;
}

std::optional<PicturePoint> Painter::picture_point(int x, int y) const {
  const int px = (x - m_left) / m_scale;
  const int py = (y - m_top) / m_scale;
  if (x < m_left || y < m_top || px >= kWidth || py >= kHeight) return std::nullopt;
  return PicturePoint{px, py};
}

}  // namespace platform::window
