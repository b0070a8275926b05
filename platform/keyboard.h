// The keyboard: a queue of typed keys, as the PC keyboard BIOS hands them out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace platform {

// One typed key: the character code and the scan code the BIOS reports.
// A key without a character (an arrow, a function key, an Alt combination)
// has char_code 0, or 0xE0 for the grey keys of an enhanced keyboard, and its
// extended code in scan_code. Ctrl+Break is the key 0, 0.
struct PcKey {
  std::uint8_t char_code = 0;
  std::uint8_t scan_code = 0;
  bool operator==(const PcKey&) const = default;
};
inline constexpr PcKey kCtrlBreak{0, 0};

constexpr PcKey character_key(std::uint8_t code, std::uint8_t scan = 0) { return {code, scan}; }
constexpr PcKey extended_key(std::uint8_t code) { return {0, code}; }

// Keys typed and not yet taken, oldest first: the queue a back end fills
// from the events of its display.
class KeyQueue {
 public:
  void push(PcKey key) { m_keys.push_back(key); }
  std::optional<PcKey> take() {
    if (empty()) return std::nullopt;
    const PcKey key = m_keys[m_next++];
    // The keys taken go once they are half of the queue: it never holds more
    // than twice the keys that wait.
    if (2 * m_next >= m_keys.size()) {
      m_keys.erase(m_keys.begin(), m_keys.begin() + static_cast<std::ptrdiff_t>(m_next));
      m_next = 0;
    }
    return key;
  }
  bool empty() const { return m_next == m_keys.size(); }
  void clear() {
    m_keys.clear();
    m_next = 0;
  }

 private:
  std::vector<PcKey> m_keys;  // from m_next on, the keys that wait, oldest first
  std::size_t m_next = 0;
};

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // The next waiting key, taken from the queue; none when the queue is
  // empty. With nothing queued, a back end may first wait for its next event
  // (a key, a signal, a resize), so that a program polling in a loop idles.
  virtual std::optional<PcKey> take_key() = 0;
  // Waits for the next key and takes it.
  virtual PcKey wait_key() {
    for (;;) {
      if (const auto key = take_key()) return *key;
    }
  }
  // Empties the queue.
  virtual void discard_keys() = 0;
};

}  // namespace platform
