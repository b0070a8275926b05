/*
 * Plays scripted keys and input bytes to the program and collects its output. Keys pass through
 * one queue: typed ones at construction, others at the first pause or the first wait that finds it
 * empty. Once they run out, an exception ends the run.
 */
#include "backends/sim/sim_machine.h"

#include <new>

namespace platform::sim {

// Later members read m_setup, not the moved-from parameter, so m_setup must stay declared first.
SimMachine::SimMachine(SimSetup setup)
    : m_setup(std::move(setup)),
      m_display(m_setup.adapter),
      m_queue(m_setup.typed.begin(), m_setup.typed.end()),
      m_break_checking(m_setup.break_checking) {}

std::optional<PcKey> SimMachine::take_key() {
  if (m_queue.empty()) {
    // Only a key taken here restarts the count; wait_key leaves it alone.
    if (++m_empty_polls >= kIdlePollLimit) keys_used_up();
    return std::nullopt;
  }
  m_empty_polls = 0;
  const PcKey key = m_queue.front();
  m_queue.pop_front();
  return key;
}

PcKey SimMachine::wait_key() {
  if (m_output_at_wait == std::string::npos) m_output_at_wait = m_output.size();
  if (m_queue.empty()) {
    m_queue.insert(m_queue.end(), m_setup.when_waited_for.begin(), m_setup.when_waited_for.end());
    m_setup.when_waited_for.clear();
  }
  if (m_queue.empty()) keys_used_up();
  const PcKey key = m_queue.front();
  m_queue.pop_front();
  return key;
}

void SimMachine::keys_used_up() {
  // An ending from outside leaves m_keys_ran_out false.
  if (m_setup.ended_from_outside) throw Interrupted{*m_setup.ended_from_outside};
  m_keys_ran_out = true;
  throw KeysExhausted{};
}

std::vector<std::string> SimMachine::environment() const {
  if (m_setup.out_of_memory_at_start) throw std::bad_alloc();
  return m_setup.environment;
}

void SimMachine::discard_keys() { m_queue.clear(); }

std::optional<std::uint8_t> SimMachine::read_input_byte() {
  // Needs redirected input: without it the optional is empty and must not be dereferenced.
  const std::string& input = *m_setup.input;
  if (m_input_position == input.size()) return std::nullopt;
  return static_cast<std::uint8_t>(input[m_input_position++]);
}

void SimMachine::pause(std::chrono::milliseconds) {
  ++m_pauses;
  m_queue.insert(m_queue.end(), m_setup.during_pause.begin(), m_setup.during_pause.end());
  m_setup.during_pause.clear();
}

}  // namespace platform::sim
