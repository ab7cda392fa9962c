/*
 * Reads the decoder in blocks of about 64 Ki floats, mixes each block to mono, and either spools
 * it directly or feeds it to a Resampler whose output goes to the same sink, which also tracks the
 * peak. The level test runs only when no resampling happens. After the last block the resampler is
 * flushed, the length record is filled from the decoder, and the spool is rewound for the next
 * pass.
 */
#include "audio/decode_pass.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "audio/channel_mix.h"
#include "audio/sound_error.h"

namespace {

// Floats decoded at a time, whatever the channel count.
constexpr std::size_t kBlockSamples = std::size_t{64} * 1024;

bool on_levels(std::span<const float> samples) {
  return std::all_of(samples.begin(), samples.end(), [](float x) {
    // For example, 0.5 scales to 64, a whole number within -128 to 127, so it is on a level; 0.501
    // is not.
    const float level = x * 128.0f;
    return level == std::nearbyint(level) && level >= -128.0f && level <= 127.0f;
  });
}

// The next frames, or 0 at the end: where a decoder stops after some frames,
// its reason goes into `length` and the sound ends there.
std::size_t read_block(SoundDecoder& decoder, std::span<float> frames, DecodedLength& length) {
  try {
    return decoder.read_frames(frames);
  } catch (const DecoderStopped& stop) {
    // A stop before any frame fails the whole sound and propagates; after some frames, the read
    // ends and only the reason is kept.
    if (decoder.frames_read() == 0) throw;
    length.decoderStop = stop.words();
    return 0;
  }
}

}  // namespace

MonoSignal decode_to_mono(SoundDecoder& decoder, std::uint32_t rate) {
  const auto channels = static_cast<std::size_t>(decoder.format().channels);
  // For example, 6 channels give 65536 / 6 = 10922 frames, 65532 floats; the max keeps at least
  // one frame when the channels outnumber the block.
  const std::size_t blockFrames = std::max<std::size_t>(1, kBlockSamples / channels);
  std::vector<float> frames(blockFrames * channels);
  std::vector<float> mono(blockFrames);

  MonoSignal signal;
  const FloatBlockSink spool = [&signal](std::span<const float> samples) {
    for (const float x : samples) signal.peak = std::max(signal.peak, std::fabs(x));
    signal.samples.write(samples);
  };
  std::unique_ptr<Resampler> resampler;
  if (decoder.format().rate != rate) {
    resampler = std::make_unique<Resampler>(decoder.format().rate, rate);
    signal.onLevels = false;
  }
  // The loop ends at the first zero count, whether from the end of the sound or from a decoder
  // stop.
  while (const std::size_t n = read_block(decoder, frames, signal.length)) {
    const std::span<float> block(mono.data(), n);
    mix_to_mono(std::span<const float>(frames.data(), n * channels), channels, block);
    if (resampler) {
      resampler->process(block, spool);
    } else {
      signal.onLevels = signal.onLevels && on_levels(block);
      spool(block);
    }
  }
  // flush delivers the samples still held inside the resampler.
  if (resampler) resampler->flush(spool);
  signal.inputFrames = decoder.frames_read();
  signal.length.statedFrames = decoder.format().statedFrames;
  signal.length.framesRead = signal.inputFrames;
  signal.length.openEnded = decoder.format().openEnded;
  signal.samples.rewind();
  return signal;
}
