// The web page's entry: one run of the quiz on the page. The run's end is the
// page's: it starts a new instance of the program for the next run.
#include "console/console.h"
#include "backends/web/web_backend.h"
#include "quiz/quiz.h"

int main() {
  const auto backend = platform::web::make_web_backend();
  // Called from a lambda, not through its address: the build's reading of
  // which calls may wait (cmake/asyncify_list.py) would then take every call
  // through a pointer of its type (the console's control characters) for one.
  console::start_program(backend->machine(), [] { quiz::run_quiz(); });
}
