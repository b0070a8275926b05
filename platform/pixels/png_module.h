// The PNG writer's module, png.so: libpng and zlib, loaded only by a run that
// writes a screenshot. Its one door is a function with C linkage, looked up
// by name once the module is loaded.
#pragma once

#include <string>

#include "platform/pixels/surface.h"

namespace platform::pixels {

// The module's file is named by the build for its loader (QUIZ_PNG_MODULE_FILE).
inline constexpr char kPngModuleEntry[] = "quiz_encode_png";

// The PNG file of the picture into `out`; false when libpng cannot make it.
using PngEncoder = bool (*)(const Surface& surface, std::string& out);

}  // namespace platform::pixels

extern "C" bool quiz_encode_png(const platform::pixels::Surface& surface, std::string& out);
