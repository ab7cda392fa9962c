#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "audio/input_format.h"
#include "audio/mpeg_stream.h"

struct mpg123_handle_struct;

// MPEG audio (layers I, II and III) decoded by libmpg123 to floats in which
// full scale is 1.0. It skips the encoder's delay and padding where a length
// tag gives them, passes over damaged frames, and keeps its own notes off the
// terminal: what matters comes back as SoundError's one line.
class MpegDecoder {
 public:
  // The stream's bytes, read through `readAt` (which must stay valid).
  // Throws SoundError when no frame can be decoded.
  MpegDecoder(ReadAt readAt, const MpegStream& stream);
  ~MpegDecoder();
  MpegDecoder(const MpegDecoder&) = delete;
  MpegDecoder& operator=(const MpegDecoder&) = delete;

  // Named "MP3", "MP2" or "MP1" ("MP3 in WAV", ...); statedFrames only when
  // the stream's first frame gives its length.
  const InputFormat& format() const { return format_; }
  // Decodes whole frames, interleaved, into `samples` (room for at least one
  // frame); returns the number of frames, 0 at the end.
  // Where the stream fails after some frames, those come first and the next
  // call throws DecoderStopped.
  std::size_t read_frames(std::span<float> samples);

  struct Source;
  struct CloseHandle {
    void operator()(mpg123_handle_struct* handle) const;
  };

 private:
  std::unique_ptr<Source> source_;
  std::unique_ptr<mpg123_handle_struct, CloseHandle> handle_;
  InputFormat format_;
  std::uint64_t framesRead_ = 0;
  // While frames come at another rate (damage): that rate, and how many.
  std::uint64_t otherRate_ = 0;
  std::uint64_t otherRateFrames_ = 0;
  std::string stopped_;  // libmpg123's failure, for the next read

  [[noreturn]] void throw_stopped() const;
};
