/*
 * Builds the text reported for a converted sound. This covers its summary line, the notes for a
 * clamped or drastic normalization and for a flash array too large for avr-gcc, and the warning
 * for a truncated input.
 */
#include "cli/sound_summary.h"

#include <cmath>
#include <cstdio>

#include "cheader/far_pieces.h"
#include "cheader/sound_header.h"
#include "textout/diagnostics.h"

std::string sound_summary(const SoundFacts& facts, SampleCodec codec, std::uint64_t arrayBytes) {
  // For example, 11520 samples at 8000 Hz give 1.440 s.
  const double seconds = static_cast<double>(facts.sampleCount) / facts.rate;
  // A peak of 0.5 gives −6.0 dBFS. A silent sound has no finite level and is shown as −inf.
  const double peakDb = facts.peak > 0 ? 20 * std::log10(facts.peak) : -INFINITY;
  char gain[40] = "";
  // The gain is shown whenever normalizing chose one, even if it is 0 dB, and otherwise only when
  // it is not zero.
  if (facts.normalized || facts.gainDb != 0) {
    std::snprintf(gain, sizeof gain, "gain %+.1f dB, ", facts.gainDb);
  }
  char numbers[240];
  std::snprintf(numbers, sizeof numbers,
                "%llu samples at %u Hz, %.3f s, %speak %.1f dBFS, %llu clipped, %s %llu bytes",
                static_cast<unsigned long long>(facts.sampleCount), facts.rate, seconds, gain,
                peakDb, static_cast<unsigned long long>(facts.clipped),
                std::string(codec_name(codec)).c_str(),
                static_cast<unsigned long long>(arrayBytes));
  return numbers;
}

std::string gain_note(const SoundFacts& facts) {
  if (!facts.normalized) return "";
  char note[240] = "";
  // If the wanted boost exceeds kMaxNormalizeBoostDb, the note reports both the wanted boost and
  // the smaller boost that was applied.
  if (facts.normalizeWantedDb > kMaxNormalizeBoostDb) {
    std::snprintf(note, sizeof note,
                  "note: --normalize would need %+.1f dB, the sound is nearly silent: it was made "
                  "%.0f dB louder only (--gain goes further)",
                  facts.normalizeWantedDb, kMaxNormalizeBoostDb);
  } else if (facts.normalizeWantedDb < -kMaxNormalizeBoostDb) {
    std::snprintf(note, sizeof note,
                  "note: --normalize took %+.1f dB: its loudest sample is far over full scale, "
                  "and the rest may now be silent (--gain sets the gain instead)",
                  facts.normalizeWantedDb);
  }
  return note;
}

std::string large_array_note(ArrayStyle style, std::uint64_t bytes) {
  // Only the Flash style warns, and only above kLargestNearArray bytes.
  if (style != ArrayStyle::Flash || bytes <= kLargestNearArray) return "";
  // Written all the same: compilers with the `flash` keyword take it.
  return "note: " + std::to_string(bytes) +
         " bytes in one flash array, more than the 32767 avr-gcc takes; "
         "--style avr-gcc writes them in far pieces";
}

void report_length_warning(const std::string& input, const SoundFacts& facts) {
  if (!facts.lengthWarning.empty()) {
    report_reason("wavtoh: " + input, "warning: " + facts.lengthWarning);
  }
}
