/*
 * Turns the cause of a run's end into a process status and, for a few causes, a translatable line
 * of text; both functions keep no state.
 */
#include "platform/ending.h"

#include <signal.h>

#include "platform/translation.h"

namespace platform {

int exit_status(const Ending& ending) {
  switch (ending.cause) {
    case EndCause::orderly:
    case EndCause::window_closed:
      return kExitOrderly;
    case EndCause::error_report:
    case EndCause::input_error:
    case EndCause::not_told:
      return kExitError;
    case EndCause::bad_usage:
    case EndCause::no_signals:
    case EndCause::no_display:
    case EndCause::output_failed:
      return kExitUsage;
    case EndCause::signal:
      // SIGTERM, number 15, gives 128 + 15 = 143.
      return kExitBySignal + ending.number;
    case EndCause::display_gone:
      return kExitBySignal + SIGHUP;  // as the terminal's hang-up would
    case EndCause::fatal_error:
    case EndCause::unexpected:
      return kExitFatal;
  }
  // The switch has no default, so compilers can warn of a cause without a case; only a value
  // outside the enumeration gets here.
  return kExitFatal;
}

std::string end_message(const Ending& ending) {
  switch (ending.cause) {
    case EndCause::display_gone:
      return _("the display went away");
    case EndCause::input_error:
      return filled_in(_("cannot read standard input: %s"), {ending.detail});
    case EndCause::unexpected:
      return ending.detail.empty() ? _("unexpected failure") : filled_in(_("unexpected failure: %s"), {ending.detail});
    // A newly added cause stays silent until it gets a case above.
    default:
      return {};
  }
}

}  // namespace platform
