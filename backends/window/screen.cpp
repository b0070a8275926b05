#include "backends/window/screen.h"

#include <algorithm>
#include <vector>

#include "backends/window/desktop.h"
#include "backends/window/environment.h"
#include "platform/pixels/icon.h"
#include "platform/translation.h"

namespace platform::window {

namespace {

using pixels::kHeight;
using pixels::kWidth;

// The largest whole-number scale at which the picture, with `frame` around
// it, fits the room the desktop gives windows.
int scale_for_desktop(WindowSize frame) {
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 1;
  const int scale = std::min((usable.w - frame.width) / kWidth, (usable.h - frame.height) / kHeight);
  return std::max(scale, 1);
}

}  // namespace

Screen::~Screen() {
  SDL_FreeSurface(m_shadow);
  if (desktop_gone) return;
  if (m_window) SDL_DestroyWindow(m_window);
}

// The window's size is in the desktop's points; on a desktop that scales
// its output (Wayland at scale 2, say), the window's pixels are more, and
// the picture is drawn at them (ALLOW_HIGHDPI) rather than enlarged, and
// blurred, by the compositor.
bool Screen::open(StartIn start, int icon_highlight, std::string& error) {
  m_icon_highlight = icon_highlight;
  const int scale = scale_for_desktop({});
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (start == StartIn::full_screen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  m_window = SDL_CreateWindow(window_title().c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWidth * scale,
                              kHeight * scale, flags);
  if (!m_window) return failed(error);
  SDL_SetWindowMinimumSize(m_window, kWidth, kHeight);
  m_scale = scale;
  if (start == StartIn::window) fit_frame();
  // The window's pixels, made now: where SDL makes them with a GL texture
  // (on Wayland, or when the environment asks for it), it first makes the
  // window again as a GL window, before anything watches the window.
  if (!SDL_GetWindowSurface(m_window)) return failed(error);
  m_desktop_size = x_window_size(m_window);
  m_full_screen = start == StartIn::full_screen;
  if (m_full_screen) show_pointer(false);
  return true;
}

// A window manager's frame is known once the window is up: where the
// window at its scale, frame included, does not fit the room the desktop
// gives (its title bar under a panel, its close button out of reach), it
// takes the largest scale that does.
// A window manager that comes late, or changes its frame, is met the same
// way, while the window keeps the size the program gave it.
void Screen::fit_frame() {
  const int fitting = scale_for_desktop(x_frame_size(m_window));
  if (fitting >= m_scale) return;
  int width = 0, height = 0;
  SDL_GetWindowSize(m_window, &width, &height);
  if (width != kWidth * m_scale || height != kHeight * m_scale) return;
  m_scale = fitting;
  SDL_SetWindowSize(m_window, kWidth * fitting, kHeight * fitting);
  SDL_SetWindowPosition(m_window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

void Screen::show(const Display& display) {
  if (m_frame_changed && !m_full_screen) fit_frame();
  m_frame_changed = false;
  if (m_shown_revision != display.revision() || m_painter.needs_whole()) draw(display);
  if (!m_icon_set) set_icon(display);  // after the first picture, which it would delay
}

void Screen::draw(const Display& display) {
  SDL_Surface* surface = SDL_GetWindowSurface(m_window);
  if (!surface) return;  // the window is being resized: it is drawn again when it has its size
  SDL_Surface* target = drawing_surface(surface);
  if (!target || (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0)) return;
  const SDL_PixelFormat& format = *target->format;
  // Of SDL's pixels, those of the window as the desktop has it.
  const WindowSize shown = m_desktop_size.value_or(WindowSize{target->w, target->h});
  const auto drawn = m_painter.paint({static_cast<std::uint32_t*>(target->pixels), std::min(shown.width, target->w),
                                      std::min(shown.height, target->h), target->pitch,
                                      {format.Rshift, format.Gshift, format.Bshift, format.Amask}},
                                     display);
  if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);
  m_shown_revision = display.revision();
  if (drawn.empty()) return;
  std::vector<SDL_Rect> rects;
  for (const auto& r : drawn) rects.push_back({r.x, r.y, r.w, r.h});
  if (target != surface) {
    for (auto& rect : rects) SDL_BlitSurface(target, &rect, surface, &rect);
  }
  SDL_UpdateWindowSurfaceRects(m_window, rects.data(), static_cast<int>(rects.size()));
}

// The painter draws pixels of 32 bits, as nearly every desktop has them; on
// another depth it draws into pixels of its own, copied to the window's.
SDL_Surface* Screen::drawing_surface(SDL_Surface* surface) {
  if (surface->format->BytesPerPixel == 4) return surface;
  if (!m_shadow || m_shadow->w != surface->w || m_shadow->h != surface->h) {
    SDL_FreeSurface(m_shadow);
    m_shadow = SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32, SDL_PIXELFORMAT_XRGB8888);
    m_painter.forget();
  }
  return m_shadow;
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

void Screen::configured(WindowSize size) {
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
