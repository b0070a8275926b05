#include "backends/lines/line_presenter.h"

#include <algorithm>

namespace platform::lines {

namespace {

// The terminal's own output processing (kept on in raw mode) turns each line
// end into the carriage return and line feed the terminal needs.
constexpr char kLineEnd = '\n';

}  // namespace

// The marker comes from a message catalogue: whatever control byte one
// holds is dropped, so that the lines stay plain text.
LinePresenter::LinePresenter(const std::array<std::string, 256>& glyphs, std::string marker)
    : m_glyphs(glyphs), m_marker(std::move(marker)) {
  std::erase_if(m_marker, [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

// A row as it reads: from its first character, without the indentation that
// places it on the screen.
std::string LinePresenter::line_of(const TextRow& row) const {
  std::string line;
  for (const char byte : row.bytes) line += m_glyphs[static_cast<std::uint8_t>(byte)];
  return line + kLineEnd;
}

// The rows top to bottom; the empty rows between two texts as one empty line,
// and one before the screen, to part it from the one before.
std::string LinePresenter::screen_text(const ScreenReading& reading) const {
  std::string text;
  int last_row = 0;
  for (const TextRow& row : reading.text_rows) {
    if (row.row > last_row + 1 || last_row == 0) text += kLineEnd;
    text += line_of(row);
    last_row = row.row;
  }
  return text;
}

std::string LinePresenter::frame(const Display& display) {
  // The text modes are only ever cleared by the program: nothing to read.
  if (display.status().mode != bios_mode::kVga12) return {};
  const ScreenReading reading = read_screen(display.graphics());
  std::string out;
  if (reading.text_rows != m_screen) {
    m_screen = reading.text_rows;
    m_highlight.reset();
    out = screen_text(reading);
  }
  const std::optional<int> highlight = reading.highlighted ? std::optional(reading.highlighted->number) : std::nullopt;
  if (highlight && highlight != m_highlight) {
    const auto row = std::find_if(reading.text_rows.begin(), reading.text_rows.end(), [&](const TextRow& text) {
      return text.row == reading.highlighted->number_at.row;
    });
    out += m_marker + line_of(*row);
  }
  m_highlight = highlight;
  return out;
}

}  // namespace platform::lines
