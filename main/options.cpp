#include "main/options.h"

#include <string_view>

namespace app {

const char kUsage[] =
    "usage: quiz [--display=terminal|window|headless] [--screen-dump FILE] [--screenshot FILE.png]\n"
    "            [--help] [--version]\n";

namespace {

std::optional<DisplayChoice> display_named(std::string_view name) {
  if (name == "headless") return DisplayChoice::headless;
  if (name == "terminal") return DisplayChoice::terminal;
  if (name == "window") return DisplayChoice::window;
  return std::nullopt;
}

}  // namespace

std::variant<Options, UsageError> parse_options(const std::vector<std::string>& arguments) {
  Options options;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    // A file option takes its value as "--option=FILE" or as the next argument.
    auto file_value = [&](std::string_view option) -> std::optional<std::string> {
      if (argument.starts_with(option) && argument.size() > option.size() && argument[option.size()] == '=') {
        return std::string(argument.substr(option.size() + 1));
      }
      if (argument == option && i + 1 < arguments.size()) return arguments[++i];
      return std::nullopt;
    };
    if (argument == "--help" || argument == "-h") {
      options.help = true;
    } else if (argument == "--version") {
      options.version = true;
    } else if (argument.starts_with("--display=")) {
      const auto choice = display_named(argument.substr(std::string_view("--display=").size()));
      if (!choice) return UsageError{"unknown display '" + std::string(argument.substr(10)) + "'"};
      options.display = *choice;
    } else if (argument == "--screen-dump" || argument.starts_with("--screen-dump=")) {
      options.screen_dump = file_value("--screen-dump");
      if (!options.screen_dump || options.screen_dump->empty()) return UsageError{"--screen-dump needs a file name"};
    } else if (argument == "--screenshot" || argument.starts_with("--screenshot=")) {
      options.screenshot = file_value("--screenshot");
      if (!options.screenshot || options.screenshot->empty()) return UsageError{"--screenshot needs a file name"};
    } else {
      return UsageError{"unknown option '" + std::string(argument) + "'"};
    }
  }
  return options;
}

}  // namespace app
