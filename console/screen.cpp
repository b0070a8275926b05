// Screen and text output: modes, colours, the cursor and the placement rules.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string_view>

#include "console/internal.h"

namespace console {

const platform::Palette kPalette16 = {{
    {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},    // black, blue, green, cyan
    {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},   // red, magenta, brown, light grey
    {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},   // dark grey, light blue, light green, light cyan
    {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},   // light red, light magenta, yellow, white
}};

namespace {

constexpr platform::Cell kGraphicsFill{0, 0};
constexpr platform::Cell kTextFill{' ', 0x07};  // a space in light grey on black
using internal::kGraphicsForeground;
using internal::kTextForeground;

internal::ScreenState& screen() { return internal::run().screen; }

platform::Display& display() { return internal::machine().display; }

// The start mode may be one the program cannot draw in; it then becomes the
// text mode at the first output.
void enter_start_mode_if_needed() {
  const auto& start = start_state();
  if (!screen().in_graphics_mode && display().status().mode != start.bios_mode) {
    display().set_text_mode(start.bios_mode, start.rows);
  }
  screen().used = true;
}

bool on_window_row() { return screen().cursor_row <= screen().window_bottom; }

void line_advance() {
  screen().cursor_column = 1;
  if (screen().cursor_row > screen().window_bottom) screen().cursor_row = screen().window_bottom;
  if (screen().cursor_row == screen().window_bottom) {
    display().scroll_up(1, screen().window_bottom,
                        screen().in_graphics_mode ? kGraphicsFill : kTextFill);
  } else {
    ++screen().cursor_row;
  }
}

// Bytes drawn one after the other, each in the next cell, a row at a time.
void write_characters(std::string_view bytes) {
  while (!bytes.empty()) {
    if (screen().cursor_column > screen().columns) line_advance();  // the pending wrap
    const auto room = static_cast<std::size_t>(screen().columns + 1 - screen().cursor_column);
    const std::string_view on_this_row = bytes.substr(0, room);
    display().write_text(screen().cursor_row, screen().cursor_column, on_this_row,
                         static_cast<std::uint8_t>(screen().foreground));
    screen().cursor_column += static_cast<int>(on_this_row.size());
    bytes.remove_prefix(on_this_row.size());
  }
}

void write_character(std::uint8_t byte) {
  const char c = static_cast<char>(byte);
  write_characters(std::string_view(&c, 1));
}

void blank_screen() {
  enter_start_mode_if_needed();
  if (screen().in_graphics_mode) {
    display().fill_rows(1, screen().rows, kGraphicsFill);
  } else {
    display().fill_rows(1, screen().rows, kTextFill);
    display().set_cursor_shape(platform::kHiddenCursor);  // the cursor is tracked, never shown
  }
  screen().cursor_row = 1;
  screen().cursor_column = 1;
}

void tab() {
  do write_character(' ');
  while ((screen().cursor_column - 1) % 8 != 0);
}

void cursor_right() {
  if (screen().cursor_column < screen().columns) {
    ++screen().cursor_column;
  } else if (on_window_row() && screen().cursor_row < screen().window_bottom) {
    ++screen().cursor_row;
    screen().cursor_column = 1;
  } else {
    screen().cursor_column = screen().columns;
  }
}

void cursor_left() {
  if (screen().cursor_column > 1) {
    --screen().cursor_column;
  } else if (on_window_row() && screen().cursor_row > 1) {
    --screen().cursor_row;
    screen().cursor_column = screen().columns;
  }
}

void cursor_up() {
  if (on_window_row() && screen().cursor_row > 1) --screen().cursor_row;
}

void cursor_down() {
  if (on_window_row() && screen().cursor_row < screen().window_bottom) ++screen().cursor_row;
}

void ring_bell() { display().sound_bell(); }

void home_cursor() {
  screen().cursor_row = 1;
  screen().cursor_column = 1;
}

// The control bytes that act instead of showing their glyph.
struct Control {
  std::uint8_t byte;
  void (*act)();
};
constexpr Control kControls[] = {
    {7, ring_bell},     {9, tab},          {10, line_advance}, {11, home_cursor}, {12, blank_screen},
    {13, line_advance}, {28, cursor_right}, {29, cursor_left}, {30, cursor_up},   {31, cursor_down},
};

constexpr std::uint32_t kActing = [] {
  std::uint32_t bits = 0;
  for (const Control& control : kControls) bits |= 1u << control.byte;
  return bits;
}();

constexpr bool acts(char c) {
  const auto byte = static_cast<std::uint8_t>(c);
  return byte < 0x20 && (kActing >> byte & 1u);
}

// How many bytes of the text are drawn before the first that acts. Most
// texts have none: eight bytes at a time, a word none of whose bytes is below
// 0x20 holds none (the test is exact: it flags a word only when one is).
std::size_t drawn_length(std::string_view text) {
  constexpr std::uint64_t kEachByte = 0x0101010101010101u;
  std::size_t length = 0;
  for (std::uint64_t word; length + sizeof word <= text.size(); length += sizeof word) {
    std::memcpy(&word, text.data() + length, sizeof word);
    if ((word - kEachByte * 0x20) & ~word & (kEachByte * 0x80)) break;
  }
  while (length < text.size() && !acts(text[length])) ++length;
  return length;
}

const Control& control_of(char c) {
  return *std::find_if(std::begin(kControls), std::end(kControls),
                       [&](const Control& control) { return control.byte == static_cast<std::uint8_t>(c); });
}

}  // namespace

void internal::reset_screen(const StartState& start) {
  const bool graphics = start.display_mode == kGraphicsMode;
  screen() = ScreenState{
      .in_graphics_mode = graphics,
      .columns = start.columns,
      .rows = start.rows,
      .window_bottom = start.rows - 1,
      .foreground = graphics ? kGraphicsForeground : kTextForeground,
  };
}

bool internal::screen_used() { return screen().used; }

void internal::screen_given_back(const StartState& start) {
  reset_screen(start);
  screen().used = true;
}

void set_screen_mode(int mode, SourceLocation where) {
  if (mode != kGraphicsMode) end_with_error(ErrorNumber::illegal_function_call, where);
  if (screen().in_graphics_mode) return;
  if (!display().can_show_mode12()) end_with_error(ErrorNumber::illegal_function_call, where);
  screen().used = true;
  display().set_mode12();
  screen().in_graphics_mode = true;
  screen().columns = platform::kGraphicsColumns;
  screen().rows = platform::kGraphicsRows;
  screen().window_bottom = platform::kGraphicsRows - 1;
  screen().cursor_row = 1;
  screen().cursor_column = 1;
  for (int index = 0; index < 16; ++index) {
    display().set_palette_register(index, kPalette16[static_cast<std::size_t>(index)]);
  }
  display().set_border(0);
  screen().foreground = kGraphicsForeground;
}

void clear_screen() { blank_screen(); }

void set_color(int colour, SourceLocation where) {
  if (colour < 0 || colour > 15) end_with_error(ErrorNumber::illegal_function_call, where);
  screen().foreground = colour;
}

void locate(int row, int column, SourceLocation where) {
  if (row < 1 || row > screen().rows || column < 1 || column > screen().columns) {
    end_with_error(ErrorNumber::illegal_function_call, where);
  }
  screen().cursor_row = row;
  screen().cursor_column = column;
}

void print_text(const Text& text, LineEnd line_end) {
  if (!screen().used) enter_start_mode_if_needed();
  // The fit rule: a text that does not fit the rest of the row starts on the next one.
  const auto room = static_cast<std::size_t>(screen().columns + 1 - screen().cursor_column);
  if (screen().cursor_column > 1 && text.size() > room) line_advance();
  // Runs of drawn bytes are written whole; a control byte acts between them.
  std::string_view rest(text);
  while (!rest.empty()) {
    const std::size_t drawn = drawn_length(rest);
    write_characters(rest.substr(0, drawn));
    rest.remove_prefix(drawn);
    if (rest.empty()) break;
    control_of(rest.front()).act();
    rest.remove_prefix(1);
  }
  if (line_end == LineEnd::yes) line_advance();
}

void print_number(Number value) { print_text(format_number(value) + ' ', LineEnd::none); }

}  // namespace console
