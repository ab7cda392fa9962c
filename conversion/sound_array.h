#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "audio/prepared_sound.h"
#include "conversion/array_style.h"
#include "conversion/sample_path.h"

// A prepared sound as the header writer takes it.
class PreparedSamples : public SampleSource {
 public:
  explicit PreparedSamples(PreparedSound& sound) : sound_(sound) {}
  bool read(std::span<std::uint8_t> out) override;

 private:
  PreparedSound& sound_;
};

// Bytes held in memory, as the header writer takes them.
class MemorySamples : public SampleSource {
 public:
  explicit MemorySamples(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  bool read(std::span<std::uint8_t> out) override;

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t done_ = 0;
};

// A prepared sound's array in memory: what the array holds (the samples, or
// the packed ADPCM codes), what the chip plays from it, and where the
// decoder starts.
struct SoundArray {
  std::vector<std::uint8_t> bytes;
  std::vector<std::uint8_t> decoded;  // for ADPCM; raw samples play as they are
  AdpcmStartFacts start{};

  std::span<const std::uint8_t> played() const { return decoded.empty() ? bytes : decoded; }
};

// Reads every sample of `sound` (from its start) and codes them. Nothing
// when they cannot be read back.
std::optional<SoundArray> make_sound_array(PreparedSound& sound, SampleCodec codec);
