/*
 * Finds the encoder in two steps, module then entry, both given the same failure text.
 */
#include "platform/pixels/png_loader.h"

#include "platform/module.h"
#include "platform/translation.h"

namespace platform::pixels {

PngEncoder load_png_encoder(std::string& error) {
  const std::string cannot_load = _("cannot load the PNG writer");
  void* module = load_module(QUIZ_PNG_MODULE_FILE, cannot_load, error);
  if (!module) return nullptr;
  // The cast is unchecked: PngEncoder must match quiz_encode_png's signature exactly.
  return reinterpret_cast<PngEncoder>(module_entry(module, kPngModuleEntry, cannot_load, error));
}

}  // namespace platform::pixels
