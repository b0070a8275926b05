// The host of a Linux process: its environment, standard input and output.
#pragma once

#include "platform/host.h"

namespace platform::posix {

// Whether standard input and standard output are the console of the display.
enum class InputIs { console, redirected };
enum class OutputIs { console, redirected };

class PosixHost : public Host {
 public:
  PosixHost(InputIs input, OutputIs output)
      : m_input_is_console(input == InputIs::console), m_output_is_console(output == OutputIs::console) {}

  std::vector<std::string> environment() const override;
  bool input_is_console() const override { return m_input_is_console; }
  bool output_is_console() const override { return m_output_is_console; }
  // End of input, and an input that can no longer be read, are both the end.
  std::optional<std::uint8_t> read_input_byte() override;
  void write_output(std::string_view bytes) override;
  // Linux has no such switch of its own; a back end whose keyboard can turn
  // Ctrl+Break into a signal overrides this.
  bool break_checking() const override { return m_break_checking; }
  void set_break_checking(bool on) override { m_break_checking = on; }
  void pause(std::chrono::milliseconds how_long) override;

 private:
  bool m_input_is_console;
  bool m_output_is_console;
  bool m_break_checking = true;
};

}  // namespace platform::posix
