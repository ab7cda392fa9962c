/*
 * Scores 8-bit played samples against a float reference. measured_snr converts the bytes to floats
 * in blocks and resamples them to the reference's rate when the two rates differ. It compares each
 * block with the reference as it reads it, summing the reference's energy and the squared
 * difference. played_snr turns a SoundError from that path into a Failure.
 */
#include "audio/played_snr.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "audio/resampler.h"
#include "audio/sound_decoder.h"
#include "audio/edge_fade.h"
#include "audio/sound_error.h"

namespace {

constexpr std::size_t kBlock = std::size_t{16} * 1024;

// SNR in dB; a sound played exactly counts as infinitely good, and silence
// played as anything else as infinitely bad.
double snr_db(double signal, double error) {
  // The error check comes first, so silence played as silence scores +infinity, not -infinity.
  if (error == 0) return std::numeric_limits<double>::infinity();
  if (signal == 0) return -std::numeric_limits<double>::infinity();
  // Example: a signal energy of 1 over an error energy of 0.01 gives 10 log10(100) = 20 dB.
  return 10 * std::log10(signal / error);
}

double measured_snr(std::span<const std::uint8_t> played, std::uint32_t rate,
                    Spool<float>& reference, std::uint32_t referenceRate, double gain,
                    double fadeMs) {
  const EdgeFade fade = make_edge_fade(fadeMs, referenceRate, reference.count());
  reference.rewind();
  double signal = 0;
  double error = 0;
  // Counts reference samples across all blocks, so each sample gets the fade gain for its place in
  // the whole sound.
  std::uint64_t index = 0;
  std::vector<float> wanted(kBlock);
  const auto compare = [&](std::span<const float> heard) {
    for (std::size_t done = 0; done < heard.size();) {
      const std::size_t want = std::min(heard.size() - done, wanted.size());
      const std::size_t got = reference.read(std::span<float>(wanted.data(), want));
      if (got == 0) return;  // the two lengths may differ by a sample
      for (std::size_t i = 0; i < got; ++i, ++index) {
        const double r = wanted[i] * gain * edge_fade_gain(fade, index);
        const double d = r - heard[done + i];
        signal += r * r;
        error += d * d;
      }
      done += got;
    }
  };
  std::vector<float> block;
  const auto feed = [&](auto&& sink) {
    for (std::size_t start = 0; start < played.size(); start += kBlock) {
      const std::size_t n = std::min(kBlock, played.size() - start);
      block.resize(n);
      // 128 is silence: byte 0 becomes -1.0, and byte 255 becomes 127/128.
      for (std::size_t i = 0; i < n; ++i) block[i] = (played[start + i] - 128.0f) / 128.0f;
      sink(std::span<const float>(block));
    }
  };
  if (rate == referenceRate) {
    feed(compare);
  } else {
    Resampler resampler(rate, referenceRate);
    const FloatBlockSink sink = compare;
    feed([&](std::span<const float> in) { resampler.process(in, sink); });
    // Without the flush, the samples still held inside the resampler would never be compared.
    resampler.flush(sink);
  }
  return snr_db(signal, error);
}

}  // namespace

Result<double> played_snr(std::span<const std::uint8_t> played, std::uint32_t rate,
                          Spool<float>& reference, std::uint32_t referenceRate, double gain,
                          double fadeMs) {
  try {
    return measured_snr(played, rate, reference, referenceRate, gain, fadeMs);
  } catch (const SoundError& error) {
    return Failure{error.what()};
  }
}
