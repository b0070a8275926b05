/*
 * Checks the escape parameters the terminal backend chooses for the sixteen colours of
 * console::kPalette16 at the different colour depths. Most tests send a palette index through
 * quiz_colour, which turns the entry into 8-bit RGB and asks foreground_parameters for the SGR
 * text. That text is compared with an exact string, or split by numbers_of and checked against the
 * ranges its depth permits. The remaining tests call nearest_256, black_background_parameters and
 * choose_depth directly. The tests share no mutable state, so their order does not matter.
 */
#include "backends/terminal/colours.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>
#include <string>

#include "console/console.h"
#include "backends/terminal/profile.h"

namespace platform::terminal {
namespace {

constexpr int kLightGreen = 10, kLightRed = 12, kYellow = 14;

// The index goes straight into the palette as a subscript, so it must be 0 to 15.
std::string quiz_colour(ColourDepth depth, int index) {
  return foreground_parameters(depth, to_rgb8(console::kPalette16[static_cast<std::size_t>(index)]));
}

TEST(QuizColours, ExactOrNearestInEveryDepth) {
  struct Case {
    ColourDepth depth;
    std::string green, red, yellow;
  };
  // The same three colours at falling precision. At 256 colours, light green 85,255,85 has no
  // exact entry: 83 is 16 + 36 * 1 + 6 * 5 + 1, cube levels 1, 5, 1, which is 95,255,95. With
  // eight colours, brightness comes from bold, the leading 1.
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

// SGR parameters as numbers; none when they are not all numbers between
// semicolons.
std::optional<std::vector<int>> numbers_of(const std::string& parameters) {
  std::vector<int> numbers;
  std::size_t from = 0;
  // Running while from equals the size lets an empty last part be seen: "" and "38;5;" both reach
  // the empty check and give none.
  while (from <= parameters.size()) {
    // Without a further semicolon find gives npos; capping it at the size makes from one more than
    // the size below, which ends the loop.
    const auto to = std::min(parameters.find(';', from), parameters.size());
    const auto part = parameters.substr(from, to - from);
    // The limit of three digits also keeps std::stoi from overflowing; a value such as 999 passes
    // here and is left to the range checks.
    if (part.empty() || part.size() > 3 || part.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    numbers.push_back(std::stoi(part));
    from = to + 1;
  }
  return numbers;
}

bool within(int value, int low, int high) { return value >= low && value <= high; }

TEST(PaletteColours, EveryEntryGivesAValidCodeInEveryDepth) {
  using Numbers = std::vector<int>;
  struct Case {
    ColourDepth depth;
    std::function<bool(const Numbers&)> valid;
  };
  const Case cases[] = {
      {ColourDepth::eight, [](const Numbers& n) { return n.size() == 2 && (n[0] == 22 || n[0] == 1) && within(n[1], 30, 37); }},
      {ColourDepth::sixteen, [](const Numbers& n) { return n.size() == 1 && (within(n[0], 30, 37) || within(n[0], 90, 97)); }},
      // The cube and the grey ramp, never the theme's own entries 0 to 15.
      {ColourDepth::palette256, [](const Numbers& n) { return n.size() == 3 && n[0] == 38 && n[1] == 5 && within(n[2], 16, 255); }},
      {ColourDepth::direct, [](const Numbers& n) {
         return n.size() == 5 && n[0] == 38 && n[1] == 2 && within(n[2], 0, 255) && within(n[3], 0, 255) && within(n[4], 0, 255);
       }},
  };
  // Depth none is checked apart from the table because its empty text is not a number, so
  // numbers_of would reject it.
  for (int index = 0; index < 16; ++index) EXPECT_EQ(quiz_colour(ColourDepth::none, index), "");
  for (const auto& c : cases) {
    for (int index = 0; index < 16; ++index) {
      const auto parameters = quiz_colour(c.depth, index);
      const auto numbers = numbers_of(parameters);
      EXPECT_TRUE(numbers && c.valid(*numbers))
          << "depth " << static_cast<int>(c.depth) << ", colour " << index << ": " << parameters;
    }
  }
  // The range check above would accept swapped or altered channels, so direct colour must also
  // carry the exact bytes in red, green, blue order.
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
  // The cube's levels are 0, 95, 135, 175, 215 and 255, so these channels are levels 1, 2 and 3,
  // giving entry 67.
  EXPECT_EQ(nearest_256({95, 135, 175}), 16 + 36 * 1 + 6 * 2 + 3);
  // The grey ramp starts at entry 232 with 8 and rises by 10: 128 is 8 + 10 * 12, hence 232 + 12.
  EXPECT_EQ(nearest_256({128, 128, 128}), 244);
  EXPECT_EQ(nearest_256({8, 8, 8}), 232);
}

// A set drops duplicates, so two palette colours sharing an entry would leave fewer than 16.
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
  // A non-empty NO_COLOR beats everything, even truecolor. Next, the direct flag or a COLORTERM of
  // truecolor or 24bit gives direct colour whatever the count; another value such as "yes" leaves
  // the count to decide. Counts of -1 and 2 both mean no colour.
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
