/*
 * Supports --fit: it lists the rates worth trying for an input, picks among measured
 * rate-and-codec candidates the one that fits a byte budget with the best SNR, and prints every
 * candidate as a table with the choice marked.
 */
#include "cli/fit_choice.h"

#include <cmath>
#include <cstdio>

// Only listed rates at or below the input's rate are kept, since none of them needs upsampling.
// When every listed rate is above the input's rate, the first one is kept so that there is still
// something to try.
std::vector<std::uint32_t> fit_rates(std::uint32_t inputRate) {
  std::vector<std::uint32_t> rates;
  for (const std::uint32_t rate : kFitRates) {
    if (rate <= inputRate) rates.push_back(rate);
  }
  if (rates.empty()) rates.push_back(kFitRates[0]);
  return rates;
}

// Skips candidates over `size` or without an SNR. Among the rest, the higher SNR wins, then the
// fewer bytes, then the earlier index. For example, with 1000 bytes allowed, 900 bytes at 30 dB
// loses to 700 bytes at 30 dB. When nothing fits, the result is empty.
std::optional<std::size_t> choose_fit(std::span<const FitCandidate> candidates,
                                      std::uint64_t size) {
  std::optional<std::size_t> best;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const FitCandidate& c = candidates[i];
    if (c.bytes > size || !c.snrDb) continue;
    if (!best) {
      best = i;
      continue;
    }
    const FitCandidate& b = candidates[*best];
    if (*c.snrDb > *b.snrDb || (*c.snrDb == *b.snrDb && c.bytes < b.bytes)) best = i;
  }
  return best;
}

// The strict comparison keeps the earliest of equally small candidates.
std::size_t smallest_candidate(std::span<const FitCandidate> candidates) {
  std::size_t smallest = 0;
  for (std::size_t i = 1; i < candidates.size(); ++i) {
    if (candidates[i].bytes < candidates[smallest].bytes) smallest = i;
  }
  return smallest;
}

std::string fit_table(std::span<const FitCandidate> candidates, std::uint64_t size,
                      std::optional<std::size_t> chosen) {
  char line[160];
  // Every row, the heading included, ends in CR LF.
  std::snprintf(line, sizeof line, "%6s  %-5s  %10s  %7s  %s\r\n", "rate", "codec", "bytes",
                "SNR dB", "fits");
  std::string table = line;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const FitCandidate& c = candidates[i];
    // snprintf prints infinities as "inf": a silent sound coded exactly.
    char snr[32] = "-";
    if (c.snrDb) std::snprintf(snr, sizeof snr, "%.2f", *c.snrDb);
    std::snprintf(line, sizeof line, "%6u  %-5s  %10llu  %7s  %s%s\r\n", c.rate,
                  std::string(codec_name(c.codec)).c_str(),
                  static_cast<unsigned long long>(c.bytes), snr, c.bytes <= size ? "yes" : "no",
                  chosen && *chosen == i ? "  <- chosen" : "");
    table += line;
  }
  return table;
}
