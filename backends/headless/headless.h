// The headless back end: a display in memory and keys from standard input.
#pragma once

#include <memory>

#include "platform/backend.h"

namespace platform::headless {

std::unique_ptr<Backend> make_headless_backend();

}  // namespace platform::headless
