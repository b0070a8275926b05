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
std::string LinePresenter::text_of(const TextRow& row) const {
  std::string text;
  for (const char byte : row.bytes) text += m_glyphs[static_cast<std::uint8_t>(byte)];
  return text;
}

// Each line is ended only when the next one comes: the cursor stays at the
// end of the last line written, the line a braille display or a screen
// reader shows.
void LinePresenter::add_line(std::string& out, std::string_view text) {
  if (m_line_open) out += kLineEnd;
  out += text;
  m_line_open = true;
}

// The rows top to bottom; the empty rows between two texts as one empty line,
// and one before the screen, to part it from the one before.
void LinePresenter::add_screen(std::string& out, const ScreenReading& reading) {
  int last_row = 0;
  for (const TextRow& row : reading.text_rows) {
    if (row.row > last_row + 1 || last_row == 0) add_line(out, "");
    add_line(out, text_of(row));
    last_row = row.row;
  }
}

std::string LinePresenter::frame(const Display& display) {
  // The text modes are only ever cleared by the program: nothing to read.
  if (display.status().mode != bios_mode::kVga12) return {};
  const ScreenReading reading = read_screen(display.graphics());
  std::string out;
  if (reading.text_rows != m_screen) {
    m_screen = reading.text_rows;
    m_highlight.reset();
    add_screen(out, reading);
  }
  const std::optional<int> highlight = reading.highlighted ? std::optional(reading.highlighted->number) : std::nullopt;
  if (highlight && highlight != m_highlight) {
    const auto row = std::find_if(reading.text_rows.begin(), reading.text_rows.end(), [&](const TextRow& text) {
      return text.row == reading.highlighted->number_at.row;
    });
    add_line(out, m_marker + text_of(*row));
  }
  m_highlight = highlight;
  return out;
}

// The terminal goes back to the shell, or to whatever comes after the run,
// on a line of its own.
std::string LinePresenter::set_aside() {
  if (!m_line_open) return {};
  m_line_open = false;
  return std::string(1, kLineEnd);
}

// Whoever had the terminal meanwhile may have written anything: the screen
// is written again in full, after it.
void LinePresenter::taken_over_again() {
  m_screen.reset();
  m_highlight.reset();
}

}  // namespace platform::lines
