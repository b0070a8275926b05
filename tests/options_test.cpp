#include <gtest/gtest.h>

#include "main/options.h"

using app::DisplayChoice;
using app::Options;

namespace {
std::variant<Options, app::UsageError> parse(std::vector<std::string> args) { return app::parse_options(args); }
}  // namespace

TEST(Options, DisplaysFilesAndInformation) {
  const auto options = std::get<Options>(parse({"--display=headless", "--screen-dump", "d.txt", "--screenshot=s.png"}));
  EXPECT_EQ(options.display, DisplayChoice::headless);
  EXPECT_EQ(options.screen_dump, "d.txt");
  EXPECT_EQ(options.screenshot, "s.png");
  EXPECT_EQ(std::get<Options>(parse({})).display, DisplayChoice::automatic);
  EXPECT_EQ(std::get<Options>(parse({"--display=terminal"})).display, DisplayChoice::terminal);
  EXPECT_EQ(std::get<Options>(parse({"--display=window"})).display, DisplayChoice::window);
  EXPECT_TRUE(std::get<Options>(parse({"--help"})).help);
  EXPECT_TRUE(std::get<Options>(parse({"--version"})).version);
}

TEST(Options, MistakesAreUsageErrors) {
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"--display=vga"}, {"--display"}, {"-x"}, {"quiz.txt"}, {"--screen-dump"}, {"--screen-dump="},
           {"--screenshot"}, {"--helpme"}}) {
    EXPECT_TRUE(std::holds_alternative<app::UsageError>(parse(args))) << args[0];
  }
}
