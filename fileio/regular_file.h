#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

// Opening an input that must be a regular file (a link to one included), and
// 64-bit positions in it on every platform. Each caller words the refusals
// its own way.

enum class OpenRefusal {
  None,
  Folder,      // a folder stands at the path
  NotRegular,  // a pipe, socket or device: refused at once, never waited on
  System,      // the system would not open it: `error` says why
};

// A descriptor or a stream handed to the caller, who closes it; or why not.
struct OpenedFile {
  int fd = -1;
  OpenRefusal refusal = OpenRefusal::None;
  // errno for System; for Folder, EISDIR on POSIX and the open's own error
  // on Windows, which opens no folder.
  int error = 0;
};
struct OpenedStream {
  std::FILE* stream = nullptr;
  OpenRefusal refusal = OpenRefusal::None;
  int error = 0;
};

// Read-only, close-on-exec, binary.
OpenedFile open_regular_file(const std::string& path);
// The same as a stream for "rb".
OpenedStream open_regular_stream(const std::string& path);

// An open descriptor of a regular file (standard input redirected from one).
bool is_regular_descriptor(int fd);

// The size of the file behind a descriptor; 0 where the system gives none.
std::uint64_t descriptor_size(int fd);
// Up to buffer.size() bytes from byte `offset` of the file behind `fd`, as
// many as there are; fewer only at its end or on a read error.
std::size_t read_descriptor_at(int fd, std::uint64_t offset, std::span<std::uint8_t> buffer);

// fseeko / _fseeki64: false also for an offset past what the system's
// offsets hold.
bool seek_file(std::FILE* stream, std::uint64_t offset, int whence = SEEK_SET);
// ftello / _ftelli64: -1 when the stream has no position.
std::int64_t tell_file(std::FILE* stream);
