// Text placement on the graphics screen: the fit rule, the pending wrap,
// scrolling, the control bytes and the errors of the screen operations.
#include <gtest/gtest.h>

#include "console/internal.h"
#include "tests/sim_run.h"

using namespace testing_support;
using console::LineEnd;
using console::Text;

namespace {

struct Position {
  int row, column;
  bool operator==(const Position&) const = default;
};

// Lets GoogleTest print a readable position when a comparison fails.
std::ostream& operator<<(std::ostream& out, const Position& p) {
  return out << "(" << p.row << ", " << p.column << ")";
}

// Where the single '@' of the screen stands.
std::optional<Position> find_marker(const platform::Display& display) {
  // Searches from the top left and returns the first '@', so a drawing must not write another one.
  for (int row = 1; row <= platform::kGraphicsRows; ++row) {
    for (int column = 1; column <= platform::kGraphicsColumns; ++column) {
      if (cell_at(display, row, column).byte == '@') return Position{row, column};
    }
  }
  return std::nullopt;
}

void enter_graphics_mode() {
  console::clear_screen();
  console::set_screen_mode(12);
}

// Runs the drawing on a fresh machine; the screen is then read as it stands.
struct Drawn {
  SimMachine sim{SimSetup{}};
  std::optional<int> status;
  // The drawing runs to its end before the constructor returns, so lambdas may capture the test's
  // locals by reference. If a console call fails, end_program is not reached and the status is
  // kExitError instead of kExitOrderly.
  explicit Drawn(std::function<void()> draw) {
    status = run_routine(sim, [&] {
      enter_graphics_mode();
      draw();
      console::end_program();
    });
  }
  const platform::Display& display() const { return sim.display(); }
};

// Where the next character goes after the drawing: shown by writing '@'.
Position cursor_after(std::function<void()> draw) {
  Drawn drawn([&] {
    draw();
    // Writing the marker also carries out a pending wrap: after a text that fills column 80 of row
    // 9, the '@' appears at row 10, column 1.
    console::print_text("@", LineEnd::none);
  });
  // Rows and columns start at 1, so (0, 0) equals no expected position and a missing marker fails
  // the test.
  return find_marker(drawn.display()).value_or(Position{0, 0});
}

// A count of 0 gives an empty text, which the fit rule's case of length 1 relies on.
Text repeated(char c, std::size_t n) { return Text(n, c); }

}  // namespace

TEST(FitRule, TextThatDoesNotFitTheRestOfTheRowStartsOnTheNext) {
  struct Case {
    int column;
    // The length counts the '@' as well, so it must be at least 1; with 0, the subtraction below
    // would wrap around to a huge count.
    std::size_t length;
    Position first_character;
  } cases[] = {
      {13, 68, {5, 13}},  // the longest answer after its prefix: ends exactly in column 80
      {13, 69, {6, 1}},   // one byte more does not fit
      {78, 3, {5, 78}},
      {78, 4, {6, 1}},
      {80, 1, {5, 80}},
      {1, 100, {5, 1}},   // from column 1 nothing moves first, however long
  };
  // A text fits when column + length - 1 is at most 80: 13 + 68 - 1 = 80 stays on row 5, while 69
  // bytes would need column 81, so the whole text starts on row 6.
  for (const auto& c : cases) {
    Drawn drawn([&] {
      console::locate(5, c.column);
      console::print_text(std::string("@").append(repeated('x', c.length - 1)), LineEnd::none);
    });
    EXPECT_EQ(find_marker(drawn.display()), c.first_character) << "column " << c.column << ", length " << c.length;
  }
}

TEST(FitRule, LongTextWrapsAfterEveryEightyBytes) {
  Drawn drawn([] {
    console::locate(2, 1);
    // The 161 bytes start in column 1, where the fit rule moves nothing, so they fill rows 2 and 3
    // and leave one byte for row 4.
    console::print_text(repeated('a', 80) + repeated('b', 80) + "c", LineEnd::none);
  });
  EXPECT_EQ(row_text(drawn.display(), 2), repeated('a', 80));
  EXPECT_EQ(row_text(drawn.display(), 3), repeated('b', 80));
  EXPECT_EQ(row_text(drawn.display(), 4), "c");
}

TEST(PendingWrap, ALineEndAfterColumnEightyMovesDownExactlyOneRow) {
  EXPECT_EQ(cursor_after([] {
              console::locate(9, 10);
              // 71 bytes from column 10 end exactly in column 80. The line end uses up the pending
              // wrap instead of adding to it, so the cursor is on row 10, not 11.
              console::print_text(repeated('x', 71), LineEnd::yes);
            }),
            (Position{10, 1}));
  // The wrap stays pending until the next character: the cursor is not moved by itself.
  EXPECT_EQ(cursor_after([] {
              console::locate(9, 71);
              console::print_text(repeated('x', 10), LineEnd::none);
            }),
            (Position{10, 1}));
}

TEST(PendingWrap, AnEmptyTextChangesNothingWithoutALineEndAndAdvancesWithOne) {
  EXPECT_EQ(cursor_after([] {
              console::locate(3, 7);
              console::print_text("", LineEnd::none);
            }),
            (Position{3, 7}));
  EXPECT_EQ(cursor_after([] {
              console::locate(3, 71);
              // Ten bytes from column 71 fill the row to column 80 and leave a wrap pending. The
              // first empty text must not carry it out, or the line end after it would reach row 5
              // instead of row 4.
              console::print_text(repeated('x', 10), LineEnd::none);
              console::print_text("", LineEnd::none);  // the wrap is still pending afterwards
              console::print_text("", LineEnd::yes);
            }),
            (Position{4, 1}));
  EXPECT_EQ(cursor_after([] {
              console::locate(3, 7);
              console::print_text("", LineEnd::yes);
            }),
            (Position{4, 1}));
}

TEST(Scrolling, ALineEndOnTheLastWindowRowScrollsRowsOneToTwentyNine) {
  // Row 30 lies outside the scrolling window, yet a line end there has the same result as on row
  // 29: rows 1 to 29 scroll and the cursor goes to the start of row 29.
  for (const int last_row : {29, 30}) {
    Drawn drawn([&] {
      for (int row = 1; row <= 30; ++row) {
        console::locate(row, 1);
        console::print_text("row " + std::to_string(row), LineEnd::none);
      }
      console::locate(last_row, 20);
      console::print_text("", LineEnd::yes);
      console::print_text("@", LineEnd::none);
    });
    const auto& display = drawn.display();
    SCOPED_TRACE(last_row);
    EXPECT_EQ(row_text(display, 1), "row 2");
    EXPECT_EQ(row_text(display, 28), "row 29");
    EXPECT_EQ(row_text(display, 29), "@");  // the new row is blank, the cursor at its start
    // Still in place, so the scroll left row 30 alone.
    EXPECT_EQ(row_text(display, 30), "row 30");
  }
}

TEST(ControlBytes, MoveTheCursorOrActInsteadOfShowingAGlyph) {
  struct Case {
    const char* name;
    Position from;
    Text text;
    // Where the next character lands, not where the cursor rests: a tab from column 75 reaches the
    // stop at column 81, leaves a wrap pending and therefore counts as row 6, column 1. Tab stops
    // are 8 columns apart, at 1, 9, 17 and so on.
    Position cursor;
  } cases[] = {
      {"bell draws nothing", {5, 5}, "\a", {5, 5}},
      {"tab from column 1", {5, 1}, "\t", {5, 9}},
      {"tab writes at least one space", {5, 8}, "\t", {5, 9}},
      {"tab to column 81 leaves a pending wrap", {5, 75}, "\t", {6, 1}},
      {"line feed", {5, 5}, "\n", {6, 1}},
      {"carriage return is a line advance too", {5, 5}, "\r", {6, 1}},
      {"11 homes the cursor", {5, 5}, "\x0b", {1, 1}},
      {"28 moves right", {5, 5}, "\x1c", {5, 6}},
      {"28 from column 80 to the next row", {5, 80}, "\x1c", {6, 1}},
      {"28 stays in column 80 on row 29", {29, 80}, "\x1c", {29, 80}},
      {"28 stays in column 80 on row 30", {30, 80}, "\x1c", {30, 80}},
      {"29 moves left", {5, 5}, "\x1d", {5, 4}},
      {"29 from column 1 to the row above", {5, 1}, "\x1d", {4, 80}},
      {"29 stays in column 1 on row 1", {1, 1}, "\x1d", {1, 1}},
      {"29 stays in column 1 on row 30", {30, 1}, "\x1d", {30, 1}},
      {"30 moves up", {5, 5}, "\x1e", {4, 5}},
      {"30 stays on row 1", {1, 5}, "\x1e", {1, 5}},
      {"30 does nothing on row 30", {30, 5}, "\x1e", {30, 5}},
      {"31 moves down", {5, 5}, "\x1f", {6, 5}},
      {"31 stays on row 29", {29, 5}, "\x1f", {29, 5}},
      {"backspace is drawn and moves right", {5, 5}, "\b", {5, 6}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cursor_after([&] {
                console::locate(c.from.row, c.from.column);
                // The moves keep to the window of rows 1 to 29: right and down stop on row 29,
                // left and up on row 1. From row 30, up does nothing, and left and right do not
                // leave the row at its ends.
                console::print_text(c.text, LineEnd::none);
              }),
              c.cursor)
        << c.name;
  }
}

TEST(ControlBytes, TabSpacesAndDrawnControlBytesAreOrdinaryCells) {
  Drawn drawn([] {
    console::set_color(10);
    console::locate(2, 1);
    // The tab fills columns 1 to 8, A follows in column 9, the bell takes no cell, and the
    // backspace, B, byte 1 and byte 27 take columns 10 to 13.
    console::print_text("\tA\x07\bB\x01\x1b", LineEnd::none);
  });
  const auto& display = drawn.display();
  for (int column = 1; column <= 8; ++column) {
    // The tab writes real spaces in the current colour; it does not just skip over the cells.
    EXPECT_EQ(cell_at(display, 2, column), (platform::Cell{' ', 10})) << column;
  }
  EXPECT_EQ(row_text(display, 2), "        A\bB\x01\x1b");
}

TEST(ControlBytes, FormFeedBlanksTheScreenAndHomesTheCursor) {
  Drawn drawn([] {
    console::locate(10, 10);
    console::print_text("old text", LineEnd::none);
    // The '@' is in the same text as the form feed, so the clearing and homing take effect before
    // the rest of that text is drawn.
    console::print_text("\x0c@", LineEnd::none);
  });
  EXPECT_EQ(row_text(drawn.display(), 10), "");
  EXPECT_EQ(find_marker(drawn.display()), (Position{1, 1}));
}

TEST(Colours, RewritingInAnotherColourLeavesOnlyTheNewColour) {
  Drawn drawn([] {
    console::set_color(12);
    console::locate(6, 10);
    console::print_text("1. long answer", LineEnd::none);
    console::set_color(14);
    console::locate(6, 10);
    console::print_text("1. new", LineEnd::none);
  });
  // The second text covers only the first 6 of 14 cells, so "g answer" remains from the first, in
  // its old colour 12.
  EXPECT_EQ(row_text(drawn.display(), 6), "         1. newg answer");
  EXPECT_EQ(row_colours(drawn.display(), 6), "........." "EEEEEE" "CCCCCCCC");
}

// A viewer redraws only on a change: the menu drawn again as it stands is none.
TEST(Colours, RewritingTheSameTextChangesNothingAndAnotherColourDoes) {
  std::vector<std::uint64_t> revisions;
  Drawn drawn([&] {
    const auto menu_row = [&](int colour) {
      console::set_color(colour);
      console::locate(6, 10);
      console::print_text("1. vastaus", LineEnd::yes);
      // Taken after each drawing, so the three values show whether setting the colour, moving the
      // cursor or writing the text counted as a change.
      revisions.push_back(console::internal::machine().display.revision());
    };
    menu_row(12);
    menu_row(12);
    menu_row(14);
  });
  ASSERT_EQ(revisions.size(), 3u);
  EXPECT_EQ(revisions[1], revisions[0]);
  // Only growth is required, because one rewritten row may count as more than one change.
  EXPECT_GT(revisions[2], revisions[1]);
}

TEST(Colours, EnteringTheModeGivesWhiteAndClearingKeepsTheColour) {
  Drawn drawn([] {
    console::print_text("w", LineEnd::none);
    console::set_color(10);
    console::clear_screen();
    console::print_text("g", LineEnd::none);
  });
  // The 'w' had moved the cursor to column 2, so a 'g' in column 1 shows that clearing also homes
  // the cursor.
  EXPECT_EQ(cell_at(drawn.display(), 1, 1), (platform::Cell{'g', 10}));
  EXPECT_EQ(row_text(drawn.display(), 1), "g");
}

TEST(Modes, EnteringTheGraphicsModeLoadsThePaletteAndASecondCallChangesNothing) {
  Drawn drawn([] {
    console::set_color(9);
    console::locate(4, 4);
    console::print_text("kept", LineEnd::none);
    console::set_screen_mode(12);
    // "kept" fills columns 4 to 7. The marker lands in column 8 in colour 9 only if the second
    // call left the cursor and the colour alone as well as the text.
    console::print_text("@", LineEnd::none);
  });
  EXPECT_EQ(row_text(drawn.display(), 4), "   kept@");
  EXPECT_EQ(cell_at(drawn.display(), 4, 8).color, 9);
  EXPECT_EQ(drawn.display().palette(), console::kPalette16);
}

TEST(Errors, BadColoursRowsColumnsAndModesEndWithIllegalFunctionCall) {
  struct Case {
    const char* name;
    std::function<void()> call;
  } cases[] = {
      {"colour 16", [] { console::set_color(16); }},
      {"colour -1", [] { console::set_color(-1); }},
      {"row 31", [] { console::locate(31, 1); }},
      {"row 0", [] { console::locate(0, 1); }},
      {"column 0", [] { console::locate(1, 0); }},
      {"column 81", [] { console::locate(1, 81); }},
      {"mode 13", [] { console::set_screen_mode(13); }},
  };
  for (const auto& c : cases) {
    SimSetup setup;
    // With the output redirected, the error message can be read from sim.output() instead of from
    // the screen.
    setup.output_redirected = true;
    SimMachine sim(setup);
    const auto status = run_routine(sim, [&] {
      enter_graphics_mode();
      console::locate(7, 7);
      console::set_color(3);
      c.call();
      console::print_text("@", LineEnd::none);  // never reached
      console::end_program();
    });
    EXPECT_EQ(status, platform::kExitError) << c.name;
    // Only the beginning is compared, so the address itself may be anything.
    EXPECT_TRUE(sim.output().starts_with("\r\nIllegal function call in module quiz     at address ")) << c.name;
    // No marker on the screen shows that the bad call ended the routine rather than being ignored.
    EXPECT_FALSE(find_marker(sim.display())) << c.name;
  }
}

TEST(Errors, TheLastValidColourAndCellAreAccepted) {
  Drawn drawn([] {
    console::set_color(15);
    console::set_color(0);
    console::set_color(15);
    console::locate(30, 80);
    console::print_text("@", LineEnd::none);
  });
  EXPECT_EQ(drawn.status, platform::kExitOrderly);
  // Writing the very last cell leaves a wrap pending but scrolls nothing, so the marker stays at
  // row 30, column 80.
  EXPECT_EQ(cell_at(drawn.display(), 30, 80), (platform::Cell{'@', 15}));
}
