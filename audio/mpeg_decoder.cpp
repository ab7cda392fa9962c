#include "audio/mpeg_decoder.h"

#include <fcntl.h>
#include <mpg123.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "audio/sound_error.h"

// The stream's bytes as libmpg123 reads them: positions count from its first
// frame, and the stream ends where it does (a WAV's data chunk, say).
struct MpegDecoder::Source {
  ReadAt readAt;
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
  std::uint64_t position = 0;
};

namespace {

using Source = MpegDecoder::Source;

// libmpg123 writes a few notes on damaged layer II frames ("Truncating stereo
// boundary to sideband limit.") to standard error even when told to be
// quiet. While it decodes, standard error goes to the null device; our own
// line says what matters.
class MuteStandardError {
 public:
  MuteStandardError() {
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
#ifdef _WIN32
    const int null = open("NUL", O_WRONLY | O_NOINHERIT);
#else
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
#endif
    if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    if (null >= 0) close(null);
  }
  ~MuteStandardError() {
    std::fflush(stderr);
    if (saved_ >= 0) {
      dup2(saved_, STDERR_FILENO);
      close(saved_);
    }
  }
  MuteStandardError(const MuteStandardError&) = delete;
  MuteStandardError& operator=(const MuteStandardError&) = delete;

 private:
  int saved_;
};

mpg123_ssize_t read_source(void* handle, void* buffer, std::size_t count) {
  Source& s = *static_cast<Source*>(handle);
  if (s.position >= s.size) return 0;
  const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(count, s.size - s.position));
  const std::size_t got =
      s.readAt(s.offset + s.position, std::span(static_cast<std::uint8_t*>(buffer), n));
  s.position += got;
  return static_cast<mpg123_ssize_t>(got);
}

off_t seek_source(void* handle, off_t offset, int whence) {
  Source& s = *static_cast<Source*>(handle);
  // Sizes come from a file, well below 2^63.
  const auto size = static_cast<std::int64_t>(s.size);
  std::int64_t base = 0;
  if (whence == SEEK_CUR) base = static_cast<std::int64_t>(s.position);
  if (whence == SEEK_END) base = size;
  if (offset < -base || offset > size - base) return -1;  // before the start, or past the end
  s.position = static_cast<std::uint64_t>(base + offset);
  return static_cast<off_t>(s.position);
}

std::string reason_of(mpg123_handle* handle, int code) {
  const char* text = code == MPG123_ERR ? mpg123_strerror(handle) : mpg123_plain_strerror(code);
  std::string reason = text != nullptr ? text : "unknown error";
  while (!reason.empty() &&
         (reason.back() == '.' || reason.back() == ' ' || reason.back() == '!')) {
    reason.pop_back();
  }
  return reason;
}

// Float output at any rate, with these channel counts.
void allow_floats(mpg123_handle* handle, int channels) {
  mpg123_format_none(handle);
  const long* rates = nullptr;
  std::size_t count = 0;
  mpg123_rates(&rates, &count);
  for (std::size_t i = 0; i < count; ++i) {
    mpg123_format(handle, rates[i], channels, MPG123_ENC_FLOAT_32);
  }
}

const char* layer_name(int layer) {
  if (layer == 1) return "MP1";
  if (layer == 2) return "MP2";
  return "MP3";
}

}  // namespace

void MpegDecoder::CloseHandle::operator()(mpg123_handle* handle) const { mpg123_delete(handle); }

MpegDecoder::MpegDecoder(ReadAt readAt, const MpegStream& stream)
    : source_(std::make_unique<Source>(Source{std::move(readAt), stream.offset, stream.size, 0})) {
  int code = MPG123_OK;
  handle_.reset(mpg123_new(nullptr, &code));
  if (!handle_) throw SoundError("cannot start the MPEG decoder: " + reason_of(nullptr, code));
  mpg123_handle* h = handle_.get();
  // Quiet: its notes on damaged frames would land beside our one line.
  // Gapless: the encoder's delay and padding out, as the length tag gives
  // them. Tags inside the stream skipped, never held in memory. Resync past
  // any amount of damage, as other decoders do. No resampling of its own: a
  // frame at another rate is a damaged one (read_frames).
  mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS | MPG123_SKIP_ID3V2, 0);
  mpg123_param(h, MPG123_REMOVE_FLAGS, MPG123_AUTO_RESAMPLE, 0);
  mpg123_param(h, MPG123_RESYNC_LIMIT, -1, 0);
  allow_floats(h, MPG123_MONO | MPG123_STEREO);
  if ((code = mpg123_replace_reader_handle(h, read_source, seek_source, nullptr)) != MPG123_OK ||
      (code = mpg123_open_handle(h, source_.get())) != MPG123_OK) {
    throw SoundError("cannot start the MPEG decoder: " + reason_of(h, code));
  }
  long rate = 0;
  int channels = 0;
  int encoding = 0;
  {
    const MuteStandardError mute;  // the first frame is decoded here
    code = mpg123_getformat(h, &rate, &channels, &encoding);
  }
  if (code == MPG123_DONE) throw SoundError("no audio frames");
  if (code != MPG123_OK)
    throw SoundError("not MPEG audio libmpg123 can read: " + reason_of(h, code));
  // A later frame with another channel count is converted to this one.
  allow_floats(h, channels);

  mpg123_frameinfo2 info{};
  mpg123_info2(h, &info);
  format_.rate = static_cast<std::uint32_t>(rate);
  format_.channels = channels;
  format_.name = layer_name(info.layer);
  if (stream.inWav) format_.name += " in WAV";
  if (stream.statesLength) {
    const off_t length = mpg123_length(h);
    if (length >= 0) format_.statedFrames = length;
  }
}

MpegDecoder::~MpegDecoder() = default;

// A damaged header may claim another sample rate: such frames are left out,
// as other decoders leave them. More than a second of them in a row is no
// damage but a stream of another rate joined on, which one rate cannot hold.
void MpegDecoder::throw_stopped() const {
  throw DecoderStopped(
      "damaged or cut short after " + std::to_string(framesRead_) + " frames: " + stopped_,
      stopped_);
}

std::size_t MpegDecoder::read_frames(std::span<float> samples) {
  if (!stopped_.empty()) throw_stopped();
  const auto frameBytes = static_cast<std::size_t>(format_.channels) * sizeof(float);
  const std::size_t wanted = samples.size() * sizeof(float) / frameBytes * frameBytes;
  for (;;) {
    std::size_t done = 0;
    int code = MPG123_OK;
    {
      const MuteStandardError mute;
      code = mpg123_read(handle_.get(), reinterpret_cast<unsigned char*>(samples.data()), wanted,
                         &done);
    }
    const std::size_t frames = done / frameBytes;
    if (code != MPG123_OK && code != MPG123_DONE && code != MPG123_NEW_FORMAT) {
      // The frames before the failure stand; the failure comes with the next read.
      stopped_ = reason_of(handle_.get(), code);
      if (frames == 0 || otherRate_ != 0) throw_stopped();
      framesRead_ += frames;
      return frames;
    }
    // Decoded before any change of format this call reports.
    const std::size_t kept = otherRate_ == 0 ? frames : 0;
    framesRead_ += kept;
    otherRateFrames_ += frames - kept;
    if (otherRate_ != 0 && otherRateFrames_ > otherRate_) {
      char reason[200];
      std::snprintf(reason, sizeof reason,
                    "the stream changes from %u Hz to %lu Hz after %llu frames", format_.rate,
                    static_cast<unsigned long>(otherRate_),
                    static_cast<unsigned long long>(framesRead_));
      throw SoundError(reason);
    }
    if (code == MPG123_NEW_FORMAT) {
      long rate = 0;
      int channels = 0;
      int encoding = 0;
      mpg123_getformat(handle_.get(), &rate, &channels, &encoding);
      otherRate_ =
          static_cast<std::uint32_t>(rate) == format_.rate ? 0 : static_cast<std::uint64_t>(rate);
      otherRateFrames_ = 0;
    }
    if (kept > 0 || code == MPG123_DONE || (code == MPG123_OK && frames == 0)) return kept;
  }
}
