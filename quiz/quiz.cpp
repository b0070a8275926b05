// The quiz's flow and its answer menu.
#include "quiz/quiz.h"

namespace quiz {

using console::LineEnd;
using namespace std::string_view_literals;
using console::operator""_cp437;

namespace {

// The variables that the quiz's steps share: one instance for each run.
struct QuizState {
  // Counts from 1 while questions are shown: ask_question raises it before drawing.
  Number question_number = 0;
  Text question_line1;
  // Blank between questions, which load relies on when a question has no second line.
  Text question_line2;
  // Stays within 1 to 5 whenever the answers are drawn; 0 and 6 occur only for a moment, before
  // ask_question wraps them.
  Number highlight = 0;
  std::array<Text, 5> answers;  // answers 1 to 5 at indices 0 to 4
  Text last_key;
  Number choice = 0;
  Number score = 0;
};

constexpr int kLightGreen = 10;
constexpr int kLightRed = 12;

constexpr std::string_view kIntro[] = {
    " No niin Tuike. Vaikka oletkin jo läpäissyt autokoulun kirjallisen"_cp437,
    " kokeen jo ainakin virallisesti, sinulla on asian tiimoilta vielä"_cp437,
    " paljon opittavaa. Tämä ohjelma kyselee sinulta kysymyksiä, joihin"_cp437,
    " pitäisi melko hyvin pystyä vastaamaan autokoulukysymysten pohjalta."_cp437,
    " Lisäksi sinulla on oltava soveltuvuutta sekä yhteistyökykyä etenkin"_cp437,
    " näppäimistön kanssa. Myös ruudun sinun on nähtävä selkeästi,"_cp437,
    " ennenkuin alat suorittaa ohjelmaa."_cp437,
    ""sv,
    " Hahaa, nyt se alkaa!!!!!!!!!!!!!!!!!!!!!!!!!!!!!"_cp437,
};

constexpr auto kResultFirst = "No niin Tuike. Testi on nyt ohi, mutta se ei mennyt kovin lupaavasti."_cp437;
constexpr auto kScoreBefore = "Sait nimittäin yhteensä"_cp437;
constexpr auto kScoreAfter = "pistettä. Maksimi oli 10 pistettä."_cp437;
constexpr std::string_view kResultLast[] = {
    "Toivottavasti opit silti ohjelmasta jotain."_cp437,
    "Nyt sinulla on mahdollisuus tehdä ohjelma uudelleen."_cp437,
    "Jos painat Q:ta, pääset takaisin ohjelman alkuun,"_cp437,
    "jos taas B:tä, pääset ohjelmasta pois. Hyvää jatkoa!!"_cp437,
};

// Each prefix is three characters long, the kAnswerPrefixWidth that kAnswerWidth subtracts; a
// longer prefix needs both changed.
constexpr std::string_view kAnswerPrefixes[] = {"1. ", "2. ", "3. ", "4. ", "5. "};

const Text kEnter = "\r";
const Text kEsc = "\x1b";
// An extended key is a zero byte and then its scan code, here 'P' = 0x50. The brace list keeps
// that zero, where a C string would end at it.
const Text kDown{'\0', 'P'};
const Text kUp{'\0', 'H'};

void print(std::string_view text, LineEnd line_end) { console::print_text(Text(text), line_end); }

Text wait_for_key() {
  Text key;
  while (key.empty()) key = console::poll_key();
  return key;
}

void draw_intro() {
  console::clear_screen();
  console::set_screen_mode(12);
  console::set_color(kLightGreen);
  for (const auto row : kIntro) print(row, LineEnd::yes);
}

void draw_result(const QuizState& state) {
  console::clear_screen();
  console::set_screen_mode(12);
  console::set_color(kLightGreen);
  print(kResultFirst, LineEnd::yes);
  print(kScoreBefore, LineEnd::none);
  console::print_number(state.score);
  print(kScoreAfter, LineEnd::yes);
  for (const auto row : kResultLast) print(row, LineEnd::yes);
}

// Copies the texts, so that ask_question can clear the state's own without touching the bank.
void load(const Question& question, QuizState& state) {
  state.question_line1 = question.line1;
  // Question 2 has no second line: its row stays blank because Enter on question 1 cleared the
  // text. Otherwise the old line would appear again.
  if (question.line2) state.question_line2 = *question.line2;
  for (std::size_t n = 0; n < 5; ++n) state.answers[n] = question.answers[n];
}

// The result wait: returns on Q to start again; B ends the program.
void wait_on_result(QuizState& state) {
  for (;;) {
    state.last_key = console::poll_key();
    if (state.last_key.empty()) continue;
    // Any key resets both counters, not just Q. The result on screen keeps its score, as this loop
    // does not draw it again. Without the reset, the next round would begin at question 11.
    state.score = 0;
    state.question_number = 0;
    if (state.last_key == "q" || state.last_key == "Q") return;
    if (state.last_key == "b" || state.last_key == "B") console::end_program();
  }
}

void draw_question(const QuizState& state) {
  console::clear_screen();
  console::set_color(kLightRed);
  console::locate(1, 30);
  print("Kysymys", LineEnd::none);
  console::print_number(state.question_number);
  print(" / 10", LineEnd::yes);
  console::set_color(kLightGreen);
  console::locate(3, kQuestionColumn);
  console::print_text(state.question_line1, LineEnd::yes);
  console::locate(4, kQuestionColumn);
  console::print_text(state.question_line2, LineEnd::yes);
}

void draw_answers(const QuizState& state) {
  for (int n = 1; n <= 5; ++n) {
    console::set_color(state.highlight == static_cast<Number>(n) ? kHighlightColour : kLightRed);
    // The five answers take rows 6 to 10, below the question's rows 3 and 4.
    console::locate(5 + n, kAnswerColumn);
    print(kAnswerPrefixes[n - 1], LineEnd::none);
    console::print_text(state.answers[static_cast<std::size_t>(n - 1)], LineEnd::yes);
  }
}

// Shows the loaded question and runs its answer menu until Enter; the
// confirmed answer number is left in state.choice.
void ask_question(QuizState& state) {
  state.question_number += 1;
  draw_question(state);
  // Enter pressed at once therefore confirms answer 1.
  state.highlight = 1;
  for (;;) {
    draw_answers(state);  // drawn again before every poll, key or no key
    state.last_key = console::poll_key();
    const Text& key = state.last_key;
    if (key.empty()) continue;
    // Every test runs on the same key, in this order.
    for (int digit = 1; digit <= 5; ++digit) {
      // A digit only moves the highlight; Enter is still needed to confirm it.
      if (key == Text(1, static_cast<char>('0' + digit))) state.highlight = static_cast<Number>(digit);
    }
    if (key == kDown) state.highlight += 1;
    if (key == kUp) state.highlight -= 1;
    // The wraps follow the moves and precede the Enter test: Up from 1 gives 0 and becomes 5, Down
    // from 5 gives 6 and becomes 1.
    if (state.highlight == 0) state.highlight = 5;
    if (state.highlight == 6) state.highlight = 1;
    if (key == kEnter) {
      state.question_line1.clear();
      state.question_line2.clear();
      for (auto& answer : state.answers) answer.clear();
      state.choice = state.highlight;
      return;
    }
    if (key == kEsc) console::end_program();
  }
}

}  // namespace

// Each pass of the outer loop is one full round: intro, ten questions in bank order, result. The
// loop has no exit of its own; the run ends through end_program, on Esc in a question or B at the
// result. On the intro, Esc starts the questions like any other key.
void run_quiz() {
  QuizState state;  // the run's own: every start begins from nothing
  for (;;) {
    draw_intro();
    wait_for_key();  // any key starts the questions; which one does not matter
    for (const auto& question : kQuestionBank) {
      load(question, state);
      ask_question(state);
      // Both numbers count from 1, so they compare directly, and a round scores at most 10.
      if (state.choice == question.scoring_answer) state.score += 1;
    }
    draw_result(state);
    wait_on_result(state);
  }
}

}  // namespace quiz
