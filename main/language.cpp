#include "main/language.h"

#include <langinfo.h>
#include <libintl.h>
#include <locale.h>

#include <cwchar>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/module.h"

namespace app {

namespace {

// A program whose own folder is unknown looks where it was configured to be
// installed.
std::filesystem::path catalogue_folder() {
  const auto program = platform::program_folder();
  if (program.empty()) return QUIZ_INSTALLED_LOCALEDIR;
  std::error_code failed;
  if (const auto beside = program / "locale"; std::filesystem::is_directory(beside, failed)) return beside;
  return (program / QUIZ_LOCALEDIR_FROM_COMMAND).lexically_normal();
}

// The character set part of the environment's locale, on its own. The
// program's own locale keeps the "C" character set: the window's libraries
// change their ways with it (an input method looked for before the window
// opens), and the terminal reads the environment's for itself.
class EnvironmentCharacters {
 public:
  EnvironmentCharacters() : m_locale(::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0))) {
    if (m_locale == static_cast<locale_t>(0)) m_locale = ::newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(0));
  }
  ~EnvironmentCharacters() { ::freelocale(m_locale); }
  EnvironmentCharacters(const EnvironmentCharacters&) = delete;
  EnvironmentCharacters& operator=(const EnvironmentCharacters&) = delete;

  std::string codeset() const { return ::nl_langinfo_l(CODESET, m_locale); }
  locale_t locale() const { return m_locale; }

 private:
  locale_t m_locale;
};

}  // namespace

void speak_the_locale_language() {
  std::setlocale(LC_MESSAGES, "");
  ::bindtextdomain(QUIZ_TEXT_DOMAIN, catalogue_folder().c_str());
  const std::string codeset = EnvironmentCharacters().codeset();
  ::bind_textdomain_codeset(QUIZ_TEXT_DOMAIN, codeset.c_str());
  // The C library's own words (the reasons of strerror) in it too.
  ::bind_textdomain_codeset("libc", codeset.c_str());
  ::textdomain(QUIZ_TEXT_DOMAIN);
}

std::size_t columns(std::string_view text) {
  static const EnvironmentCharacters characters;
  const locale_t previous = ::uselocale(characters.locale());
  std::mbstate_t state{};
  std::size_t count = 0;
  while (!text.empty()) {
    const std::size_t length = std::mbrlen(text.data(), text.size(), &state);
    const bool one_character = length != 0 && length <= text.size();
    if (!one_character) state = {};
    text.remove_prefix(one_character ? length : 1);
    ++count;
  }
  ::uselocale(previous);
  return count;
}

}  // namespace app
