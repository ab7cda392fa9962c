#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "audio/byte_stream.h"
#include "audio/input_format.h"
#include "audio/wav_layout.h"

// A WAV file (PCM of 1 to 32 bits, 32- and 64-bit float, either as
// WAVE_FORMAT_EXTENSIBLE, RIFF or RF64, any number of channels) decoded to
// floats in which full scale is 1.0, with the interface of the libsndfile
// decoder. Any other format is refused with a one-line reason that names it.
// Opening and reading throw SoundError.
class WavReader {
 public:
  // A file by its path (a regular file, or a link to one), or "-" for
  // standard input, read as it comes.
  static WavReader open_path(const std::string& path);
  // Bytes in memory, which must outlive the reader.
  static WavReader open_memory(std::span<const std::uint8_t> bytes);

  const InputFormat& format() const { return format_; }
  // Decodes whole frames, interleaved, into `samples` (room for at least one
  // frame); returns the number of frames, 0 at the end. A file that ends
  // before the frames it announces ends early, and frames_read() tells where;
  // it never throws DecoderStopped.
  std::size_t read_frames(std::span<float> samples);
  std::uint64_t frames_read() const { return framesRead_; }

 private:
  explicit WavReader(ByteStream stream);

  ByteStream stream_;
  WavLayout layout_;
  InputFormat format_;
  std::size_t frameBytes_;
  std::uint64_t framesLeft_;  // as announced, or all there are
  std::uint64_t framesRead_ = 0;
  std::vector<std::uint8_t> bytes_;
};
