/*
 * Turns a decoded sound into 8-bit samples. prepare_from checks the options before anything is
 * opened. prepare rejects an input rate outside the supported range and decodes the sound to a
 * mono signal at the output rate. prepare_from_signal then picks the gain, fades and dither,
 * quantizes the signal into a byte spool and gathers the facts reported with it. A SoundError
 * thrown anywhere on that path becomes a Failure.
 */
#include "audio/prepared_sound.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "audio/resampler.h"
#include "audio/sound_decoder.h"
#include "audio/decode_pass.h"
#include "audio/prepare_from_signal.h"
#include "audio/quantize_pass.h"
#include "audio/sample_count.h"
#include "audio/sound_error.h"

namespace {

// Normalizing aims the loudest sample this far from full scale, in steps: as
// far as the dither can push a sample before it would clip. Without dither
// the top level is 127 steps up, and the loudest sample lands there.
constexpr double kNormalizedPeakTpdf = 126.5 / 128.0;
constexpr double kNormalizedPeakPlain = 127.0 / 128.0;

std::string text(const char* format, auto... values) {
  char line[200];
  // snprintf stops at 199 characters, so a longer message is cut short rather than written past
  // the buffer.
  std::snprintf(line, sizeof line, format, values...);
  return line;
}

bool rate_supported(std::uint32_t rate) { return rate >= kMinSoundRate && rate <= kMaxSoundRate; }

// Why the options cannot be used, or "".
std::string options_problem(const SoundOptions& options) {
  if (!rate_supported(options.rate)) {
    return text("output rate %u Hz is outside %u to %u Hz", options.rate, kMinSoundRate,
                kMaxSoundRate);
  }
  // The check is written as a negated <=, so a NaN gain fails it too; the gain is not checked at
  // all when normalizing replaces it.
  if (!options.normalize && !(std::fabs(options.gainDb) <= kMaxGainDb)) {
    // Whole numbers only: no decimal point, whatever the locale.
    const int limit = static_cast<int>(kMaxGainDb);
    return text("gain must be between -%d and +%d dB", limit, limit);
  }
  // The negated >= rejects NaN, and isfinite rejects +infinity.
  if (!(options.fadeMs >= 0) || !std::isfinite(options.fadeMs)) {
    return "fade must be a length of 0 ms or more";
  }
  return "";
}

double normalized_peak(const SoundOptions& options) {
  return options.dither == Dither::Tpdf ? kNormalizedPeakTpdf : kNormalizedPeakPlain;
}

// The gain normalizing needs for `peak`, in dB.
double normalize_wanted_db(const SoundOptions& options, double peak) {
  // Example with TPDF dither: a peak of 0.5 wants 20 log10(0.98828 / 0.5), about +5.9 dB; this
  // wanted value is computed even where linear_gain caps the boost.
  return peak > 0 ? 20.0 * std::log10(normalized_peak(options) / peak) : 0.0;
}

double linear_gain(const SoundOptions& options, double peak) {
  if (!options.normalize) return std::pow(10.0, options.gainDb / 20.0);
  if (peak <= 0) return 1;  // silence stays silence
  // The gain is capped at kMaxNormalizeBoostDb, so a very quiet sound is not raised all the way to
  // the target peak.
  return std::min(normalized_peak(options) / peak, std::pow(10.0, kMaxNormalizeBoostDb / 20.0));
}

PreparedSound prepare(SoundDecoder decoder, const SoundOptions& options) {
  const InputFormat& format = decoder.format();
  if (std::string problem = input_rate_problem(format.rate); !problem.empty()) {
    throw SoundError(problem);
  }
  MonoSignal signal = decode_to_mono(decoder, options.rate);
  return prepare_from_signal(signal, format, options);
}

Result<PreparedSound> prepare_from(const std::function<SoundDecoder()>& open,
                                   const SoundOptions& options) {
  // Options are checked before open runs, so a bad option is reported without opening or decoding
  // the file.
  if (std::string problem = options_problem(options); !problem.empty()) {
    return Failure{std::move(problem)};
  }
  try {
    return prepare(open(), options);
  } catch (const SoundError& error) {
    return Failure{error.what()};
  }
}

}  // namespace

std::string sound_options_problem(const SoundOptions& options) { return options_problem(options); }

std::string no_frames_reason(const DecodedLength& length) {
  const std::string shortfall = length_shortfall(length);
  // When the length is open-ended, or nothing is short, the plain reason is given instead of a
  // shortfall.
  return shortfall.empty() || length.openEnded ? "no audio frames" : shortfall;
}

std::string input_rate_problem(std::uint32_t rate) {
  if (rate_supported(rate)) return "";
  return text("sample rate %u Hz is outside the %u to %u Hz converted", rate, kMinSoundRate,
              kMaxSoundRate);
}

PreparedSound prepare_from_signal(MonoSignal& signal, const InputFormat& format,
                                  const SoundOptions& options) {
  if (signal.inputFrames == 0) throw SoundError(no_frames_reason(signal.length));
  // The fades are laid over these count output samples; a count of 0 leaves nothing to write.
  const std::uint64_t count = resampled_count(signal.inputFrames, format.rate, options.rate);
  if (count == 0) {
    throw SoundError(text("too short: %llu frames at %u Hz make no sample at %u Hz",
                          static_cast<unsigned long long>(signal.inputFrames), format.rate,
                          options.rate));
  }

  Shaping shaping;
  shaping.gain = linear_gain(options, signal.peak);
  shaping.fade = make_edge_fade(options.fadeMs, options.rate, count);
  // A sound already on the 8-bit levels and left at its loudness is kept
  // exactly; only the fades' rounding then differs from plain copying.
  shaping.dither = options.dither == Dither::Tpdf && !(signal.onLevels && shaping.gain == 1.0);
  Spool<std::uint8_t> bytes;
  const QuantizedFacts quantized = quantize_to_bytes(signal.samples, count, shaping, bytes);

  SoundFacts facts;
  facts.inputFrames = signal.inputFrames;
  facts.inputRate = format.rate;
  facts.inputChannels = format.channels;
  facts.formatName = format.name;
  facts.rate = options.rate;
  facts.sampleCount = count;
  // A gain of 1.0 reports 0 dB, and a gain of 2 reports about +6.02 dB.
  facts.gainDb = 20.0 * std::log10(shaping.gain);
  facts.normalized = options.normalize;
  // The wanted gain is kept apart from the applied one, which the boost cap may have lowered.
  if (options.normalize) facts.normalizeWantedDb = normalize_wanted_db(options, signal.peak);
  facts.peak = quantized.peak;
  facts.clipped = quantized.clipped;
  facts.dithered = shaping.dither;
  facts.lengthWarning = length_warning(signal.length);
  return PreparedSound(std::move(facts), std::move(bytes));
}

Result<PreparedSound> prepare_sound(const std::string& path, const SoundOptions& options) {
  // The path is captured by reference; open runs within this call, while path is still alive.
  return prepare_from([&path] { return SoundDecoder::open_path(path); }, options);
}

Result<PreparedSound> prepare_sound_from_memory(std::span<const std::uint8_t> bytes,
                                                const SoundOptions& options) {
  // Only the span is captured, not the bytes themselves, so they must stay valid until this call
  // returns.
  return prepare_from([bytes] { return SoundDecoder::open_memory(bytes); }, options);
}
