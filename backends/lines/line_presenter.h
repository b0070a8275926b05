// The line display's presenter: the screen as plain lines, for a braille or
// speech console that follows a scrolling text and cannot place a cursor.
// Each new screen's text is written once, top to bottom; a highlight that
// moves writes the newly highlighted answer on a line of its own, marked in
// words. Nothing but text and line ends is written: no control sequence, no
// control byte (so no bell either; the quiz never rings it).
#pragma once

#include <array>
#include <optional>
#include <string>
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
  // Lines stay as written: there is nothing to give back.
  std::string set_aside() override { return {}; }
  bool on_canvas() const override { return false; }
  const std::string& leave_at_once() const override { return m_nothing; }

 private:
  std::string line_of(const TextRow& row) const;
  std::string screen_text(const ScreenReading& reading) const;

  std::array<std::string, 256> m_glyphs;
  std::string m_marker;
  const std::string m_nothing;
  // What was last written: the screen's text rows, and the answer said to be
  // highlighted on it.
  std::optional<std::vector<TextRow>> m_screen;
  std::optional<int> m_highlight;
};

}  // namespace platform::lines
