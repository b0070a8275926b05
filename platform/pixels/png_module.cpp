/*
 * Turns encode_png's optional into a bool; on failure `out` keeps its old content.
 */
#include "platform/pixels/png.h"
#include "platform/pixels/png_module.h"

extern "C" bool quiz_encode_png(const platform::pixels::Surface& surface, std::string& out) {
  auto png = platform::pixels::encode_png(surface);
  if (!png) return false;
  out = std::move(*png);
  return true;
}
