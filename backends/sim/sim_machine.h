// A simulated PC for tests: a display set up as asked, a scripted keyboard,
// standard input and output in memory, an environment, and the exit status.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/machine.h"

namespace platform::sim {

struct SimSetup {
  AdapterSetup adapter;
  // Keys typed before the program looks: all waiting, in order.
  std::vector<PcKey> typed;
  // Keys that arrive while a pause runs (the prompt's), and keys that arrive
  // only once the program waits for one.
  std::vector<PcKey> during_pause;
  std::vector<PcKey> when_waited_for;
  // Standard input redirected from these bytes; none: it is the keyboard.
  std::optional<std::string> input;
  bool output_redirected = false;
  std::vector<std::string> environment;
  bool break_checking = true;
  // The machine has no memory to spare when the program starts.
  bool out_of_memory_at_start = false;
  // Once the keys are used up, the run is ended from outside (a signal, the
  // window closed, the display gone) where the program waits next, instead
  // of the script stopping there.
  std::optional<Ending> ended_from_outside;
};

// Thrown when the program waits for a key that the script will never type:
// the run stops there as on a failure nobody foresaw, with no end step, so
// that its screen can be read as it stands.
struct KeysExhausted {};

class SimMachine final : public Keyboard, public Host {
 public:
  explicit SimMachine(SimSetup setup);

  Machine machine() { return {m_display, *this, *this}; }
  const Display& display() const { return m_display; }
  const std::string& output() const { return m_output; }
  int pauses() const { return m_pauses; }
  // Where the output stood when the program first waited for a key after a
  // pause: what the prompt showed before its key came.
  std::size_t output_at_first_wait() const { return m_output_at_wait; }
  // The run stopped where it waited for a key that the script never types.
  bool keys_ran_out() const { return m_keys_ran_out; }

  // Keyboard
  std::optional<PcKey> take_key() override;
  PcKey wait_key() override;
  void discard_keys() override;

  // Host
  std::vector<std::string> environment() const override;
  bool input_is_console() const override { return !m_setup.input.has_value(); }
  bool output_is_console() const override { return !m_setup.output_redirected; }
  std::optional<std::uint8_t> read_input_byte() override;
  void write_output(std::string_view bytes) override { m_output += bytes; }
  bool break_checking() const override { return m_break_checking; }
  void set_break_checking(bool on) override { m_break_checking = on; }
  void pause(std::chrono::milliseconds) override;

 private:
  // The program polls in a loop without pause; this many empty polls in a
  // row mean it waits for a key that will not come.
  static constexpr int kIdlePollLimit = 10000;

  [[noreturn]] void keys_used_up();

  SimSetup m_setup;
  Display m_display;
  std::deque<PcKey> m_queue;
  std::size_t m_input_position = 0;
  std::string m_output;
  bool m_break_checking;
  int m_empty_polls = 0;
  int m_pauses = 0;
  std::size_t m_output_at_wait = std::string::npos;
  bool m_keys_ran_out = false;
};

}  // namespace platform::sim
