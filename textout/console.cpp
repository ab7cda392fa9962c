#include "textout/console.h"

#include <cctype>
#include <csignal>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <vector>
#else
#include <langinfo.h>
#include <unistd.h>
#endif

#include "textout/stream_sink.h"

#ifdef _WIN32

namespace {

// The run's names are UTF-8 (the command line's): set once, at the start.
bool gUtf8Names = false;

// How many of the n bytes form whole characters of `codePage`: a character
// whose rest has not arrived yet is left for the next write.
std::size_t whole_length(UINT codePage, const char* bytes, std::size_t n) {
  if (codePage == CP_UTF8) return whole_utf8_length(std::string_view(bytes, n));
  // A GBK lead byte (0x81..0xFE) needs its partner.
  std::size_t complete = 0;
  while (complete < n) {
    const auto b = static_cast<unsigned char>(bytes[complete]);
    const std::size_t width = b >= 0x81 && b <= 0xFE ? 2 : 1;
    if (complete + width > n) break;
    complete += width;
  }
  return complete;
}

// Shows bytes of `codePage` on the Windows console behind `stream`, in its
// characters whatever the console's own code page. Returns how many bytes
// were taken (see whole_length). Negative on failure.
long long write_windows_console(std::FILE* stream, UINT codePage, const char* bytes,
                                std::size_t n) {
  const std::size_t complete = whole_length(codePage, bytes, n);
  if (complete == 0) return 0;
  const int length = static_cast<int>(complete);
  const int wide = MultiByteToWideChar(codePage, 0, bytes, length, nullptr, 0);
  std::vector<wchar_t> text(static_cast<std::size_t>(wide));
  MultiByteToWideChar(codePage, 0, bytes, length, text.data(), wide);
  const HANDLE out = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  DWORD written = 0;
  if (WriteConsoleW(out, text.data(), static_cast<DWORD>(wide), &written, nullptr) == 0) return -1;
  return static_cast<long long>(complete);
}

class WindowsConsoleSink : public ByteSink {
 public:
  WindowsConsoleSink(std::FILE* stream, UINT codePage) : stream_(stream), codePage_(codePage) {}
  long long put(const char* bytes, std::size_t n) override {
    return write_windows_console(stream_, codePage_, bytes, n);
  }
  bool flush() override { return true; }

 private:
  std::FILE* stream_;
  UINT codePage_;
};

bool is_console(std::FILE* stream) {
  DWORD mode = 0;
  return GetConsoleMode(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream))), &mode) != 0;
}

}  // namespace

ConsoleOutput prepare_console_output(NameBytes names) {
  gUtf8Names = names == NameBytes::Utf8;
  _setmode(_fileno(stdout), _O_BINARY);
  if (!is_console(stdout)) return {std::make_unique<StreamSink>(stdout), Encoding::Gbk};
  // The command line's lines carry UTF-8 names: the texts go as UTF-8 too.
  if (gUtf8Names) return {std::make_unique<WindowsConsoleSink>(stdout, CP_UTF8), Encoding::Utf8};
  return {std::make_unique<WindowsConsoleSink>(stdout, 936), Encoding::Gbk};
}

std::unique_ptr<ByteSink> standard_error_sink() {
  if (gUtf8Names && is_console(stderr)) {
    return std::make_unique<WindowsConsoleSink>(stderr, CP_UTF8);
  }
  return std::make_unique<StreamSink>(stderr);
}

bool write_standard_error(std::string_view bytes) {
  if (gUtf8Names && is_console(stderr)) {
    return write_windows_console(stderr, CP_UTF8, bytes.data(), bytes.size()) ==
           static_cast<long long>(bytes.size());
  }
  return std::fwrite(bytes.data(), 1, bytes.size(), stderr) == bytes.size();
}

#else

namespace {

// The locale the environment names for the character type, as setlocale
// would pick it: LC_ALL, then LC_CTYPE, then LANG.
const char* named_ctype_locale() {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);  // NOLINT(concurrency-mt-unsafe): before any thread
    if (value != nullptr && *value != '\0') return value;
  }
  return "";
}

// True when a locale name such as "zh_CN.UTF-8" or "en_US.utf8" names UTF-8.
bool names_utf8(std::string_view locale) {
  const std::size_t dot = locale.find('.');
  if (dot == std::string_view::npos) return false;
  std::string codeset;
  for (char c : locale.substr(dot + 1)) {
    if (c == '@') break;
    if (c != '-') codeset.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  return codeset == "utf8";
}

Encoding console_encoding() {
  if (isatty(fileno(stdout)) == 0) return Encoding::Gbk;
  // Containers often name a UTF-8 locale that is not installed: setlocale
  // then fails, but the terminal still expects UTF-8.
  // NOLINTNEXTLINE(concurrency-mt-unsafe): the locale is set once, at the start
  if (std::setlocale(LC_CTYPE, "") == nullptr) {
    return names_utf8(named_ctype_locale()) ? Encoding::Utf8 : Encoding::Gbk;
  }
  const char* codeset = nl_langinfo(CODESET);  // NOLINT(concurrency-mt-unsafe): as above
  return std::strcmp(codeset, "UTF-8") == 0 ? Encoding::Utf8 : Encoding::Gbk;
}

}  // namespace

ConsoleOutput prepare_console_output(NameBytes) {
  // A closed pipe (`| head`) and a file-size limit make a write fail, which
  // the tools report and survive; as signals they would end the run at once
  // and leave its temporaries behind.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  return {std::make_unique<StreamSink>(stdout), console_encoding()};
}

std::unique_ptr<ByteSink> standard_error_sink() { return std::make_unique<StreamSink>(stderr); }

bool write_standard_error(std::string_view bytes) {
  return std::fwrite(bytes.data(), 1, bytes.size(), stderr) == bytes.size();
}

#endif

std::size_t whole_utf8_length(std::string_view bytes) {
  const std::size_t n = bytes.size();
  // The last character starts at most three bytes (10xxxxxx each) before the end.
  for (std::size_t back = 1; back <= 4 && back <= n; ++back) {
    const auto b = static_cast<unsigned char>(bytes[n - back]);
    if ((b & 0xC0) == 0x80) continue;
    const std::size_t width = b >= 0xF8 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    return width > back ? n - back : n;
  }
  return n;
}
