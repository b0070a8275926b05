// The host of a Linux process: its environment, standard input and output.
#pragma once

#include <array>
#include <optional>

#include "platform/host.h"

namespace platform::posix {

// Keeps a standard stream that the program was started without (`<&-`)
// closed in effect: its slot is taken by /dev/null opened the other way, so
// that reading a closed input or writing a closed output still fails (EBADF),
// and no file the program opens later takes its place. Called first thing.
void hold_closed_standard_streams();

// Whether standard input and standard output are the console of the display.
enum class InputIs { console, redirected };
enum class OutputIs { console, redirected };

class PosixHost : public Host {
 public:
  PosixHost(InputIs input, OutputIs output)
      : m_input_is_console(input == InputIs::console), m_output_is_console(output == OutputIs::console) {}
  // What was read ahead of the program is given back to a file that can
  // be wound back, for whoever reads it next.
  ~PosixHost() override;
  PosixHost(const PosixHost&) = delete;
  PosixHost& operator=(const PosixHost&) = delete;

  std::vector<std::string> environment() const override;
  bool input_is_console() const override { return m_input_is_console; }
  bool output_is_console() const override { return m_output_is_console; }
  // Only a read of nothing is the end of input; an input that cannot be read
  // ends the run (Interrupted, with the error). An input that is not a
  // terminal is read in blocks and its bytes taken from the block, with no
  // wait while one is left; a terminal's one at a time, as they are typed.
  std::optional<std::uint8_t> read_input_byte() final;
  void write_output(std::string_view bytes) override;
  // Linux has no such switch of its own; a back end whose keyboard can turn
  // Ctrl+Break into a signal overrides this.
  bool break_checking() const override { return m_break_checking; }
  void set_break_checking(bool on) override { m_break_checking = on; }
  void pause(std::chrono::milliseconds how_long) override;
  // Waits for nothing but the end of the run from outside.
  [[noreturn]] static void wait_forever();

 protected:
  // Waits until standard input has a byte or has ended. A termination that
  // comes meanwhile need not be looked for here: the read after the wait
  // looks for it, whichever way the wait ended.
  virtual void wait_for_input();

 private:
  bool fill_input();

  bool m_input_is_console;
  bool m_output_is_console;
  bool m_break_checking = true;
  static constexpr std::size_t kInputBlock = 4096;
  std::array<std::uint8_t, kInputBlock> m_input{};
  std::size_t m_input_at = 0, m_input_end = 0;
  std::optional<bool> m_input_is_terminal;  // looked at the first read
};

}  // namespace platform::posix
