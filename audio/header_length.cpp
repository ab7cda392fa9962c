/*
 * Reads the frame count a WAV, RF64 or AIFF header announces, through a ReadAt callback that reads
 * bytes at an offset, without decoding any sound. The RIFF walk visits at most kMaxSkippedChunks
 * chunks. It remembers the ds64 size, the fmt tag, the frame bytes and the fact count until it
 * reaches data, where the count is decided. The AIFF walk looks only for COMM. A short or
 * unreadable read returns what is known so far.
 */
#include "audio/header_length.h"

#include <array>

#include "fileio/riff.h"

namespace {

// AIFF's fields are big-endian.
std::uint64_t big_endian(std::span<const std::uint8_t> bytes) {
  std::uint64_t value = 0;
  // For example, the bytes 00 00 01 00 give 256.
  for (const std::uint8_t byte : bytes) value = (value << 8) | byte;
  return value;
}

// Format tags whose frames are a fixed number of bytes: PCM, float, A-law, u-law.
bool fixed_frames(std::uint16_t tag) { return tag == 1 || tag == 3 || tag == 6 || tag == 7; }

HeaderLength riff_length(const ReadAt& readAt, std::uint64_t fileSize, bool rf64) {
  HeaderLength length;
  std::uint64_t ds64DataSize = 0;
  std::uint64_t ds64DataAt = 0;
  std::uint16_t tag = 0;
  std::uint64_t frameBytes = 0;
  std::int64_t factFrames = -1;
  // Chunks start at byte 12, after the container header.
  std::uint64_t at = 12;
  for (int k = 0; k < kMaxSkippedChunks; ++k) {
    std::array<std::uint8_t, kChunkHeaderBytes> header{};
    if (readAt(at, header) < header.size()) return length;
    const RiffChunk chunk = chunk_header(header);
    const std::uint32_t field = chunk.size;
    const std::uint64_t payload = at + kChunkHeaderBytes;
    // ds64 is honoured only as the very first chunk of an RF64 file.
    if (chunk.is("ds64") && rf64 && k == 0) {
      std::array<std::uint8_t, 8> size{};
      if (field < kDs64DataSizeAt + size.size() ||
          readAt(payload + kDs64DataSizeAt, size) < size.size()) {
        return length;
      }
      ds64DataSize = le_u64(size, 0);
      ds64DataAt = payload + kDs64DataSizeAt;
    } else if (chunk.is("fmt ")) {
      std::array<std::uint8_t, 40> fmt{};
      // At most 40 bytes of fmt are read, fewer when the chunk is shorter; 16 is the least that
      // holds the tag, the channels and the bit depth.
      const std::size_t got = readAt(payload, std::span(fmt).first(field < 40 ? field : 40));
      if (got < 16) return length;
      tag = le_u16(fmt, 0);
      if (tag == 0xfffe && got >= 26) tag = le_u16(fmt, 24);
      const std::uint64_t channels = le_u16(fmt, 2);
      const std::uint64_t bits = le_u16(fmt, 14);
      // Bits round up to whole bytes: 2 channels of 20 bits take 2 × 3 = 6 bytes a frame.
      frameBytes = channels * ((bits + 7) / 8);
    } else if (chunk.is("fact")) {
      std::array<std::uint8_t, 4> count{};
      if (field >= 4 && readAt(payload, count) == count.size()) {
        factFrames = static_cast<std::int64_t>(le_u32(count, 0));
      }
    } else if (chunk.is("data")) {
      // An RF64 data size kept in ds64 that reads 0 is open-ended. The mend records where that
      // size lives and how many bytes follow the data header up to the end of the file.
      if (rf64 && field == kSizeInDs64 && ds64DataAt != 0) {
        if (ds64DataSize == 0) {
          length.openEnded = HeaderMend{ds64DataAt, fileSize > payload ? fileSize - payload : 0};
          return length;
        }
      } else if (size_left_open(field)) {
        return length;
      }
      const std::uint64_t bytes = rf64 && field == kSizeInDs64 ? ds64DataSize : field;
      // Fixed-size frames divide the byte count: 48000 bytes of 4-byte frames give 12000. Other
      // tags rely on a nonzero fact count and set endsThere.
      if (fixed_frames(tag) && frameBytes > 0) {
        length.frames = static_cast<std::int64_t>(bytes / frameBytes);
      } else if (!fixed_frames(tag) && factFrames > 0) {  // 0: a writer that never counted
        length.frames = factFrames;
        length.endsThere = true;
      }
      return length;
    }
    at = payload + padded_size(field);
    // The walk stops once the next chunk would start at or past the end of the file.
    if (at >= fileSize) return length;
  }
  return length;
}

HeaderLength aiff_length(const ReadAt& readAt, std::uint64_t fileSize) {
  HeaderLength length;
  std::uint64_t at = 12;
  for (int k = 0; k < kMaxSkippedChunks && at < fileSize; ++k) {
    std::array<std::uint8_t, kChunkHeaderBytes> header{};
    if (readAt(at, header) < header.size()) return length;
    const std::uint64_t size = big_endian(std::span(header).subspan(4));
    if (has_id(header, 0, "COMM")) {
      // Channels (2 bytes), then the frames (4).
      std::array<std::uint8_t, 6> comm{};
      // The frame count follows the 2-byte channel count in COMM and is read big-endian.
      if (size >= comm.size() && readAt(at + kChunkHeaderBytes, comm) == comm.size()) {
        length.frames = static_cast<std::int64_t>(big_endian(std::span(comm).subspan(2)));
      }
      return length;
    }
    // AIFF pads its chunks as RIFF does.
    at += kChunkHeaderBytes + padded_size(size);
  }
  return length;
}

}  // namespace

HeaderLength read_header_length(const ReadAt& readAt, std::uint64_t fileSize) {
  std::array<std::uint8_t, kRiffHeaderBytes> head{};
  // A file shorter than the container header gives an empty length.
  if (readAt(0, head) < head.size()) return {};
  const WaveContainer container = wave_container(head);
  if (container != WaveContainer::None) {
    return riff_length(readAt, fileSize, container == WaveContainer::Rf64);
  }
  if (has_id(head, 0, "FORM") && (has_id(head, 8, "AIFF") || has_id(head, 8, "AIFC"))) {
    return aiff_length(readAt, fileSize);
  }
  return {};
}
