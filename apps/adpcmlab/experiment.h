#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "cheader/sample_stream.h"
#include "textout/text_writer.h"

// Every signal buffer holds this many samples; longer inputs are cut to it.
inline constexpr std::size_t kSignalSize = 65535;

// One run of the ADPCM experiment and its four signals: the input (waveBuf),
// the packed codes (adpcmBuf), the decoded signal (pcmBuf) and the encoder's
// reconstruction (predBuf). A new experiment starts with all of them zeroed:
// a stereo run codes the zeros it leaves in the wave buffer, and an odd run's
// last code is read from the byte after the stored codes. 256 KiB: keep it
// on the heap.
struct Experiment {
  std::array<std::uint8_t, kSignalSize> waveBuf{};
  std::array<std::uint8_t, kSignalSize> adpcmBuf{};
  std::array<std::uint8_t, kSignalSize> pcmBuf{};
  std::array<std::uint8_t, kSignalSize> predBuf{};
};

// Where the conversion hands its samples: the first kSignalSize of them go
// into the experiment's wave buffer.
class WaveBufferSink : public SampleSink {
 public:
  explicit WaveBufferSink(Experiment& experiment) : wave_(experiment.waveBuf) {}
  void take(std::span<const std::uint8_t> samples) override;

 private:
  std::span<std::uint8_t> wave_;
  std::size_t kept_ = 0;
};

// Codes the first `sampleCount` samples (at most kSignalSize), decodes them
// again, and writes the eight dumps into the current folder in their fixed
// order: "pred.txt" and "pred.m", then "OK!" on the console, then the input,
// codes and decoded signal as hex lists and plot scripts. True when every
// dump was written.
bool run_experiment(Experiment& experiment, TextWriter& console, std::uint32_t sampleCount);
