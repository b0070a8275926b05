// The language the program speaks: its own words (help, messages) in the
// locale's language where it has a translation, English otherwise.
#pragma once

#include <cstddef>
#include <string_view>

namespace app {

// Takes the language of messages from the environment's locale and finds the
// program's message catalogue: beside the program (the build tree), else
// where the install puts it as seen from the program's own folder, and only
// there: an entry of LANGUAGE that is a path, not a language's name, is
// dropped. The words come in the environment's character set.
void speak_the_locale_language();

// The columns a text in the environment's character set takes: its
// characters, not its bytes (a translation's letters may be of several). A
// byte that begins no character takes one.
std::size_t columns(std::string_view text);

// A name from the command line as a message shows it, in the shell's quotes
// as GNU programs quote file names: 'a b', "it's", and whatever the
// environment's character set cannot print as $'\033' between them
// ('/tmp/'$'\033''[2J'), so that no byte of it reaches the terminal as a
// command. Pasted into a shell, it is the name again.
std::string shell_quoted(std::string_view name);

// A text for the terminal (a message, the help) with what the environment's
// character set cannot print, other than the ends of lines, shown as an
// escape (\033, \a): a translation is the program's words, never commands
// to the terminal.
std::string shown(std::string_view text);

}  // namespace app
