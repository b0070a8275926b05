#include "platform/pixels/png_loader.h"

#include "platform/module.h"

namespace platform::pixels {

PngEncoder load_png_encoder(std::string& error) {
  static constexpr char kCannotLoad[] = "cannot load the PNG writer";
  void* module = load_module(kPngModuleFile, kCannotLoad, error);
  if (!module) return nullptr;
  return reinterpret_cast<PngEncoder>(module_entry(module, kPngModuleEntry, kCannotLoad, error));
}

}  // namespace platform::pixels
