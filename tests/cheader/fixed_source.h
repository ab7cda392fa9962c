#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <utility>
#include <vector>

#include "cheader/sample_stream.h"

// The given bytes, then a failure: a read past them fails whole.
class FixedSource : public SampleSource {
 public:
  explicit FixedSource(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
  bool read(std::span<std::uint8_t> out) override {
    if (out.size() > bytes_.size() - at_) return false;
    std::memcpy(out.data(), bytes_.data() + at_, out.size());
    at_ += out.size();
    return true;
  }

 private:
  std::vector<std::uint8_t> bytes_;
  std::size_t at_ = 0;
};
