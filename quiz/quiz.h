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

// The colour of the highlighted answer: yellow.
inline constexpr std::uint8_t kHighlightColour = 14;

struct Question {
  std::string_view line1;
  std::optional<std::string_view> line2;
  std::array<std::string_view, 5> answers;
  Number scoring_answer;
};
extern const std::array<Question, 10> kQuestionBank;

// The quiz's main routine: never returns. Each call starts from nothing, as
// a new process does.
[[noreturn]] void run_quiz();

}  // namespace quiz
