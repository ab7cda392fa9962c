#include "audio/sinc_resampler.h"

#include <algorithm>
#include <limits>
#include <numeric>

#include "audio/sample_count.h"

namespace {

constexpr std::size_t kOutputBlock = 16384;
// Inputs already used are dropped once there are this many, so the history
// stays short without moving it for every block.
constexpr std::size_t kDropAfter = 16384;

// Eight sums side by side, which the compiler turns into vector arithmetic;
// the taps are a multiple of eight.
float dot(std::span<const float> taps, const float* inputs) {
  float sums[8] = {};
  for (std::size_t i = 0; i < taps.size(); i += 8) {
    for (std::size_t k = 0; k < 8; ++k) sums[k] += taps[i + k] * inputs[i + k];
  }
  return ((sums[0] + sums[4]) + (sums[1] + sums[5])) + ((sums[2] + sums[6]) + (sums[3] + sums[7]));
}

}  // namespace

SincResampler::SincResampler(std::uint32_t inRate, std::uint32_t outRate)
    : kernel_(design_sinc_kernel(inRate, outRate)),
      inRate_(inRate),
      outRate_(outRate),
      steps_(outRate / std::gcd(inRate, outRate)),
      strideWhole_((inRate / std::gcd(inRate, outRate)) / steps_),
      strideRest_((inRate / std::gcd(inRate, outRate)) % steps_),
      history_(kernel_.half - 1, 0.0f) {
  output_.reserve(kOutputBlock);
}

float SincResampler::next_output() const {
  const float* inputs = history_.data() + (place_ - dropped_);
  if (kernel_.exact) return dot(kernel_.row(phase_), inputs);
  // Between two rows of the finer table: weighed by how near each is.
  const std::uint64_t scaled = std::uint64_t{phase_} * kernel_.rows;
  const auto row = static_cast<std::size_t>(scaled / steps_);
  const double near = static_cast<double>(scaled % steps_) / steps_;
  const double before = dot(kernel_.row(row), inputs);
  const double after = dot(kernel_.row(row + 1), inputs);
  return static_cast<float>(before + near * (after - before));
}

void SincResampler::produce(std::uint64_t limit, const FloatBlockSink& sink) {
  while (made_ < limit && place_ + kernel_.taps <= dropped_ + history_.size()) {
    output_.push_back(next_output());
    ++made_;
    place_ += strideWhole_;
    phase_ += strideRest_;
    if (phase_ >= steps_) {
      phase_ -= steps_;
      ++place_;
    }
    if (output_.size() == kOutputBlock) {
      sink(output_);
      output_.clear();
    }
  }
  if (!output_.empty()) {
    sink(output_);
    output_.clear();
  }
  const std::uint64_t used = std::min<std::uint64_t>(place_ - dropped_, history_.size());
  if (used >= kDropAfter) {
    history_.erase(history_.begin(), history_.begin() + static_cast<std::ptrdiff_t>(used));
    dropped_ += used;
  }
}

void SincResampler::process(std::span<const float> input, const FloatBlockSink& sink) {
  history_.insert(history_.end(), input.begin(), input.end());
  received_ += input.size();
  produce(std::numeric_limits<std::uint64_t>::max(), sink);
}

void SincResampler::flush(const FloatBlockSink& sink) {
  // Silence after the end, enough for the last output's taps.
  history_.insert(history_.end(), kernel_.taps, 0.0f);
  produce(resampled_count(received_, inRate_, outRate_), sink);
}
