// One machine: the display, the keyboard and the host that the console runs on.
#pragma once

#include "platform/display.h"
#include "platform/host.h"
#include "platform/keyboard.h"

namespace platform {

struct Machine {
  Display& display;
  Keyboard& keyboard;
  Host& host;
};

}  // namespace platform
