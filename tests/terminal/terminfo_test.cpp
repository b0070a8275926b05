/*
 * Compares the capabilities that read_terminfo takes from terminal entries with the exact bytes
 * expected. Each lookup goes through entry_of, which sets TERMINFO and TERM for a single read and
 * then puts them back, so no case depends on the one before. The cases cover a full entry, entries
 * with padding, one without cursor addressing and a name without an entry.
 */
#include "backends/terminal/terminfo.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "tests/terminal/scoped_variable.h"

namespace platform::terminal {
namespace {

using testing_support::ScopedVariable;

// The entry of a terminal, from the system's terminfo or the tests' own
// (fixture.terminfo).
std::optional<TerminfoEntry> entry_of(const char* term) {
  // Both variables need named objects: a temporary would put its entry back at the end of its own
  // statement, before read_terminfo runs.
  const ScopedVariable terminfo("TERMINFO", QUIZ_TEST_TERMINFO);
  const ScopedVariable term_variable("TERM", term);
  return read_terminfo(STDERR_FILENO);
}

TEST(Terminfo, XtermHasEverythingTheCanvasNeeds) {
  const auto entry = entry_of("xterm-256color");
  ASSERT_TRUE(entry);
  EXPECT_TRUE(entry->can_place_cursor);
  EXPECT_EQ(entry->colours, 256);
  EXPECT_EQ(entry->smcup.substr(0, 8), "\x1b[?1049h");
  EXPECT_EQ(entry->civis, "\x1b[?25l");
  // Parameters count from 0 and the sequence from 1, so 4 and 9 become 5 and 10.
  EXPECT_EQ(with_parameters(entry->cup, 4, 9), "\x1b[5;10H");
}

// Padding is a delay for slow serial lines, not bytes for the terminal.
TEST(Terminfo, PaddingIsNeverSent) {
  struct Case {
    const char* term;
    std::string TerminfoEntry::*capability;
    const char* sent;
  };
  const Case cases[] = {
      {"vt100", &TerminfoEntry::clear, "\x1b[H\x1b[J"},             // $<50>
      {"quiz-padded", &TerminfoEntry::clear, "\x1b[H\x1b[2J"},      // $<50>
      {"quiz-padded", &TerminfoEntry::sgr0, "\x1b[m"},              // $<2*>
      {"quiz-padded", &TerminfoEntry::bel, "\a"},                   // $<1/>
      {"quiz-padded", &TerminfoEntry::cnorm, "\x1b[?25h"},          // $<2.5*/>
      {"quiz-padded", &TerminfoEntry::smcup, "\x1b[?1049h"},        // $<1.5*>
      {"quiz-padded", &TerminfoEntry::rmcup, "\x1b[?1049l\x1b[H"},   // $<5> amid it
      {"quiz-padded", &TerminfoEntry::civis, "\x1b[?25l$<x>"},      // no delay: text
      {"quiz-adm3a", &TerminfoEntry::clear, "\x1a"},                // $<1/>
  };
  for (const auto& c : cases) {
    const auto entry = entry_of(c.term);
    // Stops the test here, since the next line dereferences the optional.
    ASSERT_TRUE(entry) << c.term;
    EXPECT_EQ((*entry).*c.capability, c.sent) << c.term;
  }
  // A capability the entry lacks reads as an empty string.
  EXPECT_EQ(entry_of("vt100")->smcup, "");
  EXPECT_EQ(with_parameters(entry_of("quiz-padded")->cup, 4, 9), "\x1b[5;10H");  // $<5>
}

TEST(Terminfo, ADumbTerminalCannotPlaceItsCursorAndAnUnknownOneHasNoEntry) {
  const auto dumb = entry_of("dumb");
  ASSERT_TRUE(dumb);
  EXPECT_FALSE(dumb->can_place_cursor);
  EXPECT_FALSE(entry_of("no-such-terminal-anywhere"));
}

}  // namespace
}  // namespace platform::terminal
