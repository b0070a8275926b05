#include "backends/terminal/presenter.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

#include "console/console.h"
#include "platform/cp437.h"
#include "tests/terminal/model_terminal.h"

namespace platform::terminal {
namespace {

using testing_support::ModelTerminal;

constexpr char kEnter[] = "\x1b[?1049h\x1b[?25l";
constexpr char kLeave[] = "\x1b[0m\x1b[?25h\x1b[?1049l";
constexpr char kClear[] = "\x1b[0m\x1b[H\x1b[2J";

TerminalTraits traits(ColourDepth depth) {
  TerminalTraits t;
  t.depth = depth;
  for (int byte = 0; byte < 256; ++byte) append_utf8(t.glyphs[static_cast<std::size_t>(byte)], kCp437Unicode[static_cast<std::size_t>(byte)]);
  t.clear = kClear;
  t.enter_canvas = kEnter;
  t.leave_canvas = kLeave;
  t.bell = "\a";
  t.cursor_address = "\x1b[%i%p1%d;%p2%dH";
  t.plain = "\x1b[0m";
  t.reversed = "\x1b[0;7m";
  t.resize_request = "\x1b[8;30;80t";
  return t;
}

// A display in the graphics mode with the quiz's palette, shown by a
// presenter on a model terminal.
struct Screen {
  explicit Screen(TerminalSize size, ColourDepth depth = ColourDepth::direct)
      : presenter(traits(depth), size), terminal(size.columns, size.rows) {
    display.attach(&presenter);
    display.set_mode12();
    for (int i = 0; i < 16; ++i) display.set_palette_register(i, console::kPalette16[static_cast<std::size_t>(i)]);
  }
  std::string show() {
    std::string frame = presenter.frame(display);
    terminal.feed(frame);
    return frame;
  }
  void write(int row, int column, std::string_view text, std::uint8_t colour) {
    for (const char c : text) display.write_cell(row, column++, static_cast<std::uint8_t>(c), colour);
  }

  Display display{AdapterSetup{}};
  Presenter presenter;
  ModelTerminal terminal;
};

// Every cell the terminal shows looks as the display model says; without
// colours, the highlighted answer's (its row's cells in its colour) reversed.
void expect_terminal_shows_display(const Screen& screen, TerminalSize size, ColourDepth depth) {
  const auto& cells = screen.display.graphics();
  const auto highlight = read_screen(cells).highlighted;
  for (int row = 1; row <= std::min(size.rows, kGraphicsRows); ++row) {
    for (int column = 1; column <= std::min(size.columns, kGraphicsColumns); ++column) {
      const Cell cell = cells[static_cast<std::size_t>((row - 1) * kGraphicsColumns + column - 1)];
      const auto& shown = screen.terminal.at(row, column);
      const bool blank = cell.byte == 0 || cell.byte == ' ' || cell.byte == 0xFF;
      SCOPED_TRACE(::testing::Message() << "row " << row << " column " << column);
      ASSERT_EQ(shown.glyph, blank ? " " : screen.presenter.traits().glyphs[cell.byte]);
      if (depth == ColourDepth::none) {
        ASSERT_EQ(shown.reverse, highlight && highlight->number_at.row == row && cell.color == highlight->colour);
        continue;
      }
      ASSERT_EQ(shown.background, "48;2;0;0;0");
      if (!blank) {
        ASSERT_EQ(shown.foreground, foreground_parameters(depth, to_rgb8(console::kPalette16[cell.color])));
      }
    }
  }
}

TEST(Presenter, EnteringTheCanvasShowsABlackScreenOnTheAlternateScreen) {
  Screen screen({80, 30});
  const auto frame = screen.show();
  EXPECT_TRUE(frame.starts_with(kEnter));
  EXPECT_TRUE(screen.terminal.alternate_screen);
  EXPECT_TRUE(screen.terminal.cursor_hidden);
  EXPECT_TRUE(screen.terminal.resize_requests.empty());
  expect_terminal_shows_display(screen, {80, 30}, ColourDepth::direct);
  EXPECT_EQ(screen.terminal.at(30, 80).background, "48;2;0;0;0");
}

TEST(Presenter, NothingIsSentWhileNothingChanges) {
  Screen screen({80, 30});
  screen.write(6, 10, "1. Juoksen", 14);
  screen.write(7, 10, "2. Ajan", 12);
  screen.show();
  // The answer menu draws itself again before every poll.
  for (int pass = 0; pass < 3; ++pass) {
    screen.write(6, 10, "1. Juoksen", 14);
    screen.write(7, 10, "2. Ajan", 12);
    EXPECT_EQ(screen.show(), "");
  }
}

TEST(Presenter, AMovedHighlightSendsOnlyTheTwoRowsItTouches) {
  Screen screen({80, 30});
  for (int n = 1; n <= 5; ++n) screen.write(5 + n, 10, std::to_string(n) + ". vastaus numero", n == 1 ? 14 : 12);
  screen.show();
  screen.write(6, 10, "1. vastaus numero", 12);
  screen.write(7, 10, "2. vastaus numero", 14);
  screen.terminal.rows_moved_to.clear();
  const auto frame = screen.show();
  // The cursor stood on row 6 already, on the highlight.
  EXPECT_EQ(screen.terminal.rows_moved_to, (std::set<int>{7}));
  // The blank between the words needs no new colour: it is written over, not moved past.
  EXPECT_EQ(frame.find("\x1b[6;13H"), std::string::npos);
  expect_terminal_shows_display(screen, {80, 30}, ColourDepth::direct);
}

// Where a screen reader finds it: on the highlighted answer's number, else
// after the screen's last character; a place outside the terminal is left.
TEST(Presenter, TheCursorIsParkedWhereTheScreenIsReadAfterEveryRedraw) {
  struct Case {
    const char* name;
    TerminalSize size;
    std::pair<int, int> cursor;
  };
  const Case cases[] = {
      {"on the highlight", {80, 30}, {8, 10}},
      {"a terminal too short for the highlight: where the drawing stopped", {80, 7}, {7, 80}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Screen screen(c.size);
    screen.write(1, 30, "Kysymys 1 / 10", 12);
    for (int n = 1; n <= 5; ++n) screen.write(5 + n, 10, std::to_string(n) + ". vastaus", n == 3 ? 14 : 12);
    screen.show();
    EXPECT_EQ(screen.terminal.cursor(), c.cursor);
  }
  Screen screen({80, 30});
  screen.write(1, 2, "No niin", 10);
  screen.write(3, 2, "Hahaa!!", 10);
  screen.show();
  EXPECT_EQ(screen.terminal.cursor(), (std::pair{3, 9}));
  screen.write(3, 9, "!", 10);
  screen.show();
  EXPECT_EQ(screen.terminal.cursor(), (std::pair{3, 10}));
}

TEST(Presenter, WhatTheTerminalShowsFollowsTheModelThroughAnyChanges) {
  const TerminalSize sizes[] = {{80, 30}, {120, 40}, {40, 11}, {79, 29}, {81, 31}};
  for (const auto depth : {ColourDepth::direct, ColourDepth::none}) {
    for (const auto size : sizes) {
      SCOPED_TRACE(::testing::Message() << size.columns << "x" << size.rows << " depth " << static_cast<int>(depth));
      Screen screen(size, depth);
      std::mt19937 random(12345);
      auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
      const std::uint8_t bytes[] = {0, ' ', 0xFF, 'A', 'z', 0x84, 0x94, 0x01, 0xDB, '?'};
      for (int step = 0; step < 400; ++step) {
        const int what = pick(0, 99);
        if (what < 2) {
          screen.display.scroll_up(1, 29, Cell{});
        } else if (what < 3) {
          screen.display.fill_rows(pick(1, 30), 30, Cell{});
        } else if (what < 15) {
          // An answer of a menu, highlighted or not.
          const int number = pick(1, 5);
          const std::string answer = std::to_string(number) + ". vastaus";
          screen.display.write_text(5 + number, 10, answer, static_cast<std::uint8_t>(pick(0, 2) == 0 ? 14 : 12));
        } else {
          const int row = pick(1, 30);
          const int length = pick(1, 20);
          const std::uint8_t colour = static_cast<std::uint8_t>(pick(0, 3) == 0 ? pick(0, 15) : 10 + 2 * pick(0, 2));
          for (int column = pick(1, 80), n = 0; n < length && column <= 80; ++column, ++n) {
            screen.display.write_cell(row, column, bytes[pick(0, 9)], colour);
          }
        }
        if (pick(0, 3) == 0) screen.show();
      }
      screen.show();
      expect_terminal_shows_display(screen, size, depth);
      EXPECT_EQ(screen.terminal.controls, 0);
      EXPECT_EQ(screen.terminal.scrolls, 0);
    }
  }
}

TEST(Presenter, ASmallTerminalShowsTheTopLeftAsksToGrowAndIsRedrawnWhenItDoes) {
  Screen screen({40, 11});
  screen.write(3, 30, "leveä teksti yli reunan", 10);
  screen.write(20, 1, "piilossa", 10);
  screen.show();
  EXPECT_EQ(screen.terminal.resize_requests, (std::vector<ModelTerminal::Size>{{80, 30}}));
  EXPECT_LE(*screen.terminal.rows_moved_to.rbegin(), 11);
  EXPECT_EQ(screen.terminal.scrolls, 0);

  screen.presenter.resized({80, 30});
  screen.terminal = ModelTerminal(80, 30);  // a grown terminal keeps nothing we can count on
  screen.terminal.feed(kEnter);
  screen.show();
  expect_terminal_shows_display(screen, {80, 30}, ColourDepth::direct);
}

TEST(Presenter, WithoutColourOnlyTheHighlightedAnswerIsToldApartInReverseVideo) {
  Screen screen({80, 30}, ColourDepth::none);
  screen.write(1, 30, "Kysymys", 14);  // its colour, but no answer
  screen.write(6, 10, "1. eka", 14);
  screen.write(7, 10, "2. toka", 12);
  screen.write(8, 10, "3. kolmas", 12);
  screen.show();
  EXPECT_TRUE(screen.terminal.at(6, 10).reverse);
  EXPECT_TRUE(screen.terminal.at(6, 12).reverse);  // the blank inside the highlight too
  EXPECT_FALSE(screen.terminal.at(6, 16).reverse);  // not the row beyond it
  EXPECT_FALSE(screen.terminal.at(7, 10).reverse);
  EXPECT_FALSE(screen.terminal.at(1, 30).reverse);
  screen.write(1, 30, "Kysymys", 10);
  EXPECT_EQ(screen.show(), "");  // another colour looks the same without colours
  screen.write(6, 10, "1. eka", 12);
  screen.write(7, 10, "2. toka", 14);
  screen.show();
  EXPECT_FALSE(screen.terminal.at(6, 10).reverse);
  EXPECT_TRUE(screen.terminal.at(7, 10).reverse);
}

TEST(Presenter, ATerminalThatIsNotAnsiGetsOnlyItsOwnStrings) {
  TerminalTraits vt52 = traits(ColourDepth::none);
  vt52.clear = "\x1bH\x1bJ";
  vt52.enter_canvas = vt52.leave_canvas = vt52.plain = vt52.reversed = vt52.resize_request = "";
  vt52.cursor_address = "\x1bY%p1%' '%+%c%p2%' '%+%c";
  Display display{AdapterSetup{}};
  Presenter presenter(std::move(vt52), {40, 11});
  display.attach(&presenter);
  display.set_mode12();
  const auto first = presenter.frame(display);
  EXPECT_TRUE(first.starts_with("\x1bH\x1bJ\x1bY  ")) << first;  // cleared, then row 1 from column 1
  EXPECT_EQ(first.find("\x1b["), std::string::npos) << first;
  // Row 6, column 10, each counted from 0 plus 32; a short gap is written over.
  display.write_cell(6, 10, '1', 12);
  display.write_cell(6, 12, 'x', 12);
  EXPECT_EQ(presenter.frame(display), "\x1bY%)1 x");
}

TEST(Presenter, TheCanvasIsEnteredBeforeTheFirstClearAndLeftOnTheWayOut) {
  Display display{AdapterSetup{}};
  Presenter presenter(traits(ColourDepth::direct), {80, 30});
  display.attach(&presenter);
  EXPECT_EQ(presenter.set_aside(), "");  // nothing shown yet: nothing to give back
  EXPECT_FALSE(presenter.on_canvas());

  // The start-up clear happens on the program's own screen, never on the user's.
  display.fill_rows(1, 25, Cell{' ', 7});
  EXPECT_EQ(presenter.frame(display), std::string(kEnter) + kClear);
  EXPECT_TRUE(presenter.on_canvas());
  display.write_cell(1, 1, 'x', 7);
  EXPECT_EQ(presenter.frame(display), "");  // the text modes are not drawn

  display.set_mode12();
  EXPECT_TRUE(presenter.frame(display).starts_with(kClear));  // drawn in full, on the canvas already shown
  EXPECT_EQ(presenter.set_aside(), kLeave);

  presenter.taken_over_again();  // continued after a stop
  EXPECT_TRUE(presenter.frame(display).starts_with(std::string(kEnter) + kClear));

  display.set_text_mode(bios_mode::kText80, 25);  // the display given back
  EXPECT_EQ(presenter.frame(display), "");
  EXPECT_EQ(presenter.set_aside(), kLeave);
  EXPECT_EQ(presenter.set_aside(), "");
}

}  // namespace
}  // namespace platform::terminal
