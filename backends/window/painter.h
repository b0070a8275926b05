// The picture drawn straight into a window's own pixels, at a whole-number
// scale of them, centred on the border colour. Only the cells that changed
// since the last picture are drawn again, and only their rows' spans are
// handed to the desktop. It knows no toolkit: SDL's surface on X and the
// Wayland window's shared-memory buffers are each 32-bit pixels it is given.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/display.h"
#include "platform/pixels/surface.h"

namespace platform::window {

// A pixel of the 640 x 480 picture.
struct PicturePoint {
  int x = 0, y = 0;
};

// A rectangle of the window's pixels.
struct PixelRect {
  int x = 0, y = 0, w = 0, h = 0;
};

// Pixels of 32 bits: where each colour's byte sits, and the bits that make a
// pixel opaque where the format has any.
struct PixelFormat {
  int red_shift = 16, green_shift = 8, blue_shift = 0;
  std::uint32_t opaque = 0;
  bool operator==(const PixelFormat&) const = default;
};

// The pixels to draw into, row by row: `pitch` bytes from one row to the next.
struct Pixels {
  std::uint32_t* data = nullptr;
  int width = 0, height = 0, pitch = 0;
  PixelFormat format;
};

class Painter {
 public:
  // Draws what changed of the display into `target` and returns the parts
  // of it that are new; all of it when the pixels, their size, the colours
  // or the border changed, or after `forget`.
  std::vector<PixelRect> paint(const Pixels& target, const Display& display);

  // The next picture is drawn whole (the window lost its pixels).
  void forget() { m_whole = true; }
  bool needs_whole() const { return m_whole; }

  // The row spans, in the pixels last drawn, of the cells that differ
  // between two screens.
  std::vector<PixelRect> changed(const GraphicsCells& before, const GraphicsCells& now) const;

  // The picture's pixel under a pixel of the window, if any.
  std::optional<PicturePoint> picture_point(int x, int y) const;

 private:
  void place(int width, int height);
  void paint_border(const Pixels& target, Rgb8 border) const;
  PixelRect paint_span(const Pixels& target, const GraphicsCells& cells, int row, int first, int end);
  PixelRect span_rect(int row, int first, int end) const;

  bool m_whole = true;
  const std::uint32_t* m_data = nullptr;
  int m_width = 0, m_height = 0;  // the pixels', in pixels
  int m_scale = 1, m_left = 0, m_top = 0;
  PixelFormat m_format;
  GraphicsCells m_cells{};
  pixels::Colours m_colours{};
  Rgb8 m_border{};
  std::array<std::uint32_t, 16> m_mapped{};  // the colours in the pixels' format
  // For each of the 256 lines a glyph's row can be, its 8 x scale pixels:
  // all bits set where the line is lit. Made once per scale, so that a row
  // of the picture is masks and copies, with no division per pixel.
  std::vector<std::uint32_t> m_lit;
  std::vector<std::uint32_t> m_line;  // one pixel row of a row's span of cells
};

}  // namespace platform::window
