// Draws the program's icon: the question mark of its own 8 x 16 font, in the
// yellow of the highlighted answer, on black, scaled by a whole number so
// that every font pixel stays a sharp square.
//
//   icon_maker SIZE OUTPUT.png
//
// SIZE is the icon's width and height in pixels, a multiple of the glyph
// height (16, 32, 48, 64, 128, 256: the sizes a desktop looks for).
#include <png.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "platform/pixels/font.h"
#include "platform/pixels/surface.h"

namespace {

using platform::pixels::kGlyphHeight;
using platform::pixels::kGlyphWidth;

constexpr unsigned char kDrawnByte = '?';
constexpr int kBackground = 0;  // black
constexpr int kInk = 14;        // yellow

int fail(std::string_view message) {
  std::fprintf(stderr, "icon_maker: %.*s\n", static_cast<int>(message.size()), message.data());
  return 1;
}

// One colour index per pixel: the glyph fills the height, centred across.
std::vector<std::uint8_t> draw_icon(int size) {
  const int scale = size / kGlyphHeight;
  const int left = (size - kGlyphWidth * scale) / 2;
  const auto& glyph = platform::pixels::kFont8x16[kDrawnByte];
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(size * size), kBackground);
  for (int y = 0; y < size; ++y) {
    const unsigned row = glyph[static_cast<std::size_t>(y / scale)];
    for (int x = left; x < left + kGlyphWidth * scale; ++x) {
      const int column = (x - left) / scale;  // 0 is the leftmost, the top bit
      if (row & (0x80u >> column)) pixels[static_cast<std::size_t>(y * size + x)] = kInk;
    }
  }
  return pixels;
}

bool write_png(const char* path, int size, const std::vector<std::uint8_t>& pixels) {
  const auto colours = platform::pixels::colours_of(console::kPalette16);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(size);
  image.height = static_cast<png_uint_32>(size);
  image.format = PNG_FORMAT_RGB_COLORMAP;
  image.colormap_entries = static_cast<png_uint_32>(colours.size());
  const bool written = png_image_write_to_file(&image, path, 0, pixels.data(), size, colours.data()) != 0;
  png_image_free(&image);
  return written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return fail("usage: icon_maker SIZE OUTPUT.png");
  const std::string_view size_text = argv[1];
  int size = 0;
  const auto [end, error] = std::from_chars(size_text.data(), size_text.data() + size_text.size(), size);
  if (error != std::errc{} || end != size_text.data() + size_text.size() || size <= 0 || size > 1024 ||
      size % kGlyphHeight != 0) {
    return fail("the size must be a multiple of 16 up to 1024, not '" + std::string(size_text) + "'");
  }
  if (!write_png(argv[2], size, draw_icon(size))) return fail(std::string("cannot write ") + argv[2]);
  return 0;
}
