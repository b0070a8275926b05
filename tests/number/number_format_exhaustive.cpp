// Checks format_number on every one of the 2^32 float bit patterns against a
// slow reference built another way: the complete decimal expansion of the
// stored value as a big integer (GMP), rounded on its digit string and laid
// out with string operations.
//
// A text is its sign position followed by the magnitude's text, and the
// magnitude's text depends on the magnitude alone; only the indefinite NaN
// has a text of its own. So the reference expands each of the 2^31
// magnitudes once and derives the texts of both signs from it, while
// format_number itself runs on all 2^32 patterns.
#include <gmpxx.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "console/console.h"

namespace {

constexpr std::uint32_t kSignBit = 0x8000'0000;
constexpr std::uint64_t kMagnitudes = std::uint64_t{1} << 31;
constexpr std::uint64_t kChunk = std::uint64_t{1} << 20;
constexpr int kMismatchesShown = 20;
constexpr int kSignificantDigits = 7;

// 5^0 to 5^172: the smallest float, 2^-149, is taken apart below as
// 2^23 * 2^-172.
std::vector<mpz_class> powers_of_five() {
  std::vector<mpz_class> powers(173);
  powers[0] = 1;
  for (std::size_t j = 1; j < powers.size(); ++j) powers[j] = powers[j - 1] * 5;
  return powers;
}

// The exact value of a positive finite float as a digit string and a power
// of ten: value = digits * 10^exponent.
struct Expansion {
  std::string digits;
  int exponent;
};

class Reference {
 public:
  explicit Reference(const std::vector<mpz_class>& powers_of_five) : m_powers_of_five(powers_of_five) {}

  // The magnitude's text: "0", the special texts, or the rounded digits laid out.
  std::string magnitude_text(float magnitude) {
    if (magnitude == 0) return "0";
    if (std::isinf(magnitude)) return "1.#INF";
    if (std::isnan(magnitude)) return "1.#NAN";
    Expansion value = expand(magnitude);
    round_to_significant_digits(value);
    strip_trailing_zeros(value);
    return layout(value);
  }

 private:
  // magnitude = fraction * 2^power with fraction in [0.5, 1); 24 bits of the
  // fraction make it whole.
  Expansion expand(float magnitude) {
    int power = 0;
    const float fraction = std::frexp(magnitude, &power);
    const auto mantissa = static_cast<unsigned long>(std::ldexp(fraction, 24));
    const int binary_exponent = power - 24;
    if (binary_exponent >= 0) {
      m_scaled = mantissa;
      m_scaled <<= static_cast<mp_bitcnt_t>(binary_exponent);
    } else {
      // m * 2^-j = m * 5^j / 10^j
      m_scaled = m_powers_of_five.at(static_cast<std::size_t>(-binary_exponent)) * mantissa;
    }
    return {m_scaled.get_str(), std::min(binary_exponent, 0)};
  }

  // The eighth digit decides: 5 to 9 round the seventh up, with carries.
  static void round_to_significant_digits(Expansion& value) {
    auto& digits = value.digits;
    if (digits.size() <= kSignificantDigits) return;
    const bool up = digits[kSignificantDigits] >= '5';
    value.exponent += static_cast<int>(digits.size()) - kSignificantDigits;
    digits.resize(kSignificantDigits);
    if (!up) return;
    auto place = digits.rbegin();
    while (place != digits.rend() && *place == '9') *place++ = '0';
    if (place != digits.rend()) {
      ++*place;
    } else {
      digits.insert(digits.begin(), '1');
      digits.pop_back();
      ++value.exponent;
    }
  }

  static void strip_trailing_zeros(Expansion& value) {
    while (value.digits.back() == '0') {
      value.digits.pop_back();
      ++value.exponent;
    }
  }

  static std::string layout(const Expansion& value) {
    const int digit_count = static_cast<int>(value.digits.size());
    const int places_before_point = digit_count + value.exponent;
    if (value.exponent >= -7 && places_before_point <= 7) return fixed(value);
    return exponent_form(value, places_before_point - 1);
  }

  // The digits with zeros behind them, or the point put in among them, with
  // zeros in front to reach the first place behind the point if needed.
  static std::string fixed(const Expansion& value) {
    if (value.exponent >= 0) return std::string(value.digits).append(static_cast<std::size_t>(value.exponent), '0');
    const auto behind_point = static_cast<std::size_t>(-value.exponent);
    std::string padded(behind_point > value.digits.size() ? behind_point - value.digits.size() : 0, '0');
    padded += value.digits;
    const std::size_t point = padded.size() - behind_point;
    return padded.substr(0, point).append(".").append(padded, point);
  }

  static std::string exponent_form(const Expansion& value, int power) {
    std::string text(1, value.digits[0]);
    if (value.digits.size() > 1) text.append(".").append(value.digits, 1);
    text.append(1, 'E').append(1, power < 0 ? '-' : '+');
    if (std::abs(power) < 10) text += '0';
    return text.append(std::to_string(std::abs(power)));
  }

  const std::vector<mpz_class>& m_powers_of_five;
  mpz_class m_scaled;
};

bool is_indefinite(float value) {
  const auto bits = std::bit_cast<std::uint32_t>(value);
  constexpr std::uint32_t kQuietBit = 0x0040'0000;
  constexpr std::uint32_t kOtherFractionBits = 0x003f'ffff;
  return std::isnan(value) && std::signbit(value) && (bits & kQuietBit) != 0 &&
         (bits & kOtherFractionBits) == 0;
}

// "-" for a value below zero and for a NaN with its sign bit set; a blank for
// everything else, zeros of either sign included.
char sign_position(float value, const std::string& magnitude_text) {
  return std::signbit(value) && magnitude_text != "0" ? '-' : ' ';
}

std::string expected_text(float value, const std::string& magnitude_text) {
  if (is_indefinite(value)) return "-1.#IND";
  return sign_position(value, magnitude_text) + magnitude_text;
}

struct Tally {
  std::atomic<std::uint64_t> next_chunk{0};
  std::atomic<std::uint64_t> checked{0};
  std::atomic<std::uint64_t> mismatches{0};
  std::mutex report;
};

void check(float value, const std::string& magnitude_text, Tally& tally) {
  const std::string expected = expected_text(value, magnitude_text);
  const console::Text actual = console::format_number(value);
  if (actual == expected) return;
  if (tally.mismatches.fetch_add(1) < kMismatchesShown) {
    const std::lock_guard lock(tally.report);
    std::fprintf(stderr, "0x%08x: format_number gives \"%s\", expected \"%s\"\n",
                 std::bit_cast<std::uint32_t>(value), actual.c_str(), expected.c_str());
  }
}

void check_chunks(const std::vector<mpz_class>& powers, Tally& tally) {
  Reference reference(powers);
  for (std::uint64_t chunk; (chunk = tally.next_chunk.fetch_add(1)) * kChunk < kMagnitudes;) {
    const std::uint64_t first = chunk * kChunk;
    for (std::uint64_t magnitude = first; magnitude < first + kChunk; ++magnitude) {
      const auto bits = static_cast<std::uint32_t>(magnitude);
      const float positive = std::bit_cast<float>(bits);
      const std::string text = reference.magnitude_text(positive);
      check(positive, text, tally);
      check(std::bit_cast<float>(bits | kSignBit), text, tally);
    }
    tally.checked.fetch_add(2 * kChunk);
  }
}

}  // namespace

int main() {
  const auto start = std::chrono::steady_clock::now();
  const std::vector<mpz_class> powers = powers_of_five();
  Tally tally;
  const unsigned thread_count = std::max(1u, std::thread::hardware_concurrency());
  {
    std::vector<std::jthread> threads;
    for (unsigned i = 0; i < thread_count; ++i) threads.emplace_back([&] { check_chunks(powers, tally); });
  }
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  std::printf("%llu bit patterns checked on %u threads in %.1f s: %llu mismatches\n",
              static_cast<unsigned long long>(tally.checked.load()), thread_count, elapsed.count(),
              static_cast<unsigned long long>(tally.mismatches.load()));
  return tally.mismatches.load() == 0 && tally.checked.load() == 2 * kMagnitudes ? 0 : 1;
}
