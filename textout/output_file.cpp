#include "textout/output_file.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "fileio/replace_check.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>

#include <cwchar>

#include "fileio/file_names.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// A name as the system's calls take it: UTF-16 on Windows (see
// fileio/file_names.h), the bytes themselves elsewhere.
#ifdef _WIN32
using NativeChar = wchar_t;
#else
using NativeChar = char;
#endif

// The temporaries being written, removed by the handler of the signals that
// end a run before the signal ends the program. The handler may only touch
// memory that nothing moves or frees under it: blocks of slots that are only
// ever added, never freed, each slot an atomic pointer to a temporary's path.
// A path is taken out of its slot by an exchange, by the handler or by the
// run retiring it, and whoever takes it owns it: the handler never reads a
// path being freed, even on Windows, where it runs on a thread of its own.
constexpr std::size_t kSlotsPerBlock = 16;
struct SlotBlock {
  std::atomic<NativeChar*> paths[kSlotsPerBlock];
  std::atomic<SlotBlock*> next;
};
// Lock-free atomics are the only ones a signal handler may use.
static_assert(std::atomic<NativeChar*>::is_always_lock_free);
static_assert(std::atomic<SlotBlock*>::is_always_lock_free);
SlotBlock gFirstBlock;  // zero: every slot free

std::atomic<NativeChar*>& slot_at(std::size_t index) {
  SlotBlock* block = &gFirstBlock;
  for (std::size_t k = index / kSlotsPerBlock; k > 0; --k) {
    block = block->next.load(std::memory_order_acquire);
  }
  return block->paths[index % kSlotsPerBlock];
}

// A free slot's index; a block is added when every slot is taken. Only the
// run itself takes slots, so no two take the same one.
std::size_t take_slot() {
  SlotBlock* block = &gFirstBlock;
  for (std::size_t base = 0;; base += kSlotsPerBlock) {
    for (std::size_t i = 0; i < kSlotsPerBlock; ++i) {
      if (block->paths[i].load(std::memory_order_relaxed) == nullptr) return base + i;
    }
    SlotBlock* next = block->next.load(std::memory_order_acquire);
    if (next == nullptr) {
      next = new SlotBlock;
      for (std::atomic<NativeChar*>& path : next->paths) {
        path.store(nullptr, std::memory_order_relaxed);
      }
      next->next.store(nullptr, std::memory_order_relaxed);
      // Published whole: the handler sees the block's slots empty or not at all.
      block->next.store(next, std::memory_order_release);
    }
    block = next;
  }
}

// The slot's path is handed to the handler (which now owns it).
void publish_slot(std::size_t slot, std::unique_ptr<NativeChar[]> path) {
  slot_at(slot).store(path.release(), std::memory_order_release);
}

// Freed here unless the handler took it first (the run is ending then).
void retire_slot(std::size_t slot) {
  delete[] slot_at(slot).exchange(nullptr, std::memory_order_acq_rel);
}

// unlink is safe in a signal handler.
void remove_file(const NativeChar* path) {
#ifdef _WIN32
  _wunlink(path);
#else
  unlink(path);
#endif
}

// Removes the temporary by the name its slot holds, unless the handler took
// it (it removed the file then, and the run is ending).
void remove_temporary(const PendingFile& file) {
  if (const NativeChar* name = slot_at(file.slot).load(std::memory_order_acquire)) {
    remove_file(name);
  }
}

// The temporary's name ends in so many letters that make it unique.
constexpr std::size_t kUniqueLetters = 6;

// The name of `path` for the system's calls, in a buffer of its own.
std::unique_ptr<NativeChar[]> native_copy(const std::string& path) {
#ifdef _WIN32
  const std::wstring name = wide_path(path);
#else
  const std::string& name = path;
#endif
  std::unique_ptr<NativeChar[]> copy(new NativeChar[name.size() + 1]);
  std::copy(name.c_str(), name.c_str() + name.size() + 1, copy.get());
  return copy;
}

extern "C" void remove_temporaries_and_end(int signal) {
  for (SlotBlock* block = &gFirstBlock; block != nullptr;
       block = block->next.load(std::memory_order_acquire)) {
    for (std::atomic<NativeChar*>& slot : block->paths) {
      if (NativeChar* path = slot.exchange(nullptr, std::memory_order_acq_rel)) remove_file(path);
    }
  }
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

void install_signal_cleanup() {
  static bool installed = false;
  if (installed) return;
  installed = true;
#ifdef _WIN32
  std::signal(SIGINT, remove_temporaries_and_end);
  std::signal(SIGTERM, remove_temporaries_and_end);
  std::signal(SIGBREAK, remove_temporaries_and_end);
#else
  struct sigaction action {};
  action.sa_handler = remove_temporaries_and_end;
  // Back to the default at once: a second signal during the clean-up ends the
  // process, and the handler's own raise() is not caught again.
  action.sa_flags = SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    struct sigaction previous {};
    // A signal the caller chose to ignore (nohup, a background job) stays so.
    if (sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
  }
#endif
}

#ifdef _WIN32

// The errno of a Windows error, as the C library maps them, for the reason a
// line gives: without it the line would name whatever errno held before.
int errno_of(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME: return ENOENT;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_NOT_SAME_DEVICE: return EXDEV;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return ENOMEM;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT: return EACCES;
    default: return EIO;
  }
}

// Puts letters and digits in place of the X at the end of `name`: this
// process's next name, from a start that differs between processes.
// (_mktemp_s gives one pattern only 26 names in a process: a bank with more
// previews in one folder failed.)
template <typename Char>
void fill_unique_letters(Char* name, std::size_t length) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  static std::uint64_t next = GetCurrentProcessId() * std::uint64_t{2654435761u} + GetTickCount64();
  std::uint64_t value = next++;
  for (std::size_t i = length - kUniqueLetters; i < length; ++i) {
    name[i] = static_cast<Char>(kLetters[value % 36]);
    value /= 36;
  }
}

// Opens a new, uniquely named file from `name` (ending in XXXXXX). Shared
// for deletion: the Ctrl-C handler runs on a thread of its own while the file
// is open, and must still be able to remove it.
int open_unique(wchar_t* name) {
  const std::wstring pattern = name;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::wcscpy(name, pattern.c_str());
    fill_unique_letters(name, pattern.size());
    const HANDLE handle =
        CreateFileW(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
      if (fd < 0) {
        CloseHandle(handle);
        DeleteFileW(name);
      }
      return fd;
    }
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS) {
      errno = errno_of(error);
      return -1;
    }
  }
  errno = EEXIST;
  return -1;
}

// Windows refuses to replace a file while another process is replacing or
// reading it (two runs at once in one folder, a virus scanner): those refusals
// pass within moments, so the replace is tried again for up to two seconds.
bool rename_over(const std::string& from, const std::string& to) {
  constexpr DWORD kRetryMilliseconds = 10;
  constexpr int kAttempts = 200;
  const std::wstring source = wide_path(from);
  const std::wstring target = wide_path(to);
  for (int attempt = 1;; ++attempt) {
    if (MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) != 0) return true;
    const DWORD error = GetLastError();
    const bool passing = error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION ||
                         error == ERROR_LOCK_VIOLATION;
    if (!passing || attempt == kAttempts) {
      errno = errno_of(error);
      return false;
    }
    Sleep(kRetryMilliseconds);
  }
}

#else

// The bits a new file gets: those of the regular file it replaces, else 0666
// less the umask.
mode_t mode_for(const std::string& path) {
  struct stat status {};
  if (lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)) return status.st_mode & 07777;
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// Close-on-exec from the start: no program started meanwhile inherits it.
int open_unique(char* name) { return mkostemp(name, O_CLOEXEC); }

bool rename_over(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0;
}

#endif

}  // namespace

std::optional<PendingFile> create_pending_file(const std::string& path) {
  install_signal_cleanup();
  // A pipe or a device at the name is replaced here without being opened;
  // the command line has refused those before anything was decoded.
  const int error = check_replace(path, SpecialNames::Replaced).error;
  if (error != 0) {
    errno = error;
    return std::nullopt;
  }
  // Short and hidden: the name beside it may be as long as the folder allows.
  const std::string pattern = folder_of(path) + ".wavtoh-" + std::string(kUniqueLetters, 'X');
  // Everything that allocates comes before the file exists, so that running
  // out of memory cannot leave it behind unlisted: the slot, the path's
  // buffer, and the names (the temporary's takes its final letters in place).
  PendingFile file{nullptr, path, pattern, take_slot()};
  std::unique_ptr<NativeChar[]> temp = native_copy(pattern);
  NativeChar* const letters =
      temp.get() + std::char_traits<NativeChar>::length(temp.get()) - kUniqueLetters;
  const int fd = open_unique(temp.get());
  if (fd < 0) return std::nullopt;
  // The letters are ASCII on every system.
  std::transform(letters, letters + kUniqueLetters, file.temp.end() - kUniqueLetters,
                 [](NativeChar c) { return static_cast<char>(c); });
  publish_slot(file.slot, std::move(temp));
#ifdef _WIN32
  file.stream = _fdopen(fd, "wb");
#else
  file.stream = fchmod(fd, mode_for(path)) == 0 ? fdopen(fd, "wb") : nullptr;
#endif
  if (file.stream == nullptr) {
    const int failure = errno;
#ifdef _WIN32
    _close(fd);
#else
    close(fd);
#endif
    remove_temporary(file);
    retire_slot(file.slot);
    errno = failure;
    return std::nullopt;
  }
  // TextWriter hands over large blocks: they go to the file as they are.
  std::setvbuf(file.stream, nullptr, _IONBF, 0);
  return file;
}

bool set_aside_pending_file(PendingFile& file) {
  if (file.stream == nullptr) return true;
  bool ok = std::ferror(file.stream) == 0;
  if (std::fclose(file.stream) != 0) ok = false;
  file.stream = nullptr;
  return ok;
}

bool commit_pending_file(PendingFile& file) {
  bool ok = set_aside_pending_file(file);
  if (ok) ok = rename_over(file.temp, file.path);
  if (!ok) remove_temporary(file);
  retire_slot(file.slot);
  return ok;
}

void discard_pending_file(PendingFile& file) {
  if (file.stream != nullptr) std::fclose(file.stream);
  file.stream = nullptr;
  remove_temporary(file);
  retire_slot(file.slot);
}

namespace {

class OutputFileSink final : public ByteSink {
 public:
  explicit OutputFileSink(PendingFile file) : file_(std::move(file)) {}
  ~OutputFileSink() override { abandon(); }
  OutputFileSink(const OutputFileSink&) = delete;
  OutputFileSink& operator=(const OutputFileSink&) = delete;

  long long put(const char* bytes, std::size_t n) override {
    if (file_.stream == nullptr || std::fwrite(bytes, 1, n, file_.stream) != n) return -1;
    return static_cast<long long>(n);
  }
  // Set aside, it holds nothing to push on.
  bool flush() override {
    return file_.stream == nullptr ? !done_ : std::fflush(file_.stream) == 0;
  }
  bool finish() override {
    if (done_) return false;
    done_ = true;
    return commit_pending_file(file_);
  }
  void abandon() override {
    if (done_) return;
    done_ = true;
    discard_pending_file(file_);
  }
  bool set_aside() override {
    if (done_) return false;
    if (file_.stream == nullptr) return true;
    if (std::fflush(file_.stream) != 0) return false;
    return set_aside_pending_file(file_);
  }

 private:
  PendingFile file_;
  bool done_ = false;  // committed or discarded
};

}  // namespace

std::unique_ptr<ByteSink> create_output_file(const std::string& path) {
  std::optional<PendingFile> file = create_pending_file(path);
  if (!file) return nullptr;
  return std::make_unique<OutputFileSink>(std::move(*file));
}
