#include "audio/resampler.h"

#include <soxr.h>

#include <string>

#include "audio/sound_error.h"

namespace {

constexpr std::size_t kOutputBlock = 16384;

void check(soxr_error_t error) {
  if (error != nullptr) throw SoundError(std::string("resampler: ") + soxr_strerror(error));
}

}  // namespace

Resampler::Resampler(std::uint32_t inRate, std::uint32_t outRate)
    : soxr_(nullptr), output_(kOutputBlock) {
  soxr_error_t error = nullptr;
  const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
  soxr_ = soxr_create(inRate, outRate, 1, &error, nullptr, &quality, nullptr);
  if (soxr_ == nullptr || error != nullptr) {
    if (soxr_ != nullptr) soxr_delete(soxr_);
    check(error != nullptr ? error : "cannot be created");
  }
}

Resampler::~Resampler() { soxr_delete(soxr_); }

void Resampler::process(std::span<const float> input, const FloatBlockSink& sink) {
  // soxr takes what input fits the output room and keeps the rest of its
  // output for the next call: call until the input is used and the output
  // block is not filled, so nothing piles up inside. (A null input would
  // mean the end of the stream.)
  if (input.empty()) return;
  for (;;) {
    std::size_t used = 0;
    std::size_t made = 0;
    check(soxr_process(soxr_, input.data(), input.size(), &used, output_.data(), output_.size(),
                       &made));
    if (made > 0) sink(std::span<const float>(output_.data(), made));
    input = input.subspan(used);
    if (input.empty() && made < output_.size()) return;
  }
}

void Resampler::flush(const FloatBlockSink& sink) {
  for (;;) {
    std::size_t made = 0;
    check(soxr_process(soxr_, nullptr, 0, nullptr, output_.data(), output_.size(), &made));
    if (made == 0) return;
    sink(std::span<const float>(output_.data(), made));
  }
}
