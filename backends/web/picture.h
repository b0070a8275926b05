// What the page's canvas shows: the 640 x 480 picture of the display, and
// the lines the program wrote to its standard output over its bottom rows.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/display.h"
#include "platform/screen_reading.h"

namespace platform::web {

// Standard output as a console shows it: CR goes back to the start of the
// line, LF starts the next one, a line longer than the screen is wide goes on
// on the next. Only the lines that fit the screen are kept.
class OutputLines {
 public:
  void write(std::string_view bytes);
  // From the first line written on; the last one is the line being written.
  const std::vector<std::string>& lines() const { return m_lines; }
  bool empty() const { return m_lines.empty(); }

 private:
  void new_line();

  std::vector<std::string> m_lines;
  std::size_t m_column = 0;
};

// The canvas's picture: four bytes a pixel (red, green, blue, opaque alpha),
// row-major, top row first, the form a canvas takes. It is kept from one show
// to the next and drawn again in place, straight from the cells: 1.2 MB that
// is neither allocated nor cleared again on each show.
class Picture {
 public:
  static constexpr std::size_t kBytes = std::size_t{640} * 480 * 4;

  // The display's graphics screen through its colour registers; the
  // output's lines, in light grey on black, take the bottom rows.
  void draw(const Display& display, const OutputLines& output);
  std::span<const std::uint8_t> rgba() const { return {m_rgba.get(), kBytes}; }

 private:
  std::unique_ptr<std::uint8_t[]> m_rgba{new std::uint8_t[kBytes]};  // every byte is drawn before it is shown
};

// The graphics screen's cells as the canvas shows them: the output's lines
// over the bottom rows, in light grey.
GraphicsCells cells_shown(const Display& display, const OutputLines& output);

// The screen's one reading (read_screen), for the page's screen reader: a
// line for each row with text, top to bottom, in UTF-8: the row's number,
// what the row is (T text, A an answer, H the highlighted answer) and its
// text, each after a space from the last ("7 H 1. Juoksen...").
std::string reading_text(const ScreenReading& reading);

}  // namespace platform::web
