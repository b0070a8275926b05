#include <gtest/gtest.h>
#include <unistd.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <string>

#include "backends/terminal/profile.h"

namespace platform::terminal {
namespace {

// Sets an environment entry for one test and puts the old value back.
class EnvironmentScope {
 public:
  EnvironmentScope(const char* name, const std::string& value) : m_name(name) {
    if (const char* old = std::getenv(name)) m_old = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~EnvironmentScope() {
    if (m_old) ::setenv(m_name, m_old->c_str(), 1);
    else ::unsetenv(m_name);
  }

 private:
  const char* m_name;
  std::optional<std::string> m_old;
};

class LocaleScope : public EnvironmentScope {
 public:
  explicit LocaleScope(const char* name) : EnvironmentScope("LC_ALL", name) {}
};

TEST(Glyphs, Utf8LocaleShowsEveryByteAsItsCodePageCharacter) {
  LocaleScope locale("C.UTF-8");
  const auto charset = locale_charset();
  ASSERT_TRUE(charset.utf8);
  EXPECT_EQ(charset.glyphs[0x00], " ");
  EXPECT_EQ(charset.glyphs[0x01], "\u263A");  // control bytes too: never sent as controls
  EXPECT_EQ(charset.glyphs[0x1B], "\u2190");
  EXPECT_EQ(charset.glyphs['A'], "A");
  EXPECT_EQ(charset.glyphs[0x7F], "\u2302");
  EXPECT_EQ(charset.glyphs[0x84], "\u00E4");
  EXPECT_EQ(charset.glyphs[0x94], "\u00F6");
  EXPECT_EQ(charset.glyphs[0xDB], "\u2588");
}

TEST(Glyphs, AsciiLocaleShowsAQuestionMarkWhereItHasNoCharacter) {
  LocaleScope locale("C");
  const auto charset = locale_charset();
  ASSERT_FALSE(charset.utf8);
  EXPECT_EQ(charset.glyphs['A'], "A");
  EXPECT_EQ(charset.glyphs[' '], " ");
  EXPECT_EQ(charset.glyphs[0x84], "?");
  for (int byte = 0; byte < 256; ++byte) {
    // Nothing that a terminal would act on instead of showing it.
    for (const char c : charset.glyphs[static_cast<std::size_t>(byte)]) {
      EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "byte " << byte;
    }
  }
}

TEST(Glyphs, SingleByteLocaleShowsItsOwnCharacterElseAQuestionMark) {
  // A Latin-1 locale made for the test, where the system has the sources.
  const auto folder = std::filesystem::temp_directory_path() / ("quiz-locale-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string make = "localedef -f ISO-8859-1 -i fi_FI '" + (folder / "fi_FI.ISO-8859-1").string() +
                           "' >/dev/null 2>&1";
  if (std::system(make.c_str()) != 0) {
    std::filesystem::remove_all(folder);
    GTEST_SKIP() << "no locale sources to make a Latin-1 locale from";
  }
  Charset charset;
  {
    EnvironmentScope path("LOCPATH", folder.string());
    LocaleScope locale("fi_FI.ISO-8859-1");
#if defined(__SANITIZE_ADDRESS__)
    // The C library keeps the list of LOCPATH folders it was given for good.
    __lsan_disable();
#endif
    charset = locale_charset();
#if defined(__SANITIZE_ADDRESS__)
    __lsan_enable();
#endif
  }
  std::filesystem::remove_all(folder);
  ASSERT_FALSE(charset.utf8);
  EXPECT_EQ(charset.glyphs[0x84], "\xE4");  // ä
  EXPECT_EQ(charset.glyphs[0x99], "\xD6");  // Ö
  EXPECT_EQ(charset.glyphs[0xDB], "?");     // a full block: not in Latin-1
  EXPECT_EQ(charset.glyphs[0x01], "?");
  // Typed bytes: ä, Ö and ¤ (which code page 437 lacks).
  EXPECT_EQ(charset.typed[0xE4 - 0x80], 0x84);
  EXPECT_EQ(charset.typed[0xD6 - 0x80], 0x99);
  EXPECT_EQ(charset.typed[0xA4 - 0x80], std::nullopt);
}

}  // namespace
}  // namespace platform::terminal
