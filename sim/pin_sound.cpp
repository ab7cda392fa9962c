/*
 * Turns a recorded run into 8-bit samples and compares them with a preview. sound_of keeps only
 * the writes the sample interrupt made and takes the clock period from the first of them. It names
 * a whole rate for that period through rate_of_period, then reads the held PWM value at the middle
 * of each period. difference_from_preview checks rate, values, length and trailing rest values in
 * that order, and returns the first mismatch as text.
 */
#include "sim/pin_sound.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace {

// The rates sounds are usually made at: wavtoh's --fit candidates and the
// rates of sound files.
constexpr std::array<std::uint32_t, 13> kUsualRates{4000,  5000,  6000,  8000,  11025, 12000, 16000,
                                                    22050, 24000, 32000, 44100, 48000, 96000};

// The rest value of 8-bit unsigned sound: silence.
constexpr std::uint8_t kRest = 128;

// Whether `period` is the nearest whole number of cycles to frequency / rate,
// as the players set their clock (examples/firmware/pwm_output.h).
bool period_makes(std::uint64_t frequency, std::uint32_t period, std::uint64_t rate) {
  // Rounds by adding half the rate before dividing: at 16 MHz, rate 8000 gives (16000000 + 4000) /
  // 8000 = 2000, so period 2000 makes 8000. A rate of 0 is refused before it could divide.
  return rate > 0 && (frequency + rate / 2) / rate == period;
}

// A 0 counts as having no trailing zeros, since the loop stops on it.
int trailing_zeros(std::uint64_t n) {
  int zeros = 0;
  for (; n != 0 && n % 10 == 0; n /= 10) ++zeros;
  return zeros;
}

std::string format_hz(double hz) {
  char text[32];
  // Whole rates print without decimals, so 8000 shows as "8000 Hz"; other rates get two decimals.
  if (hz == std::floor(hz)) {
    std::snprintf(text, sizeof text, "%.0f Hz", hz);
  } else {
    std::snprintf(text, sizeof text, "%.2f Hz", hz);
  }
  return text;
}

}  // namespace

std::uint32_t rate_of_period(std::uint64_t frequency, std::uint32_t period) {
  // The usual rates are tried in ascending order, so the lowest usual rate that rounds to the
  // period wins.
  for (std::uint32_t rate : kUsualRates) {
    if (period_makes(frequency, period, rate)) return rate;
  }
  const double exact = static_cast<double>(frequency) / period;
  // The rates whose nearest period is `period` lie within half a cycle of it.
  const auto low = static_cast<std::uint64_t>(static_cast<double>(frequency) / (period + 0.5));
  const auto high = static_cast<std::uint64_t>(static_cast<double>(frequency) / (period - 0.5)) + 1;
  std::uint64_t best = 0;
  // The cap of a million candidates bounds the scan where the window is wide, as it is at small
  // periods.
  for (std::uint64_t rate = std::max<std::uint64_t>(low, 1); rate <= high && rate - low < 1000000;
       ++rate) {
    if (!period_makes(frequency, period, rate)) continue;
    if (best == 0 || trailing_zeros(rate) > trailing_zeros(best) ||
        (trailing_zeros(rate) == trailing_zeros(best) &&
         std::abs(static_cast<double>(rate) - exact) <
             std::abs(static_cast<double>(best) - exact))) {
      best = rate;
    }
  }
  // When no rate in the window rounds to the period, the exact quotient is used, rounded and never
  // below 1.
  if (best == 0) best = static_cast<std::uint64_t>(std::max(1.0, std::round(exact)));
  return static_cast<std::uint32_t>(best);
}

Result<PinSound> sound_of(const SimulatedPlayback& playback, std::uint32_t frequency,
                          std::optional<std::uint32_t> rate) {
  std::vector<const PwmWrite*> samples;
  for (const PwmWrite& w : playback.writes) {
    if (w.bySampleInterrupt) samples.push_back(&w);
  }
  if (samples.empty()) {
    return Failure{"the sample clock's interrupt (TIMER1_COMPA) wrote nothing to the PWM output"};
  }
  PinSound sound{};
  // Period and start come from the first interrupt write; later writes matter only for finding a
  // period change.
  sound.clockPeriod = samples.front()->clockPeriod;
  sound.firstCycle = samples.front()->cycle;
  if (sound.clockPeriod == 0 && !rate) {
    return Failure{
        "the sample clock was not Timer1 counting up to OCR1A when the first sample came: "
        "give --rate"};
  }
  sound.playedRate = sound.clockPeriod != 0 ? static_cast<double>(frequency) / sound.clockPeriod
                                            : static_cast<double>(*rate);
  // A given rate overrides the derived one, while playedRate still follows the clock whenever its
  // period is known.
  sound.rate = rate ? *rate : rate_of_period(frequency, sound.clockPeriod);
  for (const PwmWrite* w : samples) {
    // Period 0 is not a change, and changeCycle stays 0 from the value-initialised sound when no
    // period differs.
    if (w->clockPeriod != sound.clockPeriod && w->clockPeriod != 0) {
      sound.changeCycle = w->cycle;
      sound.changedRate = static_cast<double>(frequency) / w->clockPeriod;
      break;
    }
  }

  // Sample k is taken half a period after the k-th period starts: the
  // clock's own period in cycles, or frequency / rate when the rate is given.
  const std::uint64_t numerator = sound.clockPeriod != 0 && !rate ? sound.clockPeriod : frequency;
  // The period is kept as a fraction, so the non-whole period of a given rate does not drift as k
  // grows.
  const std::uint64_t denominator = sound.clockPeriod != 0 && !rate ? 1 : sound.rate;
  // Up to the period in which the last value came.
  const std::uint64_t end = samples.back()->cycle + numerator / (2 * denominator);
  std::size_t next = 0;  // the first write not yet in force
  // The first instant lies past firstCycle, so the first write is always in force there and this
  // rest value is never emitted.
  std::uint8_t value = kRest;
  // With period 2000 and writes at 1000, 3000 and 5000, end is 6000 and the instants are 2000,
  // 4000 and 6000. The period starting at 7000 then stops the loop after three samples.
  for (std::uint64_t k = 0; sound.firstCycle + (k * numerator) / denominator <= end; ++k) {
    const std::uint64_t at = sound.firstCycle + ((2 * k + 1) * numerator) / (2 * denominator);
    while (next < samples.size() && samples[next]->cycle <= at) value = samples[next++]->value;
    sound.samples.push_back(value);
  }
  return sound;
}

std::optional<std::string> difference_from_preview(const PinSound& sound,
                                                   std::span<const std::uint8_t> preview,
                                                   std::uint32_t previewRate) {
  // The factor of 200 sets a tolerance of 0.5 %, so a preview at 8000 Hz accepts played rates
  // within 40 Hz.
  if (std::abs(sound.playedRate - previewRate) * 200 > previewRate) {
    return "the chip plays at " + format_hz(sound.playedRate) + "; the preview is at " +
           format_hz(previewRate);
  }
  const auto at = [previewRate](std::size_t k) {
    char text[96];
    std::snprintf(text, sizeof text, "sample %zu (%.3f s)", k,
                  static_cast<double>(k) / previewRate);
    return std::string(text);
  };
  const std::size_t common = std::min(sound.samples.size(), preview.size());
  for (std::size_t k = 0; k < common; ++k) {
    if (sound.samples[k] != preview[k]) {
      return at(k) + ": the chip plays " + std::to_string(sound.samples[k]) + ", the preview has " +
             std::to_string(preview[k]);
    }
  }
  // This is reached only after the common prefix matched, so a shorter chip sound is reported by
  // its length.
  if (sound.samples.size() < preview.size()) {
    return "the chip stops after " + std::to_string(sound.samples.size()) +
           " samples; the preview has " + std::to_string(preview.size());
  }
  // Extra chip samples pass only while they hold the rest value.
  for (std::size_t k = preview.size(); k < sound.samples.size(); ++k) {
    if (sound.samples[k] != kRest) {
      return at(k) + ": the chip plays " + std::to_string(sound.samples[k]) +
             " after the preview's end";
    }
  }
  return std::nullopt;
}
