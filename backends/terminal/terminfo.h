// The terminfo entry of the terminal: the few capabilities the program uses.
#pragma once

#include <optional>
#include <string>

namespace platform::terminal {

struct TerminfoEntry {
  bool can_place_cursor = false;  // it has cup
  int colours = -1;               // colors; -1 when not given
  bool direct_colour = false;     // the RGB flag: 24-bit colour
  // String capabilities as they are to be sent (without padding); empty
  // when the entry lacks them. cup and setaf take parameters
  // (with_parameters).
  std::string sgr0, clear, smcup, rmcup, civis, cnorm, bel, cup, setaf, rev, smso, rmso;
};

// The entry of TERM for the terminal on this file descriptor; none when
// there is no TERM or no entry for it.
std::optional<TerminfoEntry> read_terminfo(int terminal_fd);

// A string capability that takes parameters (cup: row and column from 0;
// setaf: a colour number) with its parameters put in.
std::string with_parameters(const std::string& capability, int first, int second = 0);

}  // namespace platform::terminal
