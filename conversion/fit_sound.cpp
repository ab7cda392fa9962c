#include "conversion/fit_sound.h"

#include <cmath>

#include "adpcm/adpcm_search_encoder.h"
#include "audio/played_snr.h"
#include "audio/sound_error.h"

namespace {

std::vector<std::uint8_t> read_samples(PreparedSound& sound) {
  std::vector<std::uint8_t> samples(sound.facts().sampleCount);
  sound.rewind();
  if (sound.read(samples) != samples.size()) throw SoundError("the prepared samples ran short");
  return samples;
}

}  // namespace

std::variant<std::vector<FitCandidate>, std::string> measure_fit_candidates(
    DecodedSound& sound, const SoundOptions& options, std::span<const std::uint32_t> rates,
    std::span<const SampleCodec> codecs) {
  std::vector<FitCandidate> candidates;
  try {
    MonoSignal reference =
        resample_signal(sound.signal.samples, sound.format.rate, kFitReferenceRate);
    for (const std::uint32_t rate : rates) {
      SoundOptions at = options;
      at.rate = rate;
      std::variant<PreparedSound, std::string> prepared = prepare_decoded(sound, at);
      if (auto* reason = std::get_if<std::string>(&prepared)) return std::move(*reason);
      PreparedSound& samples = std::get<PreparedSound>(prepared);
      const double gain = std::pow(10.0, samples.facts().gainDb / 20.0);
      const std::vector<std::uint8_t> bytes = read_samples(samples);
      for (const SampleCodec codec : codecs) {
        FitCandidate candidate{rate, codec, bytes.size(), 0};
        if (codec == SampleCodec::Raw) {
          candidate.snrDb =
              played_snr(bytes, rate, reference.samples, kFitReferenceRate, gain, options.fadeMs);
        } else {
          const AdpcmCoding coding = encode_for_firmware(bytes);
          candidate.bytes = coding.packed.size();
          candidate.snrDb = played_snr(coding.decoded, rate, reference.samples, kFitReferenceRate,
                                       gain, options.fadeMs);
        }
        candidates.push_back(candidate);
      }
    }
  } catch (const SoundError& error) {
    return std::string(error.what());
  }
  return candidates;
}
