#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "audio/decoded_sound.h"
#include "audio/input_format.h"
#include "audio/sound_options.h"
#include "base/result.h"
#include "cli/fit_choice.h"

// The rate at which every candidate is compared with the input: fast enough
// for all of them, so none is judged by a band it cannot hold.
inline constexpr std::uint32_t kFitReferenceRate = 16000;

// Every candidate, each rate with each codec, sized for `frames` at
// `inputRate`, none measured.
std::vector<FitCandidate> size_fit_candidates(std::uint64_t frames, std::uint32_t inputRate,
                                              std::span<const std::uint32_t> rates,
                                              std::span<const SampleCodec> codecs);

// The candidates sized from the length `format` announces, when it
// announces one and no candidate fits in `size` bytes: the answer is then
// known before anything is decoded (a file that holds fewer frames than it
// announces fails to decode). Nothing otherwise.
std::optional<std::vector<FitCandidate>> none_fits_as_announced(
    const InputFormat& format, std::span<const std::uint32_t> rates,
    std::span<const SampleCodec> codecs, std::uint64_t size);

// Every candidate, each rate with each codec, made from the one decoded
// `sound` with `options` (its rate replaced by the candidate's): the array's
// size and, for those that fit in `size` bytes, the SNR of what the chip
// plays against the input. (Coding and measuring is most of the work; a
// candidate too large cannot be chosen, so it is only sized.)
// Both are taken at kFitReferenceRate: the input's mono signal, resampled,
// with the candidate's gain and the fades applied (unrounded), against the
// played samples resampled there. A sound longer than 64 s is judged on
// eight excerpts of 4 s spread over it. Or why the sound cannot be prepared.
Result<std::vector<FitCandidate>> measure_fit_candidates(DecodedSound& sound,
                                                         const SoundOptions& options,
                                                         std::span<const std::uint32_t> rates,
                                                         std::span<const SampleCodec> codecs,
                                                         std::uint64_t size);
