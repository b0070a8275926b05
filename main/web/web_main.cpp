// The web page's entry: one run of the quiz on the page. The run's end is the
// page's: it starts a new instance of the program for the next run.
#include "console/console.h"
#include "backends/web/web_backend.h"
#include "quiz/quiz.h"

int main() {
  const auto backend = platform::web::make_web_backend();
  console::start_program(backend->machine(), quiz::run_quiz);
}
