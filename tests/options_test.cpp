/*
 * Tests the command line from end to end: the options it gives, the wording of its mistakes, the
 * quoting of names in messages, the check of the two output files, and the help and version texts.
 * Most tests are a table of inputs and expected results walked by one loop, with the input added
 * to a failure. A parse gives either the options or a usage error, so the loops settle which one
 * it holds before reading it. Only the output file test writes to disk, in a folder it makes and
 * removes itself.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "main/language.h"
#include "main/options.h"

using app::DisplayChoice;
using app::Options;
using app::Request;

namespace {

using Arguments = std::vector<std::string>;

// A command line that must parse, with the values it must give. The rows fill the fields by
// position, so a new field belongs at the end with a default, as full_screen has.
struct Accepted {
  Arguments arguments;
  Request request;
  DisplayChoice display;
  // Empty when the option was not given, written {} in the rows.
  std::optional<std::string> screen_dump;
  std::optional<std::string> screenshot;
  bool full_screen = false;
};

// A long name may be shortened as long as one option fits: "--screen-d" and "--screens" each pick
// one, while "--screen" fits both and is a mistake in the next test. Help or version ends the
// reading, so an unknown option behind it goes unnoticed.
TEST(Options, ReadAsGetoptLongReadsThem) {
  const auto play = Request::play;
  const auto automatic = DisplayChoice::automatic;
  const Accepted cases[] = {
      {{}, play, automatic, {}, {}},
      {{"--display=headless"}, play, DisplayChoice::headless, {}, {}},
      {{"--display", "terminal"}, play, DisplayChoice::terminal, {}, {}},
      {{"--display=lines"}, play, DisplayChoice::lines, {}, {}},
      {{"--disp", "window"}, play, DisplayChoice::window, {}, {}},  // an abbreviation
      {{"--display=window", "--display=headless"}, play, DisplayChoice::headless, {}, {}},  // the last wins
      {{"--screen-dump", "d.txt", "--screenshot=s.png"}, play, automatic, "d.txt", "s.png"},
      {{"--screen-d=--help", "--screens", "-"}, play, automatic, "--help", "-"},  // values taken as they are
      {{"--screen-dump", "--"}, play, automatic, "--", {}},
      {{"--display=headless", "--"}, play, DisplayChoice::headless, {}, {}},
      {{"--help"}, Request::help, automatic, {}, {}},
      {{"-h"}, Request::help, automatic, {}, {}},
      {{"--he"}, Request::help, automatic, {}, {}},
      {{"-V"}, Request::version, automatic, {}, {}},
      {{"--version", "--help"}, Request::version, automatic, {}, {}},  // the first wins, the rest unread
      {{"-Vh"}, Request::version, automatic, {}, {}},
      {{"--help", "--no-such-option"}, Request::help, automatic, {}, {}},
      {{"--fullscreen"}, play, automatic, {}, {}, true},
      {{"--full", "--display=window"}, play, DisplayChoice::window, {}, {}, true},
  };
  for (const auto& c : cases) {
    const auto parsed = app::parse_options(c.arguments);
    const std::string shown = ::testing::PrintToString(c.arguments);
    // It has to stop here on failure, as std::get below throws when an error is held. The message
    // behind << is evaluated only on failure, when there is an error to read.
    ASSERT_TRUE(std::holds_alternative<Options>(parsed)) << shown << ": " << std::get<app::UsageError>(parsed).message;
    const auto& options = std::get<Options>(parsed);
    EXPECT_EQ(options.request, c.request) << shown;
    EXPECT_EQ(options.display, c.display) << shown;
    EXPECT_EQ(options.screen_dump, c.screen_dump) << shown;
    EXPECT_EQ(options.screenshot, c.screenshot) << shown;
    EXPECT_EQ(options.full_screen, c.full_screen) << shown;
  }
}

TEST(Options, MistakesAreOneLineUsageErrors) {
  // The whole message is compared, and an empty one marks a command line that must parse.
  const std::pair<Arguments, std::string> cases[] = {
      {{"--display=vga"}, "invalid display 'vga' for '--display': terminal, lines, window or headless"},
      {{"--display="}, "invalid display '' for '--display': terminal, lines, window or headless"},
      {{"--display=term"}, "invalid display 'term' for '--display': terminal, lines, window or headless"},
      {{"--display"}, "option '--display' requires an argument"},
      {{"--screenshot"}, "option '--screenshot' requires an argument"},
      {{"--screen-dump="}, "option '--screen-dump' needs a file name"},
      {{"--screenshot", ""}, "option '--screenshot' needs a file name"},
      {{"--screen", "x"}, "option '--screen' is ambiguous; possibilities: '--screen-dump' '--screenshot'"},
      {{"--helpme"}, "unrecognized option '--helpme'"},
      {{"--help=yes"}, "option '--help' doesn't allow an argument"},
      {{"--fullscreen=yes"}, "option '--fullscreen' doesn't allow an argument"},
      {{"-x"}, "invalid option -- 'x'"},
      {{"-hx"}, ""},  // -h comes first: help, not an error
      {{"quiz.txt"}, "unexpected argument 'quiz.txt'"},
      {{"-"}, "unexpected argument '-'"},
      {{"--", "--help"}, "unexpected argument '--help'"},
      {{"--display=headless", "extra"}, "unexpected argument 'extra'"},
      // What the user typed, in quotes that show it byte for byte.
      {{"--display=\x1b[2J"}, "invalid display ''$'\\033''[2J' for '--display': terminal, lines, window or headless"},
      {{"--bogus\a"}, "unrecognized option '--bogus'$'\\a'"},
      {{"it's"}, "unexpected argument \"it's\""},
  };
  for (const auto& [arguments, message] : cases) {
    const auto parsed = app::parse_options(arguments);
    const std::string shown = ::testing::PrintToString(arguments);
    if (message.empty()) {
      EXPECT_TRUE(std::holds_alternative<Options>(parsed)) << shown;
      continue;
    }
    ASSERT_TRUE(std::holds_alternative<app::UsageError>(parsed)) << shown;
    EXPECT_EQ(std::get<app::UsageError>(parsed).message, message) << shown;
  }
}

// As GNU programs quote file names: what a shell reads back as the name, with
// no byte a terminal takes as a command.
TEST(Messages, NamesAreQuotedAsAShellReadsThem) {
  // Plain names get single quotes, and a name whose only obstacle is an apostrophe gets double
  // ones. With a $ as well, double quotes would let the shell expand it, so the single quotes
  // close, \' follows and they open again. Control bytes go into $'...' pieces, neighbours sharing
  // one: a bell and an escape become $'\a\033'.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"d.txt", "'d.txt'"},
      {"", "''"},
      {"a b*", "'a b*'"},
      {"a\\b", "'a\\b'"},
      {"it's", "\"it's\""},
      {"it's $HOME", "'it'\\''s $HOME'"},
      {"/nonexistent/\x1b]0;PWNED\a\x1b[2J", "'/nonexistent/'$'\\033'']0;PWNED'$'\\a\\033''[2J'"},
      {"\x1b'", "''$'\\033'\\'''"},
      {"x\n", "'x'$'\\n'"},
      {"\t\x7f", "''$'\\t\\177'"},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(app::shell_quoted(name), expected) << name;
}

// Unlike a quoted name, a text gets no quotes and keeps its line feeds, since it may span several
// lines; a carriage return is still spelled out.
TEST(Messages, ATextShowsNoCommandToTheTerminal) {
  EXPECT_EQ(app::shown("quiz: \x1b]0;PWNED\a\x1b[2J\r\n"), "quiz: \\033]0;PWNED\\a\\033[2J\\r\n");
  EXPECT_EQ(app::shown("Usage: quiz\n\nwords\n"), "Usage: quiz\n\nwords\n");
}

// Comparing the two paths as strings is not enough: a detour through "..", a symbolic link and a
// hard link all lead to the same file, and "new" does not exist yet.
TEST(Options, TheTwoOutputFilesMayNotBeOne) {
  // The process number keeps test runs going on at the same time out of each other's folder.
  const auto folder = std::filesystem::temp_directory_path() / ("quiz-options-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder / "sub");
  // The temporary stream closes at the end of this statement, so the file exists before the hard
  // link, which needs it.
  std::ofstream(folder / "existing") << "x";
  std::filesystem::create_symlink(folder / "existing", folder / "link");
  std::filesystem::create_hard_link(folder / "existing", folder / "hard");
  const auto in = [&](const char* name) { return (folder / name).string(); };
  const struct {
    std::string dump, shot;
    bool same;
  } cases[] = {
      {in("new"), in("new"), true},
      {in("new"), in("sub/../new"), true},
      {in("existing"), in("link"), true},
      {in("existing"), in("hard"), true},
      {"/dev/stdout", "/dev/stdout", true},
      {in("new"), in("other"), false},
      {in("existing"), in("sub/existing"), false},
  };
  for (const auto& c : cases) {
    Options options;
    options.screen_dump = c.dump;
    options.screenshot = c.shot;
    // A value means the pair is refused. EXPECT rather than ASSERT lets the loop run on to the
    // removal of the folder.
    EXPECT_EQ(app::check_output_files(options).has_value(), c.same) << c.dump << " and " << c.shot;
  }
  std::filesystem::remove_all(folder);
}

TEST(Options, HelpExplainsEveryOptionAndStatusUnderTheStartedName) {
  const std::string help = app::help_text("tuike-quiz");
  EXPECT_TRUE(help.starts_with("Usage: tuike-quiz [OPTION]...\n")) << help;
  // The statuses are searched for with their line start and indentation, so a digit elsewhere in
  // the help does not count.
  for (const char* part : {"--display=DISPLAY", "--screen-dump=FILE", "--screenshot=FILE", "-h, --help",
                           "-V, --version", "--fullscreen", "F11 or Alt+Enter", "Exit status:", "\n  0 ", "\n  1 ", "\n  2 ", "\n  128+N ", "\n  255 "}) {
    EXPECT_NE(help.find(part), std::string::npos) << part;
  }
  // The statuses' words in a column of their own from column 10, filled:
  // a line ends only where its next word would pass column 79.
  const std::string heading = "Exit status:\n";
  const auto from = help.find(heading) + heading.size();
  // The block ends at the first blank line after the heading.
  std::istringstream statuses(help.substr(from, help.find("\n\n", from) - from));
  std::vector<std::string> lines;
  for (std::string line; std::getline(statuses, line);) lines.push_back(line);
  ASSERT_GE(lines.size(), 5u) << help;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto& line = lines[i];
    EXPECT_LE(line.size(), 79u) << line;
    // Index 9 is column 10. The size is tested first so that both indexes exist.
    EXPECT_TRUE(line.size() > 9 && line[8] == ' ' && line[9] != ' ') << line;
    // Nine blanks mark a line that continues the one before; a line that opens a new status may
    // follow a short one.
    if (i + 1 < lines.size() && lines[i + 1].starts_with("         ")) {
      // If the word is alone on its line, find gives npos and substr takes the rest.
      const std::string next_word = lines[i + 1].substr(9, lines[i + 1].find(' ', 9) - 9);
      // For example, after 70 characters a word of 8 would still fit (70 + 1 + 8 = 79), so
      // breaking there fails; a word of 9 makes 80 and must move down.
      EXPECT_GT(line.size() + 1 + next_word.size(), 79u) << line << " | " << next_word;
    }
  }

  const std::string version = app::version_text();
  EXPECT_TRUE(version.starts_with(QUIZ_COMMAND " (" QUIZ_SHOWN_NAME ") 1.")) << version;
  EXPECT_NE(version.find("\nLicense MIT"), std::string::npos) << version;

  // The name is what follows the last slash; when nothing does, or there is no argv[0], it falls
  // back to "quiz".
  const std::pair<const char*, std::string> names[] = {
      {"/usr/games/tuike-quiz", "tuike-quiz"}, {"build/default/main/quiz", "quiz"}, {"quiz", "quiz"},
      {"", "quiz"}, {nullptr, "quiz"}, {"odd/", "quiz"}};
  for (const auto& [argv0, name] : names) EXPECT_EQ(app::program_name(argv0), name) << (argv0 ? argv0 : "null");
}

}  // namespace
