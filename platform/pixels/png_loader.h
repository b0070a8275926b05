// The program's way to the PNG writer, which is a module of its own: a run
// that writes no screenshot maps neither libpng nor zlib.
#pragma once

#include <string>

#include "platform/pixels/png_module.h"

namespace platform::pixels {

// Loads the PNG writer for the rest of the run; null, with a one-line
// reason, when its module or a library it needs is missing.
PngEncoder load_png_encoder(std::string& error);

}  // namespace platform::pixels
