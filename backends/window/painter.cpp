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

// The part of `rect` inside the shown area.
SDL_Rect clipped(SDL_Rect rect, Area shown) {
  const int right = std::min(rect.x + rect.w, shown.width);
  const int bottom = std::min(rect.y + rect.h, shown.height);
  rect.x = std::max(rect.x, 0);
  rect.y = std::max(rect.y, 0);
  rect.w = std::max(right - rect.x, 0);
  rect.h = std::max(bottom - rect.y, 0);
  return rect;
}

}  // namespace

// The largest whole scale at which the picture fits both ways, centred.
void Painter::place(Area shown) {
  m_shown = shown;
  const int scale = std::max(1, std::min(shown.width / kWidth, shown.height / kHeight));
  m_left = std::max(0, (shown.width - kWidth * scale) / 2);
  m_top = std::max(0, (shown.height - kHeight * scale) / 2);
  if (scale == m_scale && !m_lit.empty()) return;
  m_scale = scale;
  const int width = kGlyphWidth * scale;
  m_lit.assign(static_cast<std::size_t>(kGlyphLines * width), 0);
  for (int bits = 0; bits < kGlyphLines; ++bits) {
    for (int x = 0; x < width; ++x) {
      if (bits & (0x80 >> (x / scale))) m_lit[static_cast<std::size_t>(bits * width + x)] = ~Uint32{0};
    }
  }
}

std::vector<SDL_Rect> Painter::paint(SDL_Surface* surface, Area shown, const Display& display) {
  std::vector<SDL_Rect> drawn;
  const auto colours = pixels::colours_of(display.palette());
  const Rgb8 border = display.border_colour();
  shown = {std::min(shown.width, surface->w), std::min(shown.height, surface->h)};
  if (shown != m_shown || surface->format->format != m_format || colours != m_colours || border != m_border) {
    m_whole = true;
  }
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return drawn;
  if (m_whole) {
    place(shown);
    m_format = surface->format->format;
    m_colours = colours;
    for (std::size_t i = 0; i < colours.size(); ++i) {
      m_mapped[i] = SDL_MapRGB(surface->format, colours[i].r, colours[i].g, colours[i].b);
    }
    paint_border(surface, border);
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
    const SDL_Rect rect = paint_span(surface, cells, row, first, end);
    if (!m_whole && rect.w > 0 && rect.h > 0) drawn.push_back(rect);
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  if (m_whole) drawn.assign(1, SDL_Rect{0, 0, m_shown.width, m_shown.height});
  m_whole = false;
  m_border = border;
  return drawn;
}

void Painter::paint_border(SDL_Surface* surface, Rgb8 border) {
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, border.r, border.g, border.b));
}

// The cells `first` to `end` of a row: their glyphs' lit pixels in each
// cell's colour, all others in colour 0, each a square of scale x scale
// pixels of the surface. Each of the glyphs' 16 rows is made once as one
// line across the span and copied to its `scale` rows of pixels.
SDL_Rect Painter::paint_span(SDL_Surface* surface, const GraphicsCells& cells, int row, int first, int end) {
  const int s = m_scale;
  const int cell_width = kGlyphWidth * s;
  const SDL_Rect whole{m_left + first * cell_width, m_top + row * kGlyphHeight * s, (end - first) * cell_width,
                       kGlyphHeight * s};
  const SDL_Rect visible = clipped(whole, m_shown);
  if (visible.w == 0 || visible.h == 0) return visible;
  const Uint32 paper = m_mapped[0];
  m_line.resize(static_cast<std::size_t>(whole.w));
  for (int glyph_row = (visible.y - whole.y) / s, y = visible.y; y < visible.y + visible.h; ++glyph_row) {
    Uint32* out = m_line.data();
    for (int column = first; column < end; ++column, out += cell_width) {
      const Cell cell = cells[static_cast<std::size_t>(row * kGraphicsColumns + column)];
      const std::uint8_t bits = pixels::kFont8x16[cell.byte][static_cast<std::size_t>(glyph_row)];
      const Uint32 ink = m_mapped[cell.color & kColourMask] ^ paper;
      const Uint32* lit = &m_lit[static_cast<std::size_t>(bits * cell_width)];
      for (int x = 0; x < cell_width; ++x) out[x] = paper ^ (ink & lit[x]);
    }
    const Uint32* from = m_line.data() + (visible.x - whole.x);
    for (const int stop = std::min(whole.y + (glyph_row + 1) * s, visible.y + visible.h); y < stop; ++y) {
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
