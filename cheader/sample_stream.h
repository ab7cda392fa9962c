#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "base/result.h"

// The seam between whatever produces a sound's samples and the writer of the
// header file. A producer (the WAV walk's data chunk, a decoder) hands the
// writer a SampleSource and the facts of a HeaderFacts; the writer lays the
// samples out as the array and passes a copy of each to the SampleSinks its
// caller chose (the lab keeps them; the sample plot script plots them).

// 8-bit samples, in order, as many as the facts announced.
class SampleSource {
 public:
  virtual ~SampleSource() = default;
  // Fills `out` with the next samples; false when they cannot be read.
  virtual bool read(std::span<std::uint8_t> out) = 0;
};

// A writer's failure when its SampleSource failed: the file is not whole.
// The caller, which knows what the samples were, may say it its own way.
inline Failure samples_unread() { return Failure{"the samples could not be read"}; }

// Gets every sample the array gets, in pieces: begin() with the count, take()
// for each piece, end() after the last one (not when the source failed).
class SampleSink {
 public:
  virtual ~SampleSink() = default;
  virtual void begin(std::uint32_t /*count*/) {}
  virtual void take(std::span<const std::uint8_t> samples) = 0;
  virtual void end() {}
};

// What the comment block and the array say about the sound.
struct HeaderFacts {
  std::string_view array;       // the array's identifier, wav_<name>
  std::string_view sizeDefine;  // "#define size_wav_<name>", for a layout with the define
  std::uint32_t sampleRate;
  std::uint16_t channels;  // 2 makes the stereo comment and no array
  std::uint16_t bitsPerSample;
  std::uint32_t sampleCount;  // bytes in the array
};

// How the two tools' header files differ.
struct HeaderLayout {
  bool sizeDefine;      // "#define size_wav_<name>   <bytes>" before the array
  bool commaAfterLast;  // the array's last entry keeps its comma
};
