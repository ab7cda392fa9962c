/*
 * Fuzzes prepare_sound_from_memory with options taken from the input's middle byte. Each prepared
 * byte is read out, and a total that differs from facts().sampleCount aborts.
 */
#include "fuzz/audio_harness.h"

#include <array>
#include <cstdlib>
#include <span>

#include "audio/prepared_sound.h"

namespace {

SoundOptions options_for(const std::uint8_t* data, std::size_t size) {
  constexpr std::array<std::uint32_t, 4> kRates = {8000, 11025, 16000, 44100};
  // Bits 0-1 pick the rate, and bits 2-5 switch normalize, gain, dither and fade. For example,
  // 0x05 gives 11025 Hz, normalize on, 0 dB, TPDF dither and a 50 ms fade. Empty input uses 0.
  const std::uint8_t pick = size > 0 ? data[size / 2] : 0;
  SoundOptions options;
  options.rate = kRates[pick & 3];
  options.normalize = (pick & 4) != 0;
  options.gainDb = (pick & 8) != 0 ? 12 : 0;
  options.dither = (pick & 16) != 0 ? Dither::None : Dither::Tpdf;
  options.fadeMs = (pick & 32) != 0 ? 0 : 50;
  return options;
}

}  // namespace

void run_audio_harness(const std::uint8_t* data, std::size_t size) {
  Result<PreparedSound> sound =
      prepare_sound_from_memory(std::span(data, size), options_for(data, size));
  if (sound) {
    std::array<std::uint8_t, 4096> block{};
    std::uint64_t total = 0;
    while (const std::size_t n = sound->read(block)) total += n;
    if (total != sound->facts().sampleCount) std::abort();
  }
}
