/*
 * Decides whether a planned output would overwrite an input, and whether a named output is really
 * the process's standard output. Files are compared by system identity: device and inode from stat
 * or fstat, or volume serial and file index on Windows. As a result, different spellings or links
 * to one file compare equal. "-" takes the identity of standard input or standard output. A name
 * that cannot be identified, such as a file not yet made, is compared by its absolute, normalized
 * spelling instead.
 */
#include "cli/run_outputs.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>

#include "fileio/file_names.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace {

namespace fs = std::filesystem;

// A file as the system knows it, whatever its names: device and inode (on
// Windows, volume and file index).
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t index = 0;
  bool regular = false;  // the only kind an output would replace
  // The defaulted ordering lets an identity serve as a std::map key in check_no_input_replaced.
  auto operator<=>(const FileIdentity&) const = default;
};

#ifdef _WIN32

std::optional<FileIdentity> identity_of_handle(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info;
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr ||
      GetFileInformationByHandle(handle, &info) == 0) {
    return std::nullopt;
  }
  FileIdentity identity;
  identity.device = info.dwVolumeSerialNumber;
  // The 64-bit index joins the two 32-bit halves, with high above low.
  identity.index = (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  // Only a non-directory disk file counts as regular. Consoles and pipes get identities, but they
  // never match as replaced inputs.
  identity.regular = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
                     GetFileType(handle) == FILE_TYPE_DISK;
  return identity;
}

std::optional<FileIdentity> identity_of_standard(DWORD which) {
  return identity_of_handle(GetStdHandle(which));
}

std::optional<FileIdentity> identity_of(const std::string& path) {
  // No access asked: only the file's identity is read, whoever holds it open.
  const HANDLE handle = CreateFileW(wide_path(path).c_str(), 0,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  // A missing file yields no identity. Such a name is then checked only by its spelling.
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  std::optional<FileIdentity> identity = identity_of_handle(handle);
  // The handle was opened only to read the identity, so it is closed before returning.
  CloseHandle(handle);
  return identity;
}

std::optional<FileIdentity> standard_input() { return identity_of_standard(STD_INPUT_HANDLE); }
std::optional<FileIdentity> standard_output() { return identity_of_standard(STD_OUTPUT_HANDLE); }

#else

FileIdentity identity_of_status(const struct stat& status) {
  return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino),
          S_ISREG(status.st_mode)};
}

// Links followed: a link's identity is its target's.
std::optional<FileIdentity> identity_of(const std::string& path) {
  struct stat status {};
  // A file that is not there gives nullopt rather than an error.
  if (stat(path.c_str(), &status) != 0) return std::nullopt;
  return identity_of_status(status);
}

std::optional<FileIdentity> identity_of_descriptor(int fd) {
  struct stat status {};
  if (fstat(fd, &status) != 0) return std::nullopt;
  return identity_of_status(status);
}

std::optional<FileIdentity> standard_input() { return identity_of_descriptor(0); }
std::optional<FileIdentity> standard_output() { return identity_of_descriptor(1); }

#endif

std::optional<FileIdentity> input_identity(const std::string& input) {
  return input == "-" ? standard_input() : identity_of(input);
}

std::optional<FileIdentity> output_identity(const std::string& output) {
  return output == "-" ? standard_output() : identity_of(output);
}

}  // namespace

std::string spelled_whole(const std::string& path) {
  std::error_code error;
  const fs::path absolute = fs::absolute(filesystem_path(path), error);
  // lexically_normal drops "." and ".." without touching the disk, which is why a file not yet
  // made still gets a spelling. If absolute fails, the name is kept as it was given.
  return error ? path : name_of(absolute.lexically_normal());
}

std::string output_destination(const std::string& path) {
  if (path == "-") return path;
  const std::optional<FileIdentity> out = standard_output();
  const std::optional<FileIdentity> named = identity_of(path);
  // Both identities must be known and equal. A name that does not exist, or an unidentifiable
  // standard output, leaves the path unchanged.
  return out && named && *out == *named ? std::string("-") : path;
}

std::string shown_output(const std::string& path) {
  return path == "-" ? std::string("standard output") : path;
}

Result<void> check_no_input_replaced(const std::vector<PlannedOutput>& outputs,
                                     const std::vector<std::string>& inputs) {
  // The maps point into `inputs`. That is enough because they do not outlive this call.
  std::map<FileIdentity, const std::string*> byIdentity;
  std::map<std::string, const std::string*> bySpelling;
  for (const std::string& input : inputs) {
    const std::optional<FileIdentity> identity = input_identity(input);
    // emplace keeps the first input of any duplicates, so the message names the first one given.
    if (identity && identity->regular) byIdentity.emplace(*identity, &input);
    // Standard input has no spelling, so "-" is matched only by identity.
    if (input != "-") bySpelling.emplace(spelled_whole(input), &input);
  }
  for (const PlannedOutput& output : outputs) {
    // An output with an empty path is skipped and never checked.
    if (output.path.empty()) continue;
    const std::string* replaced = nullptr;
    const std::optional<FileIdentity> identity = output_identity(output.path);
    if (identity && identity->regular) {
      if (const auto at = byIdentity.find(*identity); at != byIdentity.end()) replaced = at->second;
    }
    // The spelling is the fallback when the identity did not match or could not be read. It
    // catches, for instance, an output and an input given the same name before either exists.
    if (replaced == nullptr && output.path != "-") {
      const auto at = bySpelling.find(spelled_whole(output.path));
      if (at != bySpelling.end()) replaced = at->second;
    }
    if (replaced != nullptr) {
      const std::string shown = output.path == "-" ? "(standard output)" : output.path;
      // The first clash ends the check, so later outputs are not examined.
      return Failure{"the " + output.what + " " + shown + " of " + output.input +
                     " would replace the input " + *replaced + "; nothing was made"};
    }
  }
  return {};
}
