#pragma once

#include <cstdint>

#include "audio/edge_fade.h"
#include "audio/spool.h"

// What the second pass does to each sample.
struct Shaping {
  double gain = 1;  // linear
  EdgeFade fade;
  bool dither = true;
};

struct QuantizedFacts {
  double peak = 0;  // largest magnitude after gain and fade, before rounding
  std::uint64_t clipped = 0;
};

// The second pass: reads `count` samples of `signal` from its start (silence
// past its end), applies the gain and the fade, rounds each to 8 bits and
// spools the bytes to `bytes`. Throws SoundError when a spool fails.
QuantizedFacts quantize_to_bytes(Spool<float>& signal, std::uint64_t count, const Shaping& shaping,
                                 Spool<std::uint8_t>& bytes);
