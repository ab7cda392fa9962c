/*
 * Turns a converted sound's facts into the one line printed after its name, and puts the length
 * warning its facts carry on standard error.
 */
#include "apps/wavtoh/sound_summary.h"

#include <cmath>
#include <cstdio>

#include "conversion/sound_header.h"
#include "textout/diagnostics.h"

std::string sound_summary(const SoundFacts& facts, SampleCodec codec, std::uint64_t arrayBytes) {
  const double seconds = static_cast<double>(facts.sampleCount) / facts.rate;
  // A peak of 0.5 of full scale gives 20·log10(0.5) = -6.0 dBFS; a silent sound prints -inf.
  const double peakDb = facts.peak > 0 ? 20 * std::log10(facts.peak) : -INFINITY;
  char numbers[200];
  std::snprintf(numbers, sizeof numbers,
                "%llu samples at %u Hz, %.3f s, peak %.1f dBFS, %llu clipped, %s %llu bytes",
                static_cast<unsigned long long>(facts.sampleCount), facts.rate, seconds, peakDb,
                static_cast<unsigned long long>(facts.clipped),
                std::string(codec_name(codec)).c_str(),
                static_cast<unsigned long long>(arrayBytes));
  return numbers;
}

void report_length_warning(const std::string& input, const SoundFacts& facts) {
  // An empty warning means the input was whole, so nothing is printed.
  if (!facts.lengthWarning.empty()) {
    report_reason("wavtoh: " + input, "warning: " + facts.lengthWarning);
  }
}
