// The line display's presenter: what each frame writes as the screen changes.
#include "backends/lines/line_presenter.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/cp437.h"

namespace platform::lines {
namespace {

// The table the presenter writes from: the index is the code page 437 byte and the value its
// character in UTF-8, so \x84 on the screen comes out as ä below.
std::array<std::string, 256> utf8_glyphs() {
  std::array<std::string, 256> glyphs;
  for (std::size_t byte = 0; byte < 256; ++byte) append_utf8(glyphs[byte], kCp437Unicode[byte]);
  return glyphs;
}

// A display and the presenter that reads it, kept together because what a frame writes depends on
// the frames before it. The constructor sets the graphics mode, as nothing is read in the text
// modes.
struct Lines {
  Lines() { display.set_mode12(); }
  void write(int row, int column, std::string_view text, std::uint8_t colour) {
    display.write_text(row, column, text, colour);
  }
  void menu(int highlighted) {
    for (int n = 1; n <= 3; ++n) {
      write(5 + n, 10, std::to_string(n) + ". vastaus", static_cast<std::uint8_t>(n == highlighted ? 14 : 12));
    }
  }
  Display display{AdapterSetup{}};
  LinePresenter presenter{utf8_glyphs(), "Highlighted: "};
};

// Each line is ended only when the next one comes, so that the cursor stands
// at the end of the last line written: the line a braille display shows.
TEST(LinePresenter, EachNewScreenOnceAndEachNewHighlightOnALineOfItsOwn) {
  // All steps share this one pair and run in table order: each expected text holds only after the
  // steps before it, so a step added, moved or removed can change what the later ones should
  // write.
  Lines lines;
  struct Step {
    const char* name;
    std::function<std::string(Lines&)> written;  // the change, and what it writes
    std::string expected;
  };
  const auto frame = [](Lines& l) { return l.presenter.frame(l.display); };
  const Step steps[] = {
      {"a blank screen: nothing to read", frame, ""},
      {"text, its indentation dropped, an empty row between as one empty line",
       [&](Lines& l) {
         l.write(1, 2, "No niin T\x84m\x84", 10);
         l.write(3, 2, "Hahaa", 10);
         l.write(4, 2, "!!", 10);
         return frame(l);
       },
       "\nNo niin Tämä\n\nHahaa\n!!"},
      {"drawn again as it stands", [&](Lines& l) { l.write(3, 2, "Hahaa", 10); return frame(l); }, ""},
      {"a new screen with a menu, then its highlight",
       [&](Lines& l) {
         // Clearing the rows first makes this a new screen. Of the two newlines expected, the
         // first ends the line "!!" and the second is the empty line before a screen.
         l.display.fill_rows(1, 30, Cell{});
         l.write(1, 30, "Kysymys 1  / 10", 12);
         l.menu(1);
         return frame(l);
       },
       "\n\nKysymys 1  / 10\n\n1. vastaus\n2. vastaus\n3. vastaus\nHighlighted: 1. vastaus"},
      {"the menu drawn again", [&](Lines& l) { l.menu(1); return frame(l); }, ""},
      {"the highlight moved", [&](Lines& l) { l.menu(3); return frame(l); }, "\nHighlighted: 3. vastaus"},
      {"moved away and back between frames", [&](Lines& l) { l.menu(2); l.menu(3); return frame(l); }, ""},
      {"the next screen, the same answer highlighted: said again",
       [&](Lines& l) {
         l.write(1, 30, "Kysymys 2  / 10", 12);
         return frame(l);
       },
       "\n\nKysymys 2  / 10\n\n1. vastaus\n2. vastaus\n3. vastaus\nHighlighted: 3. vastaus"},
      {"given back (a stop): the last line ended", [](Lines& l) { return l.presenter.set_aside(); }, "\n"},
      {"given back again: nothing more to end", [](Lines& l) { return l.presenter.set_aside(); }, ""},
      {"taken over again (a continue): the screen written again",
       [&](Lines& l) {
         // One newline fewer than for the screen before: giving the display back has already ended
         // the last line.
         l.presenter.taken_over_again();
         return frame(l);
       },
       "\nKysymys 2  / 10\n\n1. vastaus\n2. vastaus\n3. vastaus\nHighlighted: 3. vastaus"},
      {"after others wrote: the next line on a line of its own",
       [&](Lines& l) {
         l.presenter.terminal_written_to();
         l.menu(2);
         return frame(l);
       },
       "\nHighlighted: 2. vastaus"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    EXPECT_EQ(step.written(lines), step.expected);
  }
}

TEST(LinePresenter, AMarkerWithControlBytesIsWrittenWithout) {
  Lines lines;
  // A second presenter on the same display, with no frame before. ESC, BEL and the carriage return
  // are dropped, while the printable [2J stays and shows as plain text without its ESC.
  LinePresenter presenter{utf8_glyphs(), "\x1b[2J\aValittuna:\r "};
  lines.menu(2);
  EXPECT_EQ(presenter.frame(lines.display), "\n1. vastaus\n2. vastaus\n3. vastaus\n[2JValittuna: 2. vastaus");
}

TEST(LinePresenter, TheTextModesAreNotRead) {
  Lines lines;
  lines.display.set_text_mode(bios_mode::kText80, 25);
  // A written cell, so that the empty result comes from the mode and not from a blank screen.
  lines.display.write_cell(1, 1, 'A', 7);
  EXPECT_EQ(lines.presenter.frame(lines.display), "");
}

}  // namespace
}  // namespace platform::lines
