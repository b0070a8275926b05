/*
 * Walks the row-major cells twice, bytes first and colours second, so both blocks have the same
 * rows and columns and can be compared position by position.
 */
#include "platform/screen_dump.h"

#include "platform/cp437.h"

namespace platform {

std::string screen_dump(const Display& display) { return screen_dump(display.graphics()); }

std::string screen_dump(const GraphicsCells& cells) {
  std::string out;
  for (int row = 0; row < kGraphicsRows; ++row) {
    for (int column = 0; column < kGraphicsColumns; ++column) {
      append_utf8(out, kCp437Unicode[cells[static_cast<std::size_t>(row * kGraphicsColumns + column)].byte]);
    }
    out += '\n';
  }
  out += '\n';
  for (int row = 0; row < kGraphicsRows; ++row) {
    for (int column = 0; column < kGraphicsColumns; ++column) {
      // The mask keeps the index within the 16 digits: a colour of 0x1E gives 'E'.
      out += "0123456789ABCDEF"[cells[static_cast<std::size_t>(row * kGraphicsColumns + column)].color & 0x0F];
    }
    out += '\n';
  }
  return out;
}

}  // namespace platform
