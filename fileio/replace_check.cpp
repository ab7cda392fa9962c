#include "fileio/replace_check.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "fileio/file_names.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/fs.h>
#include <sys/ioctl.h>
#endif
#endif

namespace {

namespace fs = std::filesystem;

#ifdef _WIN32

bool is_folder(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(wide_path(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// A name Windows will not let be replaced shows only at the replace, which
// the writer retries and reports then.
int why_not_replaceable(const std::string&) { return 0; }

#else

bool is_folder(const std::string& path) {
  struct stat status {};
  return lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Why the name could be written as a temporary and still not be replaced at
// the end, found before anything is written: the final name is longer than
// the folder allows, the folder is sticky and the file another user's, the
// file is immutable or append-only, or a mount stands on it. 0 when nothing
// stands in the way.
int why_not_replaceable(const std::string& path) {
  const std::string folder = folder_of(path);
  const std::string dir = folder.empty() ? std::string(".") : folder;
  const long nameMax = pathconf(dir.c_str(), _PC_NAME_MAX);
  if (nameMax > 0 && path.size() - folder.size() > static_cast<std::size_t>(nameMax)) {
    return ENAMETOOLONG;
  }
  struct stat target {};
  if (lstat(path.c_str(), &target) != 0) return 0;  // nothing there yet
  struct stat parent {};
  const uid_t me = geteuid();
  if (stat(dir.c_str(), &parent) == 0 && (parent.st_mode & S_ISVTX) != 0 && me != 0 &&
      target.st_uid != me && parent.st_uid != me) {
    return EPERM;
  }
#ifdef __linux__
  if (S_ISREG(target.st_mode)) {
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    int flags = 0;
    const bool pinned = fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                        (flags & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0;
    if (fd >= 0) close(fd);
    if (pinned) return EPERM;
  }
#ifdef STATX_ATTR_MOUNT_ROOT
  struct statx mount {};
  if (statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, 0, &mount) == 0 &&
      (mount.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 &&
      (mount.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0) {
    return EBUSY;
  }
#endif
#endif
  return 0;
}

// The system's own folder the name is in, /dev or /proc, or "": a regular
// file put in place of a name there would take a device or a process's file
// away (/dev/stdout, as root).
std::string system_folder(const fs::path& name) {
  auto part = name.begin();
  if (part == name.end() || *part != "/" || ++part == name.end()) return {};
  if (*part == "dev") return "/dev";
  return *part == "proc" ? "/proc" : "";
}

// Where the name leads, the links on the way followed one by one: the
// folders' links resolved, and then the name's own link, if it is one. The
// system follows 40 links at most.
void find_system_folder(const std::string& path, ReplaceCheck& check) {
  std::error_code error;
  fs::path name = fs::absolute(path, error);
  for (int links = 0; !error && links <= 40; ++links) {
    const fs::path folder = fs::weakly_canonical(name.parent_path(), error);
    if (error) break;
    name = folder / name.filename();
    check.systemFolder = system_folder(name);
    if (!check.systemFolder.empty()) {
      check.throughLink = links > 0;
      return;
    }
    if (!fs::is_symlink(fs::symlink_status(name, error))) break;
    const fs::path target = fs::read_symlink(name, error);
    name = target.is_absolute() ? target : name.parent_path() / target;
  }
}

#endif

// A device, pipe or socket at the name or behind a link there.
bool is_special(const std::string& path) {
  std::error_code error;
  const fs::file_status target = fs::status(filesystem_path(path), error);
  return !error && fs::exists(target) && !fs::is_regular_file(target) && !fs::is_directory(target);
}

}  // namespace

ReplaceCheck check_replace(const std::string& path, SpecialNames specialNames) {
  ReplaceCheck check;
  if (specialNames == SpecialNames::Refused) {
#ifndef _WIN32
    find_system_folder(path, check);
    if (!check.systemFolder.empty()) return check;
#endif
    check.special = is_special(path);
    if (check.special) return check;
  }
  check.error = is_folder(path) ? EISDIR : why_not_replaceable(path);
  return check;
}

std::string folder_of(const std::string& path) {
#ifdef _WIN32
  const std::size_t cut = path.find_last_of("/\\");
#else
  const std::size_t cut = path.find_last_of('/');
#endif
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}
