// The picture drawn straight into the window's own pixels, at a whole-number
// scale of them, centred on the border colour. Only the cells that changed
// since the last picture are drawn again, and only their rows' spans are
// handed to the desktop.
#pragma once

#include <SDL.h>

#include <array>
#include <optional>
#include <vector>

#include "platform/display.h"
#include "platform/pixels/surface.h"

namespace platform::window {

// A pixel of the 640 x 480 picture.
struct PicturePoint {
  int x = 0, y = 0;
};

// The part of a surface the window really shows, in its pixels, from its
// top left corner: the whole surface, or less where the desktop has not
// given the window the size SDL made the surface for.
struct Area {
  int width = 0, height = 0;
  bool operator==(const Area&) const = default;
};

class Painter {
 public:
  // Draws what changed of the display into the `shown` part of `surface`
  // and returns the parts of it that are new; all of it when the surface,
  // its shown part, the colours or the border changed, or after `forget`.
  std::vector<SDL_Rect> paint(SDL_Surface* surface, Area shown, const Display& display);

  // The next picture is drawn whole (the window lost its pixels).
  void forget() { m_whole = true; }
  bool needs_whole() const { return m_whole; }

  // The picture's pixel under a pixel of the surface, if any.
  std::optional<PicturePoint> picture_point(int x, int y) const;

 private:
  void place(Area shown);
  void paint_border(SDL_Surface* surface, Rgb8 border);
  SDL_Rect paint_span(SDL_Surface* surface, const GraphicsCells& cells, int row, int first, int end);
  static void copy_line(SDL_Surface* surface, const Uint32* from, int x, int y, int count);

  bool m_whole = true;
  Area m_shown;  // in the surface's pixels
  int m_scale = 1, m_left = 0, m_top = 0;
  Uint32 m_format = SDL_PIXELFORMAT_UNKNOWN;
  GraphicsCells m_cells{};
  pixels::Colours m_colours{};
  Rgb8 m_border{};
  std::array<Uint32, 16> m_mapped{};  // the colours in the surface's format
  // For each of the 256 lines a glyph's row can be, its 8 x scale pixels:
  // all bits set where the line is lit. Made once per scale, so that a row
  // of the picture is masks and copies, with no division per pixel.
  std::vector<Uint32> m_lit;
  std::vector<Uint32> m_line;  // one pixel row of a row's span of cells
};

}  // namespace platform::window
