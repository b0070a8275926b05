// The web page's entry: runs the quiz on the page, and again after each end.
#include "console/console.h"
#include "platform/web/web_backend.h"
#include "quiz/quiz.h"

int main() {
  for (;;) {
    quiz::quiz_state = quiz::QuizState{};  // a fresh start, as a new process
    auto backend = platform::web::make_web_backend();
    try {
      auto machine = backend->machine();
      console::start_program(machine, quiz::run_quiz);
    } catch (const platform::ProcessEnd&) {
      // There is no system to return to: the page waits for a new start.
    }
    backend->wait_after_end();
  }
}
