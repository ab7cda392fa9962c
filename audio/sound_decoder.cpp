#include "audio/sound_decoder.h"

#include <sys/stat.h>
#include <unistd.h>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>

#include "audio/format_name.h"
#include "audio/header_length.h"
#include "audio/mpeg_stream.h"
#include "audio/sound_error.h"
#include "audio/temporary_file.h"
#include "fileio/regular_file.h"

// What libsndfile reads: a file through its descriptor, or bytes in memory,
// with a size field mended where the header leaves it open.
struct SoundDecoder::View {
  ReadAt readAt;
  std::uint64_t size = 0;
  sf_count_t position = 0;
  std::optional<HeaderMend> mend;
  int fd = -1;  // the file's, closed with the view

  View() = default;
  View(const View&) = delete;
  View& operator=(const View&) = delete;
  ~View() {
    if (fd >= 0) close(fd);
  }
};

namespace {

using View = SoundDecoder::View;

View& view_of(void* user) { return *static_cast<View*>(user); }

sf_count_t view_length(void* user) { return static_cast<sf_count_t>(view_of(user).size); }

sf_count_t view_seek(sf_count_t offset, int whence, void* user) {
  View& v = view_of(user);
  sf_count_t base = 0;
  if (whence == SEEK_CUR) base = v.position;
  if (whence == SEEK_END) base = static_cast<sf_count_t>(v.size);
  // Offsets come from the file's own fields: refuse any that overflow or
  // point before the start, as a file would.
  constexpr sf_count_t kMax = std::numeric_limits<sf_count_t>::max();
  if ((offset > 0 && base > kMax - offset) || base + offset < 0) return -1;
  v.position = base + offset;
  return v.position;
}

sf_count_t view_read(void* destination, sf_count_t count, void* user) {
  View& v = view_of(user);
  if (count <= 0) return 0;
  const auto at = static_cast<std::uint64_t>(v.position);
  const std::span<std::uint8_t> out(static_cast<std::uint8_t*>(destination),
                                    static_cast<std::size_t>(count));
  const std::size_t n = v.readAt(at, out);
  if (v.mend) {
    for (std::uint64_t i = 0; i < 8; ++i) {
      const std::uint64_t place = v.mend->offset + i;
      if (place >= at && place < at + n) {
        out[place - at] = static_cast<std::uint8_t>(v.mend->value >> (8 * i));
      }
    }
  }
  v.position += static_cast<sf_count_t>(n);
  return static_cast<sf_count_t>(n);
}

sf_count_t view_write(const void*, sf_count_t, void*) { return 0; }

sf_count_t view_tell(void* user) { return view_of(user).position; }

std::string system_reason(const std::string& what) { return system_failure(what, errno); }

// libsndfile's reason as part of a line: without its "Error : " and its
// closing full stop.
std::string sndfile_reason(const char* text) {
  std::string reason = text != nullptr ? text : "unknown error";
  if (reason.starts_with("Error : ")) reason.erase(0, 8);
  while (!reason.empty() && (reason.back() == '.' || reason.back() == ' ')) reason.pop_back();
  return reason;
}

// What a file's first bytes look like, said when libsndfile gives a reason
// that is not one.
std::string first_bytes_look(std::span<const std::uint8_t> head) {
  constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (std::size_t i = 0; i < std::min<std::size_t>(head.size(), 4); ++i) {
    if (i > 0) hex += ' ';
    hex += kDigits[head[i] >> 4];
    hex += kDigits[head[i] & 0x0F];
  }
  if (head.size() >= 2 && head[0] == 0xFF && (head[1] & 0xE0) == 0xE0) {
    return "it starts like an MPEG audio frame (" + hex + ") but no frame of it decodes";
  }
  return "it starts with the bytes " + hex + ", of no format it knows";
}

std::string open_failure(const char* sndfileReason, std::span<const std::uint8_t> head) {
  const std::string reason = sndfile_reason(sndfileReason);
  // What libsndfile says when the header's sample rate is 0 (or, read as a
  // signed number, negative); the channel count has reasons of its own.
  if (reason.find("SF_INFO struct incomplete") != std::string::npos) {
    return "the header gives an impossible sample rate (0 Hz, or 2^31 Hz and over)";
  }
  // Said when its MPEG decoder finds no frame where a frame's header seemed
  // to start; the file is a regular one, read already.
  if (reason.find("possibly a pipe") != std::string::npos) {
    return "not a sound file libsndfile can read: " + first_bytes_look(head);
  }
  return "not a sound file libsndfile can read: " + reason;
}

// Copies a stream that cannot seek (a pipe) to an unnamed temporary file;
// returns a descriptor of that file at its start.
int copy_to_temporary_file(int source) {
#ifdef _WIN32
  // Standard input starts in text mode there: CR LF would become LF, and the
  // first byte 0x1A would end the sound.
  _setmode(source, _O_BINARY);
#endif
  std::FILE* copy = open_unnamed_temporary_file();
  std::array<char, std::size_t{64} * 1024> block{};
  for (;;) {
    const ssize_t n = read(source, block.data(), block.size());
    if (n == 0) break;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || std::fwrite(block.data(), 1, static_cast<std::size_t>(n), copy) !=
                     static_cast<std::size_t>(n)) {
      const std::string reason =
          system_reason(n < 0 ? "cannot read standard input" : "cannot write the temporary file");
      std::fclose(copy);
      throw SoundError(reason);
    }
  }
  if (std::fflush(copy) != 0) {
    const std::string reason = system_reason("cannot write the temporary file");
    std::fclose(copy);
    throw SoundError(reason);
  }
  const int fd = dup(fileno(copy));
  std::fclose(copy);
  if (fd < 0 || lseek(fd, 0, SEEK_SET) != 0) throw SoundError(system_reason("temporary file"));
  return fd;
}

// A descriptor of our own for the path: of the file itself when it is
// regular, of a copy of standard input when that is a pipe or a terminal.
// Throws for anything else.
int open_descriptor(const std::string& path) {
  if (path == "-") {
    if (is_regular_descriptor(STDIN_FILENO)) {
      const int fd = dup(STDIN_FILENO);
      if (fd < 0) throw SoundError(system_reason("standard input"));
      return fd;
    }
    return copy_to_temporary_file(STDIN_FILENO);
  }
  const OpenedFile opened = open_regular_file(path);
  if (opened.fd < 0) throw SoundError(open_refusal_reason(opened.refusal, opened.error));
  return opened.fd;
}

InputFormat describe(const SF_INFO& info, const HeaderLength& header) {
  InputFormat format;
  format.rate = static_cast<std::uint32_t>(info.samplerate);
  format.channels = info.channels;
  format.name = format_name(info.format);
  const bool exact = info.frames >= 0 && info.frames != SF_COUNT_MAX;
  // A WAV or AIFF header's own count: libsndfile's stops where the file does.
  format.statedFrames = header.frames >= 0 ? header.frames : exact ? info.frames : -1;
  format.openEnded = header.openEnded.has_value();
  return format;
}

bool is_mpeg(const SF_INFO& info) {
  const int encoding = info.format & SF_FORMAT_SUBMASK;
  return (info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG ||
         (encoding >= SF_FORMAT_MPEG_LAYER_I && encoding <= SF_FORMAT_MPEG_LAYER_III);
}

std::string stop_line(std::uint64_t decoded, const std::string& words) {
  return "damaged or cut short after " + std::to_string(decoded) + " frames: " + words;
}

}  // namespace

SoundDecoder::SoundDecoder(SNDFILE* file, const InputFormat& format, std::unique_ptr<View> view,
                           std::uint64_t lastFrame)
    : file_(file), view_(std::move(view)), format_(format), lastFrame_(lastFrame) {}

SoundDecoder::SoundDecoder(std::unique_ptr<MpegDecoder> mpeg, std::unique_ptr<View> view)
    : view_(std::move(view)),
      mpeg_(std::move(mpeg)),
      format_(mpeg_->format()),
      lastFrame_(std::numeric_limits<std::uint64_t>::max()) {}

SoundDecoder::SoundDecoder(SoundDecoder&& other) noexcept
    : file_(std::exchange(other.file_, nullptr)),
      view_(std::move(other.view_)),
      mpeg_(std::move(other.mpeg_)),
      format_(std::move(other.format_)),
      lastFrame_(other.lastFrame_),
      framesRead_(other.framesRead_),
      stopped_(std::move(other.stopped_)) {}

SoundDecoder::~SoundDecoder() {
  if (file_ != nullptr) sf_close(file_);
}

SoundDecoder SoundDecoder::open_view(std::unique_ptr<View> view) {
  // An MP4 or QuickTime file: its boxes' names at byte 4. Its MPEG frames
  // would pass for a stream after stray bytes, cut short without a word where
  // a picture comes between them.
  std::array<std::uint8_t, 8> box{};
  if (view->readAt(0, box) == box.size()) {
    const std::string_view head(reinterpret_cast<const char*>(box.data()), 4);
    const std::string_view name(reinterpret_cast<const char*>(box.data()) + 4, 4);
    // A RIFF or IFF header's size may spell a box name by chance.
    const bool sized = head != "RIFF" && head != "RF64" && head != "FORM";
    if (sized && (name == "ftyp" || name == "moov" || name == "mdat" || name == "wide")) {
      throw SoundError(
          "an MP4 or QuickTime file (a video, or .m4a audio), which wavtoh does not read: take its "
          "sound out first, such as with ffmpeg -i clip.mp4 -vn clip.wav");
    }
  }
  // MPEG audio goes to libmpg123 directly, which resyncs past stray bytes
  // and keeps quiet. Frames after other bytes may be part of another format:
  // libsndfile is asked first then.
  const auto mpeg = find_mpeg_stream(view->readAt, view->size);
  const auto decode_mpeg = [&view, &mpeg] {
    MpegStream whole;  // what libsndfile took for MPEG where no frame was found: all of it
    whole.size = view->size;
    auto decoder = std::make_unique<MpegDecoder>(view->readAt, mpeg.value_or(whole));
    return SoundDecoder(std::move(decoder), std::move(view));
  };
  if (mpeg && mpeg->inPlace) return decode_mpeg();
  const HeaderLength header = read_header_length(view->readAt, view->size);
  view->mend = header.openEnded;
  SF_VIRTUAL_IO io{view_length, view_seek, view_read, view_write, view_tell};
  SF_INFO info{};
  SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, view.get());
  if (file == nullptr) {
    if (mpeg) return decode_mpeg();
    std::array<std::uint8_t, 4> head{};
    const std::size_t headBytes = view->readAt(0, head);
    throw SoundError(open_failure(sf_strerror(nullptr), std::span(head).first(headBytes)));
  }
  if (is_mpeg(info)) {
    sf_close(file);
    view->position = 0;
    view->mend.reset();
    return decode_mpeg();
  }
  const InputFormat format = describe(info, header);
  const std::uint64_t lastFrame = header.endsThere ? static_cast<std::uint64_t>(header.frames)
                                                   : std::numeric_limits<std::uint64_t>::max();
  return SoundDecoder(file, format, std::move(view), lastFrame);
}

SoundDecoder SoundDecoder::open_path(const std::string& path) {
  auto view = std::make_unique<View>();
  view->fd = open_descriptor(path);
  view->size = descriptor_size(view->fd);
  if (view->size == 0) throw SoundError("empty file (0 bytes)");
  view->readAt = [fd = view->fd](std::uint64_t offset, std::span<std::uint8_t> buffer) {
    return read_descriptor_at(fd, offset, buffer);
  };
  return open_view(std::move(view));
}

SoundDecoder SoundDecoder::open_memory(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) throw SoundError("empty file (0 bytes)");
  auto view = std::make_unique<View>();
  view->size = bytes.size();
  view->readAt = [bytes](std::uint64_t offset, std::span<std::uint8_t> buffer) {
    if (offset >= bytes.size()) return std::size_t{0};
    const std::size_t n = std::min<std::uint64_t>(buffer.size(), bytes.size() - offset);
    std::memcpy(buffer.data(), bytes.data() + offset, n);
    return n;
  };
  return open_view(std::move(view));
}

std::size_t SoundDecoder::read_frames(std::span<float> samples) {
  if (mpeg_) {
    const std::size_t frames = mpeg_->read_frames(samples);
    framesRead_ += frames;
    return frames;
  }
  if (!stopped_.empty()) throw DecoderStopped(stop_line(framesRead_, stopped_), stopped_);
  const auto channels = static_cast<std::size_t>(format_.channels);
  const auto wanted = static_cast<sf_count_t>(
      std::min<std::uint64_t>(samples.size() / channels, lastFrame_ - framesRead_));
  if (wanted == 0) return 0;
  const sf_count_t n = std::max<sf_count_t>(sf_readf_float(file_, samples.data(), wanted), 0);
  framesRead_ += static_cast<std::uint64_t>(n);
  if (n < wanted && sf_error(file_) != SF_ERR_NO_ERROR) {
    // The frames before the failure stand; the failure comes with the next read.
    stopped_ = sndfile_reason(sf_strerror(file_));
    if (n == 0) throw DecoderStopped(stop_line(framesRead_, stopped_), stopped_);
  }
  return static_cast<std::size_t>(n);
}
