/*
 * Measures which rate and codec pairs fit in `size` bytes and how well each would sound. For each
 * rate, every codec gets a candidate with its array size. Only when at least one of them fits is
 * the sound prepared at that rate and read whole into memory. Each fitting candidate's played
 * samples, the raw bytes or the ADPCM decoder's output, are then scored against one reference
 * signal at kFitReferenceRate, which is built on first need and kept. Candidates that do not fit
 * keep no SNR. A preparation failure or a SoundError ends the whole measurement with its reason
 * instead of a partial list.
 */
#include "conversion/fit_sound.h"

#include <cmath>
#include <optional>

#include "adpcm/adpcm_search_encoder.h"
#include "audio/played_snr.h"
#include "audio/sample_count.h"
#include "audio/sound_error.h"

namespace {

// Rewinds first so the whole sound is read however far it was read before; a short read throws,
// and measure_fit_candidates turns that into its error string.
std::vector<std::uint8_t> read_samples(PreparedSound& sound) {
  std::vector<std::uint8_t> samples(sound.facts().sampleCount);
  sound.rewind();
  if (sound.read(samples) != samples.size()) throw SoundError("the prepared samples ran short");
  return samples;
}

}  // namespace

std::variant<std::vector<FitCandidate>, std::string> measure_fit_candidates(
    DecodedSound& sound, const SoundOptions& options, std::span<const std::uint32_t> rates,
    std::span<const SampleCodec> codecs, std::uint64_t size) {
  std::vector<FitCandidate> candidates;
  try {
    std::optional<MonoSignal> reference;
    for (const std::uint32_t rate : rates) {
      const std::uint64_t count =
          resampled_count(sound.signal.inputFrames, sound.format.rate, rate);
      bool anyFits = false;
      for (const SampleCodec codec : codecs) {
        // Raw holds one byte a sample; ADPCM packs two codes a byte, as packed_size counts.
        const std::uint64_t bytes = codec == SampleCodec::Raw ? count : packed_size(count);
        candidates.push_back({rate, codec, bytes, std::nullopt});
        anyFits = anyFits || bytes <= size;
      }
      // Nothing fits at this rate: its candidates stay without an SNR and the costly preparation
      // is skipped.
      if (!anyFits) continue;
      if (!reference) {
        reference = resample_signal(sound.signal.samples, sound.format.rate, kFitReferenceRate);
      }
      SoundOptions at = options;
      at.rate = rate;
      std::variant<PreparedSound, std::string> prepared = prepare_decoded(sound, at);
      if (auto* reason = std::get_if<std::string>(&prepared)) return std::move(*reason);
      PreparedSound& samples = std::get<PreparedSound>(prepared);
      // The prepared gain from dB to an amplitude factor: -6 dB gives 10^(-0.3), about 0.501.
      const double gain = std::pow(10.0, samples.facts().gainDb / 20.0);
      const std::vector<std::uint8_t> bytes = read_samples(samples);
      // The last codecs.size() entries are this rate's, pushed by the loop above.
      for (std::size_t k = candidates.size() - codecs.size(); k < candidates.size(); ++k) {
        FitCandidate& candidate = candidates[k];
        if (candidate.bytes > size) continue;
        if (candidate.codec == SampleCodec::Raw) {
          candidate.snrDb =
              played_snr(bytes, rate, reference->samples, kFitReferenceRate, gain, options.fadeMs);
        } else {
          const AdpcmCoding coding = encode_for_firmware(bytes);
          candidate.snrDb = played_snr(coding.decoded, rate, reference->samples, kFitReferenceRate,
                                       gain, options.fadeMs);
        }
      }
    }
  } catch (const SoundError& error) {
    return std::string(error.what());
  }
  return candidates;
}
