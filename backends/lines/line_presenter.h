// The line display's presenter: the screen as plain lines, for a braille or
// speech console that follows a scrolling text and cannot place a cursor.
// Each new screen's text is written once, top to bottom; a highlight that
// moves writes the newly highlighted answer on a line of its own, marked in
// words. The cursor stays at the end of the last line written. Nothing but text and line ends is written: no control sequence, no
// control byte (so no bell either; the quiz never rings it).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/screen_reading.h"
#include "backends/terminal/view.h"

namespace platform::lines {

class LinePresenter final : public terminal::TerminalView {
 public:
  // `glyphs`: the terminal's form of every byte's character. `marker`: the
  // words before the highlighted answer, with the space that follows them.
  LinePresenter(const std::array<std::string, 256>& glyphs, std::string marker);

  std::string frame(const Display& display) override;
  // Lines stay as written: only the last one is ended.
  std::string set_aside() override;
  // After a stop and continue the screen is written again.
  void taken_over_again() override;
  // Others' words may have been written after the last line: the next line
  // is begun on a line of its own.
  void terminal_written_to() override { m_line_open = true; }
  bool on_canvas() const override { return false; }
  const std::string& leave_at_once() const override { return m_nothing; }

 private:
  std::string text_of(const TextRow& row) const;
  void add_line(std::string& out, std::string_view text);
  void add_screen(std::string& out, const ScreenReading& reading);

  std::array<std::string, 256> m_glyphs;
  std::string m_marker;
  const std::string m_nothing;
  // What was last written: the screen's text rows, and the answer said to be
  // highlighted on it.
  std::optional<std::vector<TextRow>> m_screen;
  std::optional<int> m_highlight;
  // The last line written is not ended yet: the cursor stands after it.
  bool m_line_open = false;
};

}  // namespace platform::lines
