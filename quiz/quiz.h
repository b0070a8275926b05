// The quiz: the intro screen, ten questions with an answer menu, the result.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "console/console.h"

namespace quiz {

using console::Number;
using console::Text;

// The colour of the highlighted answer: yellow.
inline constexpr std::uint8_t kHighlightColour = 14;

// Where a question's texts stand on the 80-column screen, and so how wide
// each may be: a question's lines from column 5, its answers from column 10
// after their number ("1. ").
inline constexpr int kScreenColumns = 80;
inline constexpr int kQuestionColumn = 5;
inline constexpr int kAnswerColumn = 10;
inline constexpr int kAnswerPrefixWidth = 3;
inline constexpr std::size_t kQuestionLineWidth = kScreenColumns - kQuestionColumn + 1;
inline constexpr std::size_t kAnswerWidth = kScreenColumns - kAnswerColumn + 1 - kAnswerPrefixWidth;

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
