#include "platform/terminal/colours.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "console/console.h"
#include "platform/terminal/profile.h"

namespace platform::terminal {
namespace {

constexpr int kLightGreen = 10, kLightRed = 12, kYellow = 14;

std::string quiz_colour(ColourDepth depth, int index) {
  return foreground_parameters(depth, to_rgb8(console::kPalette16[static_cast<std::size_t>(index)]));
}

TEST(QuizColours, ExactOrNearestInEveryDepth) {
  struct Case {
    ColourDepth depth;
    std::string green, red, yellow;
  };
  const Case cases[] = {
      {ColourDepth::direct, "38;2;85;255;85", "38;2;255;85;85", "38;2;255;255;85"},
      {ColourDepth::palette256, "38;5;83", "38;5;203", "38;5;227"},
      {ColourDepth::sixteen, "92", "91", "93"},
      {ColourDepth::eight, "1;32", "1;31", "1;33"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.depth));
    EXPECT_EQ(quiz_colour(c.depth, kLightGreen), c.green);
    EXPECT_EQ(quiz_colour(c.depth, kLightRed), c.red);
    EXPECT_EQ(quiz_colour(c.depth, kYellow), c.yellow);
  }
}

TEST(PaletteColours, EveryEntryGivesAValidCodeInEveryDepth) {
  struct Case {
    ColourDepth depth;
    std::regex valid;
  };
  const Case cases[] = {
      {ColourDepth::none, std::regex("")},
      {ColourDepth::eight, std::regex("(22|1);3[0-7]")},
      {ColourDepth::sixteen, std::regex("3[0-7]|9[0-7]")},
      // The cube and the grey ramp, never the theme's own entries 0 to 15.
      {ColourDepth::palette256, std::regex("38;5;(1[6-9]|[2-9][0-9]|1[0-9][0-9]|2[0-4][0-9]|25[0-5])")},
      {ColourDepth::direct, std::regex("38;2;[0-9]+;[0-9]+;[0-9]+")},
  };
  for (const auto& c : cases) {
    for (int index = 0; index < 16; ++index) {
      const auto parameters = quiz_colour(c.depth, index);
      EXPECT_TRUE(std::regex_match(parameters, c.valid))
          << "depth " << static_cast<int>(c.depth) << ", colour " << index << ": " << parameters;
    }
  }
  for (int index = 0; index < 16; ++index) {
    const auto rgb = to_rgb8(console::kPalette16[static_cast<std::size_t>(index)]);
    EXPECT_EQ(quiz_colour(ColourDepth::direct, index),
              "38;2;" + std::to_string(rgb.r) + ";" + std::to_string(rgb.g) + ";" + std::to_string(rgb.b));
  }
}

TEST(QuizColours, DarkColoursTakeBoldOffInEightColours) {
  // After a bright colour, a dark one must not stay bold.
  EXPECT_EQ(quiz_colour(ColourDepth::eight, 4), "22;31");
}

TEST(Nearest256, CubeAndGreyEntriesMapToThemselves) {
  EXPECT_EQ(nearest_256({0, 0, 0}), 16);  // the cube's black, never the theme's entry 0
  EXPECT_EQ(nearest_256({255, 255, 255}), 231);
  EXPECT_EQ(nearest_256({95, 135, 175}), 16 + 36 * 1 + 6 * 2 + 3);
  EXPECT_EQ(nearest_256({128, 128, 128}), 244);
  EXPECT_EQ(nearest_256({8, 8, 8}), 232);
}

TEST(Nearest256, AllSixteenPaletteColoursStayDistinct) {
  std::set<int> seen;
  for (const auto& colour : console::kPalette16) seen.insert(nearest_256(to_rgb8(colour)));
  EXPECT_EQ(seen.size(), 16u);
}

TEST(BlackBackground, IsTrueBlackWhereTheTerminalCanSayIt) {
  EXPECT_EQ(black_background_parameters(ColourDepth::direct), "48;2;0;0;0");
  EXPECT_EQ(black_background_parameters(ColourDepth::palette256), "48;5;16");
  EXPECT_EQ(black_background_parameters(ColourDepth::sixteen), "40");
  EXPECT_EQ(black_background_parameters(ColourDepth::none), "");
}

TEST(ChooseDepth, FromTerminfoAndEnvironment) {
  struct Case {
    int colours;
    bool direct;
    const char* colorterm;
    const char* no_color;
    ColourDepth expected;
  };
  const Case cases[] = {
      {256, false, nullptr, nullptr, ColourDepth::palette256},
      {256, false, "truecolor", nullptr, ColourDepth::direct},
      {8, false, "24bit", nullptr, ColourDepth::direct},
      {256, true, nullptr, nullptr, ColourDepth::direct},
      {256, false, "yes", nullptr, ColourDepth::palette256},
      {16, false, nullptr, nullptr, ColourDepth::sixteen},
      {8, false, nullptr, nullptr, ColourDepth::eight},
      {-1, false, nullptr, nullptr, ColourDepth::none},
      {2, false, nullptr, nullptr, ColourDepth::none},
      {256, false, "truecolor", "1", ColourDepth::none},
      {256, false, nullptr, "", ColourDepth::palette256},  // NO_COLOR counts only when not empty
  };
  for (const auto& c : cases) {
    EXPECT_EQ(choose_depth(c.colours, c.direct, c.colorterm, c.no_color), c.expected)
        << c.colours << " " << (c.colorterm ? c.colorterm : "-") << " " << (c.no_color ? c.no_color : "-");
  }
}

}  // namespace
}  // namespace platform::terminal
