// How many pixels of the pointer the X server shows where the pointer is:
// those of its image that are not transparent (0 for a hidden pointer).
//   pointer_pixels
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <cstdio>

int main() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "pointer_pixels: cannot open the display\n");
    return 1;
  }
  XFixesCursorImage* image = XFixesGetCursorImage(display);
  if (!image) {
    std::fprintf(stderr, "pointer_pixels: the server gives no pointer image\n");
    return 1;
  }
  long shown = 0;
  for (long i = 0; i < static_cast<long>(image->width) * image->height; ++i) {
    if ((image->pixels[i] >> 24) & 0xFF) ++shown;  // ARGB: the alpha byte
  }
  std::printf("%ld\n", shown);
  XFree(image);
  XCloseDisplay(display);
  return 0;
}
