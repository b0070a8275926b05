// The program's icon: a question screen in small, drawn from the program's
// own font and colours, so that the desktop's icons and the window's are the
// same picture: the question mark beside five answer lines, the second one
// highlighted, on a black screen with rounded corners. The highlight's
// colour is the quiz's (quiz::kHighlightColour), given by whoever draws it.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/pixels/surface.h"

namespace platform::pixels {

// The drawing's own pixels across and down; an icon's size is a whole
// multiple of it, so that every one of them stays a sharp square.
inline constexpr int kIconGrid = 16;

struct Rgba8 {  // as PNG and SDL lay out 32-bit RGBA
  std::uint8_t r = 0, g = 0, b = 0, a = 0;  // a = 0: transparent
  bool operator==(const Rgba8&) const = default;
};

// SIZE x SIZE pixels, row-major, top row first; SIZE a multiple of kIconGrid.
// HIGHLIGHT is the index in COLOURS of the highlighted answer's colour.
std::vector<Rgba8> draw_icon(int size, const Colours& colours, int highlight);

}  // namespace platform::pixels
