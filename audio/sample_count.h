#pragma once

#include <cstdint>

// Samples at `outRate` for `frames` at `inRate`: frames × outRate / inRate,
// rounded to the nearest (halves up), without overflow for any frame count.
inline std::uint64_t resampled_count(std::uint64_t frames, std::uint32_t inRate,
                                     std::uint32_t outRate) {
  const std::uint64_t whole = frames / inRate;
  const std::uint64_t rest = frames % inRate;  // rest × outRate < 2^64
  return whole * outRate + (rest * outRate + inRate / 2) / inRate;
}
