#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>

#include "audio/sound_options.h"
#include "audio/spool.h"
#include "base/result.h"

// What was read and what was made of it.
struct SoundFacts {
  std::uint64_t inputFrames = 0;  // decoded, per channel
  std::uint32_t inputRate = 0;
  int inputChannels = 0;
  std::string formatName;         // "WAV 16-bit", "FLAC 24-bit", "Ogg Vorbis", "MP3", ...
  std::uint32_t rate = 0;         // of the samples
  std::uint64_t sampleCount = 0;  // inputFrames × rate / inputRate, rounded
  double gainDb = 0;              // applied: the one asked for, or the one normalizing chose
  bool normalized = false;        // normalizing chose gainDb
  double normalizeWantedDb = 0;   // what normalizing needed; above kMaxNormalizeBoostDb,
                                  // gainDb is that limit
  double peak = 0;                // largest magnitude after gain and fade, before rounding and
                                  // clipping; 1.0 is full scale (128 steps from 128)
  std::uint64_t clipped = 0;      // samples that had to be set to 0 or 255
  bool dithered = false;          // false when asked, or when the sound was 8-bit at this rate
                                  // already and is kept as it is
  std::string lengthWarning;      // the file was cut short, damaged or unfinished, and only
                                  // inputFrames could be read (length_warning); "" when whole
};

// The prepared 8-bit unsigned samples, kept in an unnamed temporary file (so
// memory stays flat whatever the length), with the facts about them.
class PreparedSound {
 public:
  PreparedSound(SoundFacts facts, Spool<std::uint8_t> samples)
      : facts_(std::move(facts)), samples_(std::move(samples)) {}

  const SoundFacts& facts() const { return facts_; }
  // The next samples into `out`; fewer than it holds only at the end, 0 there.
  // Throws SoundError (a std::runtime_error) when the temporary file cannot
  // be read.
  std::size_t read(std::span<std::uint8_t> out) { return samples_.read(out); }
  // Back to the first sample.
  void rewind() { samples_.rewind(); }

 private:
  SoundFacts facts_;
  Spool<std::uint8_t> samples_;
};

// Decodes a sound file ("-" reads standard input), mixes its channels to
// their mean, resamples it to options.rate, applies the gain (or normalizes),
// the fades and the dither, and rounds it to 8-bit unsigned samples. Built on
// libsndfile it reads any format that does (WAV of any PCM width or float,
// WAVE_FORMAT_EXTENSIBLE, RF64, AIFF, FLAC, Ogg Vorbis, Opus, ...) and MPEG
// audio through libmpg123 (MP3, MP2, MP1, also inside a WAV). On failure,
// the reason as one line of plain English, such as "not a sound file
// libsndfile can read: ...", "no audio frames" or "cut short: ..." (when not
// even one frame is there). A file cut
// short after some frames is converted as far as it goes, with
// facts().lengthWarning saying so.
Result<PreparedSound> prepare_sound(const std::string& path, const SoundOptions& options);

// The same from a file's bytes in memory.
Result<PreparedSound> prepare_sound_from_memory(std::span<const std::uint8_t> bytes,
                                                const SoundOptions& options);
