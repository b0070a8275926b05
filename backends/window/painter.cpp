#include "backends/window/painter.h"

#include <algorithm>

#include "platform/pixels/font.h"

namespace platform::window {

namespace {

using pixels::kGlyphHeight;
using pixels::kGlyphWidth;
using pixels::kHeight;
using pixels::kWidth;

// The graphics mode has four bit planes: a colour is its low four bits.
constexpr std::uint8_t kColourMask = 0x0F;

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

// One span per row of cells: from the first changed cell to the last.
void add_to_row_span(std::vector<PixelRect>& spans, const PixelRect& cell, bool row_started) {
  if (!row_started) {
    spans.push_back(cell);
    return;
  }
  PixelRect& span = spans.back();
  span.w = cell.x + cell.w - span.x;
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

void Painter::place(int width, int height) {
  m_width = width;
  m_height = height;
  m_scale = std::max(1, std::min(width / kWidth, height / kHeight));
  m_left = std::max(0, (width - kWidth * m_scale) / 2);
  m_top = std::max(0, (height - kHeight * m_scale) / 2);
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
  const auto& cells = display.graphics();
  for (int row = 0; row < kGraphicsRows; ++row) {
    bool row_started = false;
    for (int column = 0; column < kGraphicsColumns; ++column) {
      const int index = row * kGraphicsColumns + column;
      const Cell cell = cells[static_cast<std::size_t>(index)];
      if (!m_whole && cell == m_cells[static_cast<std::size_t>(index)]) continue;
      m_cells[static_cast<std::size_t>(index)] = cell;
      const PixelRect rect = paint_cell(target, index, cell);
      if (m_whole) continue;
      add_to_row_span(drawn, rect, row_started);
      row_started = true;
    }
  }
  if (m_whole) drawn.assign(1, PixelRect{0, 0, m_width, m_height});
  m_whole = false;
  m_border = border;
  return drawn;
}

void Painter::paint_border(const Pixels& target, Rgb8 border) const {
  const std::uint32_t pixel = pixel_of(border, m_format);
  for (int y = 0; y < target.height; ++y) std::fill_n(row_of(target, y), target.width, pixel);
}

// The cell's glyph: its lit pixels in the cell's colour, all others in
// colour 0, each a square of scale x scale pixels. A glyph's line is made
// once at its scale and copied to each of its pixel rows.
PixelRect Painter::paint_cell(const Pixels& target, int index, Cell cell) {
  const int s = m_scale;
  const PixelRect whole = cell_rect(index);
  const PixelRect visible = clipped(whole, target.width, target.height);
  if (visible.w == 0 || visible.h == 0) return visible;
  const pixels::Glyph& glyph = pixels::kFont8x16[cell.byte];
  const std::uint32_t ink = m_mapped[cell.color & kColourMask];
  const std::uint32_t paper = m_mapped[0];
  m_line.resize(static_cast<std::size_t>(whole.w));
  for (int glyph_row = (visible.y - whole.y) / s, y = visible.y; y < visible.y + visible.h; ++glyph_row) {
    const std::uint8_t bits = glyph[static_cast<std::size_t>(glyph_row)];
    for (int x = 0; x < whole.w; ++x) m_line[static_cast<std::size_t>(x)] = (bits & (0x80 >> (x / s))) ? ink : paper;
    const std::uint32_t* from = m_line.data() + (visible.x - whole.x);
    for (const int end = std::min(whole.y + (glyph_row + 1) * s, visible.y + visible.h); y < end; ++y) {
      std::copy_n(from, visible.w, row_of(target, y) + visible.x);
    }
  }
  return visible;
}

PixelRect Painter::cell_rect(int index) const {
  return {m_left + (index % kGraphicsColumns) * kGlyphWidth * m_scale,
          m_top + (index / kGraphicsColumns) * kGlyphHeight * m_scale, kGlyphWidth * m_scale,
          kGlyphHeight * m_scale};
}

std::vector<PixelRect> Painter::changed(const GraphicsCells& before, const GraphicsCells& now) const {
  std::vector<PixelRect> spans;
  for (int row = 0; row < kGraphicsRows; ++row) {
    bool row_started = false;
    for (int column = 0; column < kGraphicsColumns; ++column) {
      const auto index = static_cast<std::size_t>(row * kGraphicsColumns + column);
      if (before[index] == now[index]) continue;
      add_to_row_span(spans, clipped(cell_rect(static_cast<int>(index)), m_width, m_height), row_started);
      row_started = true;
    }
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
