// Prints the product's facts the tests and scripts compare with, read from
// the product's own tables: the shown name, the exit status of every end,
// the highlight's colour in each form a display shows it.
//
//   product_facts json|sh
//
// json for the Python and JavaScript tests, sh (NAME=value lines) for the
// shell tests and scripts. A test that restated one of these would fail for
// a change made in its one home.
#include <array>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "backends/terminal/colours.h"
#include "console/console.h"
#include "platform/ending.h"
#include "quiz/quiz.h"

namespace {

using platform::EndCause;
using platform::terminal::ColourDepth;

// Every cause of an end, by the name the tests use.
constexpr std::array<std::pair<EndCause, std::string_view>, 13> kCauses = {{
    {EndCause::orderly, "orderly"},
    {EndCause::error_report, "error_report"},
    {EndCause::fatal_error, "fatal_error"},
    {EndCause::window_closed, "window_closed"},
    {EndCause::display_gone, "display_gone"},
    {EndCause::input_error, "input_error"},
    {EndCause::unexpected, "unexpected"},
    {EndCause::bad_usage, "bad_usage"},
    {EndCause::not_told, "not_told"},
    {EndCause::no_signals, "no_signals"},
    {EndCause::no_display, "no_display"},
    {EndCause::output_failed, "output_failed"},
    {EndCause::signal, "signal"},  // with signal 0: the base the signal's number is added to
}};

constexpr std::array<std::pair<ColourDepth, std::string_view>, 4> kDepths = {{
    {ColourDepth::direct, "direct"},
    {ColourDepth::palette256, "palette256"},
    {ColourDepth::sixteen, "sixteen"},
    {ColourDepth::eight, "eight"},
}};

struct Fact {
  std::string name, value;
  bool number = false;
};
using Facts = std::vector<Fact>;

// The sixteen colours of the palette (console::kPalette16) by the names the
// documents give them.
constexpr std::array<std::string_view, 16> kColourNames = {
    "black", "blue", "green", "cyan", "red", "magenta", "brown", "light grey",
    "dark grey", "light blue", "light green", "light cyan", "light red", "light magenta", "yellow", "white",
};

std::string hex(platform::Rgb8 colour) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", colour.r, colour.g, colour.b);
  return text;
}

Facts gather() {
  Facts facts = {{"shown_name", QUIZ_SHOWN_NAME}, {"command", QUIZ_COMMAND}};
  for (const auto& [cause, name] : kCauses) {
    facts.push_back({"exit_" + std::string(name), std::to_string(platform::exit_status({cause})), true});
  }
  const auto index = quiz::kHighlightColour;
  const platform::Rgb8 colour = platform::to_rgb8(console::kPalette16.at(index));
  facts.push_back({"highlight_index", std::to_string(index), true});
  facts.push_back({"highlight_dump", std::string(1, "0123456789ABCDEF"[index & 0x0F])});
  facts.push_back({"highlight_rgb", hex(colour)});
  facts.push_back({"highlight_name", std::string(kColourNames.at(index))});
  for (const auto& [depth, name] : kDepths) {
    facts.push_back({"highlight_sgr_" + std::string(name), platform::terminal::foreground_parameters(depth, colour)});
  }
  return facts;
}

std::string escaped(const std::string& value, char quote, std::string_view replacement) {
  std::string out;
  for (const char c : value) c == quote ? out.append(replacement) : out.append(1, c);
  return out;
}

void print_json(const Facts& facts) {
  std::printf("{\n");
  for (std::size_t i = 0; i < facts.size(); ++i) {
    const auto& [name, value, number] = facts[i];
    const char* quote = number ? "" : "\"";
    std::printf("  \"%s\": %s%s%s%s\n", name.c_str(), quote, escaped(value, '"', "\\\"").c_str(), quote, i + 1 < facts.size() ? "," : "");
  }
  std::printf("}\n");
}

void print_sh(const Facts& facts) {
  for (const auto& [name, value, number] : facts) {
    std::string upper;
    for (const char c : name) upper += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    std::printf("QUIZ_%s='%s'\n", upper.c_str(), escaped(value, '\'', "'\\''").c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view form = argc == 2 ? argv[1] : "";
  if (form == "json") {
    print_json(gather());
  } else if (form == "sh") {
    print_sh(gather());
  } else {
    std::fprintf(stderr, "usage: product_facts json|sh\n");
    return 2;
  }
  return 0;
}
