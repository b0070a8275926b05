// Draws the program's icon (platform/pixels/icon.h) into a PNG file, in the
// colours of the program's own palette, with transparent corners.
//
//   icon_maker SIZE OUTPUT.png
//
// SIZE is the icon's width and height in pixels, a multiple of 16 (16, 32,
// 48, 64, 128, 256: the sizes a desktop looks for).
#include <png.h>

#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "platform/pixels/icon.h"
#include "quiz/quiz.h"

namespace {

using platform::pixels::kIconGrid;
using platform::pixels::Rgba8;

int fail(std::string_view message) {
  std::fprintf(stderr, "icon_maker: %.*s\n", static_cast<int>(message.size()), message.data());
  return 1;
}

bool write_png(const char* path, int size, const std::vector<Rgba8>& pixels) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(size);
  image.height = static_cast<png_uint_32>(size);
  image.format = PNG_FORMAT_RGBA;
  const bool written = png_image_write_to_file(&image, path, 0, pixels.data(), size * 4, nullptr) != 0;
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
      size % kIconGrid != 0) {
    return fail("the size must be a multiple of 16 up to 1024, not '" + std::string(size_text) + "'");
  }
  const auto colours = platform::pixels::colours_of(console::kPalette16);
  if (!write_png(argv[2], size, platform::pixels::draw_icon(size, colours, quiz::kHighlightColour))) return fail(std::string("cannot write ") + argv[2]);
  return 0;
}
