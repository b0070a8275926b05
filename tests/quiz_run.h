// Runs the whole quiz on a simulated machine.
#pragma once

#include "quiz/quiz.h"
#include "tests/sim_run.h"

namespace testing_support {

inline std::optional<int> run_quiz(SimMachine& sim) {
  return run_routine(sim, quiz::run_quiz);
}

}  // namespace testing_support
