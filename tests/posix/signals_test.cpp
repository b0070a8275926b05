#include "platform/posix/signals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>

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

[[noreturn]] void end_with_the_termination_noted(std::initializer_list<int> arriving) {
  if (!signals::install()) std::_Exit(2);
  for (const int signal : arriving) ::raise(signal);  // handled before raise returns
  std::_Exit(128 + signals::termination());
}

TEST(TerminationTest, TheFirstOfTwoSignalsIsTheOneNoted) {
  EXPECT_EXIT(end_with_the_termination_noted({SIGTERM, SIGHUP}), testing::ExitedWithCode(128 + SIGTERM), "");
  EXPECT_EXIT(end_with_the_termination_noted({SIGHUP, SIGTERM}), testing::ExitedWithCode(128 + SIGHUP), "");
}

}  // namespace
