// The canvas's picture: the display's pixels in their exact colours, and
// standard output's lines over the bottom rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/pixels/surface.h"
#include "backends/web/picture.h"

using platform::web::OutputLines;
using platform::web::Picture;

namespace {

// All the writes go to one OutputLines, so a line may be pieced together from several of them. The
// views may point into the caller's temporary strings, which live until the calling expression
// ends.
std::vector<std::string> lines_after(std::initializer_list<std::string_view> writes) {
  OutputLines output;
  for (const auto bytes : writes) output.write(bytes);
  return output.lines();
}

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};

// Coordinates are pixels from 0, stored row by row with four bytes each: (12, 472) starts at byte
// (472 * 640 + 12) * 4 = 1208368. Opacity is checked on each pixel read, so callers compare only
// the colour.
Rgb pixel(const Picture& picture, int x, int y) {
  const auto* p = &picture.rgba()[static_cast<std::size_t>((y * platform::pixels::kWidth + x) * 4)];
  EXPECT_EQ(p[3], 0xFF) << "opaque at " << x << ", " << y;
  return {p[0], p[1], p[2]};
}

}  // namespace

TEST(OutputLines, WrittenAsAConsoleShowsThem) {
  using Lines = std::vector<std::string>;
  // The error report and the prompt, as the program writes them.
  EXPECT_EQ(lines_after({"\r\n", "Overflow in module quiz     at address 0000:0001", "\r\n",
                         "\r\n", "Hit any key to return to system"}),
            (Lines{"", "Overflow in module quiz     at address 0000:0001", "", "Hit any key to return to system"}));
  // CR moves without erasing: XY replaces ab, and cdef stays.
  EXPECT_EQ(lines_after({"abcdef\rXY"}), Lines{"XYcdef"}) << "CR goes back to the line's start";
  EXPECT_EQ(lines_after({std::string(81, 'x')}), (Lines{std::string(80, 'x'), "x"})) << "a long line goes on";
  // The screen's 480 pixel lines hold 30 rows of 16, so 40 line feeds overrun it.
  const auto many = lines_after({std::string(40, '\n')});
  EXPECT_EQ(many.size(), 30u) << "only what fits the screen is kept";
}

TEST(Picture, TheDisplaysColoursAndTheOutputOverTheBottomRows) {
  platform::Display display{platform::AdapterSetup{}};
  display.set_mode12();
  // Registers take levels from 0 to 63, which the picture stretches to 0 to 255: 63 becomes 255
  // and 21 becomes 85.
  display.set_palette_register(14, {63, 63, 21});
  display.write_cell(1, 1, 0xDB, 14);  // a full block in yellow
  OutputLines output;

  Picture picture;
  ASSERT_EQ(picture.rgba().size(), 640u * 480u * 4u);
  picture.draw(display, output);
  EXPECT_EQ(pixel(picture, 0, 0), (Rgb{255, 255, 85}));
  EXPECT_EQ(pixel(picture, 639, 479), (Rgb{0, 0, 0}));

  // One character without a line feed takes up the last text row, whose pixels start at y = 29 *
  // 16 = 464. The checks read its middle, y = 472: x = 3 lies in the block's cell, x = 12 in the
  // empty cell beside it.
  output.write("\xDB");
  picture.draw(display, output);
  EXPECT_EQ(pixel(picture, 0, 0), (Rgb{255, 255, 85})) << "the rows above the output stay";
  EXPECT_EQ(pixel(picture, 3, 29 * 16 + 8), (Rgb{170, 170, 170})) << "the block in grey on the last row";
  EXPECT_EQ(pixel(picture, 12, 29 * 16 + 8), (Rgb{0, 0, 0})) << "the rest of the row on black";

  // The same Picture is drawn again, so yellow left over from the block would show up at (0, 0).
  display.write_cell(1, 1, 'A', 14);
  picture.draw(display, output);
  EXPECT_EQ(pixel(picture, 0, 0), (Rgb{0, 0, 0})) << "drawn again in place: the block's pixel left of the A is paper";

  // Level 42 becomes 170. The register recolours the display's paper but must not reach the
  // output's row.
  display.set_palette_register(0, {0, 0, 42});
  // 0x1E keeps 0x0E, which is colour 14, the yellow set above. Text row 2 starts at y = 16.
  display.write_cell(2, 1, 0xDB, 0x1E);
  picture.draw(display, output);
  EXPECT_EQ(pixel(picture, 0, 0), (Rgb{0, 0, 170})) << "paper through colour register 0";
  EXPECT_EQ(pixel(picture, 0, 16), (Rgb{255, 255, 85})) << "a colour is its low four bits";
  EXPECT_EQ(pixel(picture, 12, 29 * 16 + 8), (Rgb{0, 0, 0})) << "the output's paper stays black";
}

// The screen reader's text: the rows with text as the screen's reading
// takes them, the output's lines over the bottom rows among them.
TEST(ScreenText, EachRowWithTextAsTheReadingTakesItTheOutputOverTheBottomRows) {
  platform::Display display{platform::AdapterSetup{}};
  display.set_mode12();
  const auto write = [&](int row, int column, std::string_view text, std::uint8_t colour) {
    for (const char byte : text) display.write_cell(row, column++, static_cast<std::uint8_t>(byte), colour);
  };
  write(1, 3, "Kysymys \x84", 12);  // ä
  write(6, 10, "1. Yksi", 12);
  write(7, 10, "2. Kaksi", 14);  // highlighted: the one answer in yellow
  write(8, 10, "3. Kolme", 12);
  write(30, 2, "x", 12);  // under the output: hidden by it
  OutputLines output;
  output.write("\xDB\xDB");

  // Each line holds the row's number, a letter and the text without its indent; empty rows are
  // left out. Row 7 gets H for its colour 14 where its neighbours in 12 get A. Bytes come out as
  // Unicode, 0x84 as U+00E4 and 0xDB as U+2588.
  EXPECT_EQ(platform::web::reading_text(platform::read_screen(platform::web::cells_shown(display, output))),
            "1 T Kysymys \u00E4\n6 A 1. Yksi\n7 H 2. Kaksi\n8 A 3. Kolme\n30 T \u2588\u2588\n");
}
