/*
 * Backs ByteSpool with an unnamed temporary file opened on construction. Writes append and add to
 * size_; seek and rewind flush pending writes before moving the position, so reads see every byte
 * written. Each stdio failure throws SoundError with errno's reason. Moves hand the FILE over and
 * leave the source null, so one object closes it.
 */
#include "audio/spool.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "audio/sound_error.h"
#include "audio/temporary_file.h"
#include "fileio/regular_file.h"

namespace {

[[noreturn]] void fail(const char* what) {
  // NOLINTNEXTLINE(concurrency-mt-unsafe): the tools run one thread
  throw SoundError(std::string(what) + " the temporary file: " + std::strerror(errno));
}

}  // namespace

ByteSpool::ByteSpool() : file_(open_unnamed_temporary_file()) {
  // The stream's own buffer is the block buffer.
  std::setvbuf(file_, nullptr, _IOFBF, std::size_t{64} * 1024);
}

ByteSpool::~ByteSpool() {
  if (file_ != nullptr) std::fclose(file_);
}

ByteSpool::ByteSpool(ByteSpool&& other) noexcept
    : file_(std::exchange(other.file_, nullptr)), size_(std::exchange(other.size_, 0)) {}

ByteSpool& ByteSpool::operator=(ByteSpool&& other) noexcept {
  if (this != &other) {
    if (file_ != nullptr) std::fclose(file_);
    file_ = std::exchange(other.file_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

void ByteSpool::write(const void* data, std::size_t bytes) {
  if (bytes == 0) return;
  // Cleared so fail reports this call's reason, not an earlier one.
  errno = 0;
  if (std::fwrite(data, 1, bytes, file_) != bytes) fail("cannot write");
  size_ += bytes;
}

void ByteSpool::seek(std::uint64_t offset) {
  errno = 0;
  if (std::fflush(file_) != 0 || !seek_file(file_, offset)) {
    fail("cannot write");
  }
}

std::size_t ByteSpool::read(void* data, std::size_t bytes) {
  errno = 0;
  const std::size_t n = std::fread(data, 1, bytes, file_);
  // A short count alone means the end; only the stream's error flag makes it a failure.
  if (n < bytes && std::ferror(file_) != 0) fail("cannot read");
  return n;
}
