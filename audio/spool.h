#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>

// Values of one type kept in an unnamed temporary file: written once from the
// start, then read back as often as needed. Only a block buffer is held in
// memory, however many values there are. Failures throw SoundError.
class ByteSpool {
 public:
  ByteSpool();
  ~ByteSpool();
  ByteSpool(ByteSpool&& other) noexcept;
  ByteSpool& operator=(ByteSpool&& other) noexcept;
  ByteSpool(const ByteSpool&) = delete;
  ByteSpool& operator=(const ByteSpool&) = delete;

  void write(const void* data, std::size_t bytes);
  // Ends any writing; the next read starts at the first byte.
  void rewind() { seek(0); }
  // Ends any writing; the next read starts at byte `offset`.
  void seek(std::uint64_t offset);
  // Up to `bytes` bytes; fewer only at the end.
  std::size_t read(void* data, std::size_t bytes);
  std::uint64_t size() const { return size_; }

 private:
  std::FILE* file_;
  std::uint64_t size_ = 0;
};

template <typename T>
class Spool {
 public:
  void write(std::span<const T> values) { bytes_.write(values.data(), values.size_bytes()); }
  void rewind() { bytes_.rewind(); }
  // The next read starts at value `index`.
  void seek(std::uint64_t index) { bytes_.seek(index * sizeof(T)); }
  // Fills `values` from the front; returns how many were read, 0 at the end.
  std::size_t read(std::span<T> values) {
    return bytes_.read(values.data(), values.size_bytes()) / sizeof(T);
  }
  std::uint64_t count() const { return bytes_.size() / sizeof(T); }

 private:
  ByteSpool bytes_;
};
