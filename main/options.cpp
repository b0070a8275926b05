#include "main/options.h"

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <system_error>

#include "main/language.h"
#include "platform/ending.h"
#include "platform/translation.h"

namespace app {

namespace {

using platform::filled_in;

enum class Argument { none, required };
enum class Option { display, screen_dump, screenshot, full_screen, help, version };

// One row of kOptions: how the option is spelled, whether it takes a value, and which case of
// apply() carries it out.
struct KnownOption {
  std::string_view long_name;
  char short_name;  // 0: a long option only
  Argument argument;
  Option option;
};

// The order here is the order in which the message for an ambiguous name lists its possibilities.
// A new row needs its case in apply() and its lines in kHelp.
constexpr KnownOption kOptions[] = {
    {"display", 0, Argument::required, Option::display},
    {"screen-dump", 0, Argument::required, Option::screen_dump},
    {"screenshot", 0, Argument::required, Option::screenshot},
    {"fullscreen", 0, Argument::none, Option::full_screen},
    {"help", 'h', Argument::none, Option::help},
    {"version", 'V', Argument::none, Option::version},
};

struct DisplayName {
  std::string_view name;
  DisplayChoice choice;
};

// Names are compared whole, so unlike options they cannot be shortened. The list is also written
// out in the error message of apply() and in kHelp, which must change with it.
constexpr DisplayName kDisplays[] = {
    {"terminal", DisplayChoice::terminal},
    {"lines", DisplayChoice::lines},
    {"window", DisplayChoice::window},
    {"headless", DisplayChoice::headless},
};

// The parts of a message one after the other. (Appended, not added up: GCC
// 12's optimiser warns of overlaps that cannot be in "text" + std::string.)
std::string joined(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (const auto part : parts) out.append(part);
  return out;
}

// What the user typed, in quotes that show every byte of it.
std::string in_quotes(std::string_view text) { return shell_quoted(text); }

std::string option_named(std::string_view name) { return shell_quoted(joined({"--", name})); }

// The option a long name stands for: itself, or the only option it begins.
std::variant<const KnownOption*, UsageError> long_option_named(std::string_view name) {
  std::vector<const KnownOption*> begun;
  for (const auto& known : kOptions) {
    // A full match wins at once, even if the name also begins a longer one. The pointers lead into
    // kOptions, which is constant and outlives them.
    if (known.long_name == name) return &known;
    if (known.long_name.starts_with(name)) begun.push_back(&known);
  }
  // "full" begins only "fullscreen" and is taken for it; "screen" begins both "screen-dump" and
  // "screenshot" and is ambiguous. An empty name, as in "--=x", begins every row and so is
  // ambiguous too.
  if (begun.size() == 1) return begun.front();
  if (begun.empty()) return UsageError{filled_in(_("unrecognized option %s"), {option_named(name)})};
  std::string message = filled_in(_("option %s is ambiguous; possibilities:"), {option_named(name)});
  for (const auto* known : begun) message.append(" ").append(option_named(known->long_name));
  return UsageError{message};
}

const KnownOption* short_option_named(char name) {
  // Long-only rows hold 0 as their short name; testing for that first keeps a zero byte from
  // matching them.
  const auto found = std::find_if(std::begin(kOptions), std::end(kOptions),
                                  [&](const KnownOption& known) { return known.short_name && known.short_name == name; });
  return found == std::end(kOptions) ? nullptr : found;
}

// Takes one option with its value into `options`.
std::optional<UsageError> apply(const KnownOption& known, const std::string& value, Options& options) {
  // Reached by "--screenshot=" or an empty next argument: the option has its value, but an empty
  // one names no file.
  const auto needs_file = [&] {
    return UsageError{filled_in(_("option %s needs a file name"), {option_named(known.long_name)})};
  };
  switch (known.option) {
    case Option::display: {
      const auto found = std::find_if(std::begin(kDisplays), std::end(kDisplays),
                                      [&](const DisplayName& display) { return display.name == value; });
      if (found == std::end(kDisplays)) {
        return UsageError{
            filled_in(_("invalid display %s for '--display': terminal, lines, window or headless"), {in_quotes(value)})};
      }
      // A repeated option overwrites the earlier value: "--display=lines --display=window" ends as
      // window.
      options.display = found->choice;
      return std::nullopt;
    }
    case Option::screen_dump:
      if (value.empty()) return needs_file();
      options.screen_dump = value;
      return std::nullopt;
    case Option::screenshot:
      if (value.empty()) return needs_file();
      options.screenshot = value;
      return std::nullopt;
    case Option::full_screen:
      options.full_screen = true;
      return std::nullopt;
    case Option::help:
      options.request = Request::help;
      return std::nullopt;
    case Option::version:
      options.request = Request::version;
      return std::nullopt;
  }
  return std::nullopt;
}

// The same file, whether or not it exists yet: the paths as their existing
// parts resolve, or one file under two names (a hard link, /dev/stdout).
bool same_file(const std::string& a, const std::string& b) {
  std::error_code failed;
  // Comparing by identity works only for files that exist; an error counts as "not the same" here
  // and leaves the decision to the paths below.
  if (std::filesystem::equivalent(a, b, failed)) return true;
  // Made absolute first, because a relative path with no existing part would stay relative: in
  // /tmp, "a.txt" and "/tmp/a.txt" would then look different.
  const auto resolved_a = std::filesystem::weakly_canonical(std::filesystem::absolute(a, failed), failed);
  // A path that cannot be resolved is compared as typed. Two spellings of one file may pass here;
  // main compares the files again once both are open.
  if (failed) return a == b;
  const auto resolved_b = std::filesystem::weakly_canonical(std::filesystem::absolute(b, failed), failed);
  if (failed) return a == b;
  return resolved_a == resolved_b;
}

// After the usage line: a message for each paragraph and option, so that a
// change to one leaves the others translated.
constexpr const char* kHelp[] = {
    // Translators: the help as a terminal shows it: keep each line within 79
    // columns.
    N_("A mock driving-school test in Finnish: an intro screen, ten questions with\n"
       "five answers each, and the score out of ten.\n"),
    "\n",
    // Translators: an option of the help: keep each line within 79 columns,
    // the option and the display names in quotes as they are, and the words
    // in one column with the other options' words.
    N_("      --display=DISPLAY   show the screen on DISPLAY: 'terminal', 'lines' (the\n"
       "                          screen as plain lines on the terminal, for braille\n"
       "                          and speech and where the cursor cannot be placed,\n"
       "                          as with TERM=dumb), 'window' (on an X11 or Wayland\n"
       "                          desktop) or 'headless' (no screen; the keys are\n"
       "                          the bytes of standard input). Without it: the\n"
       "                          terminal the program runs in; without one, a\n"
       "                          window when there is a desktop; else headless\n"),
    N_("      --screen-dump=FILE  when the program ends, write the last screen to FILE\n"
       "                          as text: 30 rows of 80 characters, an empty line,\n"
       "                          then 30 rows of the cells' colours in hexadecimal\n"),
    N_("      --screenshot=FILE   when the program ends, write the last screen to FILE\n"
       "                          as a 640 x 480 PNG image\n"),
    N_("      --fullscreen        start the window in full screen\n"),
    N_("  -h, --help              display this help and exit\n"),
    N_("  -V, --version           output version information and exit\n"),
    "\n",
    // Translators: keep each line within 79 columns.
    N_("Keys: 1 to 5, Down and Up highlight an answer, Enter confirms it, Esc ends the\n"
       "program during a question; on the result screen Q starts again and B ends.\n"
       "In the window, F11 or Alt+Enter switches full screen on and off.\n"),
};

// The help's paragraphs and options, each in the user's language.
std::string help_paragraphs() {
  std::string out;
  for (const char* part : kHelp) out += _(part);
  return out;
}

// The exit statuses as --help lists them: each status in a column of its own,
// its words wrapped beside it.
std::string exit_status_lines() {
  constexpr std::size_t kIndent = 9;
  constexpr std::size_t kWidth = 79;
  std::string out = _("Exit status:\n");
  for (const auto& row : platform::kExitStatuses) {
    std::string line = joined({"  ", row.shown});
    // Pads the status to the column where the words begin. It would also cut a longer one, so a
    // shown status must stay under seven bytes to keep a space after it.
    line.resize(kIndent, ' ');
    std::size_t width = kIndent;
    std::string_view words = _(row.when);
    while (!words.empty()) {
      const auto word = words.substr(0, words.find(' '));
      // The space goes with its word; the last word has none after it, and the minimum keeps the
      // cut within the text.
      words.remove_prefix(std::min(word.size() + 1, words.size()));
      // Counted in characters, since a translated letter may take several bytes. That is why the
      // width is kept apart from line.size().
      const std::size_t word_width = columns(word);
      // At width 74 a word of 4 still fits (74 + 1 + 4 = 79), one of 5 wraps. A word too long for
      // any line is placed at the indent all the same, so no line is left blank.
      if (width > kIndent && width + 1 + word_width > kWidth) {
        out.append(line).append("\n");
        line.assign(kIndent, ' ');
        width = kIndent;
      } else if (width > kIndent) {
        line.append(" ");
        ++width;
      }
      line.append(word);
      width += word_width;
    }
    out.append(line).append("\n");
  }
  return out;
}

// The last lines of --help.
std::string contact_lines() {
  return filled_in(_("Report bugs to: <%s>\n"), {QUIZ_HOMEPAGE}) +
         filled_in(_("%s home page: <%s>\n"), {QUIZ_SHOWN_NAME, QUIZ_HOMEPAGE});
}

// After the name and version: the notice's words as the law has them, the
// holder's name in the user's language.
constexpr char kCopyright[] = "Copyright (c) 2026 ";
constexpr char kCopyrightHolder[] = N_("The quiz developers");
// The licence's address is no words to translate (and a translator's copy of
// it one more place to mend).
constexpr char kLicenceAddress[] = "https://opensource.org/licenses/MIT";
constexpr char kLicence[] = N_(
    "License MIT: <%s>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n");

}  // namespace

// Expects the arguments without the program's name. They are read left to right, so "--help
// --bogus" gives the help and "--bogus --help" the error.
std::variant<Options, UsageError> parse_options(const std::vector<std::string>& arguments) {
  Options options;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    // Ends the options. The program takes no other arguments, so whatever follows is an error,
    // even if it looks like an option.
    if (argument == "--") {
      if (i + 1 < arguments.size()) return UsageError{filled_in(_("unexpected argument %s"), {in_quotes(arguments[i + 1])})};
      break;
    }
    if (argument.starts_with("--")) {
      const auto equals = argument.find('=');
      // In "--display=lines" the '=' is at 9, so the name is the 7 characters from 2. Without '=',
      // npos as the length takes the rest. Only the first '=' divides: a file name may hold more.
      const auto named = long_option_named(argument.substr(2, equals == std::string_view::npos ? equals : equals - 2));
      if (const auto* error = std::get_if<UsageError>(&named)) return *error;
      const KnownOption& known = *std::get<const KnownOption*>(named);
      // The full name, even if the user shortened it: "--full=1" is reported as '--fullscreen'.
      const std::string shown = option_named(known.long_name);
      std::string value;
      if (known.argument == Argument::none && equals != std::string_view::npos) {
        return UsageError{filled_in(_("option %s doesn't allow an argument"), {shown})};
      }
      if (known.argument == Argument::required) {
        if (equals != std::string_view::npos) {
          value = argument.substr(equals + 1);
        } else if (i + 1 < arguments.size()) {
          // The next argument is the value whatever it looks like: "--display --help" asks for a
          // display called "--help". Advancing i keeps it from being read again as an option.
          value = arguments[++i];
        } else {
          return UsageError{filled_in(_("option %s requires an argument"), {shown})};
        }
      }
      if (auto error = apply(known, value, options)) return *error;
    } else if (argument.starts_with("-") && argument.size() > 1) {
      // Short options, alone or together; none takes a value.
      for (const char name : argument.substr(1)) {
        const KnownOption* known = short_option_named(name);
        if (!known) return UsageError{filled_in(_("invalid option -- %s"), {in_quotes(std::string_view(&name, 1))})};
        if (auto error = apply(*known, {}, options)) return *error;
        // Help or version ends the parse within a group too: in "-hV" the V is never looked at.
        if (options.request != Request::play) return options;
      }
    } else {
      // A lone "-" and an empty argument end up here as well.
      return UsageError{filled_in(_("unexpected argument %s"), {in_quotes(argument)})};
    }
    if (options.request != Request::play) return options;
  }
  return options;
}

// Shared with main, which needs the same words when the opened files turn out to be one.
std::string same_file_message(std::string_view path) {
  return filled_in(_("--screen-dump and --screenshot name the same file %s"), {in_quotes(path)});
}

// Looks at the file system, so main calls it only for a run that plays, and before either file is
// created.
std::optional<UsageError> check_output_files(const Options& options) {
  if (options.screen_dump && options.screenshot && same_file(*options.screen_dump, *options.screenshot)) {
    return UsageError{same_file_message(*options.screenshot)};
  }
  return std::nullopt;
}

std::string help_text(std::string_view name) {
  return joined({filled_in(_("Usage: %s [OPTION]...\n"), {name}), help_paragraphs(), "\n", exit_status_lines(), "\n",
                 contact_lines()});
}

std::string version_text() {
  return joined({QUIZ_COMMAND " (" QUIZ_SHOWN_NAME ") " QUIZ_VERSION "\n", kCopyright, _(kCopyrightHolder), "\n",
                 filled_in(_(kLicence), {kLicenceAddress})});
}

// The part after the last '/': "/usr/bin/quiz" gives "quiz". A null or empty argv0, or one that
// ends in '/', gives "quiz" too, so messages have a name to begin with.
std::string program_name(const char* argv0) {
  const std::string_view path = argv0 && *argv0 ? argv0 : "quiz";
  const auto slash = path.rfind('/');
  const auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  return std::string(name.empty() ? "quiz" : name);
}

}  // namespace app
