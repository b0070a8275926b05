// A small model of an xterm-like terminal for tests: it reads what the
// presenter writes (cursor moves, SGR colours, clears, UTF-8 glyphs) into a
// grid, so that a test can compare what the terminal would show with the
// display model.
#pragma once

#include <cctype>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

// Cells, cursor and current colours persist between feed calls, so successive frames add up as on
// a real screen. An escape sequence or a multi-byte glyph must arrive whole within one call.
class ModelTerminal {
 public:
  struct Cell {
    std::string glyph = " ";
    std::string foreground;  // the SGR parameters of the colour it was written in
    std::string background;
    bool reverse = false;
  };

  ModelTerminal(int columns, int rows) : m_columns(columns), m_rows(rows) { clear(); }

  void feed(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
      const auto byte = static_cast<unsigned char>(bytes[i]);
      if (byte == 0x1B && i + 1 < bytes.size() && bytes[i + 1] == '[') {
        i = control_sequence(bytes, i + 2);
      } else if (byte < 0x20 || byte == 0x7F) {
        ++controls;  // the presenter never sends a control byte of its own
        ++i;
      } else {
        // The lead byte tells the length of the UTF-8 sequence: 0xE2, which begins a full block,
        // means three bytes that fill one cell together.
        const std::size_t length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
        put(std::string(bytes.substr(i, length)));
        i += length;
      }
    }
  }

  // Rows and columns count from 1 and are not checked: with 80 columns, row 2 column 1 is index
  // 80.
  const Cell& at(int row, int column) const {
    return m_cells[static_cast<std::size_t>((row - 1) * m_columns + column - 1)];
  }

  // Where the cursor stands: row and column, from 1.
  std::pair<int, int> cursor() const { return {m_row, m_column}; }

  struct Size {
    int columns = 0, rows = 0;
    bool operator==(const Size&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const Size& size) {
      return out << size.columns << " x " << size.rows;
    }
  };

  bool alternate_screen = false;
  bool cursor_hidden = false;
  std::vector<Size> resize_requests;  // the sizes asked for, in order
  std::set<int> rows_moved_to;        // the rows of the cursor moves
  int controls = 0;
  int scrolls = 0;

 private:
  void clear() {
    m_cells.assign(static_cast<std::size_t>(m_columns * m_rows), Cell{});
    m_row = m_column = 1;
    m_pending_wrap = false;
  }

  // Takes the index just after "ESC [" and returns the one after the final byte. For a sequence
  // cut short that lies past the end, which stops feed's loop.
  std::size_t control_sequence(std::string_view bytes, std::size_t i) {
    const bool private_mode = i < bytes.size() && bytes[i] == '?';
    if (private_mode) ++i;
    const std::size_t start = i;
    while (i < bytes.size() && (std::isdigit(static_cast<unsigned char>(bytes[i])) || bytes[i] == ';')) ++i;
    const std::string parameters(bytes.substr(start, i - start));
    const char final_byte = i < bytes.size() ? bytes[i] : '\0';
    if (private_mode) {
      // h switches a private mode on and l switches it off; mode 25 is the visible cursor, so l
      // means hidden.
      if (parameters == "1049") alternate_screen = final_byte == 'h';
      if (parameters == "25") cursor_hidden = final_byte == 'l';
    } else if (final_byte == 'H') {
      const auto semicolon = parameters.find(';');
      // "7;10" moves to row 7, column 10, and no parameters at all means the top left corner.
      m_row = parameters.empty() ? 1 : std::stoi(parameters.substr(0, semicolon));
      m_column = semicolon == std::string::npos ? 1 : std::stoi(parameters.substr(semicolon + 1));
      // An explicit move cancels a wrap still due, or the next glyph would land a row lower.
      m_pending_wrap = false;
      rows_moved_to.insert(m_row);
    } else if (final_byte == 'J') {
      // The cursor and current colours stay as they are. Erased cells have no background, so black
      // is found only where something was written in it.
      m_cells.assign(m_cells.size(), Cell{});
    } else if (final_byte == 'm') {
      select_graphic_rendition(parameters);
    } else if (final_byte == 't') {
      resize_request(parameters);
    }
    return i + 1;
  }

  // xterm's window operation 8: resize to rows ; columns.
  void resize_request(const std::string& parameters) {
    const auto first = parameters.find(';');
    const auto second = parameters.find(';', first + 1);
    // Both semicolons must exist before the numbers between and after them are read. "8;30;80"
    // gives rows first, stored as 80 columns by 30 rows.
    if (parameters.substr(0, first) != "8" || first == std::string::npos || second == std::string::npos) return;
    resize_requests.push_back({std::stoi(parameters.substr(second + 1)),
                               std::stoi(parameters.substr(first + 1, second - first - 1))});
  }

  void select_graphic_rendition(const std::string& parameters) {
    std::vector<std::string> p;
    std::size_t from = 0;
    for (;;) {
      const auto to = parameters.find(';', from);
      // Empty parameters still yield one empty part, which counts as 0 and resets.
      p.push_back(parameters.substr(from, to - from));
      if (to == std::string::npos) break;
      from = to + 1;
    }
    for (std::size_t k = 0; k < p.size(); ++k) {
      // Joins up to n parts into one colour and advances k past them, so the outer loop does not
      // read 2 or 255 as codes of their own.
      auto join = [&](std::size_t n) {
        std::string s = p[k];
        for (std::size_t j = 1; j < n && k + 1 < p.size(); ++j) s += ";" + p[++k];
        return s;
      };
      if (p[k] == "0" || p[k].empty()) {
        m_state = Cell{};
      } else if (p[k] == "38" || p[k] == "48") {
        // The target is chosen before join runs, because join moves k.
        auto& target = p[k] == "38" ? m_state.foreground : m_state.background;
        // "38;2;r;g;b" has five parts, "38;5;n" has three.
        target = join(k + 1 < p.size() && p[k + 1] == "2" ? 5 : 3);
      } else if (p[k] == "7" || p[k] == "27") {
        m_state.reverse = p[k] == "7";
      } else {
        const int n = std::stoi(p[k]);
        if (n == 40) m_state.background = p[k];
        else m_state.foreground = p[k];
      }
    }
  }

  void put(std::string glyph) {
    // The wrap waits for the next glyph, as on xterm: filling row 30, column 80 of an 80 x 30
    // screen scrolls nothing, but one more glyph would. A scroll is only counted; the rows do not
    // move.
    if (m_pending_wrap) {
      m_pending_wrap = false;
      m_column = 1;
      if (m_row == m_rows) ++scrolls;
      else ++m_row;
    }
    // Cursor moves are not clamped to the grid, so a glyph placed outside it is dropped here.
    if (m_row >= 1 && m_row <= m_rows && m_column >= 1 && m_column <= m_columns) {
      Cell& cell = m_cells[static_cast<std::size_t>((m_row - 1) * m_columns + m_column - 1)];
      // Copies the current colours and reverse flag whole, then replaces the blank glyph that
      // m_state carries.
      cell = m_state;
      cell.glyph = std::move(glyph);
    }
    if (m_column == m_columns) m_pending_wrap = true;
    else ++m_column;
  }

  int m_columns, m_rows;
  std::vector<Cell> m_cells;
  int m_row = 1, m_column = 1;
  bool m_pending_wrap = false;
  Cell m_state;
};

}  // namespace testing_support
