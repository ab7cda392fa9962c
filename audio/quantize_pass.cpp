/*
 * Reads the float signal block by block, scales each sample by the gain and the edge fade, tracks
 * the peak and feeds the results to the quantizer, whose bytes are spooled out. The quantizer may
 * hold back silent samples, so finish() must follow the last block. Both spools are rewound first
 * or last, so each is read from its start.
 */
#include "audio/quantize_pass.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "audio/quantizer.h"

namespace {

constexpr std::size_t kBlock = std::size_t{16} * 1024;

}  // namespace

QuantizedFacts quantize_to_bytes(Spool<float>& signal, std::uint64_t count, const Shaping& shaping,
                                 Spool<std::uint8_t>& bytes) {
  std::vector<float> in(kBlock);
  std::vector<double> shaped;
  std::vector<std::uint8_t> out;
  shaped.reserve(kBlock);
  // One block's bytes plus up to kSilentRun held silent samples released with them.
  out.reserve(kBlock + Quantizer::kSilentRun);
  Quantizer quantizer(shaping.dither);
  QuantizedFacts facts;

  signal.rewind();
  for (std::uint64_t index = 0; index < count;) {
    const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, count - index));
    const std::size_t got = signal.read(std::span<float>(in.data(), wanted));
    // A signal shorter than count is padded with silence: with count 20000 and 18000 samples, the
    // last 2000 read as zero.
    std::fill(in.begin() + static_cast<std::ptrdiff_t>(got),
              in.begin() + static_cast<std::ptrdiff_t>(wanted), 0.0f);
    shaped.clear();
    for (std::size_t i = 0; i < wanted; ++i, ++index) {
      // index runs across blocks, so the fade is placed by the sample's position in the whole
      // sound.
      const double sample = in[i] * shaping.gain * edge_fade_gain(shaping.fade, index);
      facts.peak = std::max(facts.peak, std::fabs(sample));
      shaped.push_back(sample);
    }
    out.clear();
    quantizer.add(shaped, out);
    bytes.write(std::span<const std::uint8_t>(out));
  }
  out.clear();
  // Writes any silent samples still held, as exactly 128.
  quantizer.finish(out);
  bytes.write(std::span<const std::uint8_t>(out));
  bytes.rewind();
  facts.clipped = quantizer.clipped();
  return facts;
}
