#include "audio/quantizer.h"

#include <cmath>

namespace {

// Any fixed seed: the bytes only have to be the same on every run.
constexpr std::uint64_t kSeed = 0x9e3779b97f4a7c15u;

}  // namespace

Quantizer::Quantizer(bool dither) : dither_(dither), state_(kSeed) {}

double Quantizer::next_dither() {
  // splitmix64; its two 32-bit halves are two independent uniform values, and
  // their sum less 1 is triangular on (-1, 1).
  std::uint64_t z = (state_ += 0x9e3779b97f4a7c15u);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
  z ^= z >> 31;
  constexpr double kScale = 1.0 / 4294967296.0;
  return static_cast<double>(z >> 32) * kScale + static_cast<double>(z & 0xffffffffu) * kScale -
         1.0;
}

std::uint8_t Quantizer::quantize(double sample) {
  double level = 128.0 + 128.0 * sample + 0.5;
  if (dither_) level += next_dither();
  // Compared before the conversion: a level out of range converts to nothing.
  if (!(level >= 0.0)) {
    ++clipped_;
    return 0;
  }
  if (level >= 256.0) {
    ++clipped_;
    return 255;
  }
  return static_cast<std::uint8_t>(level);
}

void Quantizer::add(std::span<const double> samples, std::vector<std::uint8_t>& out) {
  for (const double sample : samples) {
    if (std::fabs(sample) < kSilentLevel) {
      if (resting_) {
        out.push_back(128);
      } else if (++heldSilent_ == kSilentRun) {
        out.insert(out.end(), heldSilent_, 128);
        heldSilent_ = 0;
        resting_ = true;
      }
      continue;
    }
    // Sound again: a short pause is part of it and dithered like it.
    for (; heldSilent_ > 0; --heldSilent_) out.push_back(quantize(0.0));
    resting_ = false;
    out.push_back(quantize(sample));
  }
}

void Quantizer::finish(std::vector<std::uint8_t>& out) {
  out.insert(out.end(), heldSilent_, 128);
  heldSilent_ = 0;
  resting_ = true;
}
