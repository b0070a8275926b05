#include "backends/web/picture.h"

#include "platform/pixels/font.h"
#include "platform/pixels/surface.h"
#include "platform/cp437.h"

namespace platform::web {

namespace {

using pixels::kHeight;
using pixels::kWidth;

constexpr std::size_t kColumns = kGraphicsColumns;
constexpr std::size_t kRows = kGraphicsRows;
constexpr Rgb8 kOutputInk{170, 170, 170};  // the light grey of console text
constexpr Rgb8 kOutputPaper{0, 0, 0};

void put(Rgba& rgba, int x, int y, Rgb8 colour) {
  auto* pixel = &rgba[static_cast<std::size_t>((y * kWidth + x) * 4)];
  pixel[0] = colour.r;
  pixel[1] = colour.g;
  pixel[2] = colour.b;
  pixel[3] = 0xFF;
}

// One row of output over the picture's row `row` (from 0): the whole row
// on black, the bytes' glyphs in grey.
void draw_output_row(Rgba& rgba, int row, const std::string& line) {
  for (int column = 0; column < static_cast<int>(kColumns); ++column) {
    const auto byte = column < static_cast<int>(line.size()) ? static_cast<std::uint8_t>(line[column]) : ' ';
    const auto& glyph = pixels::kFont8x16[byte];
    for (int y = 0; y < pixels::kGlyphHeight; ++y) {
      const auto bits = glyph[static_cast<std::size_t>(y)];
      for (int x = 0; x < pixels::kGlyphWidth; ++x) {
        put(rgba, column * pixels::kGlyphWidth + x, row * pixels::kGlyphHeight + y,
            (bits & (0x80 >> x)) ? kOutputInk : kOutputPaper);
      }
    }
  }
}

}  // namespace

void OutputLines::new_line() {
  m_lines.emplace_back();
  m_column = 0;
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
      if (m_column == kColumns) new_line();
      auto& line = m_lines.back();
      if (m_column < line.size()) {
        line[m_column] = byte;
      } else {
        line += byte;
      }
      ++m_column;
    }
  }
}

Rgba picture_of(const Display& display, const OutputLines& output) {
  const auto surface = pixels::render(display);
  Rgba rgba(surface.pixels.size() * 4);
  auto* out = rgba.data();
  for (const auto index : surface.pixels) {  // row by row, as the canvas takes them
    const Rgb8 colour = surface.colours[index];
    *out++ = colour.r;
    *out++ = colour.g;
    *out++ = colour.b;
    *out++ = 0xFF;
  }
  const auto& lines = output.lines();
  const int first_row = static_cast<int>(kRows - lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) draw_output_row(rgba, first_row + static_cast<int>(i), lines[i]);
  return rgba;
}

GraphicsCells cells_shown(const Display& display, const OutputLines& output) {
  constexpr std::uint8_t kOutputColour = 7;  // kOutputInk's register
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
    if (row.row >= 10) text += static_cast<char>('0' + row.row / 10);
    text += static_cast<char>('0' + row.row % 10);
    text += highlighted ? " H " : reading.answer_on_row(row.row) ? " A " : " T ";
    for (const char byte : row.bytes) append_utf8(text, kCp437Unicode[static_cast<std::uint8_t>(byte)]);
    text += '\n';
  }
  return text;
}

}  // namespace platform::web
