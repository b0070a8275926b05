// The one reading of the screen: drawn screens, and the quiz's own, read as
// their text rows, answers, highlight and the end of their text.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>

#include "platform/screen_reading.h"
#include "tests/quiz_run.h"

using namespace testing_support;
using platform::CellPosition;

namespace platform {
// In namespace platform so that argument-dependent lookup finds it: a failed comparison then
// prints positions as (row, column) instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const CellPosition& p) {
  return out << "(" << p.row << ", " << p.column << ")";
}
}  // namespace platform

namespace {

// A text written at a row and column in a colour.
struct Written {
  int row, column;
  const char* text;
  std::uint8_t colour;
};

// Rows and columns count from 1: row 3, column 5 is cell 2 * 80 + 4 = 164. Cells no text reaches
// stay zero, which is a cleared cell, and a later text overwrites an earlier one. Nothing clips at
// the last column, so a text has to fit its row.
platform::GraphicsCells screen_of(std::initializer_list<Written> texts) {
  platform::GraphicsCells cells{};
  for (const Written& w : texts) {
    for (int i = 0; w.text[i] != '\0'; ++i) {
      cells[static_cast<std::size_t>((w.row - 1) * platform::kGraphicsColumns + w.column - 1 + i)] =
          {static_cast<std::uint8_t>(w.text[i]), w.colour};
    }
  }
  return cells;
}

constexpr std::uint8_t kRed = 12, kGreen = 10, kYellow = 14;

struct Case {
  const char* name;
  platform::GraphicsCells cells;
  std::vector<int> text_rows;
  std::vector<int> answer_numbers;
  std::optional<CellPosition> highlighted;  // its number's cell
  // The cell after the last character: "1. Yksi" from column 10 takes 10 to 16 and ends at 17. A
  // text that reaches column 80 has no cell after it on its row and ends on 80 itself.
  std::optional<CellPosition> text_end;
};

std::vector<int> rows_of(const platform::ScreenReading& reading) {
  std::vector<int> rows;
  for (const auto& text : reading.text_rows) rows.push_back(text.row);
  return rows;
}

std::vector<int> numbers_of(const platform::ScreenReading& reading) {
  std::vector<int> numbers;
  for (const auto& answer : reading.answers) numbers.push_back(answer.number);
  return numbers;
}

TEST(ScreenReading, TextRowsAnswersHighlightAndTheEndOfTheText) {
  const Case cases[] = {
      {"an empty screen", screen_of({}), {}, {}, std::nullopt, std::nullopt},
      {"text with an empty row between",
       screen_of({{1, 2, "No niin", kGreen}, {3, 2, "Hahaa!!", kGreen}}), {1, 3}, {}, std::nullopt,
       CellPosition{3, 9}},
      {"a menu with one answer in a colour of its own",
       screen_of({{1, 30, "Kysymys 1 / 10", kRed}, {3, 5, "Mita teet?", kGreen},
                  {6, 10, "1. Yksi", kRed}, {7, 10, "2. Kaksi", kRed}, {8, 10, "3. Kolme", kYellow},
                  {9, 10, "4. Nelja", kRed}, {10, 10, "5. Viisi", kRed}}),
       {1, 3, 6, 7, 8, 9, 10}, {1, 2, 3, 4, 5}, CellPosition{8, 10}, CellPosition{10, 18}},
      {"a menu all in one colour: nothing stands out",
       screen_of({{6, 10, "1. Yksi", kRed}, {7, 10, "2. Kaksi", kRed}, {8, 10, "3. Kolme", kRed}}),
       {6, 7, 8}, {1, 2, 3}, std::nullopt, CellPosition{8, 18}},
      {"two answers in two colours: neither stands out",
       screen_of({{6, 10, "1. Yksi", kRed}, {7, 10, "2. Kaksi", kYellow}}), {6, 7}, {1, 2}, std::nullopt,
       CellPosition{7, 18}},
      {"a lone answer has no others to lack its colour",
       screen_of({{6, 10, "1. Yksi", kYellow}}), {6}, {1}, std::nullopt, CellPosition{6, 17}},
      {"rows that only look numbered are text",
       screen_of({{2, 1, "0. nolla", kRed}, {3, 1, "10. kymmenen", kRed}, {4, 1, "3.ilman", kRed},
                  {5, 1, "Kysymys 3. rivi", kYellow}, {6, 1, "7.", kRed}}),
       {2, 3, 4, 5, 6}, {}, std::nullopt, CellPosition{6, 3}},
      {"text up to the last column ends on its last character",
       screen_of({{9, 71, "loppuu tas", kGreen}}), {9}, {}, std::nullopt, CellPosition{9, 80}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto reading = platform::read_screen(c.cells);
    EXPECT_EQ(rows_of(reading), c.text_rows);
    EXPECT_EQ(numbers_of(reading), c.answer_numbers);
    // Only the position of the highlighted answer is compared; no highlight becomes nullopt, to
    // match the table.
    EXPECT_EQ(reading.highlighted ? std::optional(reading.highlighted->number_at) : std::nullopt, c.highlighted);
    EXPECT_EQ(reading.text_end, c.text_end);
    // The focus is the highlighted answer's number if there is one, else the end of the text; on
    // an empty screen it is empty as well.
    EXPECT_EQ(reading.focus(), c.highlighted ? c.highlighted : c.text_end);
  }
}

TEST(ScreenReading, ARowsTextRunsFromItsFirstToItsLastInkWithBlanksBetweenAsSpaces) {
  auto cells = screen_of({{4, 5, "Kaksi", kGreen}, {4, 12, "sanaa", kGreen}});
  // Index 3 * 80 + 10 is row 4, column 11. Kaksi ends at column 9, so the gap is a cleared cell at
  // 10 and this written space at 11; both have to come out as one space each.
  cells[static_cast<std::size_t>(3 * platform::kGraphicsColumns + 10)] = {' ', kGreen};
  const auto reading = platform::read_screen(cells);
  ASSERT_EQ(reading.text_rows.size(), 1u);
  EXPECT_EQ(reading.text_rows[0], (platform::TextRow{4, 5, "Kaksi  sanaa"}));
}

// The quiz's own screens, as a run leaves them when the keys run out.
platform::ScreenReading read_after(const std::vector<platform::PcKey>& typed) {
  SimSetup setup;
  setup.typed = typed;
  SimMachine sim{setup};
  // The status is dropped: the screen is wanted whether the quiz still waits or has ended.
  run_quiz(sim);
  return platform::read_screen(sim.display().graphics());
}

TEST(ScreenReading, TheQuizsScreens) {
  struct QuizCase {
    const char* name;
    std::vector<platform::PcKey> typed;
    std::optional<CellPosition> highlighted;
    CellPosition text_end;
  };
  // One Enter leaves the intro and ten confirm the questions.
  std::vector<platform::PcKey> to_the_result(11, kEnter);
  // The columns follow from the rows' lengths: the intro's row 9 is 20 characters and 29
  // exclamation marks, so its text ends at column 50.
  const QuizCase cases[] = {
      {"the intro: after its exclamation marks", {}, std::nullopt, {9, 50}},
      {"question 1: answer 1 at first", {kEnter}, CellPosition{6, 10}, {10, 55}},
      {"question 1 after 3", {kEnter, key('3')}, CellPosition{8, 10}, {10, 55}},
      {"question 1 after Up", {kEnter, kUp}, CellPosition{10, 10}, {10, 55}},
      {"the result: after its last line", to_the_result, std::nullopt, {6, 54}},
  };
  for (const QuizCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto reading = read_after(c.typed);
    EXPECT_EQ(reading.highlighted ? std::optional(reading.highlighted->number_at) : std::nullopt, c.highlighted);
    EXPECT_EQ(reading.text_end, c.text_end);
  }
}

// Every answer of the bank read whole, the longest up to the last column
// among them: what the line display and the page's text say of it.
TEST(ScreenReading, EveryAnswerOfTheBankReadWhole) {
  for (std::size_t question = 0; question < quiz::kQuestionBank.size(); ++question) {
    // One Enter for the intro and one for each question before this one, so index 0 needs 1 and
    // index 9 needs 10.
    const auto reading = read_after(std::vector<platform::PcKey>(question + 1, kEnter));
    const auto& answers = quiz::kQuestionBank[question].answers;
    for (std::size_t n = 1; n <= answers.size(); ++n) {
      SCOPED_TRACE(::testing::Message() << "question " << question + 1 << ", answer " << n);
      // Answer n stands on row 5 + n. It is looked up by row number because empty rows have no
      // entry in text_rows, so an index there is not a row.
      const auto row = std::find_if(reading.text_rows.begin(), reading.text_rows.end(),
                                    [&](const platform::TextRow& text) { return text.row == 5 + static_cast<int>(n); });
      // Stops the test here, since the next check dereferences the iterator.
      ASSERT_NE(row, reading.text_rows.end());
      EXPECT_EQ(row->bytes, std::to_string(n) + ". " + std::string(answers[n - 1]));
    }
  }
}

}  // namespace
