// The 640 x 480 picture of the graphics screen, drawn by the console on the
// simulated machine: glyphs in their cells, the palette's exact colours,
// rewrites and scrolling.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/pixels/font.h"
#include "platform/pixels/surface.h"
#include "tests/sim_run.h"

using namespace testing_support;
using platform::pixels::kHeight;
using platform::pixels::kWidth;
using platform::pixels::Surface;

namespace {

// A cell as it should look: '#' for a pixel in `ink`, '.' for colour 0.
using CellPicture = std::vector<std::string>;

// Sixteen lines of eight characters, the top one first: the form cell_picture returns, so the two
// can be compared directly.
const CellPicture kA = {
    "........", "........", "...#....", "..###...", ".##.##..", "##...##.", "##...##.", "#######.",
    "##...##.", "##...##.", "##...##.", "##...##.", "........", "........", "........", "........",
};
// The picture of byte 0x84, which is this letter in code page 437.
const CellPicture kADiaeresis = {
    "........", "........", ".##.##..", ".##.##..", "........", ".####...", "....##..", ".#####..",
    "##..##..", "##..##..", "##..##..", ".###.##.", "........", "........", "........", "........",
};
// Byte 0xBA, the double vertical line: two strokes, not the single one that
// some fonts put under its character.
const CellPicture kDoubleVertical = {
    "..##.##.", "..##.##.", "..##.##.", "..##.##.", "..##.##.", "..##.##.", "..##.##.", "..##.##.",
    "..##.##.", "..##.##.", "..##.##.", "..##.##.", "..##.##.", "..##.##.", "..##.##.", "..##.##.",
};
// Byte 0x10, the right-pointing pointer: a solid triangle.
const CellPicture kPointerRight = {
    "........", "#.......", "##......", "###.....", "####....", "#####...", "######..", "#####...",
    "####....", "###.....", "##......", "#.......", "........", "........", "........", "........",
};

// What the cell at row r, column c shows, as a picture of `ink`.
CellPicture cell_picture(const Surface& surface, int row, int column, std::uint8_t ink) {
  CellPicture picture;
  // Rows and columns count from 1 and pixels from 0: row 2, column 3 covers y 16 to 31 and x 16 to
  // 23.
  for (int y = 16 * (row - 1); y < 16 * row; ++y) {
    std::string line;
    for (int x = 8 * (column - 1); x < 8 * column; ++x) {
      const auto pixel = surface.at(x, y);
      // A pixel in a third colour becomes '?', which no expected picture contains, so a wrong
      // colour fails as surely as a wrong shape. The ink must not be 0, or the background would
      // count as ink.
      line += pixel == ink ? '#' : pixel == 0 ? '.' : '?';
    }
    picture.push_back(line);
  }
  return picture;
}

// Counts what a glyph has spilled into other cells. For row 30, column 80 the cell left out is x
// 632 to 639, y 464 to 479, the last corner of the picture.
int pixels_not_black_outside(const Surface& surface, int row, int column) {
  int count = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const bool inside = x / 8 == column - 1 && y / 16 == row - 1;
      if (!inside && surface.at(x, y) != 0) ++count;
    }
  }
  return count;
}

// Texts drawn through the console as the quiz draws them.
struct Drawing {
  std::string text;
  // Row and column count from 1, as console::locate takes them.
  int row = 1, column = 1, colour = 15;
};
enum class ScrollAtTheEnd : bool { no, yes };

// Runs a whole program on a fresh simulated machine and renders its display only after the end, so
// the tests rely on the drawn picture outlasting the end steps.
Surface rendered(const std::vector<Drawing>& drawings, ScrollAtTheEnd scroll = ScrollAtTheEnd::no) {
  SimMachine sim(SimSetup{});
  const auto status = run_routine(sim, [&] {
    console::clear_screen();
    console::set_screen_mode(12);
    for (const auto& d : drawings) {
      console::set_color(d.colour);
      console::locate(d.row, d.column);
      // No line end here: one printed on row 29 scrolls the picture, and only the step below may
      // do that.
      console::print_text(d.text, console::LineEnd::none);
    }
    if (scroll == ScrollAtTheEnd::yes) {
      console::locate(29, 1);
      console::print_text("", console::LineEnd::yes);
    }
    console::end_program();
  });
  // A console call that fails would end the run with another status, so this tells a broken
  // drawing program from a wrong picture.
  EXPECT_EQ(status, platform::kExitOrderly);
  return platform::pixels::render(sim.display());
}

}  // namespace

TEST(Glyphs, EachByteIsDrawnInItsCellInTheTextColour) {
  struct Case {
    const char* name;
    std::uint8_t byte;
    int row, column, colour;
    // A reference, so a row must name a picture that outlives the table, as the constants above
    // do.
    const CellPicture& picture;
  } cases[] = {
      {"A, top left", 'A', 1, 1, 14, kA},
      {"A, bottom right", 'A', 30, 80, 10, kA},
      {"a with diaeresis", 0x84, 2, 3, 12, kADiaeresis},
      {"double vertical line", 0xBA, 17, 41, 15, kDoubleVertical},
      {"pointer", 0x10, 5, 9, 1, kPointerRight},
  };
  // The first check fixes shape and colour inside the cell, the second that nothing was drawn
  // elsewhere. The two A rows take opposite corners of the 30 by 80 cells, where a slip in the
  // offsets would show.
  for (const auto& c : cases) {
    const auto surface = rendered({{std::string(1, static_cast<char>(c.byte)), c.row, c.column, c.colour}});
    EXPECT_EQ(cell_picture(surface, c.row, c.column, static_cast<std::uint8_t>(c.colour)), c.picture) << c.name;
    EXPECT_EQ(pixels_not_black_outside(surface, c.row, c.column), 0) << c.name;
  }
}

TEST(Glyphs, NulSpaceAndNoBreakSpaceAreBlankAndEveryOtherByteHasInk) {
  for (int byte = 0; byte < 256; ++byte) {
    int ink = 0;
    // Counts the glyph's pixel lines that have any bit set. Comparing ink == 0 with blank below
    // works both ways: a blank byte with ink fails, and so does any other byte without it.
    for (const auto line : platform::pixels::kFont8x16[static_cast<std::size_t>(byte)]) ink += line != 0;
    const bool blank = byte == 0 || byte == ' ' || byte == 0xFF;
    EXPECT_EQ(ink == 0, blank) << "byte " << byte;
  }
}

TEST(Colours, TheGraphicsModeShowsThePaletteIn8BitValues) {
  const auto surface = rendered({});
  // Registers 8 to 15 are 0 to 7 with 85 added to each component, except that 6 is brown: its
  // green is 85, where the yellow of 14 less 85 would give 170.
  const platform::pixels::Colours expected = {{
      {0, 0, 0}, {0, 0, 170}, {0, 170, 0}, {0, 170, 170},
      {170, 0, 0}, {170, 0, 170}, {170, 85, 0}, {170, 170, 170},
      {85, 85, 85}, {85, 85, 255}, {85, 255, 85}, {85, 255, 255},
      {255, 85, 85}, {255, 85, 255}, {255, 255, 85}, {255, 255, 255},
  }};
  EXPECT_EQ(surface.colours, expected);
}

TEST(Rewrites, TextWrittenOverInAnotherColourLeavesNoTrace) {
  // W has ink where I has none: after the rewrite only I, and only colour 10.
  const auto rewritten = rendered({{"WWW", 4, 10, 12}, {"II", 4, 10, 10}});
  // The second text covers only two of the three letters, so the W in column 12 must stay in
  // colour 12.
  const auto fresh = rendered({{"II", 4, 10, 10}, {"W", 4, 12, 12}});
  EXPECT_EQ(rewritten.pixels, fresh.pixels);
  for (int column = 10; column <= 11; ++column) {
    // With 10 as the ink, a pixel left over in colour 12 would come out as '?'.
    EXPECT_EQ(cell_picture(rewritten, 4, column, 10), cell_picture(fresh, 4, column, 10));
  }
}

TEST(Scrolling, RowsMoveUpBy16PixelLinesAndRow30StaysPut) {
  std::vector<Drawing> rows;
  for (int row = 1; row <= 30; ++row) {
    // Each row gets its own character, from A on row 1 to ^ on row 30, at its own column, so a row
    // moved to the wrong place is noticed. The colour runs through 1 to 15 and is never 0, which
    // would be invisible: row 14 gets 15, row 15 gets 1.
    rows.push_back({std::string(1, static_cast<char>('A' + row - 1)) + "#%", row, row, row % 15 + 1});
  }
  const auto before = rendered(rows);
  const auto after = rendered(rows, ScrollAtTheEnd::yes);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const int row = y / 16 + 1;
      // Rows 1 to 28 show what stood 16 pixel lines lower: y 447, the last line of row 28, takes y
      // 463, the last of row 29. Row 29 is emptied, and row 30 takes no part.
      const auto expected = row <= 28 ? before.at(x, y + 16) : row == 29 ? 0 : before.at(x, y);
      // Stops at the first wrong pixel; a check that went on could report up to 307200 of them.
      ASSERT_EQ(after.at(x, y), expected) << "x " << x << ", y " << y;
    }
  }
}
