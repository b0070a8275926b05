// The command line: which display to use and which files to write at the end.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace app {

enum class DisplayChoice { automatic, headless, terminal, window };

struct Options {
  DisplayChoice display = DisplayChoice::automatic;
  std::optional<std::string> screen_dump;
  std::optional<std::string> screenshot;
  bool help = false;
  bool version = false;
};

// What was wrong with the command line, in one line.
struct UsageError {
  std::string message;
};

std::variant<Options, UsageError> parse_options(const std::vector<std::string>& arguments);

extern const char kUsage[];

}  // namespace app
