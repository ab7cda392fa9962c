#include "audio/temporary_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "audio/sound_error.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "fileio/file_names.h"
#else
#include <fcntl.h>
#include <unistd.h>
#endif

#ifdef _WIN32

namespace {

[[noreturn]] void fail(const wchar_t* what) {
  const DWORD error = GetLastError();  // before anything else may set it
  throw SoundError("cannot create a temporary file: " + utf8_from_wide(what) + " (Windows error " +
                   std::to_string(error) + ")");
}

}  // namespace

// Windows gives every file a name, but deletes one opened for deletion on
// close when its last handle goes, however the process ends.
std::FILE* open_unnamed_temporary_file() {
  // TMP and TEMP may name a folder in any script: the wide calls take it.
  wchar_t folder[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  if (length == 0 || length > MAX_PATH) fail(L"no temporary folder");
  wchar_t name[MAX_PATH + 1];
  if (GetTempFileNameW(folder, L"wth", 0, name) == 0) fail(folder);
  const HANDLE handle = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    DeleteFileW(name);
    fail(name);
  }
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDWR | _O_BINARY);
  if (fd < 0) {
    CloseHandle(handle);
    fail(name);
  }
  std::FILE* file = _fdopen(fd, "w+b");
  if (file == nullptr) {
    _close(fd);
    fail(name);
  }
  return file;
}

#else

namespace {

constexpr const char* kDefaultFolder = "/tmp";

std::string temporary_folder() {
  const char* dir = std::getenv("TMPDIR");  // NOLINT(concurrency-mt-unsafe): one thread
  return dir != nullptr && dir[0] != '\0' ? dir : kDefaultFolder;
}

int open_nameless(const std::string& dir) {
#ifdef O_TMPFILE
  const int fd = open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
#endif
  // Where the file system has no O_TMPFILE: a named file, unlinked at once.
  std::string name = dir + "/.wavtoh-audio-XXXXXX";
  const int named = mkostemp(name.data(), O_CLOEXEC);
  if (named >= 0) unlink(name.c_str());
  return named;
}

}  // namespace

std::FILE* open_unnamed_temporary_file() {
  const std::string folder = temporary_folder();
  const int fd = open_nameless(folder);
  std::FILE* file = fd >= 0 ? fdopen(fd, "w+b") : nullptr;
  if (file == nullptr) {
    const int error = errno;
    if (fd >= 0) close(fd);
    // The folder named, and where it came from: a TMPDIR left over from
    // elsewhere is the usual cause.
    const bool fromEnvironment = folder != kDefaultFolder;
    // std::strerror: the tools run one thread.
    throw SoundError("cannot create a temporary file in " + folder +
                     (fromEnvironment ? " (TMPDIR): " : ": ") +
                     std::strerror(error));  // NOLINT(concurrency-mt-unsafe)
  }
  return file;
}

#endif
