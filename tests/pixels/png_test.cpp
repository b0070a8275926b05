// A PNG file of the picture read back with libpng: the same size, every pixel
// in its exact colour, at the fewest bits per pixel its colours need.
#include <gtest/gtest.h>
#include <png.h>

#include <vector>

#include "platform/pixels/png.h"

using platform::pixels::kHeight;
using platform::pixels::kWidth;

namespace {

// The pixels as 8-bit RGB, read back by libpng.
std::vector<std::uint8_t> read_back(const std::string& png) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return {};
  EXPECT_EQ(image.width, static_cast<png_uint_32>(kWidth));
  EXPECT_EQ(image.height, static_cast<png_uint_32>(kHeight));
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
  return rgb;
}

TEST(Png, EveryPixelInItsExactColourAtTheFewestBitsItsColoursNeed) {
  struct Case {
    std::vector<std::uint8_t> indices;  // the colour registers the picture uses
    int bit_depth;
  };
  const Case cases[] = {
      {{0}, 1}, {{0, 14}, 1}, {{3, 9, 15}, 2}, {{0, 2, 11, 14}, 2}, {{1, 4, 5, 7, 8}, 4},
      {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, 4},
  };
  for (const auto& c : cases) {
    platform::pixels::Surface surface;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        surface.pixels[static_cast<std::size_t>(y * kWidth + x)] = c.indices[(x / 8 + y / 16 + x * y) % c.indices.size()];
      }
    }
    for (std::size_t i = 0; i < 16; ++i) {
      // Distinct in every component, with 0 and 255 among them.
      surface.colours[i] = {static_cast<std::uint8_t>(i * 17), static_cast<std::uint8_t>(255 - i * 17),
                            static_cast<std::uint8_t>(i * 5 + 1)};
    }
    const std::string shown = ::testing::PrintToString(c.indices);

    const auto png = platform::pixels::encode_png(surface);
    ASSERT_TRUE(png) << shown;
    // The header: signature, IHDR's length and name, width, height, then
    // the bit depth and the colour type (3: a palette).
    ASSERT_GT(png->size(), 26u);
    EXPECT_EQ(static_cast<int>((*png)[24]), c.bit_depth) << shown;
    EXPECT_EQ(static_cast<int>((*png)[25]), 3) << shown;
    const auto rgb = read_back(*png);
    ASSERT_EQ(rgb.size(), surface.pixels.size() * 3) << shown;
    int wrong = 0;
    for (std::size_t i = 0; i < surface.pixels.size(); ++i) {
      const auto& colour = surface.colours[surface.pixels[i]];
      wrong += rgb[3 * i] != colour.r || rgb[3 * i + 1] != colour.g || rgb[3 * i + 2] != colour.b;
    }
    EXPECT_EQ(wrong, 0) << shown;
  }
}

}  // namespace
