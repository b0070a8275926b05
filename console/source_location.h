// Where a call was written: the caller's file and line, for error reports.
//
// libstdc++ 12 declares std::source_location only when the compiler offers
// __builtin_source_location, which clang gained in version 15; the same holds
// for older libc++. There the compiler's older built-ins give the same facts.
#pragma once

#include <cstdint>

#if __has_include(<source_location>)
#include <source_location>
#endif

namespace console {

#if defined(__cpp_lib_source_location)

using SourceLocation = std::source_location;

#else

class SourceLocation {
 public:
  // The built-ins as default arguments take the caller's place, as
  // std::source_location::current() does.
  static constexpr SourceLocation current(const char* file = __builtin_FILE(), int line = __builtin_LINE(),
                                          const char* function = __builtin_FUNCTION()) noexcept {
    SourceLocation where;
    where.m_file = file;
    where.m_line = static_cast<std::uint_least32_t>(line);
    where.m_function = function;
    return where;
  }

  constexpr SourceLocation() noexcept = default;

  constexpr const char* file_name() const noexcept { return m_file; }
  constexpr const char* function_name() const noexcept { return m_function; }
  constexpr std::uint_least32_t line() const noexcept { return m_line; }
  constexpr std::uint_least32_t column() const noexcept { return 0; }

 private:
  const char* m_file = "";
  const char* m_function = "";
  std::uint_least32_t m_line = 0;
};

#endif

}  // namespace console
