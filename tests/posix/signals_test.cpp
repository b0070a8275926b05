#include "platform/posix/signals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "platform/posix/posix_host.h"

namespace signals = platform::posix::signals;

namespace {

// What a taken-over resource stands for here: a file that must not outlive
// the process.
void remove_file(void* path) { ::unlink(static_cast<const char*>(path)); }

// Each call keeps a frame on the stack until the stack runs out.
int deeper(int depth) {
  volatile char frame[512];
  frame[0] = static_cast<char>(depth);
  if (depth < 0) return frame[0];  // never: the depth only grows
  return deeper(depth + 1) + frame[0];
}

[[noreturn]] void overflow_the_stack(const std::string& path) {
  // A small stack, so that it runs out soon.
  rlimit limit{256 * 1024, 256 * 1024};
  ::setrlimit(RLIMIT_STACK, &limit);
  if (!signals::install()) std::_Exit(2);
  signals::UndoOnFault undo(remove_file, const_cast<char*>(path.c_str()));
  std::exit(deeper(0));
}

TEST(FaultTest, AStackOverflowStillRunsTheUndoActionsAndDiesOfTheFault) {
  const auto path = (std::filesystem::temp_directory_path() / ("quiz-overflow-" + std::to_string(::getpid())))
                        .string();
  std::ofstream(path) << "taken over\n";
  EXPECT_EXIT(overflow_the_stack(path), testing::KilledBySignal(SIGSEGV), "");
  const bool left = std::filesystem::exists(path);
  std::filesystem::remove(path);
  EXPECT_FALSE(left) << "the undo action did not run";
}

// An undo action that writes its letter where the test reads it.
int undo_record = -1;
void record_letter(void* letter) { [[maybe_unused]] auto n = ::write(undo_record, letter, 1); }

[[noreturn]] void fault_with_a_hole_in_the_undo_stack(const std::string& path) {
  if (!signals::install()) std::_Exit(2);
  undo_record = ::open(path.c_str(), O_WRONLY | O_APPEND);
  static char letters[] = "ABCD";
  signals::UndoOnFault a(record_letter, &letters[0]);
  auto b = std::make_unique<signals::UndoOnFault>(record_letter, &letters[1]);
  signals::UndoOnFault c(record_letter, &letters[2]);
  b.reset();  // before the one above it
  signals::UndoOnFault d(record_letter, &letters[3]);
  ::raise(SIGSEGV);
  std::_Exit(0);
}

TEST(FaultTest, TheUndoActionsRunNewestFirstAlsoAfterOneWentBeforeItsTurn) {
  const auto path = (std::filesystem::temp_directory_path() / ("quiz-undo-" + std::to_string(::getpid()))).string();
  std::ofstream{path};
  EXPECT_EXIT(fault_with_a_hole_in_the_undo_stack(path), testing::KilledBySignal(SIGSEGV), "");
  std::string order;
  std::getline(std::ifstream(path), order);
  std::filesystem::remove(path);
  EXPECT_EQ(order, "DCA");
}

[[noreturn]] void register_one_undo_action_too_many() {
  std::vector<std::unique_ptr<signals::UndoOnFault>> held;
  for (int n = 0; n <= signals::kMostUndoActions; ++n) {
    held.push_back(std::make_unique<signals::UndoOnFault>([](void*) {}, nullptr));
  }
  std::_Exit(0);
}

TEST(FaultTest, OneUndoActionPastTheBoundEndsTheProgramSayingSo) {
  EXPECT_DEATH(register_one_undo_action_too_many(),
               "more than " + std::to_string(signals::kMostUndoActions) + " undo actions at once");
}

[[noreturn]] void end_with_the_termination_noted(std::initializer_list<int> arriving) {
  if (!signals::install()) std::_Exit(2);
  for (const int signal : arriving) ::raise(signal);  // handled before raise returns
  std::_Exit(128 + signals::termination());
}

TEST(TerminationTest, TheFirstOfTwoSignalsIsTheOneNoted) {
  EXPECT_EXIT(end_with_the_termination_noted({SIGTERM, SIGHUP}), testing::ExitedWithCode(128 + SIGTERM), "");
  EXPECT_EXIT(end_with_the_termination_noted({SIGHUP, SIGTERM}), testing::ExitedWithCode(128 + SIGHUP), "");
}

// A display's own wait for standard input, woken by an event of its own that
// says nothing of the signals, as the window's watcher wakes it.
class WokenByItsOwnEvent final : public platform::posix::PosixHost {
 public:
  WokenByItsOwnEvent()
      : PosixHost(platform::posix::InputIs::redirected, platform::posix::OutputIs::redirected) {}

 protected:
  void wait_for_input() override {}
};

// Standard input a pipe: with `bytes` in it, ended or not.
void standard_input_of(const std::string& bytes, bool ended) {
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) std::_Exit(2);
  if (::write(pipe_ends[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::_Exit(2);
  if (ended) ::close(pipe_ends[1]);
  ::dup2(pipe_ends[0], STDIN_FILENO);
}

// 128 + the signal the read ended the run by, 0 for a byte, 1 for the end.
[[noreturn]] void read_after_a_termination(const std::string& bytes, bool ended) {
  if (!signals::install()) std::_Exit(2);
  standard_input_of(bytes, ended);
  ::raise(SIGTERM);  // handled before raise returns
  WokenByItsOwnEvent host;
  try {
    std::_Exit(host.read_input_byte() ? 0 : 1);
  } catch (const platform::Interrupted& interrupted) {
    std::_Exit(128 + interrupted.ending.number);
  }
}

TEST(TerminationTest, GoesBeforeWhatTheReadAfterAnyWaitFinds) {
  EXPECT_EXIT(read_after_a_termination("", true), testing::ExitedWithCode(128 + SIGTERM), "") << "the end of input";
  EXPECT_EXIT(read_after_a_termination("x", true), testing::ExitedWithCode(128 + SIGTERM), "") << "a byte";
}

}  // namespace
