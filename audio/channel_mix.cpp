/*
 * Averages each interleaved frame's channels into one mono value, after each sample has been made
 * finite and clamped.
 */
#include "audio/channel_mix.h"

#include <algorithm>
#include <cmath>

namespace {

float sane(float value) {
  if (!std::isfinite(value)) return 0;
  return std::clamp(value, -kMaxMixedMagnitude, kMaxMixedMagnitude);
}

}  // namespace

void mix_to_mono(std::span<const float> interleaved, std::size_t channels, std::span<float> mono) {
  // A trailing partial frame is dropped, and channels must not be 0.
  const std::size_t frames = interleaved.size() / channels;
  if (channels == 1) {
    for (std::size_t i = 0; i < frames; ++i) mono[i] = sane(interleaved[i]);
    return;
  }
  for (std::size_t i = 0; i < frames; ++i) {
    // The sum is kept in double: channels of 1e6 and 1e6 average to 1e6 again.
    double sum = 0;
    for (std::size_t c = 0; c < channels; ++c) sum += sane(interleaved[i * channels + c]);
    mono[i] = static_cast<float>(sum / static_cast<double>(channels));
  }
}
