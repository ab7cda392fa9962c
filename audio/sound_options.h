#pragma once

#include <cstdint>

// How a decoded sound is turned into 8-bit samples.
enum class Dither { Tpdf, None };

// Fade at each end when none is asked for: long enough that a sound which
// starts or ends at full scale steps to and from the resting level 128 no
// faster than a full-scale 50 Hz tone (5 LSB a sample at 8 kHz), short enough
// not to soften an attack. The README's "Audio front end" has the figures.
inline constexpr double kDefaultFadeMs = 5.0;

struct SoundOptions {
  std::uint32_t rate = 8000;       // output rate, Hz
  double gainDb = 0;               // applied unless normalize
  bool normalize = false;          // loudest sample to full scale (less the dither's reach)
  double fadeMs = kDefaultFadeMs;  // at both ends; 0 turns the fade off
  Dither dither = Dither::Tpdf;
};

// Sample rates converted, of the input and of the output alike.
inline constexpr std::uint32_t kMinSoundRate = 1000;
inline constexpr std::uint32_t kMaxSoundRate = 768000;
// Gains accepted, in dB.
inline constexpr double kMaxGainDb = 100;
// Normalizing makes a sound at most this much louder: a nearly silent one
// (dither noise, hum) would come out as full-scale noise. Softer it makes a
// sound as much as needed; a float file may hold samples far over full scale.
inline constexpr double kMaxNormalizeBoostDb = 40;
