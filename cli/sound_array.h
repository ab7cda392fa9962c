#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "adpcm/adpcm_rules.h"
#include "audio/prepared_sound.h"
#include "audio/spool.h"
#include "base/result.h"
#include "cheader/array_format.h"
#include "cheader/sample_stream.h"

// A prepared sound as the header writer takes it.
class PreparedSamples : public SampleSource {
 public:
  explicit PreparedSamples(PreparedSound& sound) : sound_(sound) {}
  bool read(std::span<std::uint8_t> out) override;

 private:
  PreparedSound& sound_;
};

// Bytes of a spool from where it stands, as the header writer takes them.
class SpoolSamples : public SampleSource {
 public:
  explicit SpoolSamples(Spool<std::uint8_t>& spool) : spool_(spool) {}
  bool read(std::span<std::uint8_t> out) override;

 private:
  Spool<std::uint8_t>& spool_;
};

// What the chip plays from an array of `samples` samples read from `array`:
// its bytes as they are, or for ADPCM what the decoder makes of the codes
// from `start`.
class PlayedSamples : public SampleSource {
 public:
  PlayedSamples(SampleSource& array, SampleCodec codec, AdpcmStartFacts start,
                std::uint64_t samples);
  bool read(std::span<std::uint8_t> out) override;

 private:
  SampleSource& array_;
  SampleCodec codec_;
  AdpcmState state_;
  std::uint64_t played_ = 0;
  std::uint64_t codesLeft_;  // bytes of codes not read from the array yet
  std::vector<std::uint8_t> codes_;
  std::size_t nextCode_ = 0;  // into codes_, in bytes
};

// A prepared sound's array: how many bytes it holds (the samples, or the
// packed ADPCM codes) and where the decoder starts.
struct SoundArray {
  std::uint64_t bytes = 0;
  AdpcmStartFacts start{};
};

// Reads every sample of `sound` (from its start), codes them and appends the
// array's bytes to `out`, a block at a time: memory stays flat whatever the
// length. Or why not: the samples could not be read back, or `out` could not
// be written.
Result<SoundArray> append_sound_array(PreparedSound& sound, SampleCodec codec,
                                      Spool<std::uint8_t>& out);
