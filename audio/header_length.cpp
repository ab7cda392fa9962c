#include "audio/header_length.h"

#include <array>
#include <cstring>

namespace {

std::uint64_t number(std::span<const std::uint8_t> bytes, bool bigEndian) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    value = (value << 8) | bytes[bigEndian ? i : bytes.size() - 1 - i];
  }
  return value;
}

bool is_id(std::span<const std::uint8_t> bytes, const char* id) {
  return std::memcmp(bytes.data(), id, 4) == 0;
}

// More chunks than any writer puts before its data: a file of empty chunks
// is not walked to its end.
constexpr int kMaxChunks = 65536;

// Sizes a writer leaves when it streams to a pipe: 0xffffffff (most), 0x7ffff000 (sox).
bool open_size(std::uint32_t field) { return field == 0xffffffffu || field == 0x7ffff000u; }

// Format tags whose frames are a fixed number of bytes: PCM, float, A-law, u-law.
bool fixed_frames(std::uint16_t tag) { return tag == 1 || tag == 3 || tag == 6 || tag == 7; }

HeaderLength riff_length(const ReadAt& readAt, std::uint64_t fileSize, bool rf64) {
  HeaderLength length;
  std::uint64_t ds64DataSize = 0;
  std::uint64_t ds64DataAt = 0;
  std::uint16_t tag = 0;
  std::uint64_t frameBytes = 0;
  std::int64_t factFrames = -1;
  std::uint64_t at = 12;
  for (int k = 0; k < kMaxChunks; ++k) {
    std::array<std::uint8_t, 8> header{};
    if (readAt(at, header) < header.size()) return length;
    const std::span<const std::uint8_t> id(header.data(), 4);
    const auto field = static_cast<std::uint32_t>(number(std::span(header).subspan(4), false));
    const std::uint64_t payload = at + 8;
    if (is_id(id, "ds64") && rf64 && k == 0) {
      std::array<std::uint8_t, 8> size{};
      if (field < 16 || readAt(payload + 8, size) < size.size()) return length;
      ds64DataSize = number(size, false);
      ds64DataAt = payload + 8;
    } else if (is_id(id, "fmt ")) {
      std::array<std::uint8_t, 40> fmt{};
      const std::size_t got = readAt(payload, std::span(fmt).first(field < 40 ? field : 40));
      if (got < 16) return length;
      tag = static_cast<std::uint16_t>(number(std::span(fmt).subspan(0, 2), false));
      if (tag == 0xfffe && got >= 26) {
        tag = static_cast<std::uint16_t>(number(std::span(fmt).subspan(24, 2), false));
      }
      const std::uint64_t channels = number(std::span(fmt).subspan(2, 2), false);
      const std::uint64_t bits = number(std::span(fmt).subspan(14, 2), false);
      frameBytes = channels * ((bits + 7) / 8);
    } else if (is_id(id, "fact")) {
      std::array<std::uint8_t, 4> count{};
      if (field >= 4 && readAt(payload, count) == count.size()) {
        factFrames = static_cast<std::int64_t>(number(count, false));
      }
    } else if (is_id(id, "data")) {
      if (rf64 && field == 0xffffffffu && ds64DataAt != 0) {
        if (ds64DataSize == 0) {
          length.openEnded = HeaderMend{ds64DataAt, fileSize > payload ? fileSize - payload : 0};
          return length;
        }
      } else if (open_size(field)) {
        return length;
      }
      const std::uint64_t bytes = rf64 && field == 0xffffffffu ? ds64DataSize : field;
      if (fixed_frames(tag) && frameBytes > 0) {
        length.frames = static_cast<std::int64_t>(bytes / frameBytes);
      } else if (!fixed_frames(tag) && factFrames > 0) {  // 0: a writer that never counted
        length.frames = factFrames;
        length.endsThere = true;
      }
      return length;
    }
    at = payload + field + (field & 1);
    if (at >= fileSize) return length;
  }
  return length;
}

HeaderLength aiff_length(const ReadAt& readAt, std::uint64_t fileSize) {
  HeaderLength length;
  std::uint64_t at = 12;
  for (int k = 0; k < kMaxChunks && at < fileSize; ++k) {
    std::array<std::uint8_t, 8> header{};
    if (readAt(at, header) < header.size()) return length;
    const std::uint64_t size = number(std::span(header).subspan(4), true);
    if (is_id(header, "COMM")) {
      // Channels (2 bytes), then the frames (4).
      std::array<std::uint8_t, 6> comm{};
      if (size >= comm.size() && readAt(at + 8, comm) == comm.size()) {
        length.frames = static_cast<std::int64_t>(number(std::span(comm).subspan(2), true));
      }
      return length;
    }
    at += 8 + size + (size & 1);
  }
  return length;
}

}  // namespace

HeaderLength read_header_length(const ReadAt& readAt, std::uint64_t fileSize) {
  std::array<std::uint8_t, 12> head{};
  if (readAt(0, head) < head.size()) return {};
  const std::span<const std::uint8_t> form = std::span(head).subspan(8);
  if (is_id(head, "RIFF") && is_id(form, "WAVE")) return riff_length(readAt, fileSize, false);
  if ((is_id(head, "RF64") || is_id(head, "BW64")) && is_id(form, "WAVE")) {
    return riff_length(readAt, fileSize, true);
  }
  if (is_id(head, "FORM") && (is_id(form, "AIFF") || is_id(form, "AIFC"))) {
    return aiff_length(readAt, fileSize);
  }
  return {};
}
