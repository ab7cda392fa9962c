#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

// The bytes of a sound file, read once from the start: a file by its path,
// standard input (a pipe, a redirected file or a console alike) or bytes in
// memory. The WAV reader reads front to back and never seeks back, so a pipe
// is read as it comes, with nothing copied aside. Failures throw SoundError.
class ByteStream {
 public:
  // A regular file (or a link to one), or standard input for "-". A folder,
  // a pipe or a device at the path is refused at once, without blocking.
  static ByteStream open_path(const std::string& path);
  // Bytes that must outlive the stream.
  static ByteStream over_memory(std::span<const std::uint8_t> bytes);

  ~ByteStream();
  ByteStream(ByteStream&& other) noexcept;
  ByteStream& operator=(ByteStream&&) = delete;
  ByteStream(const ByteStream&) = delete;
  ByteStream& operator=(const ByteStream&) = delete;

  // Fills `buffer` from the stream; fewer bytes only at its end.
  std::size_t read(std::span<std::uint8_t> buffer);
  // Passes over `count` bytes; returns how many there were (fewer at the end).
  std::uint64_t skip(std::uint64_t count);

 private:
  ByteStream(std::FILE* file, bool owned, bool seekable);
  explicit ByteStream(std::span<const std::uint8_t> bytes);

  std::FILE* file_ = nullptr;  // null when reading memory
  bool owned_ = false;
  bool seekable_ = false;  // a regular file: skips seek instead of reading
  std::span<const std::uint8_t> memory_;
  std::uint64_t position_ = 0;  // in memory_
};
