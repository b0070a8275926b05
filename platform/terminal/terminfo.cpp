#include "platform/terminal/terminfo.h"

// The low-level terminfo functions only: nothing of curses' screen handling.
#include <curses.h>
#include <term.h>

namespace platform::terminal {

namespace {

std::string* capability_sink = nullptr;
int collect_byte(int byte) {
  *capability_sink += static_cast<char>(byte);
  return byte;
}

// A string capability of the entry in force, its padding taken out by tputs.
std::string string_capability(const char* name) {
  char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
  std::string out;
  capability_sink = &out;
  tputs(value, 1, collect_byte);
  capability_sink = nullptr;
  return out;
}

}  // namespace

std::optional<TerminfoEntry> read_terminfo(int terminal_fd) {
  int result = 0;
  if (setupterm(nullptr, terminal_fd, &result) != OK) return std::nullopt;
  TerminfoEntry entry;
  entry.can_place_cursor = !string_capability("cup").empty();
  entry.colours = tigetnum("colors");
  entry.direct_colour = tigetflag("RGB") > 0;
  entry.sgr0 = string_capability("sgr0");
  entry.clear = string_capability("clear");
  entry.smcup = string_capability("smcup");
  entry.rmcup = string_capability("rmcup");
  entry.civis = string_capability("civis");
  entry.cnorm = string_capability("cnorm");
  entry.bel = string_capability("bel");
  del_curterm(cur_term);
  return entry;
}

}  // namespace platform::terminal
