#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "audio/sample_sink.h"
#include "audio/sinc_kernel.h"

// A stream resampler for one channel of floats: a windowed-sinc low-pass
// filter evaluated at each output's exact place between the inputs (see
// sinc_kernel.h), with the interface and the guarantees of the libsoxr one:
// output sample k stands at input sample k × inRate / outRate (the filter is
// centred there, so nothing is delayed; silence is assumed before the first
// input and after the last), and after flush() it has given
// input × outRate / inRate samples, rounded.
class SincResampler {
 public:
  SincResampler(std::uint32_t inRate, std::uint32_t outRate);
  SincResampler(const SincResampler&) = delete;
  SincResampler& operator=(const SincResampler&) = delete;

  void process(std::span<const float> input, const FloatBlockSink& sink);
  // No more input: gives the rest.
  void flush(const FloatBlockSink& sink);

 private:
  // Makes outputs while their inputs are all there, up to `limit` in all.
  void produce(std::uint64_t limit, const FloatBlockSink& sink);
  float next_output() const;

  SincKernel kernel_;
  std::uint32_t inRate_;
  std::uint32_t outRate_;
  // Between two outputs the place moves on inRate / outRate inputs, reduced
  // to M / L: whole inputs and a remainder in Lths.
  std::uint32_t steps_;  // L
  std::uint64_t strideWhole_;
  std::uint32_t strideRest_;

  // The inputs, preceded by kernel_.half - 1 zeros so that the first outputs
  // have taps before the sound; history_[0] is entry `dropped_` of that.
  std::vector<float> history_;
  std::uint64_t dropped_ = 0;
  std::uint64_t received_ = 0;
  std::uint64_t made_ = 0;
  // The next output's first tap, and its place after that input in Lths.
  std::uint64_t place_ = 0;
  std::uint32_t phase_ = 0;
  std::vector<float> output_;
};
