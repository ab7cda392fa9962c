#pragma once

#include <cstdint>

#include "prompt/input_file.h"
#include "textout/text_writer.h"

// What the walk reads of the RIFF header, the format chunk and the data
// chunk header.
struct WavHeaderInfo {
  // RIFF header
  std::uint32_t riffSize;
  // format chunk
  std::uint32_t fmtSize;
  std::uint16_t formatTag;
  std::uint16_t channels;
  std::uint32_t sampleRate;
  std::uint32_t byteRate;
  std::uint16_t blockAlign;
  std::uint16_t bitsPerSample;
  // data chunk header: the id as found, and the sample bytes it claims
  char dataId[4];
  std::uint32_t dataSize;
  // The sample bytes the file claims in truth: dataSize, unless that reads
  // 0xFFFFFFFF and a ds64 chunk (RF64) gives the real, 64-bit size; or
  // kDataToTheEnd when that ds64 size is 0 (an RF64 stream written to a pipe).
  std::uint64_t dataBytes;
};

// The data of an unfinished RF64 stream: all bytes to the end of the file.
inline constexpr std::uint64_t kDataToTheEnd = ~std::uint64_t{0};

// Unscoped, so the outcomes read as WalkOk and NotWav where they are used.
enum WalkResult { WalkOk, NotWav };

// Reads the headers from the start of `in`, reporting each field on the
// console, and on WalkOk leaves `in` on the first sample byte with every field
// of `info` set. The chunk after the format chunk is taken as `fact` or, when
// it is not, the file is read again from the start and the report repeated.
// Unexpected chunks before the format and data chunks are skipped; a ds64
// chunk among them gives the real size of an RF64 file's data. A header that
// runs past the end of the file ends the walk with NotWav.
WalkResult read_wav_header(InputFile& in, WavHeaderInfo& info, TextWriter& console);
