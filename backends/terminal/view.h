// What a terminal session shows of the display model: a view that turns the
// model into the bytes of each frame, and knows the bytes that give the
// terminal back. The terminal display's canvas is one; the line display is
// another, on the same session.
#pragma once

#include <string>

#include "platform/display.h"

namespace platform::terminal {

struct TerminalSize {
  int columns = 80;
  int rows = 24;
  bool operator==(const TerminalSize&) const = default;
};

class TerminalView : public DisplaySink {
 public:
  // The terminal changed size.
  virtual void resized(TerminalSize) {}
  // The terminal was given back and taken over again (a stop and continue).
  virtual void taken_over_again() {}
  // Something else wrote to the terminal.
  virtual void terminal_written_to() {}

  // The bytes that show what changed since the last frame; empty when
  // nothing did.
  virtual std::string frame(const Display& display) = 0;
  // The bytes still to send and those that give the terminal back as it
  // was; the next frame takes it over again.
  virtual std::string set_aside() = 0;
  // Whether anything of the view is to be given back now, and the bytes that
  // do it at once (on a fault: no state may be trusted).
  virtual bool on_canvas() const = 0;
  virtual const std::string& leave_at_once() const = 0;
};

}  // namespace platform::terminal
