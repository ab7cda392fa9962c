/*
 * Converts file names between the tools' UTF-8 and what the system takes. On Windows every
 * conversion goes through UTF-16 with two Win32 calls each; elsewhere names pass through as the
 * same bytes.
 */
#include "fileio/file_names.h"

#ifdef _WIN32
#include <windows.h>
#endif

#ifdef _WIN32

namespace {

// Bytes of `codePage` to UTF-16; what cannot be read becomes U+FFFD, as the
// narrow calls would make it.
std::wstring wide_from(UINT codePage, std::string_view bytes) {
  if (bytes.empty()) return {};
  const int length = static_cast<int>(bytes.size());
  // The first call, given no buffer, returns how many UTF-16 units the whole input needs, and the
  // second fills a string of exactly that length. The length is passed explicitly, so no
  // terminator is counted or written.
  const int wide = MultiByteToWideChar(codePage, 0, bytes.data(), length, nullptr, 0);
  std::wstring text(static_cast<std::size_t>(wide), L'\0');
  MultiByteToWideChar(codePage, 0, bytes.data(), length, text.data(), wide);
  return text;
}

}  // namespace

std::wstring wide_path(std::string_view utf8) { return wide_from(CP_UTF8, utf8); }

std::string utf8_from_wide(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int length = static_cast<int>(wide.size());
  const int bytes =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, text.data(), bytes, nullptr, nullptr);
  return text;
}

std::filesystem::path filesystem_path(const std::string& name) {
  return std::filesystem::path(wide_path(name));
}

std::string name_of(const std::filesystem::path& path) { return utf8_from_wide(path.native()); }

std::string name_from_typed(const std::string& typed) {
  // The typed bytes are read in the ANSI code page into UTF-16 and then written out as UTF-8, so
  // they match names that came from the command line.
  return utf8_from_wide(wide_from(CP_ACP, typed));
}

#else

std::filesystem::path filesystem_path(const std::string& name) {
  return std::filesystem::path(name);
}

std::string name_of(const std::filesystem::path& path) { return path.string(); }

std::string name_from_typed(const std::string& typed) { return typed; }

#endif
