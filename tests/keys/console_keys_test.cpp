// Decoded terminal keys through the console's polling, end to end: the key
// texts the quiz compares.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/keys/terminal_decoder.h"
#include "tests/sim_run.h"

namespace {

using namespace std::string_literals;
using platform::keys::TerminalDecoder;
using namespace testing_support;

// Feeds all the bytes at one instant and takes keys until none is left. The clock never moves, so
// input must not end in a lone Esc, which the decoder can settle only once time has passed.
std::vector<PcKey> decoded(const std::string& bytes) {
  TerminalDecoder decoder({});
  const TerminalDecoder::Clock::time_point now{};
  decoder.feed(bytes, now);
  std::vector<PcKey> keys;
  while (const auto key = decoder.next(now)) keys.push_back(*key);
  return keys;
}

TEST(TerminalKeysThroughTheConsole, YieldTheKeyTextsAndDropUnlistedKeysAsOne) {
  SimSetup setup;
  // Down in both cursor modes, Alt+Up (a key the console drops), 1, Ctrl+C,
  // and F1 on the Linux console.
  setup.typed = decoded("\x1b[B" "\x1bOB" "\x1b[1;3A" "1" "\x03" "\x1b[[A");
  SimMachine sim(setup);
  std::vector<std::string> polled;
  EXPECT_EQ(run_routine(sim,
                        [&] {
                          // One poll for each of the six typed keys: the dropped Alt+Up still uses
                          // up its poll and gives an empty text, rather than being skipped in
                          // favour of the 1.
                          for (int i = 0; i < 6; ++i) polled.push_back(console::poll_key());
                          console::end_program();
                        }),
            0);
  // The s suffix keeps the leading NUL of the two-byte texts.
  EXPECT_EQ(polled, (std::vector<std::string>{"\0P"s, "\0P"s, "", "1", "\x03", "\0;"s}));
}

// The code 0xE0 appears both as a character and as the mark of a grey key; the scan code decides,
// 0 meaning the character.
TEST(PollKey, CharacterKeysYieldOneByteAndListedExtendedKeysTwo) {
  struct Case {
    const char* name;
    PcKey key;
    std::string text;
  } cases[] = {
      {"a with diaeresis", platform::character_key(0x84, 0x28), "\x84"},
      {"224 typed on the keypad", platform::character_key(0xE0, 0), "\xE0"},
      {"the grey Up", platform::character_key(0xE0, 0x48), "\0H"s},
      {"Up on the keypad", platform::extended_key(0x48), "\0H"s},
      {"Alt+Enter, unlisted", platform::extended_key(0x1C), ""},
      {"the grey Ctrl+Up, unlisted", platform::character_key(0xE0, 0x8D), ""},
  };
  for (const auto& c : cases) {
    SimSetup setup;
    setup.typed = {c.key};
    SimMachine sim(setup);
    // Stays none if the routine never gets past the poll, which sets that failure apart from an
    // empty key text.
    std::optional<std::string> polled;
    run_routine(sim, [&] {
      polled = console::poll_key();
      console::end_program();
    });
    EXPECT_EQ(polled, c.text) << c.name;
  }
}

}  // namespace
