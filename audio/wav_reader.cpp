/*
 * Reads WAV or RF64 samples as floats. The constructor parses the header, which leaves the stream
 * at the first sample byte, and sets the frames left from the stated data size. read_frames reads
 * whole frames as raw bytes into a reused buffer and decodes them. layout_ reads from stream_, so
 * stream_ must be declared before it.
 */
#include "audio/wav_reader.h"

#include <algorithm>
#include <limits>
#include <utility>

WavReader::WavReader(ByteStream stream)
    : stream_(std::move(stream)),
      layout_(read_wav_layout(stream_)),
      frameBytes_(sample_bytes(layout_.encoding) * layout_.channels) {
  format_.rate = layout_.rate;
  format_.channels = layout_.channels;
  format_.name = layout_.name;
  format_.openEnded = layout_.openEnded;
  if (layout_.dataBytes >= 0) {
    // 1001 data bytes of 16-bit stereo (4-byte frames) give 250 frames; the stray byte is dropped.
    format_.statedFrames = layout_.dataBytes / static_cast<std::int64_t>(frameBytes_);
    framesLeft_ = static_cast<std::uint64_t>(format_.statedFrames);
  } else {
    framesLeft_ = std::numeric_limits<std::uint64_t>::max();
  }
}

WavReader WavReader::open_path(const std::string& path) {
  return WavReader(ByteStream::open_path(path));
}

WavReader WavReader::open_memory(std::span<const std::uint8_t> bytes) {
  return WavReader(ByteStream::over_memory(bytes));
}

std::size_t WavReader::read_frames(std::span<float> samples) {
  // 4096 floats in stereo hold 2048 frames, capped by the frames left.
  const auto frames = static_cast<std::size_t>(
      std::min<std::uint64_t>(samples.size() / layout_.channels, framesLeft_));
  if (frames == 0) return 0;
  bytes_.resize(frames * frameBytes_);
  const std::size_t got = stream_.read(bytes_) / frameBytes_;
  // The file ended early (or, for an unstated length, at its end): what is
  // left of a frame is no frame.
  framesLeft_ = got < frames ? 0 : framesLeft_ - got;
  const std::size_t values = got * layout_.channels;
  decode_samples(
      layout_.encoding,
      std::span<const std::uint8_t>(bytes_).first(values * sample_bytes(layout_.encoding)),
      samples.first(values));
  framesRead_ += got;
  return got;
}
