#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "audio/sample_sink.h"

struct soxr;  // libsoxr's resampler

// A libsoxr stream resampler for one channel of floats, at its high quality
// (20-bit, linear phase). Its output is aligned with its input (the filter's
// delay is taken out), and after flush() it has given
// input × outRate / inRate samples, rounded.
class Resampler {
 public:
  Resampler(std::uint32_t inRate, std::uint32_t outRate);  // throws SoundError
  ~Resampler();
  Resampler(const Resampler&) = delete;
  Resampler& operator=(const Resampler&) = delete;

  void process(std::span<const float> input, const FloatBlockSink& sink);
  // No more input: gives the rest.
  void flush(const FloatBlockSink& sink);

 private:
  soxr* soxr_;
  std::vector<float> output_;
};
