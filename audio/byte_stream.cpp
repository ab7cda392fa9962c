#include "audio/byte_stream.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

#include "audio/sound_error.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <sys/types.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

std::string system_reason(const std::string& what, int error) {
  return what + ": " + std::strerror(error);  // NOLINT(concurrency-mt-unsafe): one thread
}

#ifdef _WIN32

bool regular(int fd) {
  struct _stat64 status {};
  return _fstat64(fd, &status) == 0 && (status.st_mode & _S_IFMT) == _S_IFREG;
}

bool seek_to(std::FILE* file, std::uint64_t offset) {
  return _fseeki64(file, static_cast<__int64>(offset), SEEK_SET) == 0;
}

std::int64_t tell(std::FILE* file) { return _ftelli64(file); }

// Standard input in binary mode: no CR LF turned into LF, no end at a 0x1a.
int standard_input() {
  _setmode(_fileno(stdin), _O_BINARY);
  return _fileno(stdin);
}

std::FILE* open_regular_file(const std::string& path) {
  // Windows will not open a folder as a file; ask first, for a clear reason.
  struct _stat64 status {};
  if (_stat64(path.c_str(), &status) == 0 && (status.st_mode & _S_IFMT) == _S_IFDIR) {
    throw SoundError("a folder, not a sound file");
  }
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) throw SoundError(system_reason("cannot open the file", errno));
  if (!regular(_fileno(file))) {
    std::fclose(file);
    throw SoundError(kNotRegularFile);
  }
  return file;
}

#else

bool regular(int fd) {
  struct stat status {};
  return fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
}

bool seek_to(std::FILE* file, std::uint64_t offset) {
  return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
}

std::int64_t tell(std::FILE* file) { return ftello(file); }

int standard_input() { return STDIN_FILENO; }

std::FILE* open_regular_file(const std::string& path) {
  // Non-blocking, so that a pipe with no writer at the path is refused at
  // once instead of waited on.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw SoundError(system_reason("cannot open the file", errno));
  struct stat status {};
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    const bool folder = S_ISDIR(status.st_mode);
    close(fd);
    throw SoundError(folder ? "a folder, not a sound file" : kNotRegularFile);
  }
  std::FILE* file = nullptr;
  if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0) file = fdopen(fd, "rb");
  if (file == nullptr) {
    const int error = errno;
    close(fd);
    throw SoundError(system_reason("cannot open the file", error));
  }
  return file;
}

#endif

}  // namespace

ByteStream::ByteStream(std::FILE* file, bool owned, bool seekable)
    : file_(file), owned_(owned), seekable_(seekable && tell(file) >= 0) {}

ByteStream::ByteStream(std::span<const std::uint8_t> bytes) : memory_(bytes) {}

ByteStream::ByteStream(ByteStream&& other) noexcept
    : file_(std::exchange(other.file_, nullptr)),
      owned_(other.owned_),
      seekable_(other.seekable_),
      memory_(other.memory_),
      position_(other.position_) {}

ByteStream::~ByteStream() {
  if (file_ != nullptr && owned_) std::fclose(file_);
}

ByteStream ByteStream::open_path(const std::string& path) {
  if (path == "-") {
    const int fd = standard_input();
    return ByteStream(stdin, false, regular(fd));
  }
  return ByteStream(open_regular_file(path), true, true);
}

ByteStream ByteStream::over_memory(std::span<const std::uint8_t> bytes) {
  return ByteStream(bytes);
}

std::size_t ByteStream::read(std::span<std::uint8_t> buffer) {
  if (file_ == nullptr) {
    const std::uint64_t left = memory_.size() - position_;
    const auto done = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), left));
    if (done > 0) std::memcpy(buffer.data(), memory_.data() + position_, done);
    position_ += done;
    return done;
  }
  const std::size_t done = std::fread(buffer.data(), 1, buffer.size(), file_);
  if (done < buffer.size() && std::ferror(file_) != 0) {
    throw SoundError(system_reason("cannot read the file", errno));
  }
  return done;
}

std::uint64_t ByteStream::skip(std::uint64_t count) {
  if (file_ == nullptr) {
    const std::uint64_t left = memory_.size() - position_;
    const std::uint64_t passed = std::min(count, left);
    position_ += passed;
    return passed;
  }
  if (seekable_) {
    // A seek past the end would succeed: measure what is left first.
    const std::int64_t here = tell(file_);
    if (here >= 0 && std::fseek(file_, 0, SEEK_END) == 0) {
      const std::int64_t end = tell(file_);
      const auto left = static_cast<std::uint64_t>(std::max<std::int64_t>(end - here, 0));
      const std::uint64_t passed = std::min(count, left);
      if (end >= 0 && seek_to(file_, static_cast<std::uint64_t>(here) + passed)) return passed;
    }
    throw SoundError(system_reason("cannot read the file", errno));
  }
  std::array<std::uint8_t, std::size_t{16} * 1024> sink{};
  std::uint64_t passed = 0;
  while (passed < count) {
    const auto want =
        static_cast<std::size_t>(std::min<std::uint64_t>(sink.size(), count - passed));
    const std::size_t got = read(std::span(sink.data(), want));
    passed += got;
    if (got < want) break;
  }
  return passed;
}
