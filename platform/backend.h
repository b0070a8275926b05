// A back end: one way of giving the program a display, a keyboard and a host.
#pragma once

#include "platform/machine.h"

namespace platform {

class Backend {
 public:
  virtual ~Backend() = default;
  virtual Machine machine() = 0;
  virtual const Display& display() const = 0;
};

}  // namespace platform
