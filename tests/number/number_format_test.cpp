#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <iomanip>
#include <limits>
#include <sstream>

#include "tests/sim_run.h"

using namespace testing_support;

namespace {

float from_bits(std::uint32_t bits) {
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

std::uint32_t bits_of(float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

struct Case {
  float value;
  const char* text;
};

std::string describe(float value) {
  std::ostringstream out;
  out << std::setprecision(9) << value << " (0x" << std::hex << bits_of(value) << ")";
  return out.str();
}

void expect_texts(std::initializer_list<Case> cases) {
  for (const auto& [value, text] : cases) {
    EXPECT_EQ(console::format_number(value), text) << describe(value);
  }
}

TEST(FormatNumber, QuizCountersAndSmallValues) {
  expect_texts({
      {0.0f, " 0"}, {-0.0f, " 0"}, {1, " 1"}, {2, " 2"}, {3, " 3"}, {4, " 4"}, {5, " 5"},
      {6, " 6"}, {7, " 7"}, {8, " 8"}, {9, " 9"}, {10, " 10"}, {-1, "-1"},
      {0.5f, " .5"}, {-0.25f, "-.25"}, {1.5f, " 1.5"}, {0.1f, " .1"},
      {1.0f / 3, " .3333333"}, {2.0f / 3, " .6666667"}, {123.456f, " 123.456"},
  });
}

// Seven digits before the point at most; none beyond the seventh place behind it.
TEST(FormatNumber, FixedOrExponentForm) {
  expect_texts({
      {1000000, " 1000000"}, {9999999, " 9999999"}, {10000000, " 1E+07"},
      {12345678, " 1.234568E+07"}, {-12345678, "-1.234568E+07"}, {1e20f, " 1E+20"},
      {1e-7f, " .0000001"}, {1.2e-7f, " 1.2E-07"}, {0.0012345f, " .0012345"},
      {0.001234567f, " 1.234567E-03"}, {-3e-12f, "-3E-12"},
  });
}

// The exact binary value decides, halves away from zero; a carry may run to
// the first digit and beyond it.
TEST(FormatNumber, RoundingAtTheEighthDigit) {
  expect_texts({
      {12345665, " 1.234567E+07"},   // ties away from zero, not to even
      {1234566.5f, " 1234567"}, {-1234566.5f, "-1234567"},
      {123456.25f, " 123456.3"},
      {1299999.5f, " 1300000"},      // the carry crosses four digits
      {0.01f, " .01"},               // stored as 0.0099999998: out of the first one
      {99999997952.0f, " 1E+11"},
      {1e-8f, " 1E-08"},             // stored as 9.99999994e-9
      {16777215, " 1.677722E+07"},
  });
}

TEST(FormatNumber, RangeEnds) {
  expect_texts({
      {from_bits(0x7f7fffff), " 3.402823E+38"}, {from_bits(0xff7fffff), "-3.402823E+38"},
      {from_bits(0x00800000), " 1.175494E-38"},  // the smallest normal
      {from_bits(0x007fffff), " 1.175494E-38"},  // the largest subnormal
      {from_bits(0x00000001), " 1.401298E-45"}, {from_bits(0x80000001), "-1.401298E-45"},
  });
}

TEST(FormatNumber, InfinitiesAndNans) {
  expect_texts({
      {std::numeric_limits<float>::infinity(), " 1.#INF"},
      {-std::numeric_limits<float>::infinity(), "-1.#INF"},
      {from_bits(0xffc00000), "-1.#IND"},  // what an invalid operation produces
      {from_bits(0x7fc00000), " 1.#NAN"},
      {from_bits(0xffc00001), "-1.#NAN"},
      {from_bits(0xff800001), "-1.#NAN"},
      {from_bits(0x7f800001), " 1.#NAN"},
      {from_bits(0xffffffff), "-1.#NAN"},
  });
}

// ---- Placement through the screen ------------------------------------------

void ten_at_columns_78_and_77() {
  console::set_screen_mode(12);
  console::locate(1, 78);
  console::print_number(10);  // " 10 " has 4 characters, the row 3 left
  console::locate(5, 77);
  console::print_number(10);  // fits exactly, the blank in column 80
  console::print_text("x", console::LineEnd::none);
  console::end_program();
}

TEST(PrintNumber, WholeItemMovesToTheNextRowWhenItDoesNotFit) {
  SimMachine sim(SimSetup{});
  ASSERT_EQ(run_routine(sim, ten_at_columns_78_and_77), 0);
  EXPECT_EQ(row_text(sim.display(), 1), "");
  EXPECT_EQ(row_text(sim.display(), 2), " 10");
  EXPECT_EQ(row_text(sim.display(), 5), std::string(76, ' ') + " 10");
  EXPECT_EQ(row_text(sim.display(), 6), "x");  // the cursor stood behind the blank
}

void question_header_and_negative_number() {
  console::set_screen_mode(12);
  console::print_text("Kysymys", console::LineEnd::none);
  console::print_number(7);
  console::print_text(" / 10", console::LineEnd::yes);
  console::print_number(-0.25f);
  console::print_number(10);
  console::end_program();
}

TEST(PrintNumber, BlankBehindEveryNumber) {
  SimMachine sim(SimSetup{});
  ASSERT_EQ(run_routine(sim, question_header_and_negative_number), 0);
  EXPECT_EQ(row_text(sim.display(), 1), "Kysymys 7  / 10");
  EXPECT_EQ(row_text(sim.display(), 2), "-.25  10");
}

}  // namespace
