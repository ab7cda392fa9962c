#pragma once

#include <cstdint>
#include <span>

#include "audio/spool.h"
#include "base/result.h"

// How close 8-bit samples as the chip plays them come to the sound they were
// made from, for comparing ways of storing it (wavtoh --fit).
//
// `played` (unsigned samples at `rate`, 128 the rest) is resampled to
// `referenceRate` and compared with `reference` (floats there, full scale
// 1.0, rewound first), which gets `gain` and the fades of `fadeMs` first, as
// the samples did. Returns 10 log10 of the reference's energy over the
// difference's, over the samples both have (the lengths may differ by one):
// +infinity when they agree exactly, -infinity for silence played as sound.
// Or why the spool or the resampler failed.
Result<double> played_snr(std::span<const std::uint8_t> played, std::uint32_t rate,
                          Spool<float>& reference, std::uint32_t referenceRate, double gain,
                          double fadeMs);
