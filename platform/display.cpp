#include "platform/display.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>
#include <type_traits>

namespace platform {

bool is_text_mode(int mode) {
  return (mode >= bios_mode::kText40Mono && mode <= bios_mode::kText80) ||
         mode == bios_mode::kMonochrome;
}

namespace {
// No mode has rows wider than this.
constexpr std::size_t kWidestRow = 80;
// Cells are compared and copied as bytes.
static_assert(sizeof(Cell) == 2 && std::is_trivially_copyable_v<Cell>);

int columns_of(int text_mode) {
  return text_mode <= bios_mode::kText40 ? 40 : 80;
}
}  // namespace

Display::Display(const AdapterSetup& setup)
    : m_status(setup.start), m_has_mode12(setup.has_mode12) {
  // A screen the program has not drawn on yet: whatever the adapter shows at
  // start is modelled as blank text in light grey.
  m_text.assign(static_cast<std::size_t>(m_status.columns * m_status.rows),
                Cell{' ', 0x07});
}

void Display::set_text_mode(int mode, int rows) {
  assert(is_text_mode(mode));
  m_status.mode = mode;
  m_status.columns = columns_of(mode);
  m_status.rows = rows;
  m_status.active_page = m_status.visible_page = 0;
  m_text.assign(static_cast<std::size_t>(m_status.columns * rows), Cell{' ', 0x07});
  changed();
  if (m_sink) m_sink->mode_changed(*this);
}

void Display::set_mode12() {
  m_status.mode = bios_mode::kVga12;
  m_status.columns = kGraphicsColumns;
  m_status.rows = kGraphicsRows;
  m_status.active_page = m_status.visible_page = 0;
  m_status.cursor = kHiddenCursor;  // graphics modes show no cursor
  m_graphics.fill(Cell{});
  changed();
  if (m_sink) m_sink->mode_changed(*this);
}

void Display::set_other_graphics_mode(int mode) {
  assert(mode == bios_mode::kVga11 || mode == bios_mode::kVga13);
  m_status.mode = mode;
  // The character grid the BIOS keeps for each: 8 x 16 cells on 640 x 480,
  // 8 x 8 cells on 320 x 200.
  m_status.columns = mode == bios_mode::kVga11 ? 80 : 40;
  m_status.rows = mode == bios_mode::kVga11 ? 30 : 25;
  m_status.active_page = m_status.visible_page = 0;
  m_status.cursor = kHiddenCursor;
  m_text.assign(static_cast<std::size_t>(m_status.columns * m_status.rows), Cell{});
  changed();
  if (m_sink) m_sink->mode_changed(*this);
}

void Display::set_pages(int active, int visible) {
  m_status.active_page = active;
  m_status.visible_page = visible;
}

void Display::set_cursor_shape(CursorShape shape) {
  if (m_status.cursor == shape) return;
  m_status.cursor = shape;
  changed();
}

void Display::set_palette_register(int index, Rgb6 colour) {
  auto& reg = m_palette.at(static_cast<std::size_t>(index));
  if (reg == colour) return;
  reg = colour;
  changed();
}

void Display::set_border(int colour_index) {
  assert(colour_index >= 0 && colour_index < static_cast<int>(m_palette.size()));
  if (m_border == colour_index) return;
  m_border = colour_index;
  changed();
}

void Display::write_cell(int row, int column, std::uint8_t byte, std::uint8_t colour) {
  assert(row >= 1 && row <= m_status.rows && column >= 1 && column <= m_status.columns);
  Cell& target = cells()[(row - 1) * m_status.columns + (column - 1)];
  const Cell written{byte, colour};
  if (target == written) return;  // the answer menu rewrites itself all the time
  target = written;
  changed();
}

void Display::write_text(int row, int column, std::string_view bytes, std::uint8_t colour) {
  assert(row >= 1 && row <= m_status.rows && column >= 1 &&
         column + static_cast<int>(bytes.size()) - 1 <= m_status.columns);
  // The cells as they are to be, then compared and copied whole: the answer
  // menu rewrites itself all the time, mostly with what is there already.
  // A whole row's worth each time, each cell as the 16 bits it is in memory
  // (its byte first): a loop of fixed length that compilers make a few wide
  // moves of.
  std::array<std::uint8_t, kWidestRow> row_bytes{};
  std::memcpy(row_bytes.data(), bytes.data(), bytes.size());
  std::array<std::uint16_t, kWidestRow> written;
  const auto colour_bits = static_cast<std::uint16_t>(colour << (std::endian::native == std::endian::little ? 8 : 0));
  const int byte_shift = std::endian::native == std::endian::little ? 0 : 8;
  for (std::size_t i = 0; i < kWidestRow; ++i) {
    written[i] = static_cast<std::uint16_t>(row_bytes[i] << byte_shift | colour_bits);
  }
  Cell* target = cells() + (row - 1) * m_status.columns + (column - 1);
  const std::size_t size = bytes.size() * sizeof(Cell);
  if (std::memcmp(target, written.data(), size) == 0) return;
  std::memcpy(static_cast<void*>(target), written.data(), size);
  changed();
}

void Display::fill_rows(int first_row, int last_row, Cell fill) {
  assert(first_row >= 1 && last_row <= m_status.rows && first_row <= last_row);
  Cell* base = cells();
  std::fill(base + (first_row - 1) * m_status.columns, base + last_row * m_status.columns, fill);
  changed();
  if (!in_mode12() && first_row == 1 && last_row == m_status.rows && m_sink) {
    m_sink->text_screen_cleared(*this);
  }
}

void Display::scroll_up(int first_row, int last_row, Cell fill) {
  assert(first_row >= 1 && last_row <= m_status.rows && first_row <= last_row);
  Cell* base = cells();
  const int width = m_status.columns;
  std::copy(base + first_row * width, base + last_row * width, base + (first_row - 1) * width);
  std::fill(base + (last_row - 1) * width, base + last_row * width, fill);
  changed();
}

void Display::sound_bell() {
  if (m_sink) m_sink->bell();
}

const Cell& Display::cell(int row, int column) const {
  assert(row >= 1 && row <= m_status.rows && column >= 1 && column <= m_status.columns);
  return cells()[(row - 1) * m_status.columns + (column - 1)];
}

}  // namespace platform
