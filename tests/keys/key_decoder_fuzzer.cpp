// Random bytes in random pieces at random times: the decoder never crashes,
// yields only keys a PC keyboard can report, leaves nothing pending once its
// deadline has passed, and keeps no more than it was given.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <iterator>

#include "platform/cp437.h"
#include "platform/keys/terminal_decoder.h"

namespace {

using platform::PcKey;
using platform::keys::TerminalDecoder;
using namespace std::chrono_literals;

// The extended codes of the enhanced PC keyboard BIOS.
struct CodeRange {
  std::uint8_t first, last;
};
constexpr CodeRange kBiosExtendedCodes[] = {
    {0x01, 0x01}, {0x03, 0x03}, {0x0E, 0x1C}, {0x1E, 0x29}, {0x2B, 0x35},
    {0x37, 0x37}, {0x3B, 0x44}, {0x47, 0x53}, {0x54, 0xA6},
};

bool is_pc_key(PcKey key) {
  // 0xE0 with a scan code is a grey key's extended code: never a character.
  if (key.char_code == 0xE0) return key.scan_code == 0;
  if (key.char_code != 0) return true;
  for (const auto& range : kBiosExtendedCodes) {
    if (key.scan_code >= range.first && key.scan_code <= range.last) return true;
  }
  return false;  // {0, 0}, Ctrl+Break, is no key a terminal sends
}

void check(bool condition) {
  if (!condition) std::abort();
}

TerminalDecoder::Settings settings_from(FuzzedDataProvider& input) {
  TerminalDecoder::Settings settings;
  if (input.ConsumeBool()) {
    // A single-byte locale whose upper half is code page 437's own.
    settings.single_byte_charset.emplace();
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
      (*settings.single_byte_charset)[static_cast<std::size_t>(byte - 0x80)] = static_cast<std::uint8_t>(byte);
    }
  }
  return settings;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  TerminalDecoder decoder(settings_from(input));
  auto now = TerminalDecoder::Clock::time_point{} + 1h;
  std::size_t bytes_fed = 0;
  std::size_t keys_taken = 0;
  auto take_keys = [&] {
    while (const auto key = decoder.next(now)) {
      check(is_pc_key(*key));
      ++keys_taken;
    }
    // What is still pending waits for a moment yet to come.
    if (const auto due = decoder.deadline()) check(*due > now);
  };
  while (input.remaining_bytes() > 0) {
    const auto piece = input.ConsumeBytesAsString(input.ConsumeIntegralInRange<std::size_t>(0, 16));
    decoder.feed(piece, now);
    bytes_fed += piece.size();
    take_keys();
    now += std::chrono::milliseconds(input.ConsumeIntegralInRange(0, 600));
    take_keys();
  }
  if (const auto due = decoder.deadline()) now = *due;
  take_keys();
  check(!decoder.deadline());
  // At most one key per byte: nothing kept beyond what it was given.
  check(keys_taken <= bytes_fed);
  return 0;
}
