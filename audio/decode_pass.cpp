#include "audio/decode_pass.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "audio/channel_mix.h"
#include "audio/sound_error.h"

namespace {

// Floats decoded at a time, whatever the channel count.
constexpr std::size_t kBlockSamples = std::size_t{64} * 1024;

bool on_levels(std::span<const float> samples) {
  return std::all_of(samples.begin(), samples.end(), [](float x) {
    const float level = x * 128.0f;
    return level == std::nearbyint(level) && level >= -128.0f && level <= 127.0f;
  });
}

void check_length(const AudioDecoder& decoder) {
  const std::int64_t stated = decoder.format().statedFrames;
  const std::uint64_t read = decoder.frames_read();
  if (stated >= 0 && read < static_cast<std::uint64_t>(stated)) {
    char reason[160];
    std::snprintf(reason, sizeof reason,
                  "cut short: the file ends after %llu of the %lld frames it announces",
                  static_cast<unsigned long long>(read), static_cast<long long>(stated));
    throw SoundError(reason);
  }
}

}  // namespace

MonoSignal decode_to_mono(AudioDecoder& decoder, std::uint32_t rate) {
  const auto channels = static_cast<std::size_t>(decoder.format().channels);
  const std::size_t blockFrames = std::max<std::size_t>(1, kBlockSamples / channels);
  std::vector<float> frames(blockFrames * channels);
  std::vector<float> mono(blockFrames);

  MonoSignal signal;
  const FloatBlockSink spool = [&signal](std::span<const float> samples) {
    for (const float x : samples) signal.peak = std::max(signal.peak, std::fabs(x));
    signal.samples.write(samples);
  };
  std::unique_ptr<AudioResampler> resampler;
  if (decoder.format().rate != rate) {
    resampler = std::make_unique<AudioResampler>(decoder.format().rate, rate);
    signal.onLevels = false;
  }
  while (const std::size_t n = decoder.read_frames(frames)) {
    const std::span<float> block(mono.data(), n);
    mix_to_mono(std::span<const float>(frames.data(), n * channels), channels, block);
    if (resampler) {
      resampler->process(block, spool);
    } else {
      signal.onLevels = signal.onLevels && on_levels(block);
      spool(block);
    }
  }
  check_length(decoder);
  if (resampler) resampler->flush(spool);
  signal.inputFrames = decoder.frames_read();
  signal.samples.rewind();
  return signal;
}
