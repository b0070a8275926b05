#include "backends/lines/lines_backend.h"

#include "backends/lines/line_presenter.h"
#include "backends/terminal/terminal_backend.h"
#include "platform/translation.h"

namespace platform::lines {

std::unique_ptr<Backend> make_lines_backend(std::string& error) {
  const auto lines = [](const terminal::TerminalProfile& profile) -> std::unique_ptr<terminal::TerminalView> {
    // Translators: written before the answer that the keys have just
    // highlighted, on a line display that braille and speech users read:
    // words, not a sign that a screen reader might skip.
    return std::make_unique<LinePresenter>(profile.charset.glyphs, _("Highlighted: "));
  };
  // Lines need no cursor placement: any terminal shows them.
  return terminal::take_over_terminal(lines, terminal::Needs::nothing, error);
}

}  // namespace platform::lines
