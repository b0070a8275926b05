// The display adapter: a model of a PC colour display with its text modes and
// the 640 x 480 16-colour graphics mode, kept as grids of character cells.
//
// Every back end shares this one model. A back end that shows the screen
// somewhere (a terminal, a window) attaches a DisplaySink and derives its
// output from the cells; the simulated machine and the headless run only read
// the cells.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace platform {

// Video modes, numbered as the PC video BIOS numbers them.
namespace bios_mode {
inline constexpr int kText40Mono = 0x00;
inline constexpr int kText40 = 0x01;
inline constexpr int kText80 = 0x03;
inline constexpr int kMonochrome = 0x07;  // the 80 x 25 monochrome adapter
inline constexpr int kVga11 = 0x11;       // 640 x 480, 2 colours
inline constexpr int kVga12 = 0x12;       // 640 x 480, 16 colours
inline constexpr int kVga13 = 0x13;       // 320 x 200, 256 colours
}  // namespace bios_mode

// The colour and grey text modes of 40 and 80 columns (0 to 3), and the
// monochrome adapter's.
bool is_text_mode(int mode);

// The cursor's first and last scan line inside its cell. A first line with
// bit 5 set is how the BIOS hides the cursor.
struct CursorShape {
  std::uint8_t first_line = 6;
  std::uint8_t last_line = 7;
  bool operator==(const CursorShape&) const = default;
};
inline constexpr CursorShape kHiddenCursor{0x20, 0x00};

// What the adapter reports about the mode in force.
struct DisplayStatus {
  int mode = bios_mode::kText80;
  int columns = 80;
  int rows = 25;
  int active_page = 0;
  int visible_page = 0;
  CursorShape cursor;
  bool operator==(const DisplayStatus&) const = default;
};

// The adapter as found at power-on: the mode it is in and what it can do.
struct AdapterSetup {
  DisplayStatus start;
  // False for an adapter or attached display that cannot show mode 12.
  bool has_mode12 = true;
};

// One character cell: the byte whose glyph it shows and the colour the glyph
// was written in (in a text mode, the attribute byte). A cleared cell is
// byte 0 in colour 0.
struct Cell {
  std::uint8_t byte = 0;
  std::uint8_t color = 0;
  bool operator==(const Cell&) const = default;
};

// A colour register as the VGA takes it: 6 bits per component.
struct Rgb6 {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb6&) const = default;
};

// A colour as screens and image files take it: 8 bits per component.
struct Rgb8 {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb8&) const = default;
};

// The 8-bit colour of a colour register: each component scaled from 0-63 to
// 0-255 (42 -> 170, 63 -> 255).
constexpr Rgb8 to_rgb8(Rgb6 colour) {
  constexpr auto scaled = [](std::uint8_t six_bit) { return static_cast<std::uint8_t>(six_bit * 255 / 63); };
  return {scaled(colour.r), scaled(colour.g), scaled(colour.b)};
}

// The graphics screen as 80 x 30 cells, row-major, row 1 first.
inline constexpr int kGraphicsColumns = 80;
inline constexpr int kGraphicsRows = 30;
using GraphicsCells = std::array<Cell, kGraphicsColumns * kGraphicsRows>;
using Palette = std::array<Rgb6, 16>;

class Display;

// Told of every change, so that a back end can show it. Cell changes are not
// reported one by one: a presenter compares the cells with what it last showed.
class DisplaySink {
 public:
  virtual ~DisplaySink() = default;
  virtual void mode_changed(const Display&) {}
  virtual void text_screen_cleared(const Display&) {}
  virtual void bell() {}
};

class Display {
 public:
  explicit Display(const AdapterSetup& setup);

  void attach(DisplaySink* sink) { m_sink = sink; }

  DisplayStatus status() const { return m_status; }
  bool can_show_mode12() const { return m_has_mode12; }

  // Sets a mode and clears its screen: a text mode with the given number of
  // rows, or mode 12 with 80 x 30 cells. The cursor goes home.
  void set_text_mode(int mode, int rows);
  void set_mode12();
  // Sets one of the other VGA graphics modes, 11 or 13, and clears its
  // screen: the graphics screen keeps the last picture of mode 12.
  void set_other_graphics_mode(int mode);

  void set_pages(int active, int visible);
  void set_cursor_shape(CursorShape shape);
  void set_palette_register(int index, Rgb6 colour);
  // The colour shown around the picture, a colour index.
  void set_border(int colour_index);

  // Cell operations on the screen of the mode in force; rows and columns
  // from 1.
  void write_cell(int row, int column, std::uint8_t byte, std::uint8_t colour);
  // The bytes in one colour into the cells from this one on, all on its row:
  // as a write_cell of each, in one pass.
  void write_text(int row, int column, std::string_view bytes, std::uint8_t colour);
  void fill_rows(int first_row, int last_row, Cell fill);
  // Rows first_row + 1 to last_row move up by one; last_row becomes fill.
  void scroll_up(int first_row, int last_row, Cell fill);
  void sound_bell();

  const Cell& cell(int row, int column) const;

  // The graphics screen: the picture of mode 12 while it is in force, and the
  // last one it showed after another mode was set.
  const GraphicsCells& graphics() const { return m_graphics; }
  const Palette& palette() const { return m_palette; }
  // The colour around the picture, through its colour register.
  Rgb8 border_colour() const { return to_rgb8(m_palette.at(static_cast<std::size_t>(m_border))); }

  // Grows on every change a viewer could see; a presenter whose copy has the
  // same revision has nothing to do.
  std::uint64_t revision() const { return m_revision; }

 private:
  bool in_mode12() const { return m_status.mode == bios_mode::kVga12; }
  Cell* cells() { return in_mode12() ? m_graphics.data() : m_text.data(); }
  const Cell* cells() const { return in_mode12() ? m_graphics.data() : m_text.data(); }
  void changed() { ++m_revision; }

  DisplayStatus m_status;
  bool m_has_mode12;
  std::vector<Cell> m_text;
  GraphicsCells m_graphics{};
  Palette m_palette{};
  int m_border = 0;
  std::uint64_t m_revision = 0;
  DisplaySink* m_sink = nullptr;
};

}  // namespace platform
