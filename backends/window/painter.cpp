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

// The part of `rect` inside a surface of width x height.
SDL_Rect clipped(SDL_Rect rect, int width, int height) {
  const int right = std::min(rect.x + rect.w, width);
  const int bottom = std::min(rect.y + rect.h, height);
  rect.x = std::max(rect.x, 0);
  rect.y = std::max(rect.y, 0);
  rect.w = std::max(right - rect.x, 0);
  rect.h = std::max(bottom - rect.y, 0);
  return rect;
}

// One span per row of cells: from the first changed cell to the last.
void add_to_row_span(std::vector<SDL_Rect>& spans, const SDL_Rect& cell, bool row_started) {
  if (!row_started) {
    spans.push_back(cell);
    return;
  }
  SDL_Rect& span = spans.back();
  span.w = cell.x + cell.w - span.x;
}

}  // namespace

void Painter::place(int width, int height) {
  m_width = width;
  m_height = height;
  m_scale = std::max(1, std::min(width / kWidth, height / kHeight));
  m_left = std::max(0, (width - kWidth * m_scale) / 2);
  m_top = std::max(0, (height - kHeight * m_scale) / 2);
}

std::vector<SDL_Rect> Painter::paint(SDL_Surface* surface, const Display& display) {
  std::vector<SDL_Rect> drawn;
  const auto colours = pixels::colours_of(display.palette());
  const Rgb8 border = display.border_colour();
  if (surface->w != m_width || surface->h != m_height || surface->format->format != m_format ||
      colours != m_colours || border != m_border) {
    m_whole = true;
  }
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return drawn;
  if (m_whole) {
    place(surface->w, surface->h);
    m_format = surface->format->format;
    m_colours = colours;
    for (std::size_t i = 0; i < colours.size(); ++i) {
      m_mapped[i] = SDL_MapRGB(surface->format, colours[i].r, colours[i].g, colours[i].b);
    }
    paint_border(surface, border);
  }
  const auto& cells = display.graphics();
  for (int row = 0; row < kGraphicsRows; ++row) {
    bool row_started = false;
    for (int column = 0; column < kGraphicsColumns; ++column) {
      const int index = row * kGraphicsColumns + column;
      const Cell cell = cells[static_cast<std::size_t>(index)];
      if (!m_whole && cell == m_cells[static_cast<std::size_t>(index)]) continue;
      m_cells[static_cast<std::size_t>(index)] = cell;
      const SDL_Rect rect = paint_cell(surface, index, cell);
      if (m_whole) continue;
      add_to_row_span(drawn, rect, row_started);
      row_started = true;
    }
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  if (m_whole) drawn.assign(1, SDL_Rect{0, 0, m_width, m_height});
  m_whole = false;
  m_border = border;
  return drawn;
}

void Painter::paint_border(SDL_Surface* surface, Rgb8 border) {
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, border.r, border.g, border.b));
}

// The cell's glyph: its lit pixels in the cell's colour, all others in
// colour 0, each a square of scale x scale pixels of the surface. A glyph's
// line is made once at its scale and copied to each of its pixel rows.
SDL_Rect Painter::paint_cell(SDL_Surface* surface, int index, Cell cell) {
  const int s = m_scale;
  const SDL_Rect whole{m_left + (index % kGraphicsColumns) * kGlyphWidth * s,
                       m_top + (index / kGraphicsColumns) * kGlyphHeight * s, kGlyphWidth * s, kGlyphHeight * s};
  const SDL_Rect visible = clipped(whole, surface->w, surface->h);
  if (visible.w == 0 || visible.h == 0) return visible;
  const pixels::Glyph& glyph = pixels::kFont8x16[cell.byte];
  const Uint32 ink = m_mapped[cell.color & kColourMask];
  const Uint32 paper = m_mapped[0];
  m_line.resize(static_cast<std::size_t>(whole.w));
  for (int glyph_row = (visible.y - whole.y) / s, y = visible.y; y < visible.y + visible.h; ++glyph_row) {
    const std::uint8_t bits = glyph[static_cast<std::size_t>(glyph_row)];
    for (int x = 0; x < whole.w; ++x) m_line[static_cast<std::size_t>(x)] = (bits & (0x80 >> (x / s))) ? ink : paper;
    const Uint32* from = m_line.data() + (visible.x - whole.x);
    for (const int end = std::min(whole.y + (glyph_row + 1) * s, visible.y + visible.h); y < end; ++y) {
      copy_line(surface, from, visible.x, y, visible.w);
    }
  }
  return visible;
}

// Pixels of 32 bits, as nearly every desktop has them, are copied; other
// depths are filled one pixel at a time: slower, but the same picture.
void Painter::copy_line(SDL_Surface* surface, const Uint32* from, int x, int y, int count) {
  if (surface->format->BytesPerPixel == 4) {
    auto* line = reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface->pixels) + y * surface->pitch);
    std::memcpy(line + x, from, static_cast<std::size_t>(count) * sizeof(Uint32));
    return;
  }
  for (int i = 0; i < count; ++i) {
    SDL_Rect pixel{x + i, y, 1, 1};
    SDL_FillRect(surface, &pixel, from[i]);
  }
}

std::optional<PicturePoint> Painter::picture_point(int x, int y) const {
  const int px = (x - m_left) / m_scale;
  const int py = (y - m_top) / m_scale;
  if (x < m_left || y < m_top || px >= kWidth || py >= kHeight) return std::nullopt;
  return PicturePoint{px, py};
}

}  // namespace platform::window
