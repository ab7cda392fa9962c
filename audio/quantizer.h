#pragma once

#include <cstdint>
#include <span>
#include <vector>

// Turns samples (full scale ±1.0, 128 steps each way) into unsigned 8-bit
// values around the resting level 128, rounding to the nearest step, with
// optional triangular (TPDF) dither of ±1 step: the rounding error then is
// noise independent of the signal instead of distortion that follows it. The
// dither comes from a fixed-seed generator, so every run gives the same bytes.
//
// Silence is not dithered: a run of at least kSilentRun samples below
// kSilentLevel, and a silent stretch that touches either end of the sound
// (where the player rests at 128), is written as exactly 128, so quiet parts
// stay quiet on the speaker. Silent samples are held back until the run is
// known to be long enough; finish() writes what is held at the end.
class Quantizer {
 public:
  static constexpr double kSilentLevel = 1.0 / (1 << 20);  // -120 dB
  static constexpr std::uint64_t kSilentRun = 16;

  explicit Quantizer(bool dither);

  // Appends the 8-bit values for `samples` to `out` (those of trailing silent
  // samples may follow later).
  void add(std::span<const double> samples, std::vector<std::uint8_t>& out);
  // The end of the sound.
  void finish(std::vector<std::uint8_t>& out);

  // Samples that rounded beyond 0 or 255 and were set to those.
  std::uint64_t clipped() const { return clipped_; }

 private:
  std::uint8_t quantize(double sample);
  double next_dither();

  bool dither_;
  std::uint64_t state_;  // the generator's
  bool resting_ = true;  // in silence that may stay exactly 128
  std::uint64_t heldSilent_ = 0;
  std::uint64_t clipped_ = 0;
};
