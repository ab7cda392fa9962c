/*
 * Runs the coder over an Experiment's buffers and dumps the results. adpcm_codec packs codes into
 * adpcmBuf and the reconstruction into predBuf, decodes into pcmBuf, and writes the pred dumps;
 * write_dumps then writes the input, the codes and the decoded signal. Every dump is attempted,
 * and any failure makes the result false.
 */
#include "apps/adpcmlab/experiment.h"

#include <algorithm>
#include <cstring>

#include "adpcm/adpcm_codec.h"
#include "adpcm/sample_dumps.h"

namespace {

// Codes and decodes, writes the reconstruction and reports "OK!".
bool adpcm_codec(Experiment& e, TextWriter& console, std::uint32_t len) {
  adpcm_encode({e.waveBuf.data(), len}, e.adpcmBuf, {e.predBuf.data(), len});
  adpcm_decode(e.adpcmBuf, {e.pcmBuf.data(), len});
  bool written = write_hex_list(console, {e.predBuf.data(), len}, "pred.txt");
  // The write comes before the && so that an earlier failure cannot skip it.
  written = write_plot_script(console, {e.predBuf.data(), len}, "pred.m") && written;
  console.text("OK!\n");
  return written;
}

bool write_dumps(const Experiment& e, TextWriter& console, std::uint32_t len) {
  // An odd run's last code is not dumped: for len 5, only two bytes are written.
  const std::uint32_t codeBytes = len >> 1;
  bool written = write_hex_list(console, {e.waveBuf.data(), len}, "wave.txt");
  written = write_hex_list(console, {e.adpcmBuf.data(), codeBytes}, "adpcm.txt") && written;
  written = write_hex_list(console, {e.pcmBuf.data(), len}, "pcm.txt") && written;
  written = write_plot_script(console, {e.waveBuf.data(), len}, "wav.m") && written;
  written = write_plot_script(console, {e.adpcmBuf.data(), codeBytes}, "adpcm.m") && written;
  written = write_plot_script(console, {e.pcmBuf.data(), len}, "pcm.m") && written;
  return written;
}

}  // namespace

void WaveBufferSink::take(std::span<const std::uint8_t> samples) {
  // Copies what still fits and drops the rest. For example, with 65530 samples kept, a call with
  // 10 samples copies 5, and later calls copy none.
  const std::size_t fits = std::min(samples.size(), wave_.size() - kept_);
  std::memcpy(wave_.data() + kept_, samples.data(), fits);
  kept_ += fits;
}

bool run_experiment(Experiment& experiment, TextWriter& console, std::uint32_t sampleCount) {
  // The buffers' size bounds the run, whatever the caller asks.
  const auto len = static_cast<std::uint32_t>(std::min<std::size_t>(sampleCount, kSignalSize));
  // The codec runs first because write_dumps reads adpcmBuf and pcmBuf, which the codec fills.
  const bool codecWritten = adpcm_codec(experiment, console, len);
  return write_dumps(experiment, console, len) && codecWritten;
}
