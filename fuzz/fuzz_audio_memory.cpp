// libFuzzer entry: arbitrary bytes as a sound file in memory, through the
// audio front end: libsndfile's decoders, the mix, the resampler, the gain,
// the fades and the dither.
#include "fuzz/audio_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  run_audio_harness(data, size);
  return 0;
}
