#pragma once

#include <cstddef>
#include <span>

// Loudest magnitude a mixed sample keeps (120 dB over full scale): a float
// file may hold anything, and the filters after the mix must not overflow.
inline constexpr float kMaxMixedMagnitude = 1e6f;

// Writes the mean of each frame's channels to `mono` (one value a frame, as
// many as `interleaved` holds whole frames). A value that is not a number or
// infinite counts as silence.
void mix_to_mono(std::span<const float> interleaved, std::size_t channels, std::span<float> mono);
