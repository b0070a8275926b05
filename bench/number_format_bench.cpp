// format_number against the C library's "%.7G" on the same values, group by
// group: the quiz's small counters, everyday fractions, large and tiny
// magnitudes, subnormals, and all of them mixed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "console/console.h"

namespace {

constexpr std::size_t kValuesPerGroup = 256;

// Floats with random sign and fraction whose exponent field lies in
// [lowest, highest]: field 127 is [1, 2), 0 the subnormals.
std::vector<float> random_floats(std::uint32_t lowest_field, std::uint32_t highest_field) {
  // The seed comes from the range alone, 117136 for fields 117 to 136, so a group gets the same
  // values each time it is built.
  std::mt19937 random(lowest_field * 1000 + highest_field);
  std::uniform_int_distribution<std::uint32_t> field(lowest_field, highest_field);
  std::uniform_int_distribution<std::uint32_t> fraction(0, 0x007f'ffff);
  std::uniform_int_distribution<std::uint32_t> sign(0, 1);
  std::vector<float> values;
  while (values.size() < kValuesPerGroup) {
    // Sign in bit 31, exponent field in bits 23 to 30, fraction below: sign 0, field 127 and
    // fraction 0x400000 give 0x3fc00000, which is 1.5.
    const std::uint32_t bits = sign(random) << 31 | field(random) << 23 | fraction(random);
    // Zero of either sign, possible only with field 0, is drawn again, so the group still ends
    // with exactly kValuesPerGroup values.
    if ((bits & 0x7fff'ffff) != 0) values.push_back(std::bit_cast<float>(bits));
  }
  return values;
}

std::vector<float> counters() {
  std::vector<float> values;
  // Whole numbers 0 to 10 in rotation; the last index, 255, gives 2.
  for (std::size_t i = 0; i < kValuesPerGroup; ++i) values.push_back(static_cast<float>(i % 11));
  return values;
}

std::vector<float> fractions() { return random_floats(117, 136); }   // about 0.001 to 1000
// Field 151 stands for 2^(151-127) = 2^24. The range stops at 254 because field 255 holds the
// infinities and NaNs.
std::vector<float> large() { return random_floats(151, 254); }       // 2^24 and up
std::vector<float> tiny() { return random_floats(1, 103); }          // normals below 2^-23
std::vector<float> subnormals() { return random_floats(0, 0); }

// Five groups of 256 make 1280 values, so one iteration here does five times the work of the
// others; compare items per second, not time per iteration.
std::vector<float> mixed() {
  std::vector<float> values;
  for (const auto& group : {counters(), fractions(), large(), tiny(), subnormals()}) {
    values.insert(values.end(), group.begin(), group.end());
  }
  // Without the shuffle each group would come as an unbroken run; the fixed seed keeps the order
  // the same between runs of one build.
  std::shuffle(values.begin(), values.end(), std::mt19937(7));
  return values;
}

void format_number(benchmark::State& state, const std::vector<float>& values) {
  for (auto _ : state) {
    for (const float value : values) {
      console::Text text = console::format_number(value);
      // Keeps the compiler from dropping a result that nothing else reads.
      benchmark::DoNotOptimize(text);
    }
  }
  // One iteration formats the whole group, so an item is one number: 1000 iterations over 256
  // values count as 256000.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * values.size()));
}

void snprintf_7g(benchmark::State& state, const std::vector<float>& values) {
  char text[32];
  for (auto _ : state) {
    for (const float value : values) {
      // The longest results, such as "-1.234567E-38", take 13 characters and the NUL, well within
      // the buffer.
      std::snprintf(text, sizeof text, "%.7G", static_cast<double>(value));
      benchmark::DoNotOptimize(text);
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * values.size()));
}

// Filled before main runs, so building the values stays outside the timed loops.
const std::vector<float> kCounters = counters();
const std::vector<float> kFractions = fractions();
const std::vector<float> kLarge = large();
const std::vector<float> kTiny = tiny();
const std::vector<float> kSubnormals = subnormals();
const std::vector<float> kMixed = mixed();

}  // namespace

// Both formatters of a pair read the same vector, which makes their rates directly comparable.
BENCHMARK_CAPTURE(format_number, counters, kCounters);
BENCHMARK_CAPTURE(snprintf_7g, counters, kCounters);
BENCHMARK_CAPTURE(format_number, fractions, kFractions);
BENCHMARK_CAPTURE(snprintf_7g, fractions, kFractions);
BENCHMARK_CAPTURE(format_number, large, kLarge);
BENCHMARK_CAPTURE(snprintf_7g, large, kLarge);
BENCHMARK_CAPTURE(format_number, tiny, kTiny);
BENCHMARK_CAPTURE(snprintf_7g, tiny, kTiny);
BENCHMARK_CAPTURE(format_number, subnormals, kSubnormals);
BENCHMARK_CAPTURE(snprintf_7g, subnormals, kSubnormals);
BENCHMARK_CAPTURE(format_number, mixed, kMixed);
BENCHMARK_CAPTURE(snprintf_7g, mixed, kMixed);

BENCHMARK_MAIN();
