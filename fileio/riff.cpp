/*
 * Reads and writes the little-endian fields of RIFF headers one byte at a time, so results do not
 * depend on host byte order or alignment. Readers use le_u* and chunk_header, and writers append
 * with put_le* and put_chunk_header.
 */
#include "fileio/riff.h"

#include <cstring>

namespace {

std::uint64_t little_endian(ByteView bytes, std::size_t at, std::size_t count) {
  std::uint64_t value = 0;
  // Bytes are folded from last to first, so the last byte ends up highest: 0x34 then 0x12 give
  // 0x1234.
  for (std::size_t i = count; i-- > 0;) value = (value << 8) | bytes[at + i];
  return value;
}

}  // namespace

std::uint16_t le_u16(ByteView bytes, std::size_t at) {
  return static_cast<std::uint16_t>(little_endian(bytes, at, 2));
}

std::uint32_t le_u32(ByteView bytes, std::size_t at) {
  return static_cast<std::uint32_t>(little_endian(bytes, at, 4));
}

std::uint64_t le_u64(ByteView bytes, std::size_t at) { return little_endian(bytes, at, 8); }

bool has_id(ByteView bytes, std::size_t at, std::string_view id) {
  return bytes.size() >= at + id.size() &&
         std::memcmp(bytes.data() + at, id.data(), id.size()) == 0;
}

WaveContainer wave_container(ByteView head) {
  // The form type at offset 8 is checked first, then the first four bytes tell RIFF from RF64 or
  // BW64. A head shorter than 12 bytes fails has_id and gives None.
  if (!has_id(head, 8, "WAVE")) return WaveContainer::None;
  if (has_id(head, 0, "RIFF")) return WaveContainer::Riff;
  if (has_id(head, 0, "RF64") || has_id(head, 0, "BW64")) return WaveContainer::Rf64;
  return WaveContainer::None;
}

bool RiffChunk::is(std::string_view name) const {
  return name.size() == sizeof id && std::memcmp(id, name.data(), sizeof id) == 0;
}

RiffChunk chunk_header(ByteView bytes) {
  RiffChunk chunk{};
  std::memcpy(chunk.id, bytes.data(), sizeof chunk.id);
  chunk.size = le_u32(bytes, 4);
  return chunk;
}

bool size_left_open(std::uint32_t field) { return field == 0xFFFFFFFFu || field == 0x7FFFF000u; }

void put_le16(std::string& out, std::uint16_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>(value >> 8));
}

void put_le32(std::string& out, std::uint32_t value) {
  put_le16(out, static_cast<std::uint16_t>(value & 0xFFFF));
  put_le16(out, static_cast<std::uint16_t>(value >> 16));
}

void put_chunk_header(std::string& out, std::string_view id, std::uint32_t size) {
  out.append(id.substr(0, 4));
  put_le32(out, size);
}
