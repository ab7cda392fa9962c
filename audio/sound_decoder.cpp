#include "audio/sound_decoder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>

#include "audio/format_name.h"
#include "audio/sound_error.h"
#include "audio/temporary_file.h"

struct SoundDecoder::MemoryReader {
  std::span<const std::uint8_t> bytes;
  sf_count_t position = 0;
};

namespace {

using MemoryReader = SoundDecoder::MemoryReader;

MemoryReader& reader(void* user) { return *static_cast<MemoryReader*>(user); }

sf_count_t memory_length(void* user) { return static_cast<sf_count_t>(reader(user).bytes.size()); }

sf_count_t memory_seek(sf_count_t offset, int whence, void* user) {
  MemoryReader& r = reader(user);
  sf_count_t base = 0;
  if (whence == SEEK_CUR) base = r.position;
  if (whence == SEEK_END) base = static_cast<sf_count_t>(r.bytes.size());
  // Offsets come from the file's own fields: refuse any that overflow or
  // point before the start, as a file would.
  constexpr sf_count_t kMax = std::numeric_limits<sf_count_t>::max();
  if ((offset > 0 && base > kMax - offset) || base + offset < 0) return -1;
  r.position = base + offset;
  return r.position;
}

sf_count_t memory_read(void* destination, sf_count_t count, void* user) {
  MemoryReader& r = reader(user);
  const auto size = static_cast<sf_count_t>(r.bytes.size());
  if (count <= 0 || r.position >= size) return 0;
  const sf_count_t n = std::min(count, size - r.position);
  std::memcpy(destination, r.bytes.data() + r.position, static_cast<std::size_t>(n));
  r.position += n;
  return n;
}

sf_count_t memory_write(const void*, sf_count_t, void*) { return 0; }

sf_count_t memory_tell(void* user) { return reader(user).position; }

std::string system_reason(const std::string& what) {
  return what + ": " + std::strerror(errno);  // NOLINT(concurrency-mt-unsafe): one thread
}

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
  struct stat status {};
  if (path == "-") {
    if (fstat(STDIN_FILENO, &status) != 0) throw SoundError(system_reason("standard input"));
    if (S_ISREG(status.st_mode)) {
      const int fd = dup(STDIN_FILENO);
      if (fd < 0) throw SoundError(system_reason("standard input"));
      return fd;
    }
    return copy_to_temporary_file(STDIN_FILENO);
  }
  // Non-blocking, so that a pipe with no writer at the path is refused at
  // once instead of waited on.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw SoundError(system_reason("cannot open the file"));
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    const bool folder = S_ISDIR(status.st_mode);
    close(fd);
    throw SoundError(folder ? "a folder, not a sound file" : kNotRegularFile);
  }
  if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    close(fd);
    throw SoundError(system_reason("cannot open the file"));
  }
  return fd;
}

std::uint64_t descriptor_size(int fd) {
  struct stat status {};
  return fstat(fd, &status) == 0 ? static_cast<std::uint64_t>(status.st_size) : 0;
}

std::size_t read_descriptor_at(int fd, std::uint64_t offset, std::span<std::uint8_t> buffer) {
  std::size_t done = 0;
  while (done < buffer.size()) {
    const ssize_t n =
        pread(fd, buffer.data() + done, buffer.size() - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

InputFormat describe(const SF_INFO& info) {
  InputFormat format;
  format.rate = static_cast<std::uint32_t>(info.samplerate);
  format.channels = info.channels;
  format.name = format_name(info.format);
  const bool exact = info.frames >= 0 && info.frames != SF_COUNT_MAX;
  format.statedFrames = exact ? info.frames : -1;
  return format;
}

bool is_mpeg(const SF_INFO& info) {
  const int encoding = info.format & SF_FORMAT_SUBMASK;
  return (info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG ||
         (encoding >= SF_FORMAT_MPEG_LAYER_I && encoding <= SF_FORMAT_MPEG_LAYER_III);
}

// A descriptor closed with the last reader that holds it.
struct Descriptor {
  int fd;
  explicit Descriptor(int descriptor) : fd(descriptor) {}
  ~Descriptor() { close(fd); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
};

}  // namespace

SoundDecoder::SoundDecoder(SNDFILE* file, const InputFormat& format,
                           std::unique_ptr<MemoryReader> memory)
    : file_(file), memory_(std::move(memory)), format_(format) {}

SoundDecoder::SoundDecoder(std::unique_ptr<MpegDecoder> mpeg)
    : mpeg_(std::move(mpeg)), format_(mpeg_->format()) {}

SoundDecoder::SoundDecoder(SoundDecoder&& other) noexcept
    : file_(std::exchange(other.file_, nullptr)),
      memory_(std::move(other.memory_)),
      mpeg_(std::move(other.mpeg_)),
      format_(std::move(other.format_)),
      framesRead_(other.framesRead_) {}

SoundDecoder::~SoundDecoder() {
  if (file_ != nullptr) sf_close(file_);
}

SoundDecoder SoundDecoder::open_bytes(const ReadAt& readAt, std::uint64_t size,
                                      const std::function<SNDFILE*(SF_INFO&)>& open_sndfile,
                                      std::unique_ptr<MemoryReader> memory) {
  // MPEG audio goes to libmpg123 directly, which resyncs past stray bytes
  // and keeps quiet. Frames after other bytes may be part of another format:
  // libsndfile is asked first then.
  const auto mpeg = find_mpeg_stream(readAt, size);
  const auto decode_mpeg = [&readAt, &mpeg, size] {
    MpegStream whole;  // what libsndfile took for MPEG where no frame was found: all of it
    whole.size = size;
    return SoundDecoder(std::make_unique<MpegDecoder>(readAt, mpeg.value_or(whole)));
  };
  if (mpeg && mpeg->inPlace) return decode_mpeg();
  SF_INFO info{};
  SNDFILE* file = open_sndfile(info);
  if (file == nullptr) {
    if (mpeg) return decode_mpeg();
    std::array<std::uint8_t, 4> head{};
    const std::size_t headBytes = readAt(0, head);
    throw SoundError(open_failure(sf_strerror(nullptr), std::span(head).first(headBytes)));
  }
  if (is_mpeg(info)) {
    sf_close(file);
    return decode_mpeg();
  }
  return SoundDecoder(file, describe(info), std::move(memory));
}

SoundDecoder SoundDecoder::open_path(const std::string& path) {
  const int fd = open_descriptor(path);
  const std::uint64_t size = descriptor_size(fd);
  if (size == 0) {
    close(fd);
    throw SoundError("empty file (0 bytes)");
  }
  const auto descriptor = std::make_shared<Descriptor>(fd);
  const ReadAt readAt = [descriptor](std::uint64_t offset, std::span<std::uint8_t> buffer) {
    return read_descriptor_at(descriptor->fd, offset, buffer);
  };
  const auto open_sndfile = [fd](SF_INFO& info) -> SNDFILE* {
    // libsndfile closes the descriptor it is given, even when it fails.
    const int own = dup(fd);
    if (own < 0) throw SoundError(system_reason("cannot open the file"));
    return sf_open_fd(own, SFM_READ, &info, SF_TRUE);
  };
  return open_bytes(readAt, size, open_sndfile, nullptr);
}

SoundDecoder SoundDecoder::open_memory(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) throw SoundError("empty file (0 bytes)");
  auto memory = std::make_unique<MemoryReader>();
  memory->bytes = bytes;
  const ReadAt readAt = [bytes](std::uint64_t offset, std::span<std::uint8_t> buffer) {
    if (offset >= bytes.size()) return std::size_t{0};
    const std::size_t n = std::min<std::uint64_t>(buffer.size(), bytes.size() - offset);
    std::memcpy(buffer.data(), bytes.data() + offset, n);
    return n;
  };
  const auto open_sndfile = [reader = memory.get()](SF_INFO& info) {
    SF_VIRTUAL_IO io{memory_length, memory_seek, memory_read, memory_write, memory_tell};
    return sf_open_virtual(&io, SFM_READ, &info, reader);
  };
  return open_bytes(readAt, bytes.size(), open_sndfile, std::move(memory));
}

std::size_t SoundDecoder::read_frames(std::span<float> samples) {
  if (mpeg_) {
    const std::size_t frames = mpeg_->read_frames(samples);
    framesRead_ += frames;
    return frames;
  }
  const auto channels = static_cast<std::size_t>(format_.channels);
  const auto wanted = static_cast<sf_count_t>(samples.size() / channels);
  const sf_count_t n = sf_readf_float(file_, samples.data(), wanted);
  if (n < wanted && sf_error(file_) != SF_ERR_NO_ERROR) {
    char reason[256];
    const std::uint64_t decoded = framesRead_ + static_cast<std::uint64_t>(n);
    std::snprintf(reason, sizeof reason, "damaged or cut short after %llu frames: %s",
                  static_cast<unsigned long long>(decoded),
                  sndfile_reason(sf_strerror(file_)).c_str());
    throw SoundError(reason);
  }
  framesRead_ += static_cast<std::uint64_t>(n);
  return static_cast<std::size_t>(n);
}
