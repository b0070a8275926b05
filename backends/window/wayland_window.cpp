#include "backends/window/wayland_window.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "backends/window/environment.h"
#include "platform/pixels/surface.h"
#include "platform/translation.h"

namespace platform::window {

namespace {

constexpr char kAppId[] = QUIZ_APP_ID;  // the desktop file's ID, by which desktops find its name and icon

using pixels::kHeight;
using pixels::kWidth;

// The pointer's size in points where the environment names none, as the
// desktops' own default.
constexpr int kCursorSize = 24;

// XRGB8888, which every compositor takes: blue in the low byte.
constexpr PixelFormat kShmFormat{16, 8, 0, 0};

int largest_scale(int width, int height) { return std::max(1, std::min(width / kWidth, height / kHeight)); }

}  // namespace

// ---- the buffers ---------------------------------------------------------

std::unique_ptr<ShmBuffer> ShmBuffer::make(wl_shm* shm, int width, int height) {
  const int pitch = width * 4;
  const std::size_t bytes = static_cast<std::size_t>(pitch) * static_cast<std::size_t>(height);
  const int fd = ::memfd_create("quiz-window", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return nullptr;
  void* memory = MAP_FAILED;
  if (::ftruncate(fd, static_cast<off_t>(bytes)) == 0) {
    memory = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  }
  if (memory == MAP_FAILED) {
    ::close(fd);
    return nullptr;
  }
  // The compositor maps the memory once, through a pool made for the one
  // buffer; the descriptor is no longer needed once the pool has it.
  wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<std::int32_t>(bytes));
  ::close(fd);
  std::unique_ptr<ShmBuffer> buffer(new ShmBuffer);
  buffer->m_pixels = {static_cast<std::uint32_t*>(memory), width, height, pitch, kShmFormat};
  buffer->m_bytes = bytes;
  buffer->m_buffer = wl_shm_pool_create_buffer(pool, 0, width, height, pitch, WL_SHM_FORMAT_XRGB8888);
  wl_shm_pool_destroy(pool);
  static constexpr wl_buffer_listener kListener{&ShmBuffer::released};
  wl_buffer_add_listener(buffer->m_buffer, &kListener, buffer.get());
  return buffer;
}

ShmBuffer::~ShmBuffer() {
  if (m_buffer) wl_buffer_destroy(m_buffer);
  if (m_pixels.data) ::munmap(m_pixels.data, m_bytes);
}

void ShmBuffer::released(void* data, wl_buffer*) { static_cast<ShmBuffer*>(data)->m_busy = false; }

void ShmBuffer::attach_to(wl_surface* surface, const Display& display, const GraphicsCells* shown) {
  auto damaged = m_painter.paint(m_pixels, display);
  if (shown) {
    const auto since_shown = m_painter.changed(*shown, display.graphics());
    damaged.insert(damaged.end(), since_shown.begin(), since_shown.end());
  }
  wl_surface_attach(surface, m_buffer, 0, 0);
  for (const auto& rect : damaged) wl_surface_damage_buffer(surface, rect.x, rect.y, rect.w, rect.h);
  wl_surface_commit(surface);
  m_busy = true;
}

// ---- the window ----------------------------------------------------------


const xdg_surface_listener WaylandWindow::kSurfaceListener{&WaylandWindow::configure_surface};
// The shell's version 1: the members of later versions stay null.
const xdg_toplevel_listener WaylandWindow::kToplevelListener = [] {
  xdg_toplevel_listener listener{};
  listener.configure = &WaylandWindow::configure_toplevel;
  listener.close = &WaylandWindow::close;
  return listener;
}();
// The surface's version 4, as the compositor is bound: the members of later
// versions, which Debian 13's library has, stay null.
const wl_surface_listener WaylandWindow::kEnterListener = [] {
  wl_surface_listener listener{};
  listener.enter = &WaylandWindow::entered;
  listener.leave = &WaylandWindow::left;
  return listener;
}();

WaylandWindow::~WaylandWindow() {
  for (auto& buffer : m_buffers) buffer.reset();
  if (m_cursor_surface) wl_surface_destroy(m_cursor_surface);
  if (m_cursor_theme) wl_cursor_theme_destroy(m_cursor_theme);
  if (m_frame) libdecor_frame_unref(m_frame);
  if (m_toplevel) xdg_toplevel_destroy(m_toplevel);
  if (m_shell_surface) xdg_surface_destroy(m_shell_surface);
  if (m_surface) wl_surface_destroy(m_surface);
}

namespace {

// The room the desktop gives a window, in points: what the compositor
// answers a window asking to be maximized (the output less its panels),
// which no other request of this shell tells. The window asked is one of
// its own, never shown, so that the program's window starts as a window.
// None where the compositor leaves the size to the window.
std::optional<std::pair<int, int>> room_for_a_window(Connection& connection) {
  struct Probe {
    std::pair<int, int> size{0, 0};
    bool configured = false;
  } probe;
  static constexpr xdg_surface_listener kConfigured{
      [](void* data, xdg_surface*, std::uint32_t) { static_cast<Probe*>(data)->configured = true; }};
  static const xdg_toplevel_listener kSized = [] {
    xdg_toplevel_listener listener{};
    listener.configure = [](void* data, xdg_toplevel*, std::int32_t width, std::int32_t height, wl_array*) {
      static_cast<Probe*>(data)->size = {width, height};
    };
    listener.close = [](void*, xdg_toplevel*) {};
    return listener;
  }();
  wl_surface* surface = wl_compositor_create_surface(connection.compositor());
  xdg_surface* shell_surface = xdg_wm_base_get_xdg_surface(connection.shell(), surface);
  xdg_toplevel* toplevel = xdg_surface_get_toplevel(shell_surface);
  xdg_surface_add_listener(shell_surface, &kConfigured, &probe);
  xdg_toplevel_add_listener(toplevel, &kSized, &probe);
  xdg_toplevel_set_maximized(toplevel);
  wl_surface_commit(surface);
  while (!probe.configured) connection.wait(std::nullopt);
  xdg_toplevel_destroy(toplevel);
  xdg_surface_destroy(shell_surface);
  wl_surface_destroy(surface);
  if (probe.size.first <= 0 || probe.size.second <= 0) return std::nullopt;
  return probe.size;
}

// The same with a title bar drawn by libdecor: its answer is the room for
// the window's content, the title bar left out. libdecor leaves the title
// bar out of a size only once it has drawn one: the window takes its first
// configure at the picture's size (drawn, never shown: the window has no
// picture), then asks to be maximized; the answer comes by the end of a
// round trip, or not at all.
std::optional<std::pair<int, int>> room_for_a_frame(Connection& connection, libdecor* decorations) {
  struct Probe {
    std::pair<int, int> size{0, 0};
    bool configured = false;
  } probe;
  static libdecor_frame_interface interface = [] {
    libdecor_frame_interface callbacks{};
    callbacks.configure = [](libdecor_frame* frame, libdecor_configuration* configuration, void* data) {
      auto* asked = static_cast<Probe*>(data);
      libdecor_window_state state = LIBDECOR_WINDOW_STATE_NONE;
      const bool maximized = libdecor_configuration_get_window_state(configuration, &state) &&
                             (state & LIBDECOR_WINDOW_STATE_MAXIMIZED);
      if (maximized &&
          !libdecor_configuration_get_content_size(configuration, frame, &asked->size.first, &asked->size.second)) {
        asked->size = {0, 0};
      }
      libdecor_state* content = libdecor_state_new(kWidth, kHeight);
      libdecor_frame_commit(frame, content, configuration);
      libdecor_state_free(content);
      asked->configured = true;
    };
    callbacks.close = [](libdecor_frame*, void*) {};
    callbacks.commit = [](libdecor_frame*, void*) {};
    callbacks.dismiss_popup = [](libdecor_frame*, const char*, void*) {};
    return callbacks;
  }();
  wl_surface* surface = wl_compositor_create_surface(connection.compositor());
  libdecor_frame* frame = libdecor_decorate(decorations, surface, &interface, &probe);
  libdecor_frame_map(frame);
  while (!probe.configured) connection.wait(std::nullopt);
  libdecor_frame_set_maximized(frame);
  connection.round_trip();
  libdecor_frame_unref(frame);
  wl_surface_destroy(surface);
  if (probe.size.first <= 0 || probe.size.second <= 0) return std::nullopt;
  return probe.size;
}

}  // namespace

libdecor_frame_interface WaylandWindow::frame_interface = [] {
  libdecor_frame_interface callbacks{};
  callbacks.configure = &WaylandWindow::configure_frame;
  callbacks.close = [](libdecor_frame*, void* data) { static_cast<WaylandWindow*>(data)->m_close_requested = true; };
  callbacks.commit = [](libdecor_frame*, void* data) { wl_surface_commit(static_cast<WaylandWindow*>(data)->m_surface); };
  callbacks.dismiss_popup = [](libdecor_frame*, const char*, void*) {};
  return callbacks;
}();

// The window starts at the largest whole-number scale of the picture that
// fits the room for a window, title bar included, before anything is shown.
bool WaylandWindow::open(const WindowStart& start, std::string& error) {
  libdecor* decorations = m_connection.decorations();
  auto room = decorations ? room_for_a_frame(m_connection, decorations) : room_for_a_window(m_connection);
  if (!room) {
    // No room told: the largest output, in its points.
    room.emplace(0, 0);
    for (const auto& output : m_connection.outputs()) {
      room->first = std::max(room->first, output.width / output.scale);
      room->second = std::max(room->second, output.height / output.scale);
    }
  }
  const int scale = largest_scale(room->first, room->second);
  m_window_width = kWidth * scale;
  m_window_height = kHeight * scale;
  m_surface = wl_compositor_create_surface(m_connection.compositor());
  if (!m_surface || !(decorations ? open_frame(decorations) : open_toplevel())) {
    error = filled_in(_("cannot open the window: %s"), {std::strerror(errno)});
    return false;
  }
  wl_surface_add_listener(m_surface, &kEnterListener, this);
  update_buffer_scale();
  m_full_screen = start.full_screen;
  if (m_full_screen) {
    m_frame ? libdecor_frame_set_fullscreen(m_frame, nullptr) : xdg_toplevel_set_fullscreen(m_toplevel, nullptr);
    show_pointer(false);
  }
  m_frame ? libdecor_frame_map(m_frame) : wl_surface_commit(m_surface);
  wait_for_configure();
  return true;
}

bool WaylandWindow::open_toplevel() {
  m_shell_surface = xdg_wm_base_get_xdg_surface(m_connection.shell(), m_surface);
  m_toplevel = m_shell_surface ? xdg_surface_get_toplevel(m_shell_surface) : nullptr;
  if (!m_toplevel) return false;
  xdg_surface_add_listener(m_shell_surface, &kSurfaceListener, this);
  xdg_toplevel_add_listener(m_toplevel, &kToplevelListener, this);
  xdg_toplevel_set_title(m_toplevel, window_title().c_str());
  xdg_toplevel_set_app_id(m_toplevel, kAppId);
  xdg_toplevel_set_min_size(m_toplevel, kWidth, kHeight);
  return true;
}

bool WaylandWindow::open_frame(libdecor* decorations) {
  m_frame = libdecor_decorate(decorations, m_surface, &frame_interface, this);
  if (!m_frame) return false;
  libdecor_frame_set_title(m_frame, window_title().c_str());
  libdecor_frame_set_app_id(m_frame, kAppId);
  libdecor_frame_set_min_content_size(m_frame, kWidth, kHeight);
  return true;
}

void WaylandWindow::wait_for_configure() {
  m_configured = false;
  while (!m_configured) m_connection.wait(std::nullopt);
}


void WaylandWindow::configure_toplevel(void* data, xdg_toplevel*, std::int32_t width, std::int32_t height,
                                       wl_array* states) {
  auto* self = static_cast<WaylandWindow*>(data);
  Configure asked{width, height, false, false};
  const auto* state = static_cast<const std::uint32_t*>(states->data);
  for (std::size_t i = 0; i < states->size / sizeof *state; ++i) {
    asked.full_screen = asked.full_screen || state[i] == XDG_TOPLEVEL_STATE_FULLSCREEN;
    asked.maximized = asked.maximized || state[i] == XDG_TOPLEVEL_STATE_MAXIMIZED;
  }
  self->m_asked = asked;
}

void WaylandWindow::configure_surface(void* data, xdg_surface* surface, std::uint32_t serial) {
  auto* self = static_cast<WaylandWindow*>(data);
  xdg_surface_ack_configure(surface, serial);
  self->configured();
}

// libdecor's configure: the content's size (the title bar's left out) and
// state; committed back through libdecor, which sizes the title bar to it.
void WaylandWindow::configure_frame(libdecor_frame* frame, libdecor_configuration* configuration, void* data) {
  auto* self = static_cast<WaylandWindow*>(data);
  Configure asked;
  if (!libdecor_configuration_get_content_size(configuration, frame, &asked.width, &asked.height)) {
    asked.width = asked.height = 0;
  }
  libdecor_window_state state = LIBDECOR_WINDOW_STATE_NONE;
  if (libdecor_configuration_get_window_state(configuration, &state)) {
    asked.full_screen = state & LIBDECOR_WINDOW_STATE_FULLSCREEN;
    asked.maximized = state & LIBDECOR_WINDOW_STATE_MAXIMIZED;
  }
  self->m_asked = asked;
  self->configured();
  libdecor_state* content = libdecor_state_new(self->m_width, self->m_height);
  libdecor_frame_commit(frame, content, configuration);
  libdecor_state_free(content);
}

// The size the compositor asks for, or, where it leaves it to the window
// (0 x 0), the window's own out of full screen. The next look commits the
// surface, with a new picture where the size changed, so that the
// compositor sees the configure taken.
void WaylandWindow::configured() {
  const Configure& asked = m_asked;
  const bool sized = asked.width > 0 && asked.height > 0;
  m_width = sized ? asked.width : m_window_width;
  m_height = sized ? asked.height : m_window_height;
  if (!asked.full_screen && !asked.maximized && sized) {
    m_window_width = asked.width;
    m_window_height = asked.height;
  }
  m_configured = true;
  m_commit_pending = true;
}

void WaylandWindow::close(void* data, xdg_toplevel*) { static_cast<WaylandWindow*>(data)->m_close_requested = true; }

void WaylandWindow::entered(void* data, wl_surface*, wl_output* output) {
  auto* self = static_cast<WaylandWindow*>(data);
  const auto free = std::find(self->m_entered.begin(), self->m_entered.end(), nullptr);
  if (free != self->m_entered.end()) *free = output;
  self->update_buffer_scale();
}

void WaylandWindow::left(void* data, wl_surface*, wl_output* output) {
  auto* self = static_cast<WaylandWindow*>(data);
  std::replace(self->m_entered.begin(), self->m_entered.end(), output, static_cast<wl_output*>(nullptr));
  self->update_buffer_scale();
}

// The buffer is drawn at the highest scale of the outputs the window is on,
// so that it is sharp on each (the compositor shrinks it for the others);
// before it is on any, at the highest of all.
void WaylandWindow::update_buffer_scale() {
  int scale = 0;
  for (const wl_output* output : m_entered) {
    if (const Output* known = output ? m_connection.output_of(output) : nullptr) scale = std::max(scale, known->scale);
  }
  if (scale == 0) {
    for (const auto& output : m_connection.outputs()) scale = std::max(scale, output.scale);
  }
  scale = std::max(scale, 1);
  if (scale == m_buffer_scale) return;
  m_buffer_scale = scale;
  wl_surface_set_buffer_scale(m_surface, scale);
}

ShmBuffer* WaylandWindow::free_buffer() {
  const int width = m_width * m_buffer_scale, height = m_height * m_buffer_scale;
  for (auto& buffer : m_buffers) {
    if (!buffer || (buffer->width() == width && buffer->height() == height)) continue;
    if (buffer.get() == m_shown) m_shown = nullptr;
    buffer.reset();
  }
  for (auto& buffer : m_buffers) {
    if (buffer && !buffer->busy()) return buffer.get();
  }
  for (auto& buffer : m_buffers) {
    if (!buffer) return (buffer = ShmBuffer::make(m_connection.shm(), width, height)).get();
  }
  return nullptr;
}

void WaylandWindow::show(const Display& display) {
  if (!m_configured || m_width <= 0 || m_height <= 0) return;
  const int width = m_width * m_buffer_scale, height = m_height * m_buffer_scale;
  const bool same_size = m_shown && m_shown->width() == width && m_shown->height() == height;
  if (same_size && m_shown_revision == display.revision()) {
    if (m_commit_pending) wl_surface_commit(m_surface);
    m_commit_pending = false;
    return;
  }
  ShmBuffer* buffer = free_buffer();
  if (!buffer) return;
  // Another buffer, or one of another size, is damaged whole by its painter.
  buffer->attach_to(m_surface, display, m_shown && m_shown != buffer ? &m_shown_cells : nullptr);
  m_shown = buffer;
  m_shown_cells = display.graphics();
  m_shown_revision = display.revision();
  m_commit_pending = false;
  wl_display_flush(m_connection.display());
}

// What the keys asked for, not the compositor's answers: a late answer to
// the last toggle would turn the next one the wrong way.
void WaylandWindow::toggle_full_screen() {
  m_full_screen = !m_full_screen;
  if (m_frame && m_full_screen) {
    libdecor_frame_set_fullscreen(m_frame, nullptr);
  } else if (m_frame) {
    libdecor_frame_unset_fullscreen(m_frame);
  } else if (m_full_screen) {
    xdg_toplevel_set_fullscreen(m_toplevel, nullptr);
  } else {
    xdg_toplevel_unset_fullscreen(m_toplevel);
  }
  show_pointer(!m_full_screen);
}

std::optional<PicturePoint> WaylandWindow::picture_point(double x, double y) const {
  if (!m_shown) return std::nullopt;
  return m_shown->painter().picture_point(static_cast<int>(x * m_buffer_scale), static_cast<int>(y * m_buffer_scale));
}

// ---- the pointer ---------------------------------------------------------

// A pointer that comes over the window has moved: it is shown, as it is
// when it moves over it, and each entry needs its image set anew.
void WaylandWindow::pointer_entered(wl_pointer* pointer, std::uint32_t serial) {
  m_pointer = pointer;
  m_pointer_serial = serial;
  m_pointer_shown = !m_full_screen;
  set_cursor();
}

void WaylandWindow::show_pointer(bool shown) {
  if (shown == m_pointer_shown) return;
  m_pointer_shown = shown;
  set_cursor();
}

// The pointer's image is the desktop's theme's arrow, at the window's scale;
// hidden, the pointer has no image over the window.
void WaylandWindow::set_cursor() {
  if (!m_pointer) return;
  if (!m_pointer_shown) {
    wl_pointer_set_cursor(m_pointer, m_pointer_serial, nullptr, 0, 0);
    return;
  }
  if (m_cursor_scale != m_buffer_scale) {
    if (m_cursor_theme) wl_cursor_theme_destroy(m_cursor_theme);
    const char* size = std::getenv("XCURSOR_SIZE");
    const int points = size && std::atoi(size) > 0 ? std::atoi(size) : kCursorSize;
    m_cursor_theme = wl_cursor_theme_load(std::getenv("XCURSOR_THEME"), points * m_buffer_scale, m_connection.shm());
    m_cursor_scale = m_buffer_scale;
  }
  wl_cursor* cursor = m_cursor_theme ? wl_cursor_theme_get_cursor(m_cursor_theme, "left_ptr") : nullptr;
  if (!cursor || cursor->image_count == 0) return;
  wl_cursor_image* image = cursor->images[0];
  wl_buffer* buffer = wl_cursor_image_get_buffer(image);
  if (!m_cursor_surface) m_cursor_surface = wl_compositor_create_surface(m_connection.compositor());
  if (!buffer || !m_cursor_surface) return;
  const int scale = m_buffer_scale;
  wl_surface_set_buffer_scale(m_cursor_surface, scale);
  wl_surface_attach(m_cursor_surface, buffer, 0, 0);
  wl_surface_damage_buffer(m_cursor_surface, 0, 0, static_cast<std::int32_t>(image->width),
                           static_cast<std::int32_t>(image->height));
  wl_surface_commit(m_cursor_surface);
  wl_pointer_set_cursor(m_pointer, m_pointer_serial, m_cursor_surface, static_cast<std::int32_t>(image->hotspot_x) / scale,
                        static_cast<std::int32_t>(image->hotspot_y) / scale);
}

}  // namespace platform::window
