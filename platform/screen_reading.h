// One reading of the graphics screen, as a reader of it would take it: which
// rows hold text, which of them are a menu's numbered answers, which answer
// is highlighted, and where the screen's text ends. Every display that says
// what is on the screen in another way than its picture (the terminal's
// cursor, the line display, the page's text for screen readers, a click on
// the picture) takes it from here, so they cannot disagree.
//
// It reads only the cells: an answer row is a row whose text starts with a
// digit, a full stop and a space ("3. "), and the highlighted one is the one
// answer row in a colour the other answer rows lack.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/display.h"

namespace platform {

// A cell of the graphics screen; rows and columns from 1.
struct CellPosition {
  int row = 0;
  int column = 0;
  bool operator==(const CellPosition&) const = default;
};

// A row that shows ink: its bytes from its first to its last inked cell,
// a cell without ink between them as a space.
struct TextRow {
  int row = 0;
  int first_column = 0;
  std::string bytes;
  bool operator==(const TextRow&) const = default;
};

// A numbered answer row: its number (1 to 9) and where that digit stands,
// in the colour it is written in.
struct AnswerRow {
  int number = 0;
  CellPosition number_at;
  std::uint8_t colour = 0;
  bool operator==(const AnswerRow&) const = default;
};

struct ScreenReading {
  // Every row with text, top to bottom, the answer rows among them.
  std::vector<TextRow> text_rows;
  // The answer rows, top to bottom.
  std::vector<AnswerRow> answers;
  // The one answer in a colour the others lack; none with fewer than two
  // answers, or when no colour, or more than one, stands out.
  std::optional<AnswerRow> highlighted;
  // The cell after the screen's last character, on its row; the last
  // character itself when it stands in the last column. None on an empty
  // screen.
  std::optional<CellPosition> text_end;

  // Where a reader of the screen looks: the highlighted answer's number, or
  // else the end of the screen's text.
  std::optional<CellPosition> focus() const { return highlighted ? highlighted->number_at : text_end; }
  // The answer row on this row of the screen, if it is one.
  const AnswerRow* answer_on_row(int row) const;
};

ScreenReading read_screen(const GraphicsCells& cells);

}  // namespace platform
