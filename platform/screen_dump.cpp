#include "platform/screen_dump.h"

#include "platform/cp437.h"

namespace platform {

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string screen_dump(const Display& display) {
  const auto& cells = display.graphics();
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
      out += "0123456789ABCDEF"[cells[static_cast<std::size_t>(row * kGraphicsColumns + column)].color & 0x0F];
    }
    out += '\n';
  }
  return out;
}

}  // namespace platform
