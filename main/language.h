// The language the program speaks: its own words (help, messages) in the
// locale's language where it has a translation, English otherwise.
#pragma once

#include <cstddef>
#include <string_view>

namespace app {

// Takes the language of messages from the environment's locale and finds the
// program's message catalogue: beside the program (the build tree), else
// where the install puts it as seen from the program's own folder. The words
// come in the environment's character set.
void speak_the_locale_language();

// The columns a text in the environment's character set takes: its
// characters, not its bytes (a translation's letters may be of several). A
// byte that begins no character takes one.
std::size_t columns(std::string_view text);

}  // namespace app
