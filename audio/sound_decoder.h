#pragma once

#include <sndfile.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "audio/input_format.h"
#include "audio/mpeg_decoder.h"
#include "audio/mpeg_stream.h"

// A sound file opened for reading through libsndfile, or through libmpg123
// directly for MPEG audio (audio/mpeg_decoder.h), decoded to floats in which
// full scale is 1.0. Opening and reading throw SoundError with a one-line
// reason.
class SoundDecoder {
 public:
  // A file by its path (a regular file, or a link to one), or "-" for
  // standard input: a pipe there is copied to an unnamed temporary file first,
  // since most formats need to seek.
  static SoundDecoder open_path(const std::string& path);
  // Bytes in memory, which must outlive the decoder.
  static SoundDecoder open_memory(std::span<const std::uint8_t> bytes);

  ~SoundDecoder();
  SoundDecoder(SoundDecoder&& other) noexcept;
  SoundDecoder& operator=(SoundDecoder&&) = delete;
  SoundDecoder(const SoundDecoder&) = delete;
  SoundDecoder& operator=(const SoundDecoder&) = delete;

  const InputFormat& format() const { return format_; }
  // Decodes whole frames, interleaved, into `samples` (room for at least one
  // frame); returns the number of frames, 0 at the end.
  std::size_t read_frames(std::span<float> samples);
  std::uint64_t frames_read() const { return framesRead_; }

  struct MemoryReader;

 private:
  SoundDecoder(SNDFILE* file, const InputFormat& format, std::unique_ptr<MemoryReader> memory);
  explicit SoundDecoder(std::unique_ptr<MpegDecoder> mpeg);

  // The file's `size` bytes through `readAt`, as MPEG audio or through
  // libsndfile (`open_sndfile` opens it there, nullptr on failure).
  static SoundDecoder open_bytes(const ReadAt& readAt, std::uint64_t size,
                                 const std::function<SNDFILE*(SF_INFO&)>& open_sndfile,
                                 std::unique_ptr<MemoryReader> memory);

  SNDFILE* file_ = nullptr;
  std::unique_ptr<MemoryReader> memory_;
  std::unique_ptr<MpegDecoder> mpeg_;
  InputFormat format_;
  std::uint64_t framesRead_ = 0;
};
