#include "backends/window/screen.h"

#include <algorithm>

#include "backends/window/desktop.h"
#include "platform/pixels/icon.h"
#include "platform/translation.h"

namespace platform::window {

namespace {

constexpr char kTitle[] = QUIZ_SHOWN_NAME;  // from the build (cmake/install_dirs.cmake)

using pixels::kHeight;
using pixels::kWidth;

// The largest whole-number scale at which the picture fits the desktop.
int scale_for_desktop() {
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 1;
  const int scale = std::min(usable.w / kWidth, usable.h / kHeight);
  return std::max(scale, 1);
}

}  // namespace

Screen::~Screen() {
  if (desktop_gone) return;
  if (m_window) SDL_DestroyWindow(m_window);
}

// The window's size is in the desktop's points; on a desktop that scales
// its output (Wayland at scale 2, say), the window's pixels are more, and
// the picture is drawn at them (ALLOW_HIGHDPI) rather than enlarged, and
// blurred, by the compositor.
bool Screen::open(StartIn start, int icon_highlight, std::string& error) {
  m_icon_highlight = icon_highlight;
  const int scale = scale_for_desktop();
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (start == StartIn::full_screen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  m_window = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWidth * scale,
                              kHeight * scale, flags);
  if (!m_window) return failed(error);
  SDL_SetWindowMinimumSize(m_window, kWidth, kHeight);
  // The window's pixels, made now: where SDL makes them with a GL texture
  // (on Wayland, or when the environment asks for it), it first makes the
  // window again as a GL window, before anything watches the window.
  if (!SDL_GetWindowSurface(m_window)) return failed(error);
  m_desktop_size = x_window_size(m_window);
  m_full_screen = start == StartIn::full_screen;
  if (m_full_screen) show_pointer(false);
  return true;
}

void Screen::show(const Display& display) {
  if (m_shown_revision != display.revision() || m_painter.needs_whole()) draw(display);
  if (!m_icon_set) set_icon(display);  // after the first picture, which it would delay
}

void Screen::draw(const Display& display) {
  SDL_Surface* surface = SDL_GetWindowSurface(m_window);
  if (!surface) return;  // the window is being resized: it is drawn again when it has its size
  const auto drawn = m_painter.paint(surface, m_desktop_size.value_or(Area{surface->w, surface->h}), display);
  m_shown_revision = display.revision();
  if (drawn.empty()) return;
  SDL_UpdateWindowSurfaceRects(m_window, drawn.data(), static_cast<int>(drawn.size()));
}

// What the keys asked for, not SDL's flags: on Wayland those follow the
// compositor's answers, and a late answer to the last toggle would turn
// the next one the wrong way, or keep the pointer hidden in a window.
// The toggle is a key typed, which hid the pointer; back in a window it is
// shown again when it moves, not at once: SDL's Wayland cursor, shown
// while the window leaves full screen on GNOME's compositor, crashes in
// SDL's own code.
void Screen::toggle_full_screen() {
  m_full_screen = !m_full_screen;
  SDL_SetWindowFullscreen(m_window, m_full_screen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  m_painter.forget();
}

void Screen::configured(Area size) {
  if (m_desktop_size == size) return;
  m_desktop_size = size;
  m_painter.forget();
}

void Screen::show_pointer(bool shown) {
  if (shown == m_pointer_shown) return;
  SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
  m_pointer_shown = shown;
}

std::optional<PicturePoint> Screen::picture_point(int x, int y) const {
  int width, height, pixel_width, pixel_height;
  SDL_GetWindowSize(m_window, &width, &height);
  SDL_GetWindowSizeInPixels(m_window, &pixel_width, &pixel_height);
  if (width <= 0 || height <= 0) return std::nullopt;
  return m_painter.picture_point(x * pixel_width / width, y * pixel_height / height);
}

// The desktop's icon for the program, drawn in the display's colours once
// the graphics mode has set them: the same picture as the installed icons.
// A window without it is still a window: a failure here is not one.
void Screen::set_icon(const Display& display) {
  if (display.status().mode != bios_mode::kVga12) return;
  m_icon_set = true;
  constexpr int kSize = 4 * pixels::kIconGrid;
  auto icon = pixels::draw_icon(kSize, pixels::colours_of(display.palette()), m_icon_highlight);
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(icon.data(), kSize, kSize, 32, kSize * 4,
                                                            SDL_PIXELFORMAT_RGBA32);
  if (!surface) return;
  SDL_SetWindowIcon(m_window, surface);
  SDL_FreeSurface(surface);
}

bool Screen::failed(std::string& error) {
  error = filled_in(_("cannot open the window: %s"), {SDL_GetError()});
  return false;
}

}  // namespace platform::window
