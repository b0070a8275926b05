// Runs a main routine on the console of a simulated machine and reads what
// it left.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "backends/sim/sim_machine.h"

namespace testing_support {

using platform::PcKey;
using platform::sim::SimMachine;
using platform::sim::SimSetup;

// Runs `routine` as the program's main routine; it should end with
// console::end_program(). The exit status, or none when the run stopped
// waiting for a key the script never types.
inline std::optional<int> run_routine(SimMachine& sim, const console::MainRoutine& routine) {
  const auto status = platform::exit_status(console::start_program(sim.machine(), routine));
  if (sim.keys_ran_out()) return std::nullopt;
  return status;
}

// The cell at a position of the graphics screen.
inline platform::Cell cell_at(const platform::Display& display, int row, int column) {
  return display.graphics()[static_cast<std::size_t>((row - 1) * platform::kGraphicsColumns + column - 1)];
}

// Keys as typed: each character of the text, with the special keys below.
inline PcKey key(char c) { return platform::character_key(static_cast<std::uint8_t>(c)); }
inline const PcKey kEnter = platform::character_key(13, 0x1C);
inline const PcKey kEsc = platform::character_key(27, 0x01);
inline const PcKey kDown = platform::extended_key(80);
inline const PcKey kUp = platform::extended_key(72);

inline std::vector<PcKey> keys(const std::string& typed) {
  std::vector<PcKey> out;
  for (char c : typed) out.push_back(c == '\r' ? kEnter : key(c));
  return out;
}

// One row of the graphics screen as its bytes, cleared cells as spaces,
// trailing blanks removed.
inline std::string row_text(const platform::Display& display, int row) {
  std::string text;
  for (int column = 1; column <= platform::kGraphicsColumns; ++column) {
    const auto& cell = display.graphics()[static_cast<std::size_t>((row - 1) * platform::kGraphicsColumns + column - 1)];
    text += cell.byte == 0 ? ' ' : static_cast<char>(cell.byte);
  }
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// The colour of every written cell of a row, as hexadecimal digits; "."
// for a cleared cell. Trailing cleared cells removed.
inline std::string row_colours(const platform::Display& display, int row) {
  std::string text;
  for (int column = 1; column <= platform::kGraphicsColumns; ++column) {
    const auto& cell = display.graphics()[static_cast<std::size_t>((row - 1) * platform::kGraphicsColumns + column - 1)];
    text += cell == platform::Cell{} ? '.' : "0123456789ABCDEF"[cell.color];
  }
  return text.substr(0, text.find_last_not_of('.') + 1);
}

}  // namespace testing_support
