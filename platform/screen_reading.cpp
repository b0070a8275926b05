/*
 * Goes down the rows once, cutting each to its inked span; that span decides whether the row is
 * also an answer. The highlight and the end of the text wait until the pass is over, as one
 * compares all answers and the other needs the last row found. Nothing is kept between calls.
 */
#include "platform/screen_reading.h"

#include <algorithm>

#include "platform/cp437.h"

namespace platform {

namespace {

const Cell& cell_at(const GraphicsCells& cells, int row, int column) {
  // Positions count from 1: row 2, column 1 is index kGraphicsColumns.
  return cells[static_cast<std::size_t>((row - 1) * kGraphicsColumns + column - 1)];
}

std::optional<TextRow> text_of_row(const GraphicsCells& cells, int row) {
  int first = 0, last = 0;
  for (int column = 1; column <= kGraphicsColumns; ++column) {
    if (shows_no_ink(cell_at(cells, row, column).byte)) continue;
    if (first == 0) first = column;
    last = column;
  }
  if (first == 0) return std::nullopt;
  TextRow text{row, first, {}};
  for (int column = first; column <= last; ++column) {
    const std::uint8_t byte = cell_at(cells, row, column).byte;
    // One byte for each cell keeps bytes[i] in column first + i, which read_screen relies on to
    // find the text's end.
    text.bytes += static_cast<char>(shows_no_ink(byte) ? ' ' : byte);
  }
  return text;
}

// "3. ...": a digit from 1 to 9, a full stop and a space start the row's text.
std::optional<AnswerRow> answer_of(const GraphicsCells& cells, const TextRow& text) {
  const std::string& bytes = text.bytes;
  if (bytes.size() < 3 || bytes[0] < '1' || bytes[0] > '9' || bytes[1] != '.' || bytes[2] != ' ') {
    return std::nullopt;
  }
  const CellPosition at{text.row, text.first_column};
  return AnswerRow{bytes[0] - '0', at, static_cast<std::uint8_t>(cell_at(cells, at.row, at.column).color & 0x0F)};
}

std::optional<AnswerRow> the_one_standing_out(const std::vector<AnswerRow>& answers) {
  if (answers.size() < 2) return std::nullopt;
  // Colours 7, 7, 14 leave just the 14 alone; 7, 14, 15 leave three alone and 7, 7, 7 none, so
  // neither has a highlight.
  const auto alone = [&](const AnswerRow& answer) {
    return std::count_if(answers.begin(), answers.end(),
                         [&](const AnswerRow& other) { return other.colour == answer.colour; }) == 1;
  };
  // Two answers in two colours: neither stands out.
  if (std::count_if(answers.begin(), answers.end(), alone) != 1) return std::nullopt;
  return *std::find_if(answers.begin(), answers.end(), alone);
}

}  // namespace

const AnswerRow* ScreenReading::answer_on_row(int row) const {
  const auto found = std::find_if(answers.begin(), answers.end(),
                                  [&](const AnswerRow& answer) { return answer.number_at.row == row; });
  // Points into answers, so it is valid only while that vector is unchanged.
  return found == answers.end() ? nullptr : &*found;
}

ScreenReading read_screen(const GraphicsCells& cells) {
  ScreenReading reading;
  for (int row = 1; row <= kGraphicsRows; ++row) {
    const auto text = text_of_row(cells, row);
    if (!text) continue;
    reading.text_rows.push_back(*text);
    if (const auto answer = answer_of(cells, *text)) reading.answers.push_back(*answer);
  }
  reading.highlighted = the_one_standing_out(reading.answers);
  if (!reading.text_rows.empty()) {
    const TextRow& last = reading.text_rows.back();
    // Three bytes from column 5 fill columns 5 to 7, so after is 8; a row inked to its last column
    // would give one too many.
    const int after = last.first_column + static_cast<int>(last.bytes.size());
    reading.text_end = CellPosition{last.row, std::min(after, kGraphicsColumns)};
  }
  return reading;
}

}  // namespace platform
