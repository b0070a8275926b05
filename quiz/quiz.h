// The quiz: the intro screen, ten questions with an answer menu, the result.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "console/console.h"

namespace quiz {

using console::Number;
using console::Text;

// The variables that run_quiz and ask_question share: one instance for the
// whole run.
struct QuizState {
  Number question_number = 0;
  Text question_line1;
  Text question_line2;
  Number highlight = 0;
  std::array<Text, 5> answers;  // answers 1 to 5 at indices 0 to 4
  Text last_key;
  Number choice = 0;
  Number score = 0;
};
extern QuizState quiz_state;

// The colour of the highlighted answer: yellow.
inline constexpr std::uint8_t kHighlightColour = 14;

struct Question {
  std::string_view line1;
  std::optional<std::string_view> line2;
  std::array<std::string_view, 5> answers;
  Number scoring_answer;
};
extern const std::array<Question, 10> kQuestionBank;

// The quiz's main routine: never returns.
[[noreturn]] void run_quiz();

// Shows the loaded question and runs its answer menu until Enter; the
// confirmed answer number is left in quiz_state.choice.
void ask_question();

}  // namespace quiz
