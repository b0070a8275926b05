#include "backends/terminal/terminal_backend.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "platform/keys/terminal_decoder.h"
#include "platform/posix/posix_host.h"
#include "backends/terminal/session.h"
#include "platform/translation.h"

namespace platform::terminal {

namespace {

constexpr char kTerminalDevice[] = "/dev/tty";

int open_terminal() { return ::open(kTerminalDevice, O_RDWR | O_NOCTTY | O_CLOEXEC); }

// Why the terminal could not be opened: no controlling terminal (ENXIO), or
// none on the system at all (ENOENT), means there is none to play on.
bool there_is_no_terminal(int error) { return error == ENXIO || error == ENOENT; }

// The terminfo entry is read from a file: with no descriptor to spare, that
// is why none was found, not a TERM without an entry. The error, or 0.
int out_of_descriptors() {
  const int probe = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (probe >= 0) {
    ::close(probe);
    return 0;
  }
  return errno == EMFILE || errno == ENFILE ? errno : 0;
}

using keys::TerminalDecoder;

// A standard handle is the console when it is the controlling terminal.
bool is_controlling_terminal(int fd) { return ::isatty(fd) && ::tcgetsid(fd) == ::getsid(0); }

TerminalDecoder::Settings decoder_settings(const Charset& charset) {
  TerminalDecoder::Settings settings;
  settings.esc_delay = keys::esc_delay_from_environment(std::getenv("ESCDELAY"));
  if (!charset.utf8) settings.single_byte_charset = charset.typed;
  return settings;
}

class TerminalKeyboard final : public Keyboard {
 public:
  explicit TerminalKeyboard(Session& session)
      : m_session(session), m_settings(decoder_settings(session.charset())), m_decoder(m_settings) {}

  // With no key waiting, the look waits until something happens: a key, a
  // signal, a resize, or the moment a pending Esc counts. The program polls
  // in a loop and sees nothing new until then, so it idles meanwhile with
  // no timer running.
  //
  // Keys typed ahead (a fast typist, an editor's shell that sends a line at
  // once) are taken one by one, each after the screen that the one before
  // led to is shown: nothing the program shows goes unwritten.
  std::optional<PcKey> take_key() override {
    auto now = TerminalDecoder::Clock::now();
    if (auto key = m_decoder.next(now)) {
      m_session.service();
      return key;
    }
    std::optional<std::chrono::milliseconds> wait;
    if (const auto deadline = m_decoder.deadline()) {
      wait = std::max(std::chrono::ceil<std::chrono::milliseconds>(*deadline - now), std::chrono::milliseconds(0));
    }
    if (m_session.wait_for(wait) == Session::Ready::terminal) {
      m_decoder.feed(m_session.read_available(), TerminalDecoder::Clock::now());
    }
    return m_decoder.next(TerminalDecoder::Clock::now());
  }

  void discard_keys() override {
    m_session.discard_input();
    m_decoder = TerminalDecoder(m_settings);
  }

 private:
  Session& m_session;
  TerminalDecoder::Settings m_settings;
  TerminalDecoder m_decoder;
};

class TerminalHost final : public posix::PosixHost {
 public:
  explicit TerminalHost(Session& session)
      : PosixHost(is_controlling_terminal(STDIN_FILENO) ? posix::InputIs::console : posix::InputIs::redirected,
                  is_controlling_terminal(STDOUT_FILENO) ? posix::OutputIs::console : posix::OutputIs::redirected),
        m_session(session) {}

  // The screen is shown before each wait for a byte that may be long in coming.
  void wait_for_input() override {
    while (m_session.wait_for(std::nullopt, Session::Watch::hang_up, STDIN_FILENO) != Session::Ready::other) {
    }
  }

  // What the program writes comes after what it drew.
  void write_output(std::string_view bytes) override {
    m_session.present();
    PosixHost::write_output(bytes);
    if (output_is_console()) m_session.written_to_by_others();
  }

  // The terminal stays served while the pause runs.
  void pause(std::chrono::milliseconds how_long) override {
    const auto end = std::chrono::steady_clock::now() + how_long;
    for (auto now = std::chrono::steady_clock::now(); now < end; now = std::chrono::steady_clock::now()) {
      m_session.wait_for(std::chrono::ceil<std::chrono::milliseconds>(end - now), Session::Watch::hang_up);
    }
  }

 private:
  Session& m_session;
};

class TerminalBackend final : public Backend {
 public:
  TerminalBackend(int fd, const termios& original, TerminalProfile profile, std::unique_ptr<TerminalView> view,
                  bool has_mode12)
      : m_display(AdapterSetup{DisplayStatus{}, has_mode12}),
        m_view(std::move(view)),
        m_session(fd, original, std::move(profile.charset), *m_view, m_display),
        m_keyboard(m_session),
        m_host(m_session) {
    m_display.attach(&m_session.presenter());
  }
  ~TerminalBackend() override { m_display.attach(nullptr); }

  Machine machine() override { return {m_display, m_keyboard, m_host}; }
  const Display& display() const override { return m_display; }

 private:
  Display m_display;
  std::unique_ptr<TerminalView> m_view;
  Session m_session;
  TerminalKeyboard m_keyboard;
  TerminalHost m_host;
};

}  // namespace

bool has_controlling_terminal() {
  const int fd = open_terminal();
  if (fd < 0) return !there_is_no_terminal(errno);
  ::close(fd);
  return true;
}

bool given_a_terminal_not_its_own() {
  return ::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO) && !has_controlling_terminal();
}

std::unique_ptr<Backend> make_terminal_backend(std::string& error) {
  const auto canvas = [](const TerminalProfile& profile) {
    return std::make_unique<Presenter>(profile.traits, TerminalSize{});
  };
  return take_over_terminal(canvas, Needs::cursor_placement, error);
}

std::unique_ptr<Backend> take_over_terminal(const MakeView& make_view, Needs needs, std::string& error) {
  // The terminal opened on its own: redirecting standard input or output
  // does not move the screen.
  const int fd = open_terminal();
  if (fd < 0) {
    error = there_is_no_terminal(errno)
                ? _("no terminal to play on: there is no controlling terminal")
                : platform::filled_in(_("cannot open the terminal: %s"), {std::strerror(errno)});
    return nullptr;
  }
  const auto cannot_use = [&](const char* reason) -> std::unique_ptr<Backend> {
    error = platform::filled_in(_("cannot use the terminal: %s"), {reason});
    ::close(fd);
    return nullptr;
  };
  termios original{};
  if (::tcgetattr(fd, &original) != 0) return cannot_use(std::strerror(errno));
  try {
    auto profile = read_profile(fd);
    const bool needs_cursor = needs == Needs::cursor_placement;
    if (const int failure = !needs_cursor || profile.can_place_cursor ? 0 : out_of_descriptors()) {
      return cannot_use(std::strerror(failure));
    }
    const bool has_mode12 = !needs_cursor || profile.can_place_cursor;
    auto view = make_view(profile);
    return std::make_unique<TerminalBackend>(fd, original, std::move(profile), std::move(view), has_mode12);
  } catch (const std::system_error& failure) {
    return cannot_use(failure.what());
  }
}

}  // namespace platform::terminal
