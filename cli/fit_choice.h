#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cheader/sound_header.h"

// wavtoh --fit: which rate and codec make the sound's array fit in a given
// number of bytes with the best quality.

// The rates tried, in Hz, slowest first.
inline constexpr std::uint32_t kFitRates[] = {4000, 5000, 6000, 8000, 11025, 12000, 16000};

// One way of writing the sound, with what it costs and how it sounds.
struct FitCandidate {
  std::uint32_t rate = 0;
  SampleCodec codec = SampleCodec::Raw;
  std::uint64_t bytes = 0;      // the array's size
  std::optional<double> snrDb;  // of what the chip plays against the input; only
                                // measured for a candidate that fits
};

// The rates worth trying for an input at `inputRate`: none above it, since
// they would only spend flash on nothing; the slowest alone for an input
// slower than every rate.
std::vector<std::uint32_t> fit_rates(std::uint32_t inputRate);

// The candidate with the best SNR among those of at most `size` bytes (all
// measured), the smaller on a tie; nothing when none fits.
std::optional<std::size_t> choose_fit(std::span<const FitCandidate> candidates, std::uint64_t size);

// The smallest candidate (the first of them on a tie); candidates not empty.
std::size_t smallest_candidate(std::span<const FitCandidate> candidates);

// The table people read to see the trade-off: a line a candidate (rate,
// codec, bytes, SNR or "-" when not measured, whether it fits), the chosen
// one marked. Lines end in
// CR LF, as the tool's other lines on standard output.
std::string fit_table(std::span<const FitCandidate> candidates, std::uint64_t size,
                      std::optional<std::size_t> chosen);
