/*
 * Wraps either a stdio FILE or a span of memory behind the same read and skip calls, and file_
 * being null selects memory. open_path picks standard input for "-" or opens a regular file
 * through open_regular_stream, turning a refusal into a SoundError. A stream closes only the files
 * it opened itself. Skips seek on a stream that was found seekable at construction, and otherwise
 * read and discard the bytes.
 */
#include "audio/byte_stream.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

#include "audio/sound_error.h"
#include "fileio/regular_file.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32
// Standard input in binary mode: no CR LF turned into LF, no end at a 0x1a.
int standard_input() {
  _setmode(_fileno(stdin), _O_BINARY);
  return _fileno(stdin);
}
#else
int standard_input() { return STDIN_FILENO; }
#endif

std::FILE* open_regular(const std::string& path) {
  const OpenedStream opened = open_regular_stream(path);
  if (opened.stream == nullptr) throw SoundError(open_refusal_reason(opened.refusal, opened.error));
  return opened.stream;
}

}  // namespace

// seekable_ holds only when tell_file also succeeds, so a stream whose position cannot be told is
// skipped by reading, whatever the caller passed.
ByteStream::ByteStream(std::FILE* file, bool owned, bool seekable)
    : file_(file), owned_(owned), seekable_(seekable && tell_file(file) >= 0) {}

ByteStream::ByteStream(std::span<const std::uint8_t> bytes) : memory_(bytes) {}

// The source keeps owned_ but loses file_, so its destructor closes nothing and the file is closed
// exactly once.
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
    // Standard input is never closed here; it counts as seekable only when its descriptor is a
    // regular file, so a pipe or console is skipped by reading.
    return ByteStream(stdin, false, is_regular_descriptor(fd));
  }
  return ByteStream(open_regular(path), true, true);
}

ByteStream ByteStream::over_memory(std::span<const std::uint8_t> bytes) {
  return ByteStream(bytes);
}

std::size_t ByteStream::read(std::span<std::uint8_t> buffer) {
  if (file_ == nullptr) {
    // position_ only grows by at most what is left, so it never passes memory_.size() and this
    // subtraction cannot wrap.
    const std::uint64_t left = memory_.size() - position_;
    const auto done = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), left));
    if (done > 0) std::memcpy(buffer.data(), memory_.data() + position_, done);
    position_ += done;
    return done;
  }
  const std::size_t done = std::fread(buffer.data(), 1, buffer.size(), file_);
  // A short count without the error flag is the end of the file and is returned as it is; only a
  // stream error throws.
  if (done < buffer.size() && std::ferror(file_) != 0) {
    throw SoundError(system_failure("cannot read the file", errno));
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
    const std::int64_t here = tell_file(file_);
    // For example, here 100, end 150 and count 80 give left 50, a seek back to 150 and a return of
    // 50. A failed tell or seek throws.
    if (here >= 0 && seek_file(file_, 0, SEEK_END)) {
      const std::int64_t end = tell_file(file_);
      const auto left = static_cast<std::uint64_t>(std::max<std::int64_t>(end - here, 0));
      const std::uint64_t passed = std::min(count, left);
      if (end >= 0 && seek_file(file_, static_cast<std::uint64_t>(here) + passed)) return passed;
    }
    throw SoundError(system_failure("cannot read the file", errno));
  }
  // Not seekable: reads up to 16 KiB at a time into a scratch buffer, and a short read marks the
  // end.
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
