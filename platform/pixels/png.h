// The picture as a PNG file: an indexed image with the exact 16 colours.
#pragma once

#include <optional>
#include <string>

#include "platform/pixels/surface.h"

namespace platform::pixels {

// The bytes of the PNG file; none when libpng cannot make it.
std::optional<std::string> encode_png(const Surface& surface);

}  // namespace platform::pixels
