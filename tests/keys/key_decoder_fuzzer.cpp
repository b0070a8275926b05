// The key decoder under libFuzzer: every input must pass the checks of
// key_stream_check.h; a failure is reported and aborts the run.
#include <cstdio>
#include <cstdlib>

#include "tests/keys/key_stream_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (const auto failure = key_stream::check({data, size})) {
    std::fprintf(stderr, "%s\n", failure->c_str());
    std::abort();
  }
  return 0;
}
