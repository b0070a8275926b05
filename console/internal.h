// What the parts of the console share among themselves.
#pragma once

#include "console/console.h"

namespace console::internal {

inline constexpr int kTextForeground = 7;
inline constexpr int kGraphicsForeground = 15;

// Where the screen output stands.
struct ScreenState {
  bool in_graphics_mode = false;
  int columns = 80;
  int rows = 25;          // the grid; its last row lies below the text window
  int window_bottom = 24;
  int cursor_row = 1;
  int cursor_column = 1;  // columns + 1 while a wrap is pending
  int foreground = kTextForeground;
  bool used = false;      // an operation has touched the screen
};

// What one run of the program holds: made fresh by each start, so that
// nothing of an earlier run carries over.
struct Run {
  explicit Run(platform::Machine taken) : machine(taken) {}
  platform::Machine machine;  // the caller's: the run only borrows it
  StartState start;
  ScreenState screen;
  bool break_checking_taken = false;
};

// The run in progress, for as long as its start lasts.
class CurrentRun {
 public:
  explicit CurrentRun(platform::Machine machine);
  ~CurrentRun();
  CurrentRun(const CurrentRun&) = delete;
  CurrentRun& operator=(const CurrentRun&) = delete;

 private:
  Run m_run;
};
// Set by CurrentRun; read on every cell written, so inline.
inline Run* the_run = nullptr;
inline Run& run() { return *the_run; }

inline platform::Machine& machine() { return run().machine; }

// The screen output starts in the text mode found at start.
void reset_screen(const StartState& start);
// True once an operation has touched the screen: only then is the display
// given back at the end.
bool screen_used();
// The screen output is back in the text mode found at start.
void screen_given_back(const StartState& start);

}  // namespace console::internal
