// The graphics screen as text: the characters of its 30 rows in UTF-8, an
// empty line, and the colour index of every cell as a hexadecimal digit.
#pragma once

#include <string>

#include "platform/display.h"

namespace platform {

std::string screen_dump(const Display& display);
std::string screen_dump(const GraphicsCells& cells);

}  // namespace platform
