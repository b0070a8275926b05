// The fuzzer's checks in every build: each input of its corpus, and inputs
// drawn from a fixed seed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include "tests/keys/key_stream_check.h"

namespace {

TEST(KeyStreams, EveryInputOfTheFuzzCorpusPassesTheChecks) {
  // Counted so that an empty corpus directory fails the test instead of passing with nothing
  // checked.
  int inputs = 0;
  for (const auto& entry : std::filesystem::directory_iterator(QUIZ_FUZZ_CORPUS)) {
    std::ifstream file(entry.path(), std::ios::binary);
    const std::vector<std::uint8_t> input{std::istreambuf_iterator<char>(file), {}};
    EXPECT_EQ(key_stream::check(input), std::nullopt) << entry.path();
    ++inputs;
  }
  EXPECT_GT(inputs, 0) << "no corpus in " << QUIZ_FUZZ_CORPUS;
}

TEST(KeyStreams, InputsFromAFixedSeedPassTheChecks) {
  // The standard fixes this generator's output for a given seed, so a run number stands for the
  // same input on every platform. Sizes are 0 to 255 bytes, the empty input included.
  std::mt19937 random(20261223);
  for (int run = 0; run < 2000; ++run) {
    std::vector<std::uint8_t> input(random() % 256);
    for (auto& byte : input) byte = static_cast<std::uint8_t>(random());
    const auto failure = key_stream::check(input);
    // Stops at the first failing input.
    ASSERT_EQ(failure, std::nullopt) << "input " << run;
  }
}

}  // namespace
