/*
 * Splits decoding from preparation: open_sound opens the file and checks its rate, decode_opened
 * decodes it to mono at its own rate, and prepare_decoded resamples that kept spool to the
 * requested rate before prepare_from_signal. Each step catches SoundError and returns its message
 * as a Failure. resampled is the shared step, spooling the output and its peak.
 */
#include "audio/decoded_sound.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "audio/resampler.h"
#include "audio/sound_decoder.h"
#include "audio/prepare_from_signal.h"
#include "audio/sound_error.h"

namespace {

constexpr std::size_t kBlock = std::size_t{64} * 1024;

MonoSignal resampled(Spool<float>& samples, std::uint32_t inRate, std::uint32_t outRate) {
  MonoSignal out;
  const FloatBlockSink spool = [&out](std::span<const float> block) {
    for (const float x : block) out.peak = std::max(out.peak, std::fabs(x));
    out.samples.write(block);
  };
  std::unique_ptr<Resampler> resampler;
  // Only a copy keeps the 8-bit levels; any resampling leaves them.
  if (inRate != outRate) resampler = std::make_unique<Resampler>(inRate, outRate);
  // The levels are kept only by a plain copy.
  out.onLevels = !resampler;
  std::vector<float> block(kBlock);
  // Rewinding lets the same decoded spool be resampled again for each rate tried.
  samples.rewind();
  while (const std::size_t n = samples.read(block)) {
    const std::span<const float> got(block.data(), n);
    if (resampler) {
      resampler->process(got, spool);
    } else {
      spool(got);
    }
  }
  if (resampler) resampler->flush(spool);
  out.samples.rewind();
  return out;
}

}  // namespace

Result<SoundDecoder> open_sound(const std::string& path) {
  try {
    SoundDecoder opened = SoundDecoder::open_path(path);
    const std::uint32_t rate = opened.format().rate;
    // A rate outside those converted is refused before any decoding.
    if (std::string problem = input_rate_problem(rate); !problem.empty()) {
      return Failure{std::move(problem)};
    }
    return opened;
  } catch (const SoundError& error) {
    return Failure{error.what()};
  }
}

Result<DecodedSound> decode_opened(SoundDecoder& decoder) {
  try {
    MonoSignal signal = decode_to_mono(decoder, decoder.format().rate);
    // A sound with no frames at all fails, with the reason drawn from its length record.
    if (signal.inputFrames == 0) return Failure{no_frames_reason(signal.length)};
    return DecodedSound{decoder.format(), std::move(signal)};
  } catch (const SoundError& error) {
    return Failure{error.what()};
  }
}

Result<DecodedSound> decode_sound(const std::string& path) {
  Result<SoundDecoder> opened = open_sound(path);
  if (!opened) return opened.failure();
  return decode_opened(*opened);
}

Result<MonoSignal> resample_signal(Spool<float>& samples, std::uint32_t inRate,
                                   std::uint32_t outRate) {
  try {
    return resampled(samples, inRate, outRate);
  } catch (const SoundError& error) {
    return Failure{error.what()};
  }
}

Result<PreparedSound> prepare_decoded(DecodedSound& sound, const SoundOptions& options) {
  // Options are checked before the spool is touched, so a bad option leaves it unread.
  if (std::string problem = sound_options_problem(options); !problem.empty()) {
    return Failure{std::move(problem)};
  }
  try {
    MonoSignal signal = resampled(sound.signal.samples, sound.format.rate, options.rate);
    // resampled fills only samples, peak and onLevels, so the frame count and length are taken
    // from the decoded signal. onLevels stays true only if both the decode and this step kept the
    // levels.
    signal.inputFrames = sound.signal.inputFrames;
    signal.length = sound.signal.length;
    signal.onLevels = signal.onLevels && sound.signal.onLevels;
    return prepare_from_signal(signal, sound.format, options);
  } catch (const SoundError& error) {
    return Failure{error.what()};
  }
}
