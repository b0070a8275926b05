// The command line: which display to use and which files to write at the end.
// Read as GNU getopt_long reads it: long options with their value after "="
// or as the next argument, unambiguous abbreviations of them, -h and -V
// (also together, "-hV"), and "--" ending the options.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace app {

enum class DisplayChoice { automatic, headless, terminal, lines, window };

// What the program is asked to do: play, or only tell about itself. The first
// of --help and --version wins, and nothing after it is read.
enum class Request { play, help, version };

struct Options {
  Request request = Request::play;
  DisplayChoice display = DisplayChoice::automatic;
  std::optional<std::string> screen_dump;
  std::optional<std::string> screenshot;
  bool full_screen = false;  // the window's, at its start
};

// What was wrong with the command line, in one line.
struct UsageError {
  std::string message;
};

std::variant<Options, UsageError> parse_options(const std::vector<std::string>& arguments);

// The two output files may not be one: one would silently overwrite the
// other. Compared as the files they name, through links and "..".
std::optional<UsageError> check_output_files(const Options& options);
// What is said when they are one; the files once opened are compared again,
// as the kernel resolved them.
std::string same_file_message(std::string_view path);

// The text of --help, under the name the program was started by; the text of
// --version, under the command's own name, whatever it was started by.
std::string help_text(std::string_view name);
std::string version_text();

// The name the program was started by: the last part of argv[0].
std::string program_name(const char* argv0);

}  // namespace app
