/*
 * Checks that a WAV conversion's output stays within a size proportional to its input. The file
 * harness writes the fuzz bytes to f.wav, answers the name prompt with "f", and runs convert_wav
 * twice, plain then lab, before reading the sizes of the files left on disk. The memory harness
 * feeds the same bytes through convert_input from an fmemopen stream into long-lived writers, and
 * measures each pass by the growth of their byte counts. Any output over its bound traps.
 */
#include "fuzz/conversion_harness.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "adpcm/adpcm_codec.h"
#include "apps/adpcmlab/experiment.h"
#include "prompt/convert_input.h"
#include "prompt/convert_wav.h"

namespace {

// Header file: 5 bytes an entry plus 3 per ten entries, and a comment block.
constexpr std::uintmax_t kHeaderBytesPerInputByte = 6;
// The allowance every output gets whatever the input's length. With 6 bytes per input byte and
// 1000 input bytes, the bound is 6*1000+4096 = 10096.
constexpr std::uintmax_t kFixedBytes = 4096;

// With perByte and inputSize both 0, as for the console, the bound is kFixedBytes alone.
void check_growth(std::uint64_t grown, std::uintmax_t perByte, std::size_t inputSize) {
  if (grown > perByte * inputSize + kFixedBytes) __builtin_trap();
}

// The codec over the samples a lab conversion kept, as the experiment runs
// it (without its dumps).
void run_codec(Experiment& e, std::uint32_t dataSize) {
  // A data size beyond kSignalSize is cut to it, and every span handed to the codec uses that
  // length.
  const std::size_t len = std::min<std::size_t>(dataSize, kSignalSize);
  adpcm_encode({e.waveBuf.data(), len}, e.adpcmBuf, {e.predBuf.data(), len});
  adpcm_decode(e.adpcmBuf, {e.pcmBuf.data(), len});
}

void check_bound(const char* path, std::uintmax_t perByte, std::size_t inputSize) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  // A file that cannot be sized, such as one a refused conversion never created, is not checked.
  if (!error && size > perByte * inputSize + kFixedBytes) __builtin_trap();
}

void convert(std::FILE* console, bool lab) {
  // The name stream holds "f", so the conversion reads f.wav and writes wav_f.h and mf.m. The
  // rewind makes the read start at its first byte.
  std::FILE* names = std::tmpfile();
  std::fputs("f", names);
  std::rewind(names);
  TextWriter out(console, "console", Encoding::Gbk);
  if (!lab) {
    convert_wav(out, names, kPlainVariant);
  } else {
    const auto experiment = std::make_unique<Experiment>();
    WaveBufferSink keep(*experiment);
    // result.dataSize is 0 after a refusal or a failed read, so the codec then runs over nothing.
    const ConvertResult result = convert_wav(out, names, kLabVariant, &keep);
    run_codec(*experiment, result.dataSize);
  }
  out.flush();
  std::fclose(names);
}

}  // namespace

void run_conversion_harness(const std::uint8_t* data, std::size_t size) {
  std::FILE* input = std::fopen("f.wav", "wb");
  if (input == nullptr) return;
  std::fwrite(data, 1, size, input);
  std::fclose(input);
  std::FILE* console = std::fopen("console.txt", "wb");
  if (console == nullptr) return;
  convert(console, false);
  // The header is measured after each pass because the lab pass writes wav_f.h again. mf.m only
  // exists after the lab pass.
  check_bound("wav_f.h", kHeaderBytesPerInputByte, size);
  convert(console, true);
  check_bound("wav_f.h", kHeaderBytesPerInputByte, size);
  check_bound("mf.m", 4, size);
  std::fclose(console);
  // The console report is at most two passes of fixed lines.
  check_bound("console.txt", 0, 0);
}

void run_memory_conversion_harness(const std::uint8_t* data, std::size_t size) {
  // Long-lived writers over the null device: only their counts are looked at.
  static std::FILE* const sink = std::fopen("/dev/null", "wb");
  static TextWriter console(sink, "console", Encoding::Gbk);
  static TextWriter header(sink, "header", Encoding::Gbk);
  static TextWriter plot(sink, "plot", Encoding::Gbk);
  static const ConversionNames names = derive_names("f");
  if (size == 0) return;  // nothing to read from memory; the file harness covers it
  for (const bool lab : {false, true}) {
    // Each pass gets a fresh stream, since the previous pass read it on past the headers.
    std::FILE* stream = fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
    if (stream == nullptr) return;
    const ConversionVariant variant = lab ? kLabVariant : kPlainVariant;
    // Kept across passes and runs, like the writers.
    static Experiment experiment;
    WaveBufferSink keep(experiment);
    // The static writers' counts keep growing across runs, so only this pass's growth is bounded.
    const std::uint64_t consoleBefore = console.bytes_written();
    const std::uint64_t headerBefore = header.bytes_written();
    const std::uint64_t plotBefore = plot.bytes_written();
    InputFile input(stream);
    const InputConversion result =
        convert_input(input, names, variant, {header, lab ? &plot : nullptr}, console, &keep);
    std::fclose(stream);
    check_growth(console.bytes_written() - consoleBefore, 0, 0);
    check_growth(header.bytes_written() - headerBefore, kHeaderBytesPerInputByte, size);
    // In the plain pass no plot writer is given, so this growth is 0.
    check_growth(plot.bytes_written() - plotBefore, 4, size);
    if (lab) run_codec(experiment, result.dataSize);
  }
}
