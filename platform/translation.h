// The program's own words in the reader's language. _() marks a text and
// gives its translation; N_() only marks one that a table holds, translated
// where it is shown. The quiz's texts are the quiz and are never marked.
// The web page speaks English: it has no message catalogue.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#if defined(__EMSCRIPTEN__)
#define _(text) (text)
#else
#include <libintl.h>
#define _(text) ::gettext(text)
#endif
#define N_(text) text

namespace platform {

// A translated text with its "%s" filled in by `values`, one after the
// other: a translation may put a value where its own language wants it.
inline std::string filled_in(std::string_view text, std::initializer_list<std::string_view> values) {
  std::string out;
  for (const auto value : values) {
    const auto mark = text.find("%s");
    if (mark == std::string_view::npos) break;
    out.append(text.substr(0, mark)).append(value);
    text.remove_prefix(mark + 2);
  }
  return out.append(text);
}

}  // namespace platform
