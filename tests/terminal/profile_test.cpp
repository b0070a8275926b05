// What the terminal is sent, as its terminfo entry and the environment make
// it: ANSI control sequences only to a terminal that takes them, every other
// one placed and highlighted by its entry's own strings.
#include "backends/terminal/profile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "backends/terminal/terminfo.h"
#include "tests/terminal/model_terminal.h"
#include "tests/terminal/scoped_variable.h"

namespace platform::terminal {
namespace {

using testing_support::ModelTerminal;
using testing_support::ScopedVariable;

TerminalProfile profile_of(const char* term, const char* colorterm) {
  const ScopedVariable terminfo("TERMINFO", QUIZ_TEST_TERMINFO);
  const ScopedVariable term_variable("TERM", term);
  const ScopedVariable colour_term("COLORTERM", colorterm);
  const ScopedVariable no_color("NO_COLOR", nullptr);
  return read_profile(STDERR_FILENO);
}

TEST(TerminalProfile, ControlSequencesComeFromWhatTheTerminalTakes) {
  struct Case {
    const char* term;
    const char* colorterm;
    ColourDepth depth;
    const char* move_to_row_5_column_10;
    const char* reversed;  // without colours, the highlight
    bool asks_to_grow;     // xterm's resize request
  };
  const Case cases[] = {
      {"xterm-256color", nullptr, ColourDepth::palette256, "\x1b[5;10H", "\x1b[0;7m", true},
      {"xterm-256color", "truecolor", ColourDepth::direct, "\x1b[5;10H", "\x1b[0;7m", true},
      // Every colour as a palette entry (38;5), the first sixteen too.
      {"rxvt-unicode-256color", nullptr, ColourDepth::palette256, "\x1b[5;10H", "\x1b[0;7m", true},
      {"rxvt-unicode", nullptr, ColourDepth::sixteen, "\x1b[5;10H", "\x1b[0;7m", true},
      // ANSI without colours of its own: COLORTERM still tells of them.
      {"vt100", nullptr, ColourDepth::none, "\x1b[5;10H", "\x1b[0;7m", true},
      {"vt100", "24bit", ColourDepth::direct, "\x1b[5;10H", "\x1b[0;7m", true},
      // Not ANSI: never a colour, whatever COLORTERM says, and no request.
      {"vt52", "truecolor", ColourDepth::none, "\x1bY$)", "", false},
      {"quiz-adm3a", nullptr, ColourDepth::none, "\x1b=$)", "", false},
      {"quiz-standout", nullptr, ColourDepth::none, "\x1bY$)", "\x1bp", false},
      {"quiz-own-colours", "truecolor", ColourDepth::none, "\x1b[5;10H", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.term << " COLORTERM=" << (c.colorterm ? c.colorterm : "(unset)"));
    const auto profile = profile_of(c.term, c.colorterm);
    const auto& traits = profile.traits;
    EXPECT_TRUE(profile.can_place_cursor);
    EXPECT_EQ(traits.depth, c.depth);
    EXPECT_EQ(with_parameters(traits.cursor_address, 4, 9), c.move_to_row_5_column_10);
    EXPECT_EQ(traits.reversed, c.reversed);
    using Sizes = std::vector<ModelTerminal::Size>;
    ModelTerminal terminal(80, 24);
    terminal.feed(traits.resize_request);
    EXPECT_EQ(terminal.resize_requests, (c.asks_to_grow ? Sizes{{80, 30}} : Sizes{}));
  }
  // Without an alternate screen to leave, the screen is left cleared, as it
  // was before the canvas.
  EXPECT_TRUE(profile_of("vt100", nullptr).traits.leave_canvas.ends_with("\x1b[H\x1b[J"));
}

}  // namespace
}  // namespace platform::terminal
