// The presenter: shows the display model on a terminal. It keeps a copy of
// what the terminal shows and, when asked for a frame, compares it with the
// model and yields the bytes that bring the terminal up to date: only the
// cells whose look changed, and nothing at all while nothing changed.
//
// It writes nothing itself; the terminal session sends each frame in one
// write. The program runs on a canvas of its own: the terminal's alternate
// screen with the cursor hidden, entered with the very first frame, before
// anything is cleared, and left when the terminal is given back, so the
// user's screen, scrollback and cursor are as they were. The graphics screen
// is drawn on it as 80 x 30 black cells at its top left; the text modes are
// not drawn (the program only ever clears the text screen it starts in, and
// that clear happens on the canvas).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/display.h"
#include "platform/screen_reading.h"
#include "backends/terminal/colours.h"
#include "backends/terminal/view.h"

namespace platform::terminal {

// What the terminal can do, and the strings that make it do it.
struct TerminalTraits {
  ColourDepth depth = ColourDepth::direct;
  // The terminal's form of every byte's glyph.
  std::array<std::string, 256> glyphs;
  std::string clear;           // clear the screen and home the cursor
  std::string enter_canvas;    // alternate screen on, cursor hidden
  std::string leave_canvas;    // cursor shown, alternate screen off
  std::string bell;
  // The cursor's move: a terminfo template of the row and the column,
  // counted from 0.
  std::string cursor_address;
  // Without colours: text as it is and in reverse video, each from any
  // state. Empty: the terminal has no reverse video, nothing stands out.
  std::string plain, reversed;
  // The request to grow to the graphics screen's size; empty where the
  // terminal has none.
  std::string resize_request;
};

class Presenter final : public TerminalView {
 public:
  Presenter(TerminalTraits traits, TerminalSize size);

  // DisplaySink: noted, and shown with the next frame.
  void mode_changed(const Display& display) override;
  void text_screen_cleared(const Display& display) override;
  void bell() override;

  // The terminal changed size: everything is drawn again.
  void resized(TerminalSize size) override;
  // The terminal was given back and taken over again (a stop and continue):
  // the canvas is entered again if it was shown, and drawn in full.
  void taken_over_again() override;
  // Something else wrote to the terminal: where its cursor stands and which
  // colour it writes in are no longer known.
  void terminal_written_to() override;

  // The bytes that show what changed since the last frame; empty when
  // nothing did.
  std::string frame(const Display& display) override;
  // The bytes still to send and those that leave the canvas when it is
  // shown: the terminal as it was before the canvas. The next frame enters
  // the canvas again.
  std::string set_aside() override;

  // Whether the canvas is shown: what the terminal needs to be given back.
  bool on_canvas() const override { return m_on_canvas; }
  const std::string& leave_at_once() const override { return m_traits.leave_canvas; }
  const TerminalTraits& traits() const { return m_traits; }

 private:
  // How a cell looks: its glyph, and its colour when the glyph shows ink.
  struct Look {
    std::uint8_t glyph = ' ';
    std::uint8_t colour = 0;
    bool operator==(const Look&) const = default;
  };
  struct Position {
    int row = 0, column = 0;
    bool operator==(const Position&) const = default;
  };

  // `highlighted`: the cell is the highlighted answer's, which without
  // colours shows in reverse video (and every other colour alike).
  Look look_of(Cell cell, bool highlighted) const;
  void draw_canvas(const Display& display, std::string& out);
  void park_cursor(const ScreenReading& reading, std::string& out);
  void move_to(Position position, std::string& out);
  void set_colour(const Display& display, std::uint8_t colour, std::string& out);
  void forget_terminal_state();

  TerminalTraits m_traits;
  TerminalSize m_size;
  bool m_on_canvas = false;
  bool m_graphics = false;  // the graphics screen is drawn on the canvas
  bool m_full_redraw = false;
  std::string m_pending;  // noted by the sink, sent with the next frame
  std::uint64_t m_revision = 0;
  Palette m_palette{};
  std::array<Look, kGraphicsColumns * kGraphicsRows> m_shown{};
  // The terminal's cursor and SGR colour, when known.
  std::optional<Position> m_cursor;
  std::optional<std::uint8_t> m_colour;
};

}  // namespace platform::terminal
