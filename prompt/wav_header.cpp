#include "prompt/wav_header.h"

#include <cstring>

#include "fileio/riff.h"
#include "textout/texts.h"

namespace {

bool read_chunk_header(InputFile& in, RiffChunk& header) {
  std::uint8_t bytes[kChunkHeaderBytes];
  if (!in.read(bytes, sizeof bytes)) return false;
  header = chunk_header(bytes);
  return true;
}

// No ds64 chunk was read.
constexpr std::uint64_t kNoDs64 = ~std::uint64_t{0};

// An RF64 file's ds64 chunk: the 64-bit RIFF size, then the 64-bit data
// size (then a sample count and a table, not needed here).
bool read_ds64(InputFile& in, std::uint32_t size, std::uint64_t& dataSize) {
  std::uint8_t sizes[kDs64DataSizeAt + 8];
  if (size < sizeof sizes || !in.read(sizes, sizeof sizes)) return false;
  dataSize = le_u64(sizes, kDs64DataSizeAt);
  return in.skip(padded_size(size) - sizeof sizes);
}

// Reads chunk headers until one has the wanted id. Chunks of other kinds
// (JUNK, LIST, bext, PEAK, ...) carry nothing the conversion needs and are
// skipped whole; a ds64 chunk is read into `ds64DataSize` on the way.
bool find_chunk(InputFile& in, std::string_view id, RiffChunk& header,
                std::uint64_t& ds64DataSize) {
  for (int skipped = 0; read_chunk_header(in, header); ++skipped) {
    if (header.is(id)) return true;
    if (skipped == kMaxSkippedChunks) return false;
    if (header.is("ds64")) {
      if (!read_ds64(in, header.size, ds64DataSize)) return false;
    } else if (!in.skip(padded_size(header.size))) {
      return false;
    }
  }
  return false;
}

bool read_riff_header(InputFile& in, WavHeaderInfo& info) {
  std::uint8_t bytes[kRiffHeaderBytes];
  if (!in.read(bytes, sizeof bytes)) return false;
  // The first four bytes are not examined: only the form type identifies WAV.
  info.riffSize = le_u32(bytes, 4);
  return has_id(bytes, 8, "WAVE");
}

void report_riff_header(const WavHeaderInfo& info, TextWriter& console) {
  console.text(texts::kWavFormat);
  console.print(texts::kRiffSize, {info.riffSize});
}

// Reads and reports the format chunk, leaving `in` after it (its extension
// and pad byte included).
bool read_format_chunk(InputFile& in, WavHeaderInfo& info, TextWriter& console,
                       std::uint64_t& ds64DataSize) {
  RiffChunk header;
  std::uint8_t body[16];
  if (!find_chunk(in, "fmt ", header, ds64DataSize) || !in.read(body, sizeof body)) return false;
  info.fmtSize = header.size;
  console.print(texts::kFormatChunkSize, {info.fmtSize});
  if (info.fmtSize < 16) return false;
  if (!in.skip(padded_size(info.fmtSize) - 16)) return false;

  info.formatTag = le_u16(body, 0);
  info.channels = le_u16(body, 2);
  info.sampleRate = le_u32(body, 4);
  info.byteRate = le_u32(body, 8);
  info.blockAlign = le_u16(body, 12);
  info.bitsPerSample = le_u16(body, 14);
  console.print(texts::kFormatTag, {info.formatTag});
  console.print(texts::kChannels, {info.channels});
  console.print(texts::kSampleRate, {info.sampleRate});
  console.print(texts::kBitsPerSample, {info.bitsPerSample});
  console.print(texts::kByteRate, {info.byteRate});
  console.print(texts::kBlockAlign, {info.blockAlign});
  return true;
}

WalkResult refuse(TextWriter& console) {
  console.text(texts::kNotWavFormat);
  return NotWav;
}

}  // namespace

WalkResult read_wav_header(InputFile& in, WavHeaderInfo& info, TextWriter& console) {
  info = WavHeaderInfo{};
  bool noFact = false;
  std::uint64_t ds64DataSize = kNoDs64;
  if (!read_riff_header(in, info)) return refuse(console);
  for (;;) {
    report_riff_header(info, console);
    if (!read_format_chunk(in, info, console, ds64DataSize)) return refuse(console);
    if (noFact) break;
    RiffChunk next;
    if (!read_chunk_header(in, next)) return refuse(console);
    if (next.is("fact")) {
      console.text(texts::kFact);
      // The payload (a sample count) is not needed: it is consumed whole.
      if (!in.skip(padded_size(next.size))) return refuse(console);
      break;
    }
    // No fact chunk: start again from the top and report the headers anew.
    noFact = true;
    if (!in.rewind() || !read_riff_header(in, info)) return refuse(console);
  }

  RiffChunk data;
  if (!find_chunk(in, "data", data, ds64DataSize)) return refuse(console);
  std::memcpy(info.dataId, data.id, sizeof info.dataId);
  info.dataSize = data.size;
  const bool sizeInDs64 = data.size == kSizeInDs64 && ds64DataSize != kNoDs64;
  info.dataBytes = sizeInDs64 ? ds64DataSize : data.size;
  // ds64 sizes of 0: an RF64 stream written to a pipe, whose writer never came
  // back to fill them in. Its data runs to the end of the file.
  if (sizeInDs64 && ds64DataSize == 0) info.dataBytes = kDataToTheEnd;
  console.print(texts::kDataId, {info.dataId[0], info.dataId[1], info.dataId[2], info.dataId[3]});
  console.print(texts::kDataSize, {info.dataSize});
  return WalkOk;
}
