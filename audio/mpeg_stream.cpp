#include "audio/mpeg_stream.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>
#include <vector>

#include "audio/mpeg_length_tag.h"
#include "fileio/riff.h"

namespace {

// How far past the tags the first frame is looked for, and the longest frame
// there is (layer II at 160 kbit/s and 8 kHz, padded).
constexpr std::size_t kSearchBytes = std::size_t{64} * 1024;
constexpr std::size_t kMaxFrameBytes = 2881;
// Frames in a row that make bytes after other bytes count as MPEG audio.
// Machine code holds runs of up to 4 frame-like headers now and then.
constexpr int kRunFrames = 6;

struct FrameHeader {
  int version = 0;  // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
  int layer = 0;    // 1, 2 or 3
  std::uint32_t rate = 0;
  bool mono = false;
  std::size_t bytes = 0;  // 0 for a free-format frame, whose size is not in its header
};

// Bit rates in kbit/s by bit-rate index: MPEG-1 layers I, II, III, then
// MPEG-2 and 2.5 layer I, and layers II and III.
constexpr std::uint16_t kBitRates[5][15] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
};
constexpr std::uint32_t kRates[3] = {44100, 48000,
                                     32000};  // MPEG-1; halved for 2, quartered for 2.5

std::optional<FrameHeader> parse_header(std::span<const std::uint8_t> b) {
  if (b.size() < 4 || b[0] != 0xff || (b[1] & 0xe0) != 0xe0) return std::nullopt;
  FrameHeader h;
  h.version = (b[1] >> 3) & 3;
  const int layerBits = (b[1] >> 1) & 3;
  const int rateIndex = b[2] >> 4;
  const int frequency = (b[2] >> 2) & 3;
  if (h.version == 1 || layerBits == 0 || rateIndex == 15 || frequency == 3 || (b[3] & 3) == 2) {
    return std::nullopt;  // reserved values
  }
  h.layer = 4 - layerBits;
  h.mono = (b[3] >> 6) == 3;
  h.rate = kRates[frequency] >> (h.version == 3 ? 0 : h.version == 2 ? 1 : 2);
  const int table = h.version == 3 ? h.layer - 1 : (h.layer == 1 ? 3 : 4);
  const std::uint32_t bitRate = kBitRates[table][rateIndex] * 1000u;
  const std::uint32_t padding = (b[2] >> 1) & 1;
  if (h.layer == 1) {
    h.bytes = std::size_t{4} * (12 * bitRate / h.rate + padding);
  } else {
    const std::uint32_t perFrame = h.layer == 3 && h.version != 3 ? 72 : 144;
    h.bytes = perFrame * bitRate / h.rate + padding;
  }
  return h;
}

// An ID3v2 tag's whole size from its 10-byte header ("ID3", version, flags,
// four 7-bit bytes of size, a footer when flagged), or 0 when it is not one.
std::uint64_t id3v2_size(std::span<const std::uint8_t> head) {
  if (head.size() < 10 || std::memcmp(head.data(), "ID3", 3) != 0) return 0;
  std::uint64_t size = 0;
  for (std::size_t i = 6; i < 10; ++i) {
    if ((head[i] & 0x80) != 0) return 0;
    size = (size << 7) | head[i];
  }
  const bool footer = (head[5] & 0x10) != 0;
  return 10 + size + (footer ? 10 : 0);
}

// The data of a RIFF WAV whose fmt chunk holds MPEG audio (0x50, layers I and
// II; 0x55, layer III): {offset, size}, the size cut to the file (a WAV
// written to a pipe announces 0xffffffff). Nothing for any other file.
std::optional<std::pair<std::uint64_t, std::uint64_t>> wav_mpeg_data(const ReadAt& readAt,
                                                                     std::uint64_t fileSize) {
  std::array<std::uint8_t, kRiffHeaderBytes> riff{};
  if (readAt(0, riff) != riff.size() || wave_container(riff) != WaveContainer::Riff) {
    return std::nullopt;
  }
  bool mpeg = false;
  for (std::uint64_t at = kRiffHeaderBytes; at + kChunkHeaderBytes <= fileSize;) {
    // The chunk's id and size, then a format tag.
    std::array<std::uint8_t, kChunkHeaderBytes + 2> head{};
    const std::size_t n = readAt(at, head);
    if (n < kChunkHeaderBytes) break;
    const RiffChunk chunk = chunk_header(head);
    const std::uint64_t size = chunk.size;
    if (chunk.is("fmt ")) {
      if (n < head.size()) break;
      const unsigned tag = le_u16(head, kChunkHeaderBytes);
      mpeg = tag == 0x50 || tag == 0x55;
      if (!mpeg) break;
    } else if (chunk.is("data")) {
      if (!mpeg) break;
      const std::uint64_t start = at + kChunkHeaderBytes;
      return std::make_pair(start, std::min(size, fileSize - start));
    }
    at += kChunkHeaderBytes + padded_size(size);
  }
  return std::nullopt;
}

bool same_stream(const FrameHeader& a, const FrameHeader& b) {
  return a.version == b.version && a.layer == b.layer && a.rate == b.rate && a.mono == b.mono;
}

// Whether the frame at `at` in `view` starts a run of kRunFrames frames
// that agree with it, or a shorter run that ends the stream exactly
// (`view` reaching its end when `viewEnds`).
bool run_follows(std::span<const std::uint8_t> view, bool viewEnds, std::size_t at,
                 FrameHeader header) {
  for (int k = 1; k < kRunFrames; ++k) {
    if (header.bytes == 0) return false;
    at += header.bytes;
    if (at == view.size() && viewEnds) return true;
    const auto next = at + 4 <= view.size() ? parse_header(view.subspan(at)) : std::nullopt;
    if (!next || !same_stream(*next, header)) return false;
    header = *next;
  }
  return true;
}

// The first frame in [start, end) within kSearchBytes of start: one at start
// itself counts on its header alone, as a decoder would take it; one further
// on only when a run of frames follows it, since other bytes (machine code,
// say) hold a pair of frame-like headers now and then.
std::optional<MpegStream> first_frame(const ReadAt& readAt, std::uint64_t start,
                                      std::uint64_t end) {
  std::vector<std::uint8_t> bytes(kSearchBytes + kRunFrames * kMaxFrameBytes);
  const std::size_t n =
      readAt(start, std::span(bytes.data(), static_cast<std::size_t>(std::min<std::uint64_t>(
                                                bytes.size(), end - start))));
  const std::span<const std::uint8_t> view(bytes.data(), n);
  const bool viewEnds = start + n == end;
  for (std::size_t i = 0; i + 4 <= view.size() && i < kSearchBytes; ++i) {
    const auto header = parse_header(view.subspan(i));
    if (!header || (i > 0 && !run_follows(view, viewEnds, i, *header))) continue;
    MpegStream stream;
    stream.offset = start + i;
    stream.size = end - stream.offset;
    stream.inPlace = i == 0;
    stream.layer = header->layer;
    stream.statesLength = mpeg_frame_states_length(view.subspan(i));
    return stream;
  }
  return std::nullopt;
}

}  // namespace

std::optional<MpegStream> find_mpeg_stream(const ReadAt& readAt, std::uint64_t fileSize) {
  if (const auto data = wav_mpeg_data(readAt, fileSize)) {
    // The WAV says what it holds: the decoder has the last word even when no
    // frame is found here.
    const auto [offset, size] = *data;
    MpegStream stream = first_frame(readAt, offset, offset + size).value_or(MpegStream{});
    if (stream.layer == 0) {
      stream.offset = offset;
      stream.size = size;
    }
    stream.inPlace = true;
    stream.inWav = true;
    return stream;
  }
  std::uint64_t start = 0;
  for (;;) {  // taggers sometimes leave more than one
    std::array<std::uint8_t, 10> head{};
    const std::uint64_t tag = id3v2_size(std::span(head.data(), readAt(start, head)));
    if (tag == 0) break;
    if (tag >= fileSize - start) return std::nullopt;  // a tag and no sound
    start += tag;
  }
  return first_frame(readAt, start, fileSize);
}
