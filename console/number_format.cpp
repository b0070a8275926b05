// The console's one number format: a sign position, then up to seven
// significant digits of the exact stored value, rounded halves away from
// zero, in fixed or exponent form.
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "console/console.h"

namespace console {
namespace {

// The 128-bit integer is a compiler extension; pedantic mode is told so.
__extension__ typedef unsigned __int128 Wide;

constexpr std::uint32_t kSignBit = 0x8000'0000;
constexpr std::uint32_t kExponentMask = 0x7f80'0000;
constexpr std::uint32_t kFractionMask = 0x007f'ffff;
constexpr std::uint32_t kHiddenBit = 0x0080'0000;
constexpr int kExponentBias = 127 + 23;  // a normal value is (hidden bit | fraction) * 2^(field - 150)
// The negative quiet NaN with no other fraction bit: what invalid operations produce.
constexpr std::uint32_t kIndefinite = 0xffc0'0000;

constexpr int kDigits = 7;
constexpr std::uint32_t kTenPow6 = 1'000'000;
constexpr std::uint32_t kTenPow7 = 10'000'000;

// A finite nonzero magnitude: mantissa * 2^exponent, exactly.
struct Binary {
  std::uint32_t mantissa;  // below 2^24
  int exponent;            // -149 to 104
};

// The magnitude rounded to seven significant digits: digits * 10^exponent.
struct Rounded {
  std::uint32_t digits;  // 10^6 to 10^7 - 1
  int exponent;
};

// The powers of 5 that scale a magnitude: 5^0 to 5^51 (5^51 < 2^119). The
// largest magnitude needs 10^-32 and the smallest 10^51 to bring seven digits
// in front of the point.
constexpr std::size_t kPowersOfFive = 52;
constexpr std::array<Wide, kPowersOfFive> kPowerOfFive = [] {
  std::array<Wide, kPowersOfFive> powers{};
  Wide power = 1;
  for (auto& entry : powers) {
    entry = power;
    power *= 5;
  }
  return powers;
}();

// The scaled mantissa m * 5^j stays below 2^128 for every float. With
// j = 6 - D for a magnitude v in [10^D, 10^(D+1)), m * 5^j = v * 10^j / 2^(e+j)
// is largest just below a power of ten and at the lowest binary exponent: the
// worst float is 7136238 * 2^-149 (just below 10^-38), scaled by 5^45 to
// about 2^127.25.
static_assert(kPowerOfFive[45] <= ~Wide{0} / 7136238);

Binary decode(std::uint32_t magnitude_bits) {
  const auto field = static_cast<int>(magnitude_bits >> 23);
  const std::uint32_t fraction = magnitude_bits & kFractionMask;
  if (field == 0) return {fraction, 1 - kExponentBias};  // subnormal: no hidden bit
  return {fraction | kHiddenBit, field - kExponentBias};
}

// floor(log10(2^bits)) for |bits| up to 300: 78913 / 2^18 is log10(2) to
// within 8e-7 (2.4e-4 over 300 multiples), and no nonzero multiple of
// log10(2) in that range lies closer than 1.8e-3 to a whole number.
int floor_log10_pow2(int bits) { return (bits * 78913) >> 18; }

// An upper estimate of D = floor(log10(v)): the magnitude lies in
// [2^(b-1), 2^b) with b the exponent plus the mantissa's width, so the
// estimate is D or D + 1.
int decimal_exponent_estimate(Binary value) {
  return floor_log10_pow2(value.exponent + std::bit_width(value.mantissa));
}

// floor(2 * v / 10^k), exactly: 2v / 10^k = m * 2^(e + 1 - k) / 5^k.
// Callers pick k so that the result lies below 2 * 10^7.
std::uint32_t doubled_quotient(Binary value, int k) {
  const int shift = value.exponent + 1 - k;
  Wide quotient = 0;
  if (k <= 0) {
    const Wide scaled = value.mantissa * kPowerOfFive[static_cast<std::size_t>(-k)];
    quotient = shift >= 0 ? scaled << shift : scaled >> -shift;
  } else if (shift >= 0) {
    quotient = (Wide{value.mantissa} << shift) / kPowerOfFive[static_cast<std::size_t>(k)];
  } else {
    // floor(floor(m / 5^k) / 2^-shift) is floor(m / (5^k * 2^-shift)).
    quotient = (value.mantissa / kPowerOfFive[static_cast<std::size_t>(k)]) >> -shift;
  }
  return static_cast<std::uint32_t>(quotient);
}

// Seven significant digits of v, halves away from zero: with T =
// floor(2v / 10^k) and v / 10^k in [10^6, 10^7), round(v / 10^k) is
// floor((T + 1) / 2).
Rounded round_to_seven_digits(Binary value) {
  int k = decimal_exponent_estimate(value) - (kDigits - 1);
  std::uint32_t doubled = doubled_quotient(value, k);
  if (doubled < 2 * kTenPow6) doubled = doubled_quotient(value, --k);  // the estimate was a decade high
  std::uint32_t digits = (doubled + 1) / 2;
  if (digits == kTenPow7) {  // a carry out of the first digit: a 1 one decade higher
    digits = kTenPow6;
    ++k;
  }
  return {digits, k};
}

// Room for the longest text, "-1.234568E+07".
struct Output {
  std::array<char, 16> bytes{};
  std::size_t length = 0;

  void put(char c) { bytes[length++] = c; }
  void put(std::string_view text) {
    for (const char c : text) put(c);
  }
  void put_zeros(int count) {
    for (int i = 0; i < count; ++i) put('0');
  }
  Text text() const { return Text(bytes.data(), length); }
};

// The fixed form, with p = n + e digits before the point; no "0" stands in
// front of the point.
void put_fixed(Output& out, std::string_view digits, int exponent) {
  const int before_point = static_cast<int>(digits.size()) + exponent;
  if (exponent >= 0) {
    out.put(digits);
    out.put_zeros(exponent);
  } else if (before_point > 0) {
    out.put(digits.substr(0, static_cast<std::size_t>(before_point)));
    out.put('.');
    out.put(digits.substr(static_cast<std::size_t>(before_point)));
  } else {
    out.put('.');
    out.put_zeros(-before_point);
    out.put(digits);
  }
}

// d1[.d2...dn]E+xx: the exponent of the first digit, two digits wide (the
// single-precision range keeps it within -45 to +38).
void put_exponent_form(Output& out, std::string_view digits, int exponent) {
  out.put(digits[0]);
  if (digits.size() > 1) {
    out.put('.');
    out.put(digits.substr(1));
  }
  const int power = exponent + static_cast<int>(digits.size()) - 1;
  const int size = power < 0 ? -power : power;
  out.put('E');
  out.put(power < 0 ? '-' : '+');
  out.put(static_cast<char>('0' + size / 10));
  out.put(static_cast<char>('0' + size % 10));
}

void put_magnitude(Output& out, Rounded value) {
  std::array<char, kDigits> buffer{};
  std::uint32_t rest = value.digits;
  for (auto place = buffer.rbegin(); place != buffer.rend(); ++place) {
    *place = static_cast<char>('0' + rest % 10);
    rest /= 10;
  }
  // Trailing zeros go into the exponent.
  std::string_view digits(buffer.data(), buffer.size());
  int exponent = value.exponent;
  while (digits.back() == '0') {
    digits.remove_suffix(1);
    ++exponent;
  }
  // Fixed form while it needs at most seven places before the point and none
  // beyond the seventh behind it.
  const bool fixed = exponent >= -kDigits && static_cast<int>(digits.size()) + exponent <= kDigits;
  if (fixed) {
    put_fixed(out, digits, exponent);
  } else {
    put_exponent_form(out, digits, exponent);
  }
}

// Infinities and NaNs: their digit parts are laid out like a five-digit
// number with one digit in front of the point.
std::string_view special_magnitude(std::uint32_t bits) {
  if ((bits & kFractionMask) == 0) return "1.#INF";
  if (bits == kIndefinite) return "1.#IND";
  return "1.#NAN";
}

}  // namespace

Text format_number(Number value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const std::uint32_t magnitude_bits = bits & ~kSignBit;
  if (magnitude_bits == 0) return " 0";  // -0 too
  Output out;
  out.put((bits & kSignBit) != 0 ? '-' : ' ');
  if ((magnitude_bits & kExponentMask) == kExponentMask) {
    out.put(special_magnitude(bits));
  } else {
    put_magnitude(out, round_to_seven_digits(decode(magnitude_bits)));
  }
  return out.text();
}

}  // namespace console
