// The keys a terminal sends, as byte sequences, decoded into the keys the PC
// keyboard BIOS reports. Pure code: bytes and the time they came in, keys
// out; the caller reads the terminal and keeps the clock.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string_view>

#include "platform/cp437.h"
#include "platform/keyboard.h"
#include "platform/keys/pc_keys.h"

namespace platform::keys {

// How long a lone Esc waits, unless ESCDELAY says otherwise, for a byte that
// would make it the start of a sequence.
inline constexpr std::chrono::milliseconds kDefaultEscDelay{25};

class TerminalDecoder {
 public:
  using Clock = std::chrono::steady_clock;

  struct Settings {
    std::chrono::milliseconds esc_delay = kDefaultEscDelay;
    // How long a sequence whose introducer (ESC [, ESC O, or a control
    // string's ESC P, ESC ], ESC X, ESC ^, ESC _) has come, or a UTF-8
    // character whose first byte has come, waits for its tail before it is
    // dropped.
    std::chrono::milliseconds sequence_timeout{400};
    // The locale's character set: none for UTF-8.
    std::optional<SingleByteTable> single_byte_charset;
  };

  explicit TerminalDecoder(Settings settings);

  // Bytes read from the terminal at this time. A pending Esc or sequence
  // whose deadline has passed is settled first: these bytes came after it.
  void feed(std::string_view bytes, Clock::time_point now);
  // The next decoded key, if any.
  std::optional<PcKey> next(Clock::time_point now);
  // When a pending lone Esc or unfinished sequence resolves without more
  // bytes; none when nothing is pending.
  std::optional<Clock::time_point> deadline() const;

 private:
  enum class State : std::uint8_t {
    ground, escape, csi, linux_function_key, ss3, utf8, control_string, control_string_escape, x10_mouse
  };
  // An X10 mouse report's button and two coordinates after ESC [ M.
  static constexpr int kX10ReportCharacters = 3;
  // More parameters than any key sequence has make a sequence unknown.
  static constexpr std::size_t kMaxParameters = 2;
  // Parameter values stop growing here: no key has a number this large.
  static constexpr std::uint16_t kParameterLimit = 1000;

  void settle(Clock::time_point now);
  void take(std::uint8_t byte, Clock::time_point now);
  void begin(State state, Clock::time_point now);
  void in_ground(std::uint8_t byte, Clock::time_point now);
  void in_escape(std::uint8_t byte, Clock::time_point now);
  void in_csi(std::uint8_t byte, Clock::time_point now);
  void in_linux_function_key(std::uint8_t byte, Clock::time_point now);
  void in_sequence(std::uint8_t byte, Clock::time_point now);
  void in_utf8(std::uint8_t byte, Clock::time_point now);
  void in_control_string(std::uint8_t byte);
  void in_control_string_escape(std::uint8_t byte, Clock::time_point now);
  void in_x10_mouse(std::uint8_t byte, Clock::time_point now);
  void take_parameter_byte(std::uint8_t byte);
  void abandon_and_retake(std::uint8_t byte, Clock::time_point now);
  void finish_csi(std::uint8_t final_byte);
  void finish_ss3(std::uint8_t final_byte);
  void take_character(std::uint8_t byte, Modifiers modifiers, Clock::time_point now);
  void start_utf8(std::uint8_t lead, Clock::time_point now);
  std::optional<Modifiers> parameter_modifiers(std::size_t index) const;
  void emit(std::optional<PcKey> key);
  void emit_character(std::uint8_t cp437_byte, Modifiers modifiers);

  Settings m_settings;
  std::deque<PcKey> m_keys;
  State m_state = State::ground;
  Clock::time_point m_started;
  // An Esc came before the sequence or character being read: it is Alt.
  bool m_alt = false;
  // A sequence this decoder does not know: read to its end, then dropped.
  bool m_unknown = false;
  // A private marker (< = > ?) opened the sequence: it is no key's.
  bool m_private = false;
  std::size_t m_parameter_count = 0;
  std::array<std::uint16_t, kMaxParameters> m_parameters{};
  char32_t m_code_point = 0;
  int m_utf8_remaining = 0;
  int m_x10_remaining = 0;
  // A UTF-8 coordinate of the X10 report (mode 1005) has its second byte to come.
  bool m_x10_continuation = false;
  std::uint8_t m_utf8_low = 0x80, m_utf8_high = 0xBF;
};

// The lone-Esc delay that the ESCDELAY environment value asks for, in
// milliseconds; kDefaultEscDelay when it is unset or not a whole non-negative
// number.
std::chrono::milliseconds esc_delay_from_environment(const char* value);

}  // namespace platform::keys
