/*
 * Gives the header walk a byte source that knows its size in advance. A path is opened only as a
 * regular file; a caller's stream is wrapped without being owned. The size is found once by
 * seeking to the end and back. Every read and skip is then checked against remaining(), and
 * position_ moves with them.
 */
#include "prompt/input_file.h"

#include <limits>

#include "fileio/regular_file.h"
#include "textout/diagnostics.h"

namespace {

constexpr const char* kNotRegular = "not a regular file (a pipe, socket or device is not read)";

// Only a refusal fills whyNot; an opened stream leaves it empty.
std::FILE* open_input(const std::string& path, std::string& whyNot) {
  const OpenedStream opened = open_regular_stream(path);
  if (opened.refusal == OpenRefusal::NotRegular) whyNot = kNotRegular;
  if (opened.refusal == OpenRefusal::Folder || opened.refusal == OpenRefusal::System) {
    whyNot = system_reason(opened.error);
  }
  return opened.stream;
}

}  // namespace

InputFile::InputFile(const std::string& path)
    : stream_(open_input(path, whyNotOpen_)), owned_(true) {
  if (stream_ != nullptr) take_size();
}

InputFile::InputFile(std::FILE* stream) : stream_(stream), owned_(false) { take_size(); }

void InputFile::take_size() {
  // A stream without a size can still be read from the start; its skips then
  // fail where the seek fails.
  std::int64_t end = -1;
  // Without a size, size_ is the largest value, so remaining() never stops a read before the
  // stream does.
  if (seek_file(stream_, 0, SEEK_END)) end = tell_file(stream_);
  size_ = end >= 0 ? static_cast<std::uint64_t>(end) : std::numeric_limits<std::uint64_t>::max();
  // If the stream cannot return to offset 0, size_ of 0 makes every read of one or more bytes
  // fail.
  if (end >= 0 && !seek_file(stream_, 0)) size_ = 0;
}

InputFile::~InputFile() {
  if (stream_ != nullptr && owned_) std::fclose(stream_);
}

bool InputFile::read(unsigned char* dest, std::size_t n) {
  if (n > remaining()) return false;
  const std::size_t got = std::fread(dest, 1, n, stream_);
  // A short read still advances the position by the bytes it actually got.
  position_ += got;
  return got == n;
}

bool InputFile::skip(std::uint64_t n) {
  if (n > remaining()) return false;
  // The check above keeps position_ + n at most size_, so the sum cannot overflow.
  return seek(position_ + n);
}

bool InputFile::rewind() {
  // Clearing the end-of-file flag lets reads succeed again after a read that hit the end.
  std::clearerr(stream_);
  return seek(0);
}

bool InputFile::seek(std::uint64_t offset) {
  if (!seek_file(stream_, offset)) return false;
  position_ = offset;
  return true;
}
