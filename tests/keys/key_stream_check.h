// The key decoder's checks on one input of arbitrary bytes, shared by the
// fuzzer and by the test suite's replay of the fuzzer's corpus.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace key_stream {

// What went wrong, or none when the decoder passed both checks:
// - known sequences, picked, cut into pieces and timed by the input (every
//   gap shorter than the Esc delay), decode as the keys they stand for, in
//   order;
// - the input's own bytes, in pieces at times it picks, yield only keys a PC
//   keyboard reports, leave nothing pending once the deadline has passed and
//   no more keys than bytes.
std::optional<std::string> check(std::span<const std::uint8_t> input);

}  // namespace key_stream
