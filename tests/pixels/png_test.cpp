// A PNG file of the picture read back with libpng: the same size, every pixel
// in its exact colour.
#include <gtest/gtest.h>
#include <png.h>

#include "platform/pixels/png.h"

using platform::pixels::kHeight;
using platform::pixels::kWidth;

TEST(Png, ReadBackEveryPixelHasItsExactColour) {
  platform::pixels::Surface surface;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      surface.pixels[static_cast<std::size_t>(y * kWidth + x)] = static_cast<std::uint8_t>((x / 8 + y / 16 + x * y) % 16);
    }
  }
  for (std::size_t i = 0; i < 16; ++i) {
    // Distinct in every component, with 0 and 255 among them.
    surface.colours[i] = {static_cast<std::uint8_t>(i * 17), static_cast<std::uint8_t>(255 - i * 17),
                          static_cast<std::uint8_t>(i * 5 + 1)};
  }

  const auto png = platform::pixels::encode_png(surface);
  ASSERT_TRUE(png);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_memory(&image, png->data(), png->size())) << image.message;
  EXPECT_EQ(image.width, static_cast<png_uint_32>(kWidth));
  EXPECT_EQ(image.height, static_cast<png_uint_32>(kHeight));
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) << image.message;

  int wrong = 0;
  for (std::size_t i = 0; i < surface.pixels.size(); ++i) {
    const auto& colour = surface.colours[surface.pixels[i]];
    wrong += rgb[3 * i] != colour.r || rgb[3 * i + 1] != colour.g || rgb[3 * i + 2] != colour.b;
  }
  EXPECT_EQ(wrong, 0);
}
