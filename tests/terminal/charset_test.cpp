#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/terminal/profile.h"

namespace platform::terminal {
namespace {

// Sets LC_ALL for one test and puts the old value back.
class LocaleScope {
 public:
  explicit LocaleScope(const char* name) {
    if (const char* old = std::getenv("LC_ALL")) m_old = old;
    ::setenv("LC_ALL", name, 1);
  }
  ~LocaleScope() {
    if (m_old) ::setenv("LC_ALL", m_old->c_str(), 1);
    else ::unsetenv("LC_ALL");
  }

 private:
  std::optional<std::string> m_old;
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

}  // namespace
}  // namespace platform::terminal
