// Placeholder until the exact formatter lands.
#include <cstdio>

#include "console/console.h"

namespace console {

Text format_number(Number value) {
  char text[32];
  std::snprintf(text, sizeof text, "% .7G", static_cast<double>(value));
  return text;
}

}  // namespace console
