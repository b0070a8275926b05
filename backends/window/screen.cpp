#include "backends/window/screen.h"

#include <algorithm>

#include "backends/window/desktop.h"
#include "platform/pixels/icon.h"
#include "platform/translation.h"

namespace platform::window {

namespace {

constexpr char kTitle[] = "Tuike Quiz";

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
  if (m_texture) SDL_DestroyTexture(m_texture);
  if (m_renderer) SDL_DestroyRenderer(m_renderer);
  if (m_window) SDL_DestroyWindow(m_window);
}

bool Screen::open(const Display& display, std::string& error) {
  const int scale = scale_for_desktop();
  m_window = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWidth * scale,
                              kHeight * scale, SDL_WINDOW_RESIZABLE);
  if (!m_window) return failed(error);
  set_icon(display);
  SDL_SetWindowMinimumSize(m_window, kWidth, kHeight);
  m_renderer = SDL_CreateRenderer(m_window, -1, 0);
  if (!m_renderer) return failed(error);
  // Whole-number scales only, centred on the border: every picture pixel is a
  // square of equal screen pixels, however the window is sized.
  if (SDL_RenderSetLogicalSize(m_renderer, kWidth, kHeight) != 0) return failed(error);
  SDL_RenderSetIntegerScale(m_renderer, SDL_TRUE);
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");  // no blur between pixels
  m_texture = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, kWidth, kHeight);
  if (!m_texture) return failed(error);
  return true;
}

void Screen::show(const Display& display) {
  if (m_shown && m_shown_revision == display.revision() && !m_damaged) return;
  draw(pixels::render(display), display.border_colour());
  m_shown = true;
  m_shown_revision = display.revision();
  m_damaged = false;
}

void Screen::toggle_full_screen() {
  const bool full = SDL_GetWindowFlags(m_window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_SetWindowFullscreen(m_window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  m_damaged = true;
}

// The desktop's icon for the program, drawn in the display's colours. A
// window without it is still a window: a failure here is not one.
void Screen::set_icon(const Display& display) {
  constexpr int kSize = 4 * pixels::kIconGrid;
  auto icon = pixels::draw_icon(kSize, pixels::colours_of(display.palette()));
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

void Screen::draw(const pixels::Surface& surface, Rgb8 border) {
  void* memory;
  int pitch;
  if (SDL_LockTexture(m_texture, nullptr, &memory, &pitch) != 0) return;
  for (int y = 0; y < kHeight; ++y) {
    auto* line = reinterpret_cast<Uint32*>(static_cast<Uint8*>(memory) + y * pitch);
    for (int x = 0; x < kWidth; ++x) {
      const auto& c = surface.colours[surface.at(x, y)];
      line[x] = 0xFF000000u | Uint32{c.r} << 16 | Uint32{c.g} << 8 | Uint32{c.b};
    }
  }
  SDL_UnlockTexture(m_texture);
  SDL_SetRenderDrawColor(m_renderer, border.r, border.g, border.b, 255);
  SDL_RenderClear(m_renderer);
  SDL_RenderCopy(m_renderer, m_texture, nullptr, nullptr);
  SDL_RenderPresent(m_renderer);
}

}  // namespace platform::window
