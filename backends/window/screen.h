// The window: its picture, its icon, full screen and the pointer over it.
#pragma once

#include <SDL.h>

#include <optional>
#include <string>

#include "backends/window/desktop.h"
#include "backends/window/painter.h"
#include "platform/display.h"

namespace platform::window {

enum class StartIn : bool { window, full_screen };

class Screen {
 public:
  Screen() = default;
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;
  ~Screen();

  bool open(StartIn start, int icon_highlight, std::string& error);

  // Shows what changed of the display since it was last shown, or all of
  // it when the window lost its picture; nothing when nothing changed.
  void show(const Display& display);

  void damaged() { m_painter.forget(); }

  // The window's size as the X server has it. Where no window manager
  // gives full screen, SDL still takes the window for as large as the
  // screen and makes its pixels so: the picture is placed in the window as
  // it really is.
  void configured(WindowSize size);
  // The window manager's frame around the window changed (X's
  // _NET_FRAME_EXTENTS): the window is fitted again at the next show.
  void frame_changed() { m_frame_changed = true; }

  SDL_Window* window() const { return m_window; }

  void toggle_full_screen();

  // The pointer is hidden while keys are typed and shown again when it
  // moves; in full screen it stays hidden, as over a game's picture.
  void keys_typed() { show_pointer(false); }
  void pointer_moved() { show_pointer(!m_full_screen); }

  // The picture's pixel under a point of the window (in the window's
  // coordinates, as its pointer events give them), if any.
  std::optional<PicturePoint> picture_point(int x, int y) const;

 private:
  void fit_frame();
  void draw(const Display& display);
  SDL_Surface* drawing_surface(SDL_Surface* surface);
  void show_pointer(bool shown);
  void set_icon(const Display& display);
  bool failed(std::string& error);

  SDL_Window* m_window = nullptr;
  SDL_Surface* m_shadow = nullptr;  // the pixels drawn into where the window's are not of 32 bits
  Painter m_painter;
  std::optional<WindowSize> m_desktop_size;  // on X; elsewhere SDL's own
  std::uint64_t m_shown_revision = 0;
  bool m_icon_set = false;
  int m_icon_highlight = 0;  // the colour of the icon's highlighted line
  bool m_pointer_shown = true;
  bool m_full_screen = false;
  bool m_frame_changed = false;
  int m_scale = 1;  // the window's, as the program chose it
};

}  // namespace platform::window
