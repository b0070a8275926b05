#include "platform/terminal/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace platform::terminal::signals {

namespace {

// Signals that end the program in an orderly way, with 128 + their number.
constexpr std::array kTerminations = {SIGTERM, SIGINT, SIGQUIT, SIGHUP};
// Signals whose default is to kill the process: the terminal is given back
// at once, then the signal kills the process as it would have.
constexpr std::array kCrashes = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS,
                                 SIGXCPU, SIGXFSZ, SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF};
constexpr std::array kNotices = {SIGTSTP, SIGCONT, SIGWINCH};

struct Saved {
  int signal;
  struct sigaction action;
};
std::array<Saved, kTerminations.size() + kCrashes.size() + kNotices.size() + 1> saved_actions;
std::size_t saved_count = 0;

int wake_pipe[2] = {-1, -1};
int terminal = -1;
termios original_modes;
char leave_bytes[256];
std::size_t leave_length = 0;

volatile sig_atomic_t termination = 0;
volatile sig_atomic_t stop_requested = 0;
volatile sig_atomic_t resumed = 0;
volatile sig_atomic_t resized = 0;
volatile sig_atomic_t canvas_shown = 0;
volatile sig_atomic_t terminal_gone = 0;

void wake() {
  const char byte = 0;
  [[maybe_unused]] const ssize_t n = ::write(wake_pipe[1], &byte, 1);  // a full pipe has woken already
}

void on_termination(int signal) {
  const int saved_errno = errno;
  if (termination == 0) termination = signal;
  wake();
  errno = saved_errno;
}

void on_notice(int signal) {
  const int saved_errno = errno;
  if (signal == SIGTSTP) stop_requested = 1;
  if (signal == SIGCONT) resumed = 1;
  if (signal == SIGWINCH) resized = 1;
  wake();
  errno = saved_errno;
}

void on_crash(int signal) {
  const int saved_errno = errno;
  if (!terminal_gone) {
    if (canvas_shown) {
      [[maybe_unused]] const ssize_t n = ::write(terminal, leave_bytes, leave_length);
    }
    ::tcsetattr(terminal, TCSANOW, &original_modes);
  }
  // The handler was installed to run once: the signal now does what it
  // always does, killing the process.
  ::signal(signal, SIG_DFL);
  ::raise(signal);
  errno = saved_errno;
}

void handle(int signal, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  auto& slot = saved_actions[saved_count++];
  slot.signal = signal;
  ::sigaction(signal, &action, &slot.action);
}

}  // namespace

bool install(int terminal_fd, const termios& original, std::string_view leave_canvas) {
  terminal = terminal_fd;
  original_modes = original;
  leave_length = std::min(leave_canvas.size(), sizeof leave_bytes);
  std::memcpy(leave_bytes, leave_canvas.data(), leave_length);
  for (auto* flag : {&termination, &stop_requested, &resumed, &resized, &canvas_shown, &terminal_gone}) *flag = 0;
  // The pipe, unlike the terminal, may be non-blocking: a handler must never
  // wait on it.
  if (::pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  saved_count = 0;
  for (const int signal : kTerminations) handle(signal, on_termination, SA_RESTART);
  for (const int signal : kNotices) handle(signal, on_notice, SA_RESTART);
  for (const int signal : kCrashes) handle(signal, on_crash, SA_RESETHAND | SA_NODEFER);
  // Standard output may be a pipe whose reader went away: its writes then
  // fail, and the program still ends the ordinary way.
  handle(SIGPIPE, SIG_IGN, 0);
  return true;
}

void uninstall() {
  while (saved_count > 0) {
    const auto& slot = saved_actions[--saved_count];
    ::sigaction(slot.signal, &slot.action, nullptr);
  }
  for (int& fd : wake_pipe) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

int wake_fd() { return wake_pipe[0]; }

Events take_events() {
  char drain[64];
  while (wake_pipe[0] >= 0 && ::read(wake_pipe[0], drain, sizeof drain) > 0) {
  }
  Events events;
  events.termination = termination;
  events.stop = stop_requested;
  events.resumed = resumed;
  events.resized = resized;
  stop_requested = 0;
  resumed = 0;
  resized = 0;
  return events;
}

void set_canvas_shown(bool shown) { canvas_shown = shown; }
void set_terminal_gone() { terminal_gone = 1; }

void stop_process() {
  struct sigaction ours {};
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  ::sigaction(SIGTSTP, &default_action, &ours);
  ::raise(SIGTSTP);  // stops here until continued
  ::sigaction(SIGTSTP, &ours, nullptr);
}

}  // namespace platform::terminal::signals
