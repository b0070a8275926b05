#include <gtest/gtest.h>

#include "sim_run.h"

using namespace testing_support;

TEST(Smoke, IntroThenEsc) {
  SimSetup setup;
  setup.typed = {key(' '), kEsc};
  SimMachine sim(setup);
  EXPECT_EQ(run_program(sim), 0);
}
