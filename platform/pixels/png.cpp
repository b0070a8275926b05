#include "platform/pixels/png.h"

#include <png.h>

namespace platform::pixels {

std::optional<std::string> encode_png(const Surface& surface) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = kWidth;
  image.height = kHeight;
  // One byte per pixel indexing a colour map of 8-bit RGB triples: the
  // file keeps the colours exactly, with no conversion.
  image.format = PNG_FORMAT_RGB_COLORMAP;
  image.colormap_entries = static_cast<png_uint_32>(surface.colours.size());
  static_assert(sizeof(Rgb8) == 3, "the colour map is packed RGB triples");

  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, surface.pixels.data(), kWidth, surface.colours.data())) {
    png_image_free(&image);
    return std::nullopt;
  }
  std::string bytes(size, '\0');
  const bool written = png_image_write_to_memory(&image, bytes.data(), &size, 0, surface.pixels.data(), kWidth,
                                                 surface.colours.data()) != 0;
  png_image_free(&image);
  if (!written) return std::nullopt;
  bytes.resize(size);
  return bytes;
}

}  // namespace platform::pixels
