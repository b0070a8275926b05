// The Wayland window: a surface of the compositor's shell, its picture in
// shared-memory buffers at the output's own pixels, full screen, and the
// pointer over it.
#pragma once

#include <libdecor.h>
#include <wayland-client.h>
#include <wayland-cursor.h>

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "backends/window/painter.h"
#include "backends/window/wayland_connection.h"
#include "backends/window/window.h"
#include "platform/display.h"

namespace platform::window {

// A buffer of the window's pixels in memory shared with the compositor,
// with the painter that knows what it shows: the compositor reads a buffer
// until it gives it back, so the next picture goes into another one, drawn
// from what that one showed.
class ShmBuffer {
 public:
  static std::unique_ptr<ShmBuffer> make(wl_shm* shm, int width, int height);
  ~ShmBuffer();
  ShmBuffer(const ShmBuffer&) = delete;
  ShmBuffer& operator=(const ShmBuffer&) = delete;

  bool busy() const { return m_busy; }
  int width() const { return m_pixels.width; }
  int height() const { return m_pixels.height; }
  // Draws what changed since this buffer was last drawn, and gives it to the
  // surface with the parts that changed since the picture it replaces, whose
  // cells are `shown`: the buffer may have missed more than one picture, and
  // a cell changed since it was drawn may be back as it was.
  void attach_to(wl_surface* surface, const Display& display, const GraphicsCells* shown);
  void forget() { m_painter.forget(); }
  bool needs_whole() const { return m_painter.needs_whole(); }
  const Painter& painter() const { return m_painter; }

 private:
  ShmBuffer() = default;
  static void released(void* data, wl_buffer* buffer);

  Pixels m_pixels;
  std::size_t m_bytes = 0;
  wl_buffer* m_buffer = nullptr;
  Painter m_painter;
  bool m_busy = false;
};

class WaylandWindow {
 public:
  explicit WaylandWindow(Connection& connection) : m_connection(connection) {}
  ~WaylandWindow();
  WaylandWindow(const WaylandWindow&) = delete;
  WaylandWindow& operator=(const WaylandWindow&) = delete;

  bool open(const WindowStart& start, std::string& error);

  // Shows what changed of the display since it was last shown; nothing when
  // nothing changed, or when no buffer is free yet (the compositor's giving
  // one back wakes the wait, and the next look draws).
  void show(const Display& display);

  bool close_requested() const { return m_close_requested; }
  // The surface the picture is on; the title bar's are libdecor's.
  const wl_surface* surface() const { return m_surface; }

  void toggle_full_screen();

  // The pointer is hidden while keys are typed and shown again when it
  // moves; in full screen it stays hidden, as over a game's picture.
  void keys_typed() { show_pointer(false); }
  void pointer_moved() { show_pointer(!m_full_screen); }
  void pointer_entered(wl_pointer* pointer, std::uint32_t serial);

  // The picture's pixel under a point of the surface, in the compositor's
  // points (as the pointer's events give them): a point is buffer-scale
  // pixels of the buffer.
  std::optional<PicturePoint> picture_point(double x, double y) const;

 private:
  static const xdg_surface_listener kSurfaceListener;
  static const xdg_toplevel_listener kToplevelListener;
  static const wl_surface_listener kEnterListener;
  static libdecor_frame_interface frame_interface;  // not const: libdecor takes it so
  static void configure_surface(void* data, xdg_surface* surface, std::uint32_t serial);
  static void configure_toplevel(void* data, xdg_toplevel* toplevel, std::int32_t width, std::int32_t height,
                                 wl_array* states);
  static void configure_frame(libdecor_frame* frame, libdecor_configuration* configuration, void* data);
  static void close(void* data, xdg_toplevel* toplevel);
  static void entered(void* data, wl_surface* surface, wl_output* output);
  static void left(void* data, wl_surface* surface, wl_output* output);

  bool open_toplevel();
  bool open_frame(libdecor* decorations);
  void configured();
  void wait_for_configure();
  void update_buffer_scale();
  ShmBuffer* free_buffer();
  void show_pointer(bool shown);
  void set_cursor();

  Connection& m_connection;
  wl_surface* m_surface = nullptr;
  xdg_surface* m_shell_surface = nullptr;
  xdg_toplevel* m_toplevel = nullptr;
  libdecor_frame* m_frame = nullptr;  // in place of the two above, where libdecor draws a title bar
  // The compositor's last configure, taken when the surface's comes.
  struct Configure {
    int width = 0, height = 0;
    bool full_screen = false, maximized = false;
  } m_asked;
  bool m_configured = false;
  bool m_commit_pending = false;  // a configure taken, not yet committed
  int m_width = 0, m_height = 0;                    // the window, in points
  int m_window_width = 0, m_window_height = 0;      // out of full screen
  int m_buffer_scale = 1;
  std::array<wl_output*, 8> m_entered{};            // the outputs the surface is on
  std::array<std::unique_ptr<ShmBuffer>, 2> m_buffers;
  std::uint64_t m_shown_revision = 0;
  const ShmBuffer* m_shown = nullptr;               // the buffer last given to the compositor
  GraphicsCells m_shown_cells{};                    // what it shows
  bool m_close_requested = false;
  bool m_full_screen = false;

  // The pointer, and its image where it is shown, made when first shown.
  wl_pointer* m_pointer = nullptr;
  std::uint32_t m_pointer_serial = 0;
  bool m_pointer_shown = true;
  wl_cursor_theme* m_cursor_theme = nullptr;
  int m_cursor_scale = 0;
  wl_surface* m_cursor_surface = nullptr;
};

}  // namespace platform::window
