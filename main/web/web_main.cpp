// The web page's entry: runs the quiz on the page, and again after each end.
#include <exception>
#include <string>

#include "console/console.h"
#include "platform/ending.h"
#include "platform/web/web_backend.h"
#include "quiz/quiz.h"

namespace {

// Runs the quiz once, and tells in words how it ended when that needs words.
// There is no system to return to: the page waits for a new start.
std::string run_once(platform::web::WebBackend& backend) {
  const auto unexpected = platform::end_message({platform::EndCause::unexpected});
  try {
    auto machine = backend.machine();
    console::start_program(machine, quiz::run_quiz);
  } catch (const platform::ProcessEnd& end) {
    return platform::end_message(end.ending);
  } catch (const std::exception& failure) {
    return unexpected + ": " + failure.what();
  } catch (...) {
  }
  return unexpected;
}

}  // namespace

int main() {
  for (;;) {
    quiz::quiz_state = quiz::QuizState{};  // a fresh start, as a new process
    auto backend = platform::web::make_web_backend();
    backend->wait_after_end(run_once(*backend));
  }
}
