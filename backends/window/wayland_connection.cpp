#include "backends/window/wayland_connection.h"

#include <dirent.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "backends/window/environment.h"
#include "platform/ending.h"
#include "platform/posix/signals.h"
#include "platform/translation.h"

namespace platform::window {

namespace signals = posix::signals;

namespace {

// The versions asked for: the compositor's surface with its buffer scale
// and damage in the buffer's pixels (4), outputs with their scale (2), the
// seat's keyboard with its repeat rate (4).
constexpr std::uint32_t kCompositorVersion = 4;
constexpr std::uint32_t kOutputVersion = 2;
constexpr std::uint32_t kSeatVersion = 5;
constexpr std::uint32_t kShellVersion = 1;

void output_geometry(void*, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                     const char*, const char*, std::int32_t) {}

void output_mode(void* data, wl_output*, std::uint32_t flags, std::int32_t width, std::int32_t height, std::int32_t) {
  if (!(flags & WL_OUTPUT_MODE_CURRENT)) return;
  auto* output = static_cast<Output*>(data);
  output->width = width;
  output->height = height;
}

void output_done(void*, wl_output*) {}

void output_scale(void* data, wl_output*, std::int32_t scale) { static_cast<Output*>(data)->scale = std::max(1, scale); }

// Version 2: the members of later versions stay null.
const wl_output_listener kOutputListener = [] {
  wl_output_listener listener{};
  listener.geometry = output_geometry;
  listener.mode = output_mode;
  listener.done = output_done;
  listener.scale = output_scale;
  return listener;
}();

// The compositor asks now and then whether the client still answers.
void shell_ping(void*, xdg_wm_base* shell, std::uint32_t serial) { xdg_wm_base_pong(shell, serial); }

constexpr xdg_wm_base_listener kShellListener{shell_ping};

constexpr wl_registry_listener kRegistryListener{&Connection::global, &Connection::global_remove};

template <class Proxy>
Proxy* bind(wl_registry* registry, std::uint32_t name, const wl_interface& interface, std::uint32_t offered,
            std::uint32_t wanted) {
  return static_cast<Proxy*>(wl_registry_bind(registry, name, &interface, std::min(offered, wanted)));
}

// libdecor's error, which tells no context it came from: the compositor
// cannot take its windows. There is one connection.
bool decorations_failed = false;

// Read with the C library's calls: the C++ library's own would bring its
// locale machinery into the module, which every window start would load.
bool libdecor_has_a_plugin() {
  const char* folder = std::getenv("LIBDECOR_PLUGIN_DIR");
  DIR* directory = ::opendir(folder && *folder ? folder : QUIZ_LIBDECOR_PLUGIN_DIR);
  if (!directory) return false;
  bool found = false;
  while (const dirent* entry = found ? nullptr : ::readdir(directory)) {
    const std::string_view name = entry->d_name;
    found = name.size() > 3 && name.ends_with(".so");  // a plugin, not a hidden ".so"
  }
  ::closedir(directory);
  return found;
}

}  // namespace

Connection::~Connection() {
  if (m_decorations) libdecor_unref(m_decorations);
  for (auto& output : m_outputs) wl_output_destroy(output.output);
  if (m_shell) xdg_wm_base_destroy(m_shell);
  if (m_shm) wl_shm_destroy(m_shm);
  if (m_compositor) wl_compositor_destroy(m_compositor);
  if (m_registry) wl_registry_destroy(m_registry);
  if (m_display) wl_display_disconnect(m_display);
}

bool Connection::open(std::string& error) {
  // The Wayland library's own lines (XDG_RUNTIME_DIR not set, an error the
  // compositor reports) would come beside the program's one line, which
  // says what failed; WAYLAND_DEBUG still shows every message.
  wl_log_set_handler_client([](const char*, va_list) {});
  m_display = wl_display_connect(nullptr);
  if (!m_display) {
    error = filled_in(_("cannot open the window on %s: %s"), {wayland_session_name(), std::strerror(errno)});
    return false;
  }
  m_registry = wl_display_get_registry(m_display);
  wl_registry_add_listener(m_registry, &kRegistryListener, this);
  // The globals, then the outputs' first events.
  if (wl_display_roundtrip(m_display) < 0 || wl_display_roundtrip(m_display) < 0) {
    error = filled_in(_("cannot open the window on %s: the connection to the display was lost"), {wayland_session_name()});
    return false;
  }
  const char* missing = !m_compositor ? "wl_compositor" : !m_shm ? "wl_shm" : !m_shell ? "xdg_wm_base" : nullptr;
  if (missing) {
    error = filled_in(_("cannot open the window on %s: the compositor lacks %s"), {wayland_session_name(), missing});
    return false;
  }
  return true;
}

void Connection::global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                        std::uint32_t version) {
  auto* self = static_cast<Connection*>(data);
  const std::string_view offered = interface;
  if (offered == wl_compositor_interface.name && !self->m_compositor) {
    self->m_compositor = bind<wl_compositor>(registry, name, wl_compositor_interface, version, kCompositorVersion);
  } else if (offered == wl_shm_interface.name && !self->m_shm) {
    self->m_shm = bind<wl_shm>(registry, name, wl_shm_interface, version, 1);
  } else if (offered == xdg_wm_base_interface.name && !self->m_shell) {
    self->m_shell = bind<xdg_wm_base>(registry, name, xdg_wm_base_interface, version, kShellVersion);
    xdg_wm_base_add_listener(self->m_shell, &kShellListener, nullptr);
  } else if (offered == wl_seat_interface.name && !self->m_seat_name) {
    self->m_seat_name = name;
    self->m_seat_version = version;
  } else if (offered == wl_output_interface.name && version >= kOutputVersion) {
    auto& output = self->m_outputs.emplace_back();
    output.name = name;
    output.output = bind<wl_output>(registry, name, wl_output_interface, version, kOutputVersion);
    wl_output_add_listener(output.output, &kOutputListener, &output);
  }
}

void Connection::global_remove(void* data, wl_registry*, std::uint32_t name) {
  auto& outputs = static_cast<Connection*>(data)->m_outputs;
  for (auto at = outputs.begin(); at != outputs.end(); ++at) {
    if (at->name != name) continue;
    wl_output_destroy(at->output);
    outputs.erase(at);
    return;
  }
}

wl_seat* Connection::bind_seat() {
  if (!m_seat_name) return nullptr;
  return bind<wl_seat>(m_registry, m_seat_name, wl_seat_interface, m_seat_version, kSeatVersion);
}

libdecor* Connection::decorations() {
  if (m_decorations_tried) return m_decorations;
  m_decorations_tried = true;
  if (!libdecor_has_a_plugin()) return nullptr;
  static libdecor_interface interface = [] {
    libdecor_interface callbacks{};
    callbacks.error = [](libdecor*, libdecor_error, const char*) { decorations_failed = true; };
    return callbacks;
  }();
  decorations_failed = false;
  m_decorations = libdecor_new(m_display, &interface);
  // libdecor and its plugin learn the compositor's globals by their own
  // round trips, answered here: a window decorated before then gets no
  // shell's window until later.
  if (m_decorations) round_trip();
  return m_decorations;
}

const Output* Connection::output_of(const wl_output* output) const {
  for (const auto& known : m_outputs) {
    if (known.output == output) return &known;
  }
  return nullptr;
}

void Connection::gone() { throw Interrupted{{EndCause::display_gone}}; }

void Connection::round_trip() {
  if (wl_display_roundtrip(m_display) < 0) gone();
}

// libdecor's plugin is given its turn too: the one of its releases that
// draws with a toolkit has that toolkit's own work to do.
void Connection::dispatch_queued() {
  if (wl_display_dispatch_pending(m_display) < 0) gone();
  if (m_decorations && libdecor_dispatch(m_decorations, 0) < 0) gone();
  if (decorations_failed) gone();
}

// Wayland's way of reading from more than one thread, kept with one: the
// events already queued are dispatched before the wait, so none waits
// unseen behind it.
Connection::Woken Connection::wait(Deadline deadline, Input input) {
  Woken woken;
  while (wl_display_prepare_read(m_display) != 0) dispatch_queued();
  // A compositor that takes nothing more is a compositor gone; one whose
  // buffer is merely full is waited on with the rest.
  if (wl_display_flush(m_display) < 0 && errno != EAGAIN) {
    wl_display_cancel_read(m_display);
    gone();
  }
  int timeout = -1;
  if (deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
    timeout = static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
  }
  std::array<pollfd, 3> fds{{{wl_display_get_fd(m_display), POLLIN, 0},
                             {signals::wake_fd(), POLLIN, 0},
                             {input == Input::watched ? STDIN_FILENO : -1, POLLIN, 0}}};
  const int ready = ::poll(fds.data(), fds.size(), timeout);
  if (ready > 0 && fds[0].revents) {
    if (wl_display_read_events(m_display) < 0) gone();
  } else {
    wl_display_cancel_read(m_display);
  }
  dispatch_queued();
  if (fds[1].revents) {
    signals::end_run_if_terminated();
    signals::drain();
  }
  woken.input = fds[2].revents != 0;
  woken.timed_out = ready == 0;
  return woken;
}

}  // namespace platform::window
