// The window and what draws into it.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>

#include "platform/display.h"
#include "platform/pixels/surface.h"

namespace platform::window {

class Screen {
 public:
  Screen() = default;
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;
  ~Screen();

  bool open(const Display& display, std::string& error);

  // Draws the display again when it changed since it was last shown, or when
  // the window lost its picture.
  void show(const Display& display);

  void damaged() { m_damaged = true; }

  SDL_Window* window() const { return m_window; }

  void toggle_full_screen();

 private:
  void set_icon(const Display& display);
  bool failed(std::string& error);
  void draw(const pixels::Surface& surface, Rgb8 border);

  SDL_Window* m_window = nullptr;
  SDL_Renderer* m_renderer = nullptr;
  SDL_Texture* m_texture = nullptr;
  bool m_shown = false;
  std::uint64_t m_shown_revision = 0;
  bool m_damaged = false;
};

}  // namespace platform::window
