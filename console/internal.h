// What the parts of the console share among themselves.
#pragma once

#include "console/console.h"

namespace console::internal {

platform::Machine& machine();

// The screen output starts in the text mode found at start.
void reset_screen(const StartState& start);
// True once an operation has touched the screen: only then is the display
// given back at the end.
bool screen_used();
// The screen output is back in the text mode found at start.
void screen_given_back(const StartState& start);

}  // namespace console::internal
