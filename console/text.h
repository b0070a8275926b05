// Texts: strings of bytes in the IBM PC character set.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/cp437.h"

namespace console {

using Text = std::string;

namespace detail {

template <std::size_t N>
struct Utf8Source {
  char bytes[N];
  consteval Utf8Source(const char (&s)[N]) {
    for (std::size_t i = 0; i < N; ++i) bytes[i] = s[i];
  }
};

// The number of characters of a UTF-8 text: the bytes its code page 437 form has.
template <std::size_t N>
consteval std::size_t character_count(const Utf8Source<N>& s) {
  std::size_t count = 0;
  for (std::size_t i = 0; i + 1 < N; ++i) {
    if ((static_cast<unsigned char>(s.bytes[i]) & 0xC0) != 0x80) ++count;
  }
  return count;
}

// Not constexpr: a literal that reaches it stops compilation, naming it.
void a_character_the_ibm_pc_character_set_lacks();

template <Utf8Source S>
struct Cp437Literal {
  static constexpr std::size_t size = character_count(S);
  static constexpr std::array<char, size> bytes = [] {
    std::array<char, size> out{};
    std::size_t o = 0;
    for (std::size_t i = 0; i + 1 < sizeof S.bytes;) {
      const auto lead = static_cast<unsigned char>(S.bytes[i]);
      char32_t c = lead;
      int extra = 0;
      if (lead >= 0xF0) { c = lead & 0x07; extra = 3; }
      else if (lead >= 0xE0) { c = lead & 0x0F; extra = 2; }
      else if (lead >= 0xC0) { c = lead & 0x1F; extra = 1; }
      for (int k = 1; k <= extra; ++k) c = (c << 6) | (static_cast<unsigned char>(S.bytes[i + k]) & 0x3F);
      i += static_cast<std::size_t>(extra) + 1;
      const auto byte = platform::cp437_from_unicode(c);
      if (!byte) a_character_the_ibm_pc_character_set_lacks();
      out[o++] = static_cast<char>(*byte);
    }
    return out;
  }();
  static constexpr std::string_view view{bytes.data(), size};
};

}  // namespace detail

// "Tämä"_cp437: a text written in UTF-8 in the source, as its code page 437
// bytes, converted when the program is compiled. A reference to a stored view
// rather than a new one: clang 14 crashes printing the literal's temporary
// when it tries a std::string made from it as a constant.
template <detail::Utf8Source S>
constexpr const std::string_view& operator""_cp437() {
  return detail::Cp437Literal<S>::view;
}

}  // namespace console
