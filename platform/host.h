// The host: what the operating system gives the program besides the display
// and the keyboard.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ending.h"

namespace platform {

class Host {
 public:
  virtual ~Host() = default;

  // The environment, one "NAME=value" entry each.
  virtual std::vector<std::string> environment() const = 0;

  // Whether standard input and standard output are the console that the
  // display and the keyboard belong to.
  virtual bool input_is_console() const = 0;
  virtual bool output_is_console() const = 0;

  // The next byte of standard input, waiting for it; none at its end. While
  // it waits, what ends the run from outside throws Interrupted, and so does
  // an input that cannot be read.
  virtual std::optional<std::uint8_t> read_input_byte() = 0;
  virtual void write_output(std::string_view bytes) = 0;

  // The operating system's setting for checking Ctrl+Break.
  virtual bool break_checking() const = 0;
  virtual void set_break_checking(bool on) = 0;

  virtual void pause(std::chrono::milliseconds how_long) = 0;
};

}  // namespace platform
