// Keys shown as {char code, scan code} in test failures.
#pragma once

#include <ostream>

#include "platform/keyboard.h"

namespace platform {

inline void PrintTo(const PcKey& key, std::ostream* out) {
  *out << '{' << int{key.char_code} << ", " << int{key.scan_code} << '}';
}

}  // namespace platform
