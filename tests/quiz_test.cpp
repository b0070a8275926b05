// Whole runs of the quiz on the simulated machine: its screens, the answer
// menu, the score and the ways out.
#include <gtest/gtest.h>

#include "tests/quiz_run.h"

using namespace testing_support;
using console::operator""_cp437;

namespace {

// The highlight's colour as a dump's colour rows show it: from its one home.
constexpr char kHighlightDigit = "0123456789ABCDEF"[quiz::kHighlightColour & 0x0F];

const PcKey kAltEnter = platform::extended_key(28);
const PcKey kTab = platform::character_key(9, 0x0F);
const PcKey kLeft = platform::extended_key(75);
const PcKey kF1 = platform::extended_key(59);

std::vector<PcKey> operator+(std::vector<PcKey> a, const std::vector<PcKey>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The keys that confirm `answer` on every one of the ten questions.
std::vector<PcKey> same_answer_everywhere(char answer) {
  std::vector<PcKey> out;
  // Two keys a question: the digit moves the highlight and Enter confirms it. The braces make a
  // string of two characters; parentheses would take `answer` as a count and give 49 carriage
  // returns for '1'.
  for (int question = 0; question < 10; ++question) out = out + keys(std::string{answer, '\r'});
  return out;
}

// One run from start to finish: the constructor plays the whole script, and the test then reads
// what is left. `status` is empty when the keys ran out while the quiz still waited, and the
// screen stays readable either way because `sim` lives as long as the run.
struct QuizRun {
  SimMachine sim;
  std::optional<int> status;
  explicit QuizRun(std::vector<PcKey> typed, SimSetup setup = {}) : sim([&] {
      setup.typed = std::move(typed);
      return setup;
    }()) {
    status = run_quiz(sim);
  }
  std::string row(int r) const { return row_text(sim.display(), r); }
  std::string colours(int r) const { return row_colours(sim.display(), r); }
};

std::string score_row(int score) {
  return std::string("Sait nimittäin yhteensä "_cp437) + std::to_string(score) +
         std::string(" pistettä. Maksimi oli 10 pistettä."_cp437);
}

}  // namespace

TEST(Intro, NineLightGreenRowsThenAnyKeyStartsTheQuestions) {
  QuizRun intro({});
  EXPECT_EQ(intro.status, std::nullopt);  // still waiting for its key
  EXPECT_EQ(intro.row(1), std::string(" No niin Tuike. Vaikka oletkin jo läpäissyt autokoulun kirjallisen"_cp437));
  EXPECT_EQ(intro.row(7), std::string(" ennenkuin alat suorittaa ohjelmaa."_cp437));
  EXPECT_EQ(intro.row(8), "");
  EXPECT_EQ(intro.row(9), " Hahaa, nyt se alkaa" + std::string(29, '!'));
  EXPECT_EQ(intro.row(10), "");
  for (int r = 1; r <= 9; ++r) {
    // A is colour 10. A cleared cell before the text reads as '.', so the blank in column 1 has to
    // be a written space in that colour; an empty row gives an empty string and passes.
    const auto colours = intro.colours(r);
    EXPECT_EQ(colours.find_first_not_of('A'), std::string::npos) << "row " << r;
  }
  // Esc and Q only end the intro's wait: the first question follows.
  for (const auto first : {kEsc, key('Q'), key('b')}) {
    QuizRun started({first});
    EXPECT_EQ(started.status, std::nullopt);
    EXPECT_EQ(started.row(1), std::string(29, ' ') + "Kysymys 1  / 10");
  }
}

TEST(QuestionScreen, HeaderQuestionLinesAndAnswersInTheirColours) {
  QuizRun first({key(' ')});
  EXPECT_EQ(first.row(1), std::string(29, ' ') + "Kysymys 1  / 10");
  EXPECT_EQ(first.colours(1), std::string(29, '.') + std::string(15, 'C'));
  EXPECT_EQ(first.row(3), std::string("    Tulet risteykseen vasemmalta päin. Autostasi hajoaa kesken kaiken"_cp437));
  EXPECT_EQ(first.row(4), std::string("    bensapumppu sekä oikea etutukivarsi. Mitä teet?"_cp437));
  EXPECT_EQ(first.row(5), "");
  EXPECT_EQ(first.row(6), "         1. Juoksen poliisiasemalle ja huudan apua");
  EXPECT_EQ(first.row(10), "         5. Alan pelata pasianssia ja annan ajan kulua");
  // Answer 1 is highlighted from the start, number and text alike, while answer 2 below keeps
  // colour 12. The 9 cells of indentation stay cleared.
  EXPECT_EQ(first.colours(6), std::string(9, '.') + std::string(first.row(6).size() - 9, kHighlightDigit));
  EXPECT_EQ(first.colours(7), std::string(9, '.') + std::string(first.row(7).size() - 9, 'C'));
}

TEST(QuestionScreen, OneLineQuestionLeavesRowFourEmptyAndTheLongestAnswerFillsItsRow) {
  QuizRun fourth(keys(" \r\r\r"));
  EXPECT_EQ(fourth.row(1), std::string(29, ' ') + "Kysymys 4  / 10");
  EXPECT_EQ(fourth.row(4), "");
  const std::string longest{"Parkkeeraan auton keskelle tietä ja alan lukemaan auton ohjekirjoja."_cp437};
  EXPECT_EQ(fourth.row(9), "         4. " + longest);
  // 9 cells of indentation, 3 for the number and 68 of text fill the row to column 80 exactly.
  // Rows 10 and 11 below show that nothing spills over.
  EXPECT_EQ(fourth.row(9).size(), 80u);
  EXPECT_EQ(fourth.row(10), std::string("         5. Saan raivokohtauksen ja syön autoni oikean takapyörän."_cp437));
  EXPECT_EQ(fourth.row(11), "");
}

TEST(QuestionScreen, TheTenthHeaderShowsTen) {
  QuizRun tenth(keys(" \r\r\r\r\r\r\r\r\r"));
  EXPECT_EQ(tenth.row(1), std::string(29, ' ') + "Kysymys 10  / 10");
}

TEST(AnswerMenu, KeysMoveTheHighlightWithWrapAround) {
  struct Case {
    const char* name;
    std::vector<PcKey> typed;
    int highlighted;
  } cases[] = {
      {"starts on 1", {}, 1},
      {"up from 1 wraps to 5", {kUp}, 5},
      {"down from 5 wraps to 1", {key('5'), kDown}, 1},
      {"a digit only moves the highlight", {key('3')}, 3},
      {"4, up, up", {key('4'), kUp, kUp}, 2},
      {"down twice", {kDown, kDown}, 3},
      {"keys without a meaning change nothing",
       keys("2qQbB0678 x") + std::vector<PcKey>{kTab, kLeft, kF1, platform::character_key(8, 0x0E)}, 2},
      // The arrows' texts are two bytes: the one-byte texts of their last byte are no arrows.
      {"one-byte P and H", keys("PPpH"), 1},
  };
  for (const auto& c : cases) {
    // The keys after the space all go to question 1. B and Q have their meaning on the result
    // screen, so here they leave the highlight where the 2 put it.
    QuizRun run(keys(" ") + c.typed);
    for (int n = 1; n <= 5; ++n) {
      const char expected = n == c.highlighted ? kHighlightDigit : 'C';
      // Answer n stands on row 5 + n. A row passes only if all its written cells have the one
      // expected colour, so a second highlighted row or a half recoloured one fails.
      EXPECT_EQ(run.colours(5 + n).find_first_not_of(std::string(".") + expected), std::string::npos)
          << c.name << ": row of answer " << n;
    }
  }
}

// The scoring answers are 2, 1, 3, 5, 5, 4, 1, 2, 3, 1 for questions 1 to 10. Answer 1 everywhere
// thus hits questions 2, 7 and 10 for 3 points, and the five uniform runs add up to 3 + 2 + 2 + 1
// + 2 = 10, the score of the last run.
TEST(Scoring, PointsForTheSameAnswerEverywhereAndForEveryScoringAnswer) {
  struct Case {
    std::vector<PcKey> answers;
    int score;
  } cases[] = {
      {same_answer_everywhere('1'), 3},
      {same_answer_everywhere('2'), 2},
      {same_answer_everywhere('3'), 2},
      {same_answer_everywhere('4'), 1},
      {same_answer_everywhere('5'), 2},
      {keys("\r\r\r\r\r\r\r\r\r\r"), 3},                  // Enter at once chooses answer 1
      {keys("2\r1\r3\r5\r5\r4\r1\r2\r3\r1\r"), 10},       // every scoring answer
  };
  for (const auto& c : cases) {
    QuizRun run(keys(" ") + c.answers);
    EXPECT_EQ(run.status, std::nullopt);
    EXPECT_EQ(run.row(1), "No niin Tuike. Testi on nyt ohi, mutta se ei mennyt kovin lupaavasti.");
    EXPECT_EQ(run.row(2), score_row(c.score));
    EXPECT_EQ(run.row(6), std::string("jos taas B:tä, pääset ohjelmasta pois. Hyvää jatkoa!!"_cp437));
    EXPECT_EQ(run.colours(2).find_first_not_of('A'), std::string::npos);
  }
}

TEST(Scoring, ConfirmingByArrowsCountsTheSame) {
  // Question 1 scores answer 2: down once; the rest answer 1.
  QuizRun run(std::vector<PcKey>{key(' '), kDown, kEnter} + keys("\r\r\r\r\r\r\r\r\r"));
  // 1 point for question 1 and 3 for answer 1 on questions 2, 7 and 10.
  EXPECT_EQ(run.row(2), score_row(4));
}

TEST(ResultWait, OtherKeysChangeNothingAndBEnds) {
  for (const char end : {'B', 'b'}) {
    QuizRun run(keys(" ") + same_answer_everywhere('1') + keys("x\r ") + std::vector<PcKey>{kEsc, key(end)});
    EXPECT_EQ(run.status, platform::kExitOrderly);
    EXPECT_EQ(run.row(2), score_row(3));
  }
}

TEST(ResultWait, QStartsAgainFromTheIntroWithScoreAndNumberReset) {
  for (const char again : {'Q', 'q'}) {
    QuizRun run(keys(" ") + same_answer_everywhere('1') + keys("x") + keys(std::string{again}));
    EXPECT_EQ(run.status, std::nullopt);
    EXPECT_EQ(run.row(9), " Hahaa, nyt se alkaa" + std::string(29, '!'));
  }
  // Q goes back to the intro and the space leaves it. A score carried over would show 3 + 1 = 4
  // here instead of 1.
  QuizRun second(keys(" ") + same_answer_everywhere('1') + keys("Q ") + same_answer_everywhere('4'));
  EXPECT_EQ(second.row(2), score_row(1));
  QuizRun header(keys(" ") + same_answer_everywhere('1') + keys("Q "));
  EXPECT_EQ(header.row(1), std::string(29, ' ') + "Kysymys 1  / 10");
}

TEST(Esc, EndsTheProgramOnAnyQuestionWithoutTheResult) {
  for (int question = 1; question <= 10; ++question) {
    std::vector<PcKey> typed = keys(" ");
    for (int n = 1; n < question; ++n) typed = typed + keys("\r");
    // Should Esc lead to the result, the B would end the run with the same status; the header
    // still standing on row 1 is what rules that out.
    QuizRun run(typed + std::vector<PcKey>{kEsc, key('B')});
    EXPECT_EQ(run.status, platform::kExitOrderly) << question;
    EXPECT_EQ(run.row(1), std::string(29, ' ') + "Kysymys " + std::to_string(question) + "  / 10");
  }
}

// The web page starts the quiz again in the same process after each end: a
// run ended part-way with points leaves nothing to the next one.
TEST(Esc, TheNextStartBeginsFromTheFirstQuestionWithNoPoints) {
  QuizRun ended(keys(" 2\r1\r") + std::vector<PcKey>{kEsc});  // two points, ended on question 3
  ASSERT_EQ(ended.status, platform::kExitOrderly);
  // A new machine in the same process: points kept outside the machine would show below as 2 + 1 =
  // 3 instead of 1.
  QuizRun next(keys(" "));
  EXPECT_EQ(next.row(1), std::string(29, ' ') + "Kysymys 1  / 10");
  QuizRun scored(keys(" ") + same_answer_everywhere('4'));
  EXPECT_EQ(scored.row(2), score_row(1));
}

TEST(Keys, CtrlBreakIsSkippedAndAnUnlistedExtendedKeyIsDropped) {
  // Ctrl+Break before 3: the same poll yields the 3. Alt+Enter yields nothing.
  QuizRun run(std::vector<PcKey>{key(' '), platform::kCtrlBreak, key('3'), kAltEnter, platform::character_key(0xE0, 0x50)});
  // Had Alt+Enter confirmed, question 2 would be up with its highlight moved from 1 to 2, so
  // answer 4 shows that it did nothing.
  for (int n = 1; n <= 5; ++n) {
    // The grey Down key after them moved 3 to 4.
    const char expected = n == 4 ? kHighlightDigit : 'C';
    EXPECT_EQ(run.colours(5 + n).find_first_not_of(std::string(".") + expected), std::string::npos) << n;
  }
}

TEST(RedirectedInput, KeysComeFromStandardInputAndItsEndEndsTheProgram) {
  // The space leaves the intro, the three odd bytes fall on question 1, and 2 with the carriage
  // return confirms it; the input then ends on question 2. In the string, \xfe and 2 are separate
  // literals because the hexadecimal escape would otherwise take the 2 as its next digit.
  SimSetup setup;
  // Bytes 0, 3 and 254 are keys like any other: the program goes on past them.
  setup.input = std::string(" ") + '\0' + "\x03" "\xfe" "2\r";
  setup.typed = {kEsc};  // the keyboard is not read
  QuizRun run({}, setup);
  EXPECT_EQ(run.status, platform::kExitOrderly);
  EXPECT_EQ(run.row(1), std::string(29, ' ') + "Kysymys 2  / 10");
  EXPECT_EQ(run.sim.display().status().mode, platform::bios_mode::kText80);  // given back
}
