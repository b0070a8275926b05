#include "backends/terminal/presenter.h"

#include <algorithm>

#include "platform/cp437.h"
#include "platform/screen_reading.h"
#include "backends/terminal/terminfo.h"

namespace platform::terminal {

namespace {

// A look whose glyph shows no ink: any colour shows it the same way.
constexpr std::uint8_t kAnyColour = 0xFF;
// Without colours a look's colour only tells the highlight from the rest.
constexpr std::uint8_t kPlain = 0;
constexpr std::uint8_t kReversed = 1;
// Up to this many unchanged cells are written again rather than moved past:
// a cursor move costs more.
constexpr int kLongestRewrittenGap = 4;

}  // namespace

Presenter::Presenter(TerminalTraits traits, TerminalSize size)
    : m_traits(std::move(traits)), m_size(size) {}

void Presenter::mode_changed(const Display& display) {
  const bool graphics = display.status().mode == bios_mode::kVga12;
  m_full_redraw = graphics;
  if (graphics == m_graphics) return;
  m_graphics = graphics;
  // Too small to show all of the graphics screen: ask for the size it needs.
  // A terminal that does not understand the request ignores it.
  if (graphics && (m_size.columns < kGraphicsColumns || m_size.rows < kGraphicsRows)) m_pending += m_traits.resize_request;
}

void Presenter::text_screen_cleared(const Display&) {
  if (m_graphics) return;
  m_pending += m_traits.clear;
  forget_terminal_state();
}

void Presenter::bell() { m_pending += m_traits.bell; }

void Presenter::resized(TerminalSize size) {
  m_size = size;
  m_full_redraw = true;
}

void Presenter::taken_over_again() {
  m_full_redraw = true;
  forget_terminal_state();
}

void Presenter::terminal_written_to() { forget_terminal_state(); }

void Presenter::forget_terminal_state() {
  m_cursor.reset();
  m_colour.reset();
}

std::string Presenter::frame(const Display& display) {
  std::string out;
  if (!m_on_canvas) {
    // Before anything else, the clear of the start among it.
    out = m_traits.enter_canvas;
    m_on_canvas = true;
    forget_terminal_state();
  }
  out += m_pending;
  m_pending.clear();
  if (m_graphics && (m_full_redraw || display.revision() != m_revision)) draw_canvas(display, out);
  m_revision = display.revision();
  return out;
}

std::string Presenter::set_aside() {
  std::string out;
  // Nothing shown yet: nothing to give back, and what is pending was meant
  // for the canvas.
  if (m_on_canvas) out = m_pending + m_traits.leave_canvas;
  m_pending.clear();
  m_on_canvas = false;
  forget_terminal_state();
  return out;
}

Presenter::Look Presenter::look_of(Cell cell, bool highlighted) const {
  if (m_traits.depth == ColourDepth::none) {
    // Without colours only the highlight is told apart, and a highlighted
    // blank shows as a reversed one.
    return {shows_no_ink(cell.byte) ? std::uint8_t{' '} : cell.byte, highlighted ? kReversed : kPlain};
  }
  if (shows_no_ink(cell.byte)) return {' ', kAnyColour};
  return {cell.byte, static_cast<std::uint8_t>(cell.color & 0x0F)};
}

void Presenter::draw_canvas(const Display& display, std::string& out) {
  const bool redraw_all = m_full_redraw || display.palette() != m_palette;
  if (redraw_all) {
    // The whole terminal in its own colours first, then every cell of the
    // canvas that it can show, on black.
    out += m_traits.clear;
    forget_terminal_state();
    m_palette = display.palette();
  }
  const int rows = std::min(kGraphicsRows, m_size.rows);
  const int columns = std::min(kGraphicsColumns, m_size.columns);
  const auto& cells = display.graphics();
  const ScreenReading reading = read_screen(cells);
  // The highlighted answer's cells: those of its row in its colour.
  const auto highlighted = [&](int row, Cell cell) {
    return reading.highlighted && reading.highlighted->number_at.row == row &&
           (cell.color & 0x0F) == reading.highlighted->colour;
  };
  for (int row = 1; row <= rows; ++row) {
    for (int column = 1; column <= columns; ++column) {
      const auto index = static_cast<std::size_t>((row - 1) * kGraphicsColumns + column - 1);
      const Look look = look_of(cells[index], highlighted(row, cells[index]));
      if (!redraw_all && look == m_shown[index]) continue;
      move_to({row, column}, out);
      if (look.colour != kAnyColour) set_colour(display, look.colour, out);
      else if (!m_colour) set_colour(display, 0, out);  // a blank needs only the black behind it
      out += m_traits.glyphs[look.glyph];
      m_shown[index] = look;
      // In the terminal's last column the cursor waits for a wrap: its place
      // is then not one to count on.
      if (column < m_size.columns) m_cursor = Position{row, column + 1};
      else m_cursor.reset();
    }
  }
  m_full_redraw = false;
  park_cursor(reading, out);
}

// Screen readers (brltty, speakup, Orca) follow the terminal's cursor, hidden
// as it is: after every redraw it stands where a reader of the screen looks,
// on the highlighted answer's number or at the end of the screen's text. A
// place the terminal is too small for is left alone.
void Presenter::park_cursor(const ScreenReading& reading, std::string& out) {
  const auto focus = reading.focus();
  if (!focus || focus->row > m_size.rows || focus->column > m_size.columns) return;
  move_to({focus->row, focus->column}, out);
}

void Presenter::move_to(Position position, std::string& out) {
  if (m_cursor == position) return;
  if (m_cursor && m_cursor->row == position.row && m_cursor->column < position.column &&
      position.column - m_cursor->column <= kLongestRewrittenGap) {
    // A short run of unchanged cells: writing them again is shorter than a
    // cursor move, when their look does not depend on the colour in force.
    const auto first = static_cast<std::size_t>((position.row - 1) * kGraphicsColumns + m_cursor->column - 1);
    const auto count = static_cast<std::size_t>(position.column - m_cursor->column);
    const bool rewritable = std::all_of(m_shown.begin() + static_cast<std::ptrdiff_t>(first),
                                        m_shown.begin() + static_cast<std::ptrdiff_t>(first + count),
                                        [&](const Look& look) {
                                          return look.colour == kAnyColour || look.colour == m_colour;
                                        });
    if (rewritable) {
      for (std::size_t i = first; i < first + count; ++i) out += m_traits.glyphs[m_shown[i].glyph];
      m_cursor = position;
      return;
    }
  }
  out += with_parameters(m_traits.cursor_address, position.row - 1, position.column - 1);
  m_cursor = position;
}

void Presenter::set_colour(const Display& display, std::uint8_t colour, std::string& out) {
  if (m_colour == colour) return;
  const bool known = m_colour.has_value();
  m_colour = colour;
  if (m_traits.depth == ColourDepth::none) {
    out += colour == kReversed ? m_traits.reversed : m_traits.plain;
    return;
  }
  std::string parameters = foreground_parameters(m_traits.depth, to_rgb8(display.palette()[colour]));
  if (!known) {
    // From a state not known: reset everything, then the canvas's black.
    std::string reset = "0";
    for (const std::string& part : {black_background_parameters(m_traits.depth), parameters}) {
      if (!part.empty()) reset.append(";").append(part);
    }
    parameters = std::move(reset);
  }
  out += "\x1b[" + parameters + 'm';
}

}  // namespace platform::terminal
