/*
 * Opens inputs that must be regular files, and gives 64-bit positions and offset reads on Windows
 * and POSIX alike. open_regular_file opens the path read-only and checks the descriptor's type
 * before handing it over. The caller gets either a descriptor it owns or a refusal with its kind
 * and errno. open_regular_stream wraps that descriptor in an "rb" stream, and read_descriptor_at
 * passes the offset with every read.
 */
#include "fileio/regular_file.h"

#include <algorithm>
#include <cerrno>
#include <limits>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <windows.h>

#include "fileio/file_names.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// fd stays -1, which is how callers and open_regular_stream tell a refusal from an opened file.
OpenedFile refused(OpenRefusal refusal, int error) {
  OpenedFile file;
  file.refusal = refusal;
  file.error = error;
  return file;
}

#ifdef _WIN32

bool is_folder(const std::wstring& path) {
  struct _stat64 status {};
  return _wstat64(path.c_str(), &status) == 0 && (status.st_mode & _S_IFMT) == _S_IFDIR;
}

void close_descriptor(int fd) { _close(fd); }

std::FILE* stream_of(int fd) { return _fdopen(fd, "rb"); }

#else

void close_descriptor(int fd) { close(fd); }

std::FILE* stream_of(int fd) { return fdopen(fd, "rb"); }

#endif

}  // namespace

#ifdef _WIN32

OpenedFile open_regular_file(const std::string& path) {
  const std::wstring name = wide_path(path);
  const int fd = _wopen(name.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
  if (fd < 0) {
    // Windows opens no folder: the refusal says only "access denied".
    const int error = errno;
    // errno is saved first because is_folder's _wstat64 may overwrite it.
    return refused(is_folder(name) ? OpenRefusal::Folder : OpenRefusal::System, error);
  }
  // A path that opens but is not a regular file is closed and refused with error 0.
  if (!is_regular_descriptor(fd)) {
    _close(fd);
    return refused(OpenRefusal::NotRegular, 0);
  }
  OpenedFile file;
  file.fd = fd;
  return file;
}

bool is_regular_descriptor(int fd) {
  struct _stat64 status {};
  return _fstat64(fd, &status) == 0 && (status.st_mode & _S_IFMT) == _S_IFREG;
}

bool seek_file(std::FILE* stream, std::uint64_t offset, int whence) {
  // Above the largest signed 64-bit value the cast would turn the offset negative, so it is
  // refused instead.
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return false;
  return _fseeki64(stream, static_cast<__int64>(offset), whence) == 0;
}

std::int64_t tell_file(std::FILE* stream) { return _ftelli64(stream); }

std::uint64_t descriptor_size(int fd) {
  struct _stat64 status {};
  return _fstat64(fd, &status) == 0 ? static_cast<std::uint64_t>(status.st_size) : 0;
}

std::size_t read_descriptor_at(int fd, std::uint64_t offset, std::span<std::uint8_t> buffer) {
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  std::size_t done = 0;
  while (done < buffer.size()) {
    // The offset goes with each read, as pread's does; the handle is
    // synchronous, so the read is complete when ReadFile returns.
    const std::uint64_t at = offset + done;
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(at & 0xFFFFFFFFu);
    where.OffsetHigh = static_cast<DWORD>(at >> 32);
    // Each ReadFile asks for at most 2^30 bytes, which fits its 32-bit count: 3 GiB still to read
    // takes three passes.
    const auto want =
        static_cast<DWORD>(std::min<std::size_t>(buffer.size() - done, std::size_t{1} << 30));
    DWORD got = 0;
    // A failed read, or 0 bytes at the end of the file, stops the loop, and the bytes read so far
    // are returned.
    if (ReadFile(handle, buffer.data() + done, want, &got, &where) == 0 || got == 0) break;
    done += got;
  }
  return done;
}

#else

OpenedFile open_regular_file(const std::string& path) {
  // Non-blocking, so that a pipe with no writer at the path is refused at
  // once instead of waited on.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return refused(OpenRefusal::System, errno);
  struct stat status {};
  // If fstat fails, status stays zeroed and S_ISDIR is false, so the refusal is NotRegular.
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(fd);
    return S_ISDIR(status.st_mode) ? refused(OpenRefusal::Folder, EISDIR)
                                   : refused(OpenRefusal::NotRegular, 0);
  }
  // Once the file is known to be regular, O_NONBLOCK is cleared so that later reads and the stream
  // block as usual.
  if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    const int error = errno;
    close(fd);
    return refused(OpenRefusal::System, error);
  }
  OpenedFile file;
  file.fd = fd;
  return file;
}

bool is_regular_descriptor(int fd) {
  struct stat status {};
  return fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
}

bool seek_file(std::FILE* stream, std::uint64_t offset, int whence) {
  // An offset past off_t's maximum is refused before the cast.
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return false;
  return fseeko(stream, static_cast<off_t>(offset), whence) == 0;
}

std::int64_t tell_file(std::FILE* stream) { return ftello(stream); }

std::uint64_t descriptor_size(int fd) {
  struct stat status {};
  return fstat(fd, &status) == 0 ? static_cast<std::uint64_t>(status.st_size) : 0;
}

std::size_t read_descriptor_at(int fd, std::uint64_t offset, std::span<std::uint8_t> buffer) {
  std::size_t done = 0;
  while (done < buffer.size()) {
    const ssize_t n =
        pread(fd, buffer.data() + done, buffer.size() - done, static_cast<off_t>(offset + done));
    // A read interrupted by a signal is retried. End of file (0) or any other error stops the loop
    // with the count so far.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

#endif

OpenedStream open_regular_stream(const std::string& path) {
  const OpenedFile file = open_regular_file(path);
  if (file.fd < 0) return {nullptr, file.refusal, file.error};
  // The descriptor is still owned here, so it is closed, and fdopen's errno, saved before the
  // close, is reported as System.
  std::FILE* stream = stream_of(file.fd);
  if (stream == nullptr) {
    const int error = errno;
    close_descriptor(file.fd);
    return {nullptr, OpenRefusal::System, error};
  }
  return {stream, OpenRefusal::None, 0};
}
