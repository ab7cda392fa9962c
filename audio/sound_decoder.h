#pragma once

#include <sndfile.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "audio/input_format.h"
#include "audio/mpeg_decoder.h"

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
  // frame); returns the number of frames, 0 at the end. Where the decoder
  // fails after some frames, those come first and the next call throws
  // DecoderStopped.
  std::size_t read_frames(std::span<float> samples);
  std::uint64_t frames_read() const { return framesRead_; }

  struct View;

 private:
  SoundDecoder(SNDFILE* file, const InputFormat& format, std::unique_ptr<View> view,
               std::uint64_t lastFrame);
  SoundDecoder(std::unique_ptr<MpegDecoder> mpeg, std::unique_ptr<View> view);
  static SoundDecoder open_view(std::unique_ptr<View> view);

  SNDFILE* file_ = nullptr;
  std::unique_ptr<View> view_;  // what both decoders read through
  std::unique_ptr<MpegDecoder> mpeg_;
  InputFormat format_;
  std::uint64_t lastFrame_;  // frames past it are a codec's padding
  std::uint64_t framesRead_ = 0;
  std::string stopped_;  // libsndfile's failure, for the next read
};
