#include "backends/terminal/terminfo.h"

// The low-level terminfo functions only: nothing of curses' screen handling.
#include <curses.h>
#include <term.h>

#include <string_view>

namespace platform::terminal {

namespace {

// Padding ("$<5>", "$<50/>"): delays for slow serial lines that a terminal
// of today never needs. tputs would send them as NUL bytes.
std::string without_padding(std::string_view value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value.compare(i, 2, "$<") == 0) {
      const auto end = value.find('>', i);
      const auto delay = value.substr(i + 2, end == std::string_view::npos ? 0 : end - i - 2);
      if (end != std::string_view::npos && delay.find_first_not_of("0123456789.*/") == std::string_view::npos) {
        i = end;
        continue;
      }
    }
    out += value[i];
  }
  return out;
}

// A string capability of the entry in force; empty when it lacks it.
std::string string_capability(const char* name) {
  const char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
  return without_padding(value);
}

}  // namespace

std::optional<TerminfoEntry> read_terminfo(int terminal_fd) {
  int result = 0;
  if (setupterm(nullptr, terminal_fd, &result) != OK) return std::nullopt;
  TerminfoEntry entry;
  entry.cup = string_capability("cup");
  entry.can_place_cursor = !entry.cup.empty();
  entry.colours = tigetnum("colors");
  entry.direct_colour = tigetflag("RGB") > 0;
  entry.sgr0 = string_capability("sgr0");
  entry.clear = string_capability("clear");
  entry.smcup = string_capability("smcup");
  entry.rmcup = string_capability("rmcup");
  entry.civis = string_capability("civis");
  entry.cnorm = string_capability("cnorm");
  entry.bel = string_capability("bel");
  entry.setaf = string_capability("setaf");
  entry.rev = string_capability("rev");
  entry.smso = string_capability("smso");
  entry.rmso = string_capability("rmso");
  del_curterm(cur_term);
  return entry;
}

std::string with_parameters(const std::string& capability, int first, int second) {
  if (capability.empty()) return {};
  const char* value = tiparm(capability.c_str(), first, second);
  return value ? value : "";
}

}  // namespace platform::terminal
