#include "prompt/convert_input.h"

#include <optional>
#include <string>
#include <vector>

#include "cheader/header_file.h"
#include "prompt/wav_header.h"
#include "textout/byte_runs.h"
#include "textout/diagnostics.h"
#include "textout/plot_script.h"
#include "textout/texts.h"

namespace {

// One array holds at most 4 GiB - 1 bytes: its size is a 32-bit number in
// the header file and in every firmware that reads it.
constexpr std::uint64_t kMaxArrayBytes = 0xFFFFFFFFu;

// Only the bytes really present are converted: nothing is made up, and
// nothing after the data chunk becomes a sample.
std::uint64_t effective_data_size(const InputFile& input, const WavHeaderInfo& info,
                                  TextWriter& console) {
  if (input.remaining() >= info.dataBytes) return info.dataBytes;
  const std::uint64_t present = input.remaining();
  if (present <= kMaxArrayBytes)
    console.print(texts::kDataIncomplete, {static_cast<std::uint32_t>(present)});
  return present;
}

// The data chunk's bytes, read where the walk left the input.
class DataChunkSource : public SampleSource {
 public:
  explicit DataChunkSource(InputFile& input) : input_(input) {}
  bool read(std::span<std::uint8_t> out) override { return input_.read(out.data(), out.size()); }

 private:
  InputFile& input_;
};

// The lab's m<name>.m: the samples as the values of a plot.
class SamplePlotScript : public SampleSink {
 public:
  explicit SamplePlotScript(TextWriter& script) : script_(script) {}
  void begin(std::uint32_t count) override {
    write_plot_open(script_, count);
    run_.emplace(script_, kSamplePlotValues, count);
  }
  void take(std::span<const std::uint8_t> samples) override {
    write_byte_run(*run_, samples.data(), samples.size());
  }
  void end() override { write_plot_close(script_); }

 private:
  TextWriter& script_;
  std::optional<ByteRun> run_;
};

HeaderFacts facts_of(const WavHeaderInfo& info, const ConversionNames& names, std::uint32_t size) {
  return {names.array, names.sizeDefine, info.sampleRate, info.channels, info.bitsPerSample, size};
}

}  // namespace

InputConversion convert_input(InputFile& input, const ConversionNames& names,
                              const ConversionVariant& variant, ConversionOutputs outputs,
                              TextWriter& console, SampleSink* keep) {
  WavHeaderInfo info;
  if (read_wav_header(input, info, console) != WalkOk) return {ConvertOutcome::NotWav, 0};
  const std::uint64_t bytes = effective_data_size(input, info, console);
  if (bytes > kMaxArrayBytes) {
    // Refused whole, never cut to what a 32-bit size can say.
    report_reason(names.input, "data chunk of " + std::to_string(bytes) +
                                   " bytes, more than one array can hold (4 GiB)");
    return {ConvertOutcome::NotWav, 0};
  }
  const auto size = static_cast<std::uint32_t>(bytes);
  // The report shows now, not after a long conversion.
  console.flush();

  std::optional<SamplePlotScript> plot;
  std::vector<SampleSink*> sinks;
  if (outputs.plotScript != nullptr) sinks.push_back(&plot.emplace(*outputs.plotScript));
  if (keep != nullptr) sinks.push_back(keep);
  DataChunkSource samples(input);
  switch (write_header_file(outputs.header, facts_of(info, names, size), variant.header, samples,
                            sinks)) {
    case HeaderWritten::Array: return {ConvertOutcome::Converted, size};
    case HeaderWritten::StereoComment: return {ConvertOutcome::Stereo, size};
    case HeaderWritten::SourceFailed: break;
  }
  return {ConvertOutcome::ReadFailed, size};
}
