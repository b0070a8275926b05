/*
 * Turns the display's graphics cells and the program's recent output lines into an RGBA picture,
 * and into cells and text that describe the same screen. Output bytes gather in OutputLines, whose
 * lines then cover the bottom rows, the newest lowest, and hide the graphics there. The pixel
 * drawing and cells_shown apply that same layout separately, so a change to one needs the other
 * changed too.
 */
#include "backends/web/picture.h"

#include <cstring>

#include "platform/pixels/font.h"
#include "platform/pixels/surface.h"
#include "platform/cp437.h"

namespace platform::web {

namespace {

using pixels::kGlyphHeight;
using pixels::kGlyphWidth;
using pixels::kHeight;
using pixels::kWidth;

constexpr std::size_t kColumns = kGraphicsColumns;
constexpr std::size_t kRows = kGraphicsRows;
static_assert(Picture::kBytes == std::size_t{kWidth} * kHeight * 4);

// A pixel as the canvas takes it, copied in one piece.
using Pixel = std::array<std::uint8_t, 4>;
constexpr Pixel pixel_of(Rgb8 colour) { return {colour.r, colour.g, colour.b, 0xFF}; }

constexpr Pixel kOutputInk = pixel_of({170, 170, 170});  // the light grey of console text
constexpr Pixel kOutputPaper = pixel_of({0, 0, 0});
// The graphics mode has four bit planes: a colour is its low four bits.
constexpr std::uint8_t kColourMask = 0x0F;

// The cell at `row`, `column` (from 0): the glyph's lit pixels in ink, the
// others in paper.
void draw_cell(std::uint8_t* rgba, std::size_t row, std::size_t column, std::uint8_t byte, Pixel ink, Pixel paper) {
  const auto& glyph = pixels::kFont8x16[byte];
  // Four bytes a pixel, with whole glyph rows of the picture skipped first. Nothing checks the
  // bounds: row and column must lie inside the picture.
  auto* line = rgba + (row * kGlyphHeight * kWidth + column * kGlyphWidth) * 4;
  for (const auto bits : glyph) {
    // The top bit is the leftmost pixel: bits of 0xC0 light x = 0 and 1.
    for (int x = 0; x < kGlyphWidth; ++x) std::memcpy(line + x * 4, ((bits & (0x80 >> x)) ? ink : paper).data(), 4);
    line += kWidth * 4;
  }
}

// One row of output over the picture's row `row` (from 0): the whole row
// on black, the bytes' glyphs in grey.
void draw_output_row(std::uint8_t* rgba, std::size_t row, const std::string& line) {
  for (std::size_t column = 0; column < kColumns; ++column) {
    const auto byte = column < line.size() ? static_cast<std::uint8_t>(line[column]) : ' ';
    draw_cell(rgba, row, column, byte, kOutputInk, kOutputPaper);
  }
}

}  // namespace

void OutputLines::new_line() {
  m_lines.emplace_back();
  m_column = 0;
  // With at most kRows lines kept, the unsigned kRows - lines.size() in draw and cells_shown
  // cannot wrap round.
  if (m_lines.size() > kRows) m_lines.erase(m_lines.begin());
}

void OutputLines::write(std::string_view bytes) {
  if (m_lines.empty()) new_line();
  for (const char byte : bytes) {
    if (byte == '\r') {
      m_column = 0;
    } else if (byte == '\n') {
      new_line();
    } else {
      // A full row wraps only when another byte comes, so a line of exactly kColumns bytes
      // followed by '\n' leaves no blank row.
      if (m_column == kColumns) new_line();
      auto& line = m_lines.back();
      // After '\r' the old bytes are overwritten one by one and the rest stays: "abc\rX" gives
      // "Xbc". The column never passes the line's end, so appending always lands in the right
      // place.
      if (m_column < line.size()) {
        line[m_column] = byte;
      } else {
        line += byte;
      }
      ++m_column;
    }
  }
}

void Picture::draw(const Display& display, const OutputLines& output) {
  const auto colours = pixels::colours_of(display.palette());
  const auto paper = pixel_of(colours[0]);
  const auto& cells = display.graphics();
  const auto& lines = output.lines();
  const auto first_output_row = kRows - lines.size();
  for (std::size_t row = 0; row < first_output_row; ++row) {
    for (std::size_t column = 0; column < kColumns; ++column) {
      const Cell cell = cells[row * kColumns + column];
      draw_cell(m_rgba.get(), row, column, cell.byte, pixel_of(colours[cell.color & kColourMask]), paper);
    }
  }
  for (std::size_t i = 0; i < lines.size(); ++i) draw_output_row(m_rgba.get(), first_output_row + i, lines[i]);
}

GraphicsCells cells_shown(const Display& display, const OutputLines& output) {
  constexpr std::uint8_t kOutputColour = 7;  // kOutputInk's register
  // A copy, so the display's own cells stay as they are.
  auto cells = display.graphics();
  const auto& lines = output.lines();
  const auto first_row = kRows - lines.size();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    for (std::size_t column = 0; column < kColumns; ++column) {
      auto& cell = cells[(first_row + i) * kColumns + column];
      cell = column < lines[i].size() ? Cell{static_cast<std::uint8_t>(lines[i][column]), kOutputColour} : Cell{};
    }
  }
  return cells;
}

std::string reading_text(const ScreenReading& reading) {
  std::string text;
  for (const auto& row : reading.text_rows) {
    const bool highlighted = reading.highlighted && reading.highlighted->number_at.row == row.row;
    // Row 7 gives "7" and row 12 gives "12"; the tens are a single digit, so rows must stay below
    // 100.
    if (row.row >= 10) text += static_cast<char>('0' + row.row / 10);
    text += static_cast<char>('0' + row.row % 10);
    // The highlight wins when the row also holds an answer.
    text += highlighted ? " H " : reading.answer_on_row(row.row) ? " A " : " T ";
    for (const char byte : row.bytes) append_utf8(text, kCp437Unicode[static_cast<std::uint8_t>(byte)]);
    text += '\n';
  }
  return text;
}

}  // namespace platform::web
