#pragma once

#include <cstdint>

// Raised-cosine fades from the resting level at the start of a sound and back
// to it at the end, so that playback neither starts nor stops with a step.
// The first and last samples get a gain of exactly 0.
struct EdgeFade {
  std::uint64_t total = 0;   // samples in the sound
  std::uint64_t length = 0;  // samples in each fade, at most half the sound (or its one sample)
};

// The fade of `ms` milliseconds at `rate` for a sound of `total` samples.
EdgeFade make_edge_fade(double ms, std::uint32_t rate, std::uint64_t total);

// The gain, 0 to 1, of sample `index`.
double edge_fade_gain(const EdgeFade& fade, std::uint64_t index);
