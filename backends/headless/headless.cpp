#include "backends/headless/headless.h"

#include "platform/posix/posix_host.h"

namespace platform::headless {

namespace {

// No one types on it: the keys come from standard input, which is never the
// console here.
class NoKeyboard final : public Keyboard {
 public:
  std::optional<PcKey> take_key() override { return std::nullopt; }
  PcKey wait_key() override { posix::PosixHost::wait_forever(); }
  void discard_keys() override {}
};

class HeadlessBackend final : public Backend {
 public:
  HeadlessBackend() : m_display(AdapterSetup{}), m_host(posix::InputIs::redirected, posix::OutputIs::redirected) {}
  Machine machine() override { return {m_display, m_keyboard, m_host}; }
  const Display& display() const override { return m_display; }

 private:
  Display m_display;
  NoKeyboard m_keyboard;
  posix::PosixHost m_host;
};

}  // namespace

std::unique_ptr<Backend> make_headless_backend() { return std::make_unique<HeadlessBackend>(); }

}  // namespace platform::headless
