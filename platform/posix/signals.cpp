#include "platform/posix/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/ending.h"

namespace platform::posix::signals {

namespace {

// What the program does with a signal whose default action ends the process.
enum class Treatment {
  end_run,  // ended in order from outside: the end steps, then 128 + n
  fault,    // the program's own fault (or sent as one): undo at once, then die of it
  ignore,   // the failing call reports it instead
};
struct Caught {
  int signal;
  Treatment treatment;
};

// The signals of Linux whose default action terminates the process or dumps
// its core. Those left out cannot be caught (SIGKILL, SIGSTOP), or by default
// only stop the process (SIGTSTP, SIGTTIN, SIGTTOU), continue it (SIGCONT) or
// are ignored (SIGCHLD, SIGURG, SIGWINCH). The real-time signals, whose
// default also terminates, follow the table: their range is known only at
// run time.
constexpr std::array kCaught = {
    Caught{SIGHUP, Treatment::end_run},    Caught{SIGINT, Treatment::end_run},
    Caught{SIGQUIT, Treatment::end_run},   Caught{SIGILL, Treatment::fault},
    Caught{SIGTRAP, Treatment::fault},     Caught{SIGABRT, Treatment::fault},
    Caught{SIGBUS, Treatment::fault},      Caught{SIGFPE, Treatment::fault},
    Caught{SIGUSR1, Treatment::end_run},   Caught{SIGSEGV, Treatment::fault},
    Caught{SIGUSR2, Treatment::end_run},   Caught{SIGPIPE, Treatment::ignore},
    Caught{SIGALRM, Treatment::end_run},   Caught{SIGTERM, Treatment::end_run},
    Caught{SIGSTKFLT, Treatment::end_run}, Caught{SIGXCPU, Treatment::end_run},
    Caught{SIGXFSZ, Treatment::end_run},   Caught{SIGVTALRM, Treatment::end_run},
    Caught{SIGPROF, Treatment::end_run},   Caught{SIGIO, Treatment::end_run},
    Caught{SIGPWR, Treatment::end_run},    Caught{SIGSYS, Treatment::fault},
};
constexpr std::array kNoticeSignals = {SIGTSTP, SIGCONT, SIGWINCH};

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "a signal handler may only touch lock-free atomics");

int wake_pipe[2] = {-1, -1};
std::atomic<int> first_termination{0};
std::atomic<bool> stop_requested{false};
std::atomic<bool> resumed{false};
std::atomic<bool> resized{false};

// The undo actions, a stack: the newest on top, run first. An action that
// goes before those above it leaves a hole, closed once they go too. Only
// the program's own thread registers them.
struct UndoEntry {
  std::atomic<Undo> undo{nullptr};
  std::atomic<void*> context{nullptr};
};
std::array<UndoEntry, kMostUndoActions> undo_stack;
std::atomic<int> undo_depth{0};

struct sigaction saved_notice_actions[kNoticeSignals.size()];

void wake(int signal) {
  const auto byte = static_cast<unsigned char>(signal);
  [[maybe_unused]] const ssize_t n = ::write(wake_pipe[1], &byte, 1);  // a full pipe has woken already
}

void on_termination(int signal) {
  const int saved_errno = errno;
  int none = 0;
  first_termination.compare_exchange_strong(none, signal);
  wake(signal);
  errno = saved_errno;
}

void on_notice(int signal) {
  const int saved_errno = errno;
  if (signal == SIGTSTP) stop_requested = true;
  if (signal == SIGCONT) resumed = true;
  if (signal == SIGWINCH) resized = true;
  wake(signal);
  errno = saved_errno;
}

void on_fault(int signal) {
  for (int entry = undo_depth.load() - 1; entry >= 0; --entry) {
    if (const Undo undo = undo_stack[entry].undo.load()) undo(undo_stack[entry].context.load());
  }
  // The handler ran once (SA_RESETHAND): the signal now does what it always
  // does, killing the process.
  ::raise(signal);
}

void handle(int signal, void (*handler)(int), int flags, struct sigaction* saved = nullptr) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigfillset(&action.sa_mask);  // one handler at a time
  ::sigaction(signal, &action, saved);
}

// A termination interrupts the call the program waits in, even a write to
// an output that does not drain: no SA_RESTART. A fault handler runs on a
// stack of its own, so that a stack overflow still finds the undo actions
// room to run in.
void catch_signal(int signal, Treatment treatment) {
  struct sigaction previous {};
  switch (treatment) {
    case Treatment::end_run:
      handle(signal, on_termination, 0, &previous);
      break;
    case Treatment::fault:
      handle(signal, on_fault, SA_RESETHAND | SA_NODEFER | SA_ONSTACK, &previous);
      break;
    case Treatment::ignore:
      handle(signal, SIG_IGN, 0);
      return;
  }
  // Signals are blocked meanwhile: one that came in between was never
  // handled, and putting the ignoring back discards it.
  if (previous.sa_handler == SIG_IGN) ::sigaction(signal, &previous, nullptr);
}

// The stack the fault handlers run on. Big enough for the undo actions (a
// few system calls) and a sanitizer's frames around them.
alignas(16) char fault_stack[64 * 1024];

bool give_faults_a_stack() {
  stack_t stack{};
  stack.ss_sp = fault_stack;
  stack.ss_size = sizeof fault_stack;
  return ::sigaltstack(&stack, nullptr) == 0;
}

}  // namespace

bool install() {
  // The pipe, unlike the terminal, may be non-blocking: a handler must never
  // wait on it.
  if (wake_pipe[0] < 0 && ::pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  if (!give_faults_a_stack()) return false;
  // Each handler is installed in one call that also tells what was there
  // before: a signal the program was started ignoring gets that back.
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  ::sigprocmask(SIG_SETMASK, &all, &before);
  for (const auto& caught : kCaught) catch_signal(caught.signal, caught.treatment);
  // The C library keeps the lowest real-time signals for itself and refuses
  // handlers for them.
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) catch_signal(signal, Treatment::end_run);
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
  return true;
}

int wake_fd() { return wake_pipe[0]; }

void drain() {
  unsigned char bytes[64];
  while (wake_pipe[0] >= 0 && ::read(wake_pipe[0], bytes, sizeof bytes) > 0) {
  }
}

int termination() { return first_termination.load(); }

void end_run_if_terminated() {
  if (const int signal = termination()) throw Interrupted{ended_by_signal(signal)};
}

void watch_notices() {
  stop_requested = resumed = resized = false;
  for (std::size_t i = 0; i < kNoticeSignals.size(); ++i) {
    handle(kNoticeSignals[i], on_notice, SA_RESTART, &saved_notice_actions[i]);
  }
}

void unwatch_notices() {
  for (std::size_t i = 0; i < kNoticeSignals.size(); ++i) {
    ::sigaction(kNoticeSignals[i], &saved_notice_actions[i], nullptr);
  }
}

Notices take_notices() {
  drain();
  return {stop_requested.exchange(false), resumed.exchange(false), resized.exchange(false)};
}

void stop_process() {
  struct sigaction ours {};
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  ::sigaction(SIGTSTP, &default_action, &ours);
  ::raise(SIGTSTP);  // stops here until continued
  ::sigaction(SIGTSTP, &ours, nullptr);
}

void write_even_in_background() { ::signal(SIGTTOU, SIG_IGN); }

UndoOnFault::UndoOnFault(Undo undo, void* context) : m_entry(undo_depth.load()) {
  if (m_entry == kMostUndoActions) {
    // A fault of the program: one action more would be lost on a fault.
    std::fprintf(stderr, "quiz: more than %d undo actions at once\n", kMostUndoActions);
    std::abort();
  }
  undo_stack[m_entry].context.store(context);
  undo_stack[m_entry].undo.store(undo);
  undo_depth.store(m_entry + 1);
}

UndoOnFault::~UndoOnFault() {
  undo_stack[m_entry].undo.store(nullptr);
  int depth = undo_depth.load();
  while (depth > 0 && undo_stack[depth - 1].undo.load() == nullptr) --depth;
  undo_depth.store(depth);
}

}  // namespace platform::posix::signals
