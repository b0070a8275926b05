// A press on the picture as a key: the intro's any key, an answer row's
// digit, and nothing anywhere else.
#include <gtest/gtest.h>

#include "platform/keys/pointer.h"
#include "tests/keys/pc_key_printer.h"

namespace {

using platform::AnswerRow;
using platform::CellPosition;
using platform::PcKey;
using platform::ScreenReading;
using platform::TextRow;

// The intro's rows: text and no answers.
ScreenReading intro() {
  // The list of answers stays empty here, which sets the intro apart from a question: the table
  // below expects space for a press on any cell of it, even one far from its text such as row 20,
  // column 70.
  ScreenReading reading;
  reading.text_rows = {{1, 2, " No niin"}, {9, 2, " Hahaa"}};
  return reading;
}

// A question's rows: the header, the question, answers 1 to 5 on rows 6 to
// 10 with answer 2 highlighted.
ScreenReading question() {
  ScreenReading reading;
  reading.text_rows = {{1, 30, "Kysymys 1 / 10"}, {3, 5, "Mita teet?"}};
  for (int number = 1; number <= 5; ++number) {
    const CellPosition at{5 + number, 10};
    reading.text_rows.push_back({at.row, at.column, std::to_string(number) + ". vastaus"});
    reading.answers.push_back({number, at, static_cast<std::uint8_t>(number == 2 ? 14 : 12)});
  }
  // Index 1 is answer 2, which exists only once the loop has filled the list.
  reading.highlighted = reading.answers[1];
  return reading;
}

// The second argument follows the PC scan codes of the number row: '1' gives 2 and '5' gives 6.
// The sum holds for '1' to '9' only, since '0' would give 1 and not 11.
constexpr PcKey digit(char d) { return platform::character_key(static_cast<std::uint8_t>(d), static_cast<std::uint8_t>(d - '0' + 1)); }
constexpr PcKey kSpace = platform::character_key(' ', 0x39);

TEST(PointerKeys, APressStandsForTheKeyOfWhatIsUnderIt) {
  struct Case {
    const char* name;
    ScreenReading reading;
    CellPosition cell;
    std::optional<PcKey> key;
  };
  // Rows 5 and 11 border the answers on rows 6 to 10 and catch an off-by-one in either direction.
  // Columns 1 and 80 show that the whole row counts, not just its text.
  const Case cases[] = {
      {"the intro, on its text", intro(), {1, 5}, kSpace},
      {"the intro, on an empty row", intro(), {20, 70}, kSpace},
      {"the intro, on row 30", intro(), {30, 80}, kSpace},
      {"an empty screen", ScreenReading{}, {6, 10}, std::nullopt},
      {"answer 1's number", question(), {6, 10}, digit('1')},
      {"answer 3's text", question(), {8, 40}, digit('3')},
      {"answer 5, the row's first column", question(), {10, 1}, digit('5')},
      {"answer 5, the row's last column", question(), {10, 80}, digit('5')},
      {"the highlighted answer again", question(), {7, 12}, digit('2')},
      {"the row below the answers is no answer 6", question(), {11, 10}, std::nullopt},
      {"the row above them", question(), {5, 10}, std::nullopt},
      {"the header", question(), {1, 30}, std::nullopt},
      {"the question", question(), {3, 5}, std::nullopt},
      {"the bottom row", question(), {30, 1}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(platform::keys::key_for_pointer(c.reading, c.cell), c.key);
  }
}

}  // namespace
