// The web page's entry: runs the quiz on the page, and again after each end.
#include "console/console.h"
#include "platform/ending.h"
#include "backends/web/web_backend.h"
#include "quiz/quiz.h"

// There is no system to return to: after each end the page tells how the run
// ended, when that needs words, and waits for a new start.
int main() {
  for (;;) {
    auto backend = platform::web::make_web_backend();
    backend->wait_after_end(platform::end_message(console::start_program(backend->machine(), quiz::run_quiz)));
  }
}
