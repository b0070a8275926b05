#include "platform/terminal/terminfo.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace platform::terminal {
namespace {

std::optional<TerminfoEntry> entry_of(const char* term) {
  const char* old = std::getenv("TERM");
  const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
  ::setenv("TERM", term, 1);
  auto entry = read_terminfo(STDERR_FILENO);
  if (saved) ::setenv("TERM", saved->c_str(), 1);
  else ::unsetenv("TERM");
  return entry;
}

TEST(Terminfo, XtermHasEverythingTheCanvasNeeds) {
  const auto entry = entry_of("xterm-256color");
  ASSERT_TRUE(entry);
  EXPECT_TRUE(entry->can_place_cursor);
  EXPECT_EQ(entry->colours, 256);
  EXPECT_EQ(entry->smcup.substr(0, 8), "\x1b[?1049h");
  EXPECT_EQ(entry->civis, "\x1b[?25l");
}

TEST(Terminfo, PaddingIsNeverSent) {
  // vt100's clear carries "$<50>": a delay, not bytes for the terminal.
  const auto entry = entry_of("vt100");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->clear, "\x1b[H\x1b[J");
  EXPECT_EQ(entry->smcup, "");
}

TEST(Terminfo, ADumbTerminalCannotPlaceItsCursorAndAnUnknownOneHasNoEntry) {
  const auto dumb = entry_of("dumb");
  ASSERT_TRUE(dumb);
  EXPECT_FALSE(dumb->can_place_cursor);
  EXPECT_FALSE(entry_of("no-such-terminal-anywhere"));
}

}  // namespace
}  // namespace platform::terminal
