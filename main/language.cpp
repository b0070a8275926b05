#include "main/language.h"

#include <langinfo.h>
#include <libintl.h>
#include <locale.h>

#include <cstdlib>
#include <cwchar>
#include <cwctype>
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

// LANGUAGE lists languages by name, and the C library takes each entry as a
// folder under the catalogues' own: an entry that holds a '/' (or is "..")
// would lead it to a catalogue anywhere, whose texts and tables the program
// would then trust. Those entries are dropped; the rest keep their order.
void keep_language_names_only() {
  const char* listed = std::getenv("LANGUAGE");
  if (!listed) return;
  std::string kept;
  std::string_view rest = listed;
  for (;;) {
    const auto entry = rest.substr(0, rest.find(':'));
    if (!entry.empty() && entry.find('/') == std::string_view::npos && !entry.starts_with('.')) {
      kept.append(kept.empty() ? "" : ":").append(entry);
    }
    if (entry.size() == rest.size()) break;
    rest.remove_prefix(entry.size() + 1);
  }
  if (kept == listed) return;
  if (kept.empty()) {
    ::unsetenv("LANGUAGE");
  } else {
    ::setenv("LANGUAGE", kept.c_str(), 1);
  }
}

// One for the whole run: the C library keeps a little of each it makes.
const EnvironmentCharacters& environment_characters() {
  static const EnvironmentCharacters characters;
  return characters;
}

// Calls `visit` with each character of the text in the environment's
// character set and whether that set can print it. A byte that begins no
// character is one of its own, and unprintable.
template <typename Visit>
void each_character(std::string_view text, Visit visit) {
  const locale_t previous = ::uselocale(environment_characters().locale());
  std::mbstate_t state{};
  while (!text.empty()) {
    wchar_t wide = 0;
    const std::size_t length = std::mbrtowc(&wide, text.data(), text.size(), &state);
    const bool one_character = length != 0 && length <= text.size();
    if (!one_character) state = {};
    const std::size_t taken = one_character ? length : 1;
    visit(text.substr(0, taken), one_character && std::iswprint(static_cast<std::wint_t>(wide)));
    text.remove_prefix(taken);
  }
  ::uselocale(previous);
}

// A character's bytes as C writes them: the common controls by letter, any
// other byte in three octal digits.
void append_escaped(std::string& out, std::string_view bytes) {
  for (const char byte : bytes) {
    const auto code = static_cast<unsigned char>(byte);
    out.push_back('\\');
    if (code >= '\a' && code <= '\r') {
      out.push_back("abtnvfr"[code - '\a']);
    } else {
      for (const int shift : {6, 3, 0}) out.push_back(static_cast<char>('0' + ((code >> shift) & 7)));
    }
  }
}

}  // namespace

void speak_the_locale_language() {
  keep_language_names_only();
  std::setlocale(LC_MESSAGES, "");
  ::bindtextdomain(QUIZ_TEXT_DOMAIN, catalogue_folder().c_str());
  const std::string codeset = environment_characters().codeset();
  ::bind_textdomain_codeset(QUIZ_TEXT_DOMAIN, codeset.c_str());
  // The C library's own words (the reasons of strerror) in it too.
  ::bind_textdomain_codeset("libc", codeset.c_str());
  ::textdomain(QUIZ_TEXT_DOMAIN);
}

std::size_t columns(std::string_view text) {
  std::size_t count = 0;
  each_character(text, [&](std::string_view, bool) { ++count; });
  return count;
}

std::string shell_quoted(std::string_view name) {
  bool printable = true;
  each_character(name, [&](std::string_view, bool can_print) { printable = printable && can_print; });
  // A quote, and nothing a shell expands between double quotes: those.
  if (printable && name.find('\'') != std::string_view::npos && name.find_first_of("\"$`\\!") == std::string_view::npos) {
    return std::string("\"").append(name).append("\"");
  }
  std::string out = "'";
  bool escaping = false;  // within $'...'
  each_character(name, [&](std::string_view character, bool can_print) {
    if (character == "'") {
      out.append("'\\''");
      escaping = false;
    } else if (can_print) {
      out.append(escaping ? "''" : "").append(character);
      escaping = false;
    } else {
      out.append(escaping ? "" : "'$'");
      escaping = true;
      append_escaped(out, character);
    }
  });
  return out.append("'");
}

std::string shown(std::string_view text) {
  std::string out;
  each_character(text, [&](std::string_view character, bool can_print) {
    if (can_print || character == "\n") {
      out.append(character);
    } else {
      append_escaped(out, character);
    }
  });
  return out;
}

}  // namespace app
