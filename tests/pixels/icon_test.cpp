// The program's icon: a question screen in small, its corners rounded off,
// five answer lines right of the question mark and the second one in the
// quiz's highlight colour; and the installed icon is that picture.
#include <png.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "console/console.h"
#include "platform/pixels/icon.h"
#include "quiz/quiz.h"

namespace {

using platform::pixels::kIconGrid;
using platform::pixels::Rgba8;

constexpr int kSize = 64;
constexpr int kScale = kSize / kIconGrid;

const platform::pixels::Colours& colours() {
  static const auto colours = platform::pixels::colours_of(console::kPalette16);
  return colours;
}

Rgba8 opaque(int index) {
  const auto colour = colours()[static_cast<std::size_t>(index)];
  return {colour.r, colour.g, colour.b, 255};
}

std::vector<Rgba8> icon() { return platform::pixels::draw_icon(kSize, colours(), quiz::kHighlightColour); }

// The colour of one of the drawing's own cells.
Rgba8 cell(const std::vector<Rgba8>& pixels, int row, int column) {
  return pixels[static_cast<std::size_t>((row * kScale + kScale / 2) * kSize + column * kScale + kScale / 2)];
}

TEST(Icon, OnlyItsFourCornersAreTransparent) {
  const auto pixels = icon();
  for (int row = 0; row < kIconGrid; ++row) {
    for (int column = 0; column < kIconGrid; ++column) {
      const bool corner = (row == 0 || row == kIconGrid - 1) && (column == 0 || column == kIconGrid - 1);
      EXPECT_EQ(cell(pixels, row, column).a, corner ? 0 : 255) << "row " << row << ", column " << column;
    }
  }
}

// The answer lines are the rows with colour in the drawing's right half.
TEST(Icon, FiveAnswerLinesTheSecondInTheHighlightColour) {
  const auto pixels = icon();
  const Rgba8 black = opaque(0);
  std::vector<Rgba8> lines;
  for (int row = 0; row < kIconGrid; ++row) {
    for (int column = kIconGrid / 2 + 1; column < kIconGrid; ++column) {
      if (cell(pixels, row, column) == black || cell(pixels, row, column).a == 0) continue;
      lines.push_back(cell(pixels, row, column));
      break;
    }
  }
  ASSERT_EQ(lines.size(), 5u);
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const Rgba8 expected = opaque(n == 1 ? quiz::kHighlightColour : 12);
    EXPECT_EQ(lines[n], expected) << "answer line " << n + 1 << ": rgb " << int(lines[n].r) << "," << int(lines[n].g)
                                  << "," << int(lines[n].b) << ", not " << int(expected.r) << "," << int(expected.g)
                                  << "," << int(expected.b);
  }
}

// The file an install puts on the desktop, as the build drew it.
TEST(Icon, TheInstalledIconIsThePicture) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_NE(png_image_begin_read_from_file(&image, QUIZ_ICON_64), 0) << QUIZ_ICON_64 << ": " << image.message;
  image.format = PNG_FORMAT_RGBA;
  ASSERT_EQ(image.width, static_cast<png_uint_32>(kSize));
  ASSERT_EQ(image.height, static_cast<png_uint_32>(kSize));
  std::vector<Rgba8> read(static_cast<std::size_t>(kSize * kSize));
  ASSERT_NE(png_image_finish_read(&image, nullptr, read.data(), 0, nullptr), 0) << image.message;
  const auto drawn = icon();
  for (std::size_t i = 0; i < read.size(); ++i) {
    ASSERT_EQ(read[i], drawn[i]) << "pixel " << i % kSize << ", " << i / kSize << " of " << QUIZ_ICON_64;
  }
}

}  // namespace
