#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/result.h"
#include "sim/avr_simulation.h"

// What a recorded PWM pin plays, as a sound of 8-bit samples: the duty
// cycle the pin holds at the middle of each sample period, from the first
// value the sample clock's interrupt writes to its last. Where the clock
// keeps one period this is every value written, sample for sample; where it
// changes (a bank of sounds at several rates), each value is held as long
// as it played.

struct PinSound {
  std::vector<std::uint8_t> samples;
  std::uint32_t rate;         // samples a second, as a WAV file states it
  double playedRate;          // the rate the chip keeps: F_CPU / its clock's period
  std::uint32_t clockPeriod;  // cycles a sample; 0 when the clock did not count so
  std::uint64_t firstCycle;   // when the first sample came
  std::uint64_t changeCycle;  // when the sample clock first changed its period, or 0
  double changedRate;         // and the rate it took then
};

// The whole rate in Hz that a sample clock of `period` cycles at
// `frequency` is made for: a usual rate (8000, 11025, 22050, ...) whose
// nearest whole period is `period`, else the roundest such rate (the most
// trailing zeros; the nearest to frequency / period among those), else
// frequency / period rounded.
std::uint32_t rate_of_period(std::uint64_t frequency, std::uint32_t period);

// The sound of `playback`, run at `frequency`. Its rate is `rate` when
// given, else the sample clock's (rate_of_period of Timer1's period when the
// first sample came). Fails when the sample clock's interrupt wrote nothing,
// or its period is not known and no rate is given.
Result<PinSound> sound_of(const SimulatedPlayback& playback, std::uint32_t frequency,
                          std::optional<std::uint32_t> rate);

// The first way in which `sound` does not play as `preview` (its samples,
// at `previewRate`): the chip's rate more than 0.5 % off the preview's, a
// sample of another value, fewer samples, or a value other than the rest
// (128) after the preview's end. Nothing when it plays as the preview.
std::optional<std::string> difference_from_preview(const PinSound& sound,
                                                   std::span<const std::uint8_t> preview,
                                                   std::uint32_t previewRate);
