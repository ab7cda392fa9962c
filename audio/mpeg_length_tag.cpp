#include "audio/mpeg_length_tag.h"

#include <array>
#include <cstring>

namespace {

// An ID3v2 tag: "ID3", version, flags, then its size in four 7-bit bytes.
std::uint64_t id3v2_size(std::span<const std::uint8_t, 10> head) {
  if (std::memcmp(head.data(), "ID3", 3) != 0) return 0;
  std::uint64_t size = 0;
  for (int i = 6; i < 10; ++i) size = (size << 7) | (head[i] & 0x7f);
  const bool footer = (head[5] & 0x10) != 0;
  return 10 + size + (footer ? 10 : 0);
}

bool tag_at(std::span<const std::uint8_t> frame, std::size_t offset, const char* a, const char* b) {
  if (offset + 4 > frame.size()) return false;
  const auto* text = frame.data() + offset;
  return std::memcmp(text, a, 4) == 0 || (b != nullptr && std::memcmp(text, b, 4) == 0);
}

// The first layer III frame header in `bytes`, and whether its frame holds a
// length tag where encoders put one: right after the side information (Xing,
// Info), or 32 bytes after the header (VBRI).
bool first_frame_has_tag(std::span<const std::uint8_t> bytes) {
  for (std::size_t i = 0; i + 4 <= bytes.size(); ++i) {
    if (bytes[i] != 0xff || (bytes[i + 1] & 0xe0) != 0xe0) continue;
    const int version = (bytes[i + 1] >> 3) & 3;  // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
    const int layer = (bytes[i + 1] >> 1) & 3;    // 1: layer III
    const int bitrate = bytes[i + 2] >> 4;
    if (version == 1 || layer != 1 || bitrate == 0 || bitrate == 15) continue;
    const bool mono = (bytes[i + 3] >> 6) == 3;
    const std::size_t sideInfo = version == 3 ? (mono ? 17 : 32) : (mono ? 9 : 17);
    const auto frame = bytes.subspan(i);
    return tag_at(frame, 4 + sideInfo, "Xing", "Info") || tag_at(frame, 4 + 32, "VBRI", nullptr);
  }
  return false;
}

}  // namespace

bool mpeg_file_states_length(const ReadAt& readAt) {
  std::array<std::uint8_t, 10> head{};
  if (readAt(0, head) != head.size()) return false;
  const std::uint64_t start = id3v2_size(head);
  // Encoders write the tag frame first; a little padding may come before it.
  std::array<std::uint8_t, 4096> bytes{};
  const std::size_t n = readAt(start, bytes);
  return first_frame_has_tag(std::span<const std::uint8_t>(bytes.data(), n));
}
