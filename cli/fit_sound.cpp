/*
 * Sizes every pairing of the given rates and codecs from a frame count, and measures only the
 * candidates that fit the byte budget. Measuring one prepares the decoded sound at the candidate's
 * rate, codes it, and compares what the chip would play with a single reference resampled to
 * kFitReferenceRate. A long sound is measured on its excerpts, which are copied from its spool in
 * one pass, but the sizes stay those of the whole sound. measure_fit_candidates turns a thrown
 * SoundError into a Failure. none_fits_as_announced settles a hopeless fit from the stated length
 * before anything is decoded.
 */
#include "cli/fit_sound.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "adpcm/adpcm_search_encoder.h"
#include "audio/played_snr.h"
#include "audio/sample_count.h"
#include "audio/sound_error.h"

namespace {

// A long sound is judged on excerpts spread evenly over it, 32 s in all:
// enough to rank the candidates, while coding and measuring all of a long
// sound at every rate would be most of the run. The sizes are always the
// whole sound's.
constexpr std::uint64_t kExcerptSeconds = 4;
// Excerpts start when the sound is longer than 2 × 8 × 4 s = 64 s. For example, at 8000 Hz a
// window is 32000 samples and the threshold is 512000 samples. The factor 2 keeps consecutive
// starts more than a window apart.
constexpr std::uint64_t kExcerpts = 8;

bool worth_excerpts(const DecodedSound& sound) {
  const std::uint64_t window = kExcerptSeconds * sound.format.rate;
  return sound.signal.samples.count() > 2 * kExcerpts * window;
}

// The excerpts, one after the other, as a sound of their own. They do not
// overlap (worth_excerpts leaves room), so one pass over the spool finds them.
DecodedSound excerpts_of(DecodedSound& sound) {
  // The spool's count is the real number of decoded frames. That is the span the excerpts are
  // spread over.
  const std::uint64_t frames = sound.signal.samples.count();
  const std::uint64_t window = kExcerptSeconds * sound.format.rate;
  DecodedSound excerpt{sound.format, MonoSignal{}};
  excerpt.signal.onLevels = sound.signal.onLevels;
  std::vector<float> block(16384);
  // The spool may stand anywhere, so reading begins from its start. It is left at its end
  // afterwards.
  sound.signal.samples.rewind();
  std::uint64_t position = 0;  // of block[0]
  while (const std::size_t n = sound.signal.samples.read(block)) {
    for (std::uint64_t k = 0; k < kExcerpts; ++k) {
      // Excerpt k starts at (frames − window)·k/7. The first starts at 0 and the last ends exactly
      // at frames. For example, with frames 640000 and window 32000, excerpt 1 starts at 86857.
      const std::uint64_t start = (frames - window) * k / (kExcerpts - 1);
      // This is the overlap of the block [position, position+n) with the excerpt [start,
      // start+window). An excerpt split across blocks is written in two parts. Because the
      // excerpts are in order and disjoint, they come out contiguous and in time order.
      const std::uint64_t from = std::max(position, start);
      const std::uint64_t to = std::min<std::uint64_t>(position + n, start + window);
      if (from < to) {
        excerpt.signal.samples.write(
            std::span<const float>(block.data() + (from - position), to - from));
      }
    }
    position += n;
  }
  // The excerpt counts as an input of its own length. Its spool is rewound so that preparing it
  // reads from the start.
  excerpt.signal.inputFrames = excerpt.signal.samples.count();
  excerpt.signal.samples.rewind();
  return excerpt;
}

// Holds the whole prepared array in memory, once per rate. A short read throws, and
// measure_fit_candidates turns that into a Failure.
std::vector<std::uint8_t> read_samples(PreparedSound& sound) {
  std::vector<std::uint8_t> samples(sound.facts().sampleCount);
  sound.rewind();
  if (sound.read(samples) != samples.size()) throw SoundError("the prepared samples ran short");
  return samples;
}

}  // namespace

// Candidates are rate-major: the one for rates[r] and codecs[c] sits at r·codecs.size()+c.
// measure_candidates relies on this layout to take each rate's slice. Raw costs one byte per
// resampled sample, while ADPCM costs packed_size of the count.
std::vector<FitCandidate> size_fit_candidates(std::uint64_t frames, std::uint32_t inputRate,
                                              std::span<const std::uint32_t> rates,
                                              std::span<const SampleCodec> codecs) {
  std::vector<FitCandidate> candidates;
  for (const std::uint32_t rate : rates) {
    const std::uint64_t count = resampled_count(frames, inputRate, rate);
    for (const SampleCodec codec : codecs) {
      const std::uint64_t bytes = codec == SampleCodec::Raw ? count : packed_size(count);
      candidates.push_back({rate, codec, bytes, std::nullopt});
    }
  }
  return candidates;
}

std::optional<std::vector<FitCandidate>> none_fits_as_announced(
    const InputFormat& format, std::span<const std::uint32_t> rates,
    std::span<const SampleCodec> codecs, std::uint64_t size) {
  // A negative stated length means the format announces none. In that case only decoding can tell.
  if (format.statedFrames < 0) return std::nullopt;
  std::vector<FitCandidate> candidates = size_fit_candidates(
      static_cast<std::uint64_t>(format.statedFrames), format.rate, rates, codecs);
  for (const FitCandidate& candidate : candidates) {
    // If even one candidate fits, the sound has to be decoded and measured. There is then no early
    // answer.
    if (candidate.bytes <= size) return std::nullopt;
  }
  return candidates;
}

namespace {

// Throws SoundError when a spool fails.
Result<std::vector<FitCandidate>> measure_candidates(DecodedSound& sound,
                                                     const SoundOptions& options,
                                                     std::span<const std::uint32_t> rates,
                                                     std::span<const SampleCodec> codecs,
                                                     std::uint64_t size) {
  // The sizes come from the whole sound's inputFrames before any excerpt replaces it. The fit is
  // therefore judged on the real array.
  std::vector<FitCandidate> candidates =
      size_fit_candidates(sound.signal.inputFrames, sound.format.rate, rates, codecs);
  std::optional<DecodedSound> excerpt;
  if (worth_excerpts(sound)) excerpt = excerpts_of(sound);
  DecodedSound& judged = excerpt ? *excerpt : sound;
  // The reference is resampled lazily and at most once, and is shared by every rate. It is never
  // made when nothing fits.
  std::optional<MonoSignal> reference;
  for (std::size_t r = 0; r < rates.size(); ++r) {
    const std::uint32_t rate = rates[r];
    const std::span<FitCandidate> atRate =
        std::span(candidates).subspan(r * codecs.size(), codecs.size());
    const bool anyFits = std::any_of(atRate.begin(), atRate.end(),
                                     [size](const FitCandidate& c) { return c.bytes <= size; });
    // A rate with no fitting codec is skipped without preparing, coding or resampling anything.
    if (!anyFits) continue;
    if (!reference) {
      Result<MonoSignal> resampled =
          resample_signal(judged.signal.samples, judged.format.rate, kFitReferenceRate);
      if (!resampled) return resampled.failure();
      reference = std::move(*resampled);
    }
    SoundOptions at = options;
    at.rate = rate;
    Result<PreparedSound> samples = prepare_decoded(judged, at);
    if (!samples) return samples.failure();
    // Converts the prepared gain from dB to an amplitude factor. For example, −6 dB gives
    // 10^(−0.3) ≈ 0.501. The reference is scaled by this factor so the gain itself does not count
    // as error.
    const double gain = std::pow(10.0, samples->facts().gainDb / 20.0);
    // These bytes are read once per rate and shared by that rate's raw and ADPCM candidates.
    const std::vector<std::uint8_t> bytes = read_samples(*samples);
    for (FitCandidate& candidate : atRate) {
      if (candidate.bytes > size) continue;
      std::optional<AdpcmCoding> coding;
      // An ADPCM candidate is judged on the decoder's output from its codes, not on the samples
      // before coding.
      if (candidate.codec == SampleCodec::Adpcm) coding = encode_for_firmware(bytes);
      const Result<double> snr =
          played_snr(coding ? coding->decoded : bytes, rate, reference->samples, kFitReferenceRate,
                     gain, options.fadeMs);
      if (!snr) return snr.failure();
      candidate.snrDb = *snr;
    }
  }
  return candidates;
}

}  // namespace

Result<std::vector<FitCandidate>> measure_fit_candidates(DecodedSound& sound,
                                                         const SoundOptions& options,
                                                         std::span<const std::uint32_t> rates,
                                                         std::span<const SampleCodec> codecs,
                                                         std::uint64_t size) {
  // A failing spool throws SoundError out of the helpers. This is where the throw becomes a
  // Failure that carries its message.
  try {
    return measure_candidates(sound, options, rates, codecs, size);
  } catch (const SoundError& error) {
    return Failure{error.what()};
  }
}
