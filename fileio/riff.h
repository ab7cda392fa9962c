#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// The bytes of the RIFF container that WAV files are: little-endian fields,
// chunk headers, the pad byte, RF64's ds64 chunk. Only what every reader
// reads alike; what a reader accepts is its own. Fields are read byte by
// byte, so any host and any alignment read them alike.

using ByteView = std::span<const std::uint8_t>;

// Little-endian fields at `at` in `bytes`, which must hold them.
std::uint16_t le_u16(ByteView bytes, std::size_t at);
std::uint32_t le_u32(ByteView bytes, std::size_t at);
std::uint64_t le_u64(ByteView bytes, std::size_t at);

// Whether `bytes` holds the four-character id `id` at `at`.
bool has_id(ByteView bytes, std::size_t at, std::string_view id);

// The 12 bytes a RIFF file starts with: "RIFF", the size of what follows,
// the form type ("WAVE").
inline constexpr std::size_t kRiffHeaderBytes = 12;

// A WAV file's first 12 bytes: RIFF, or RF64 (and BW64, its broadcast twin),
// whose sizes are in its ds64 chunk.
enum class WaveContainer { None, Riff, Rf64 };
WaveContainer wave_container(ByteView head);

// A chunk's header: four id bytes, then the payload's size.
inline constexpr std::size_t kChunkHeaderBytes = 8;
struct RiffChunk {
  char id[4];
  std::uint32_t size;
  bool is(std::string_view name) const;
};
// From the first kChunkHeaderBytes of `bytes`.
RiffChunk chunk_header(ByteView bytes);

// Chunks are word-aligned: a payload of odd size is followed by a pad byte
// its size does not count. The pad bytes after a payload of `size`, and all
// the bytes it takes in the file.
constexpr std::uint64_t pad_bytes(std::uint64_t size) { return size & 1u; }
constexpr std::uint64_t padded_size(std::uint64_t size) { return size + pad_bytes(size); }

// A size field RF64 leaves open: the real size is in the ds64 chunk.
inline constexpr std::uint32_t kSizeInDs64 = 0xFFFFFFFFu;

// The sizes a writer puts in a header when it streams to a pipe and cannot
// go back to fill them in: 0xffffffff (most writers), 0x7ffff000 (sox).
bool size_left_open(std::uint32_t field);

// The ds64 chunk's fixed fields: the 64-bit RIFF size, data size and sample
// count, then how many (id, 64-bit size) entries of a table follow.
inline constexpr std::size_t kDs64DataSizeAt = 8;
inline constexpr std::size_t kDs64TableLengthAt = 24;
inline constexpr std::size_t kDs64FixedBytes = 28;
inline constexpr std::size_t kDs64EntryBytes = 12;

// More chunks than any writer puts before its format or data chunk: past
// this a file of empty chunks (a sparse file of zeros) would be walked for
// days.
inline constexpr int kMaxSkippedChunks = 65536;

// Little-endian fields and chunk headers appended to `out`.
void put_le16(std::string& out, std::uint16_t value);
void put_le32(std::string& out, std::uint32_t value);
// The id (four characters) and the payload's size, its pad byte not counted.
void put_chunk_header(std::string& out, std::string_view id, std::uint32_t size);
