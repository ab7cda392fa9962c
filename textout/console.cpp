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

// Shows GBK bytes on the Windows console behind `stream`. Returns how many
// bytes were taken: a lead byte whose partner has not arrived yet is left for
// the next call. Negative on failure.
long long write_windows_console(std::FILE* stream, const char* gbk, std::size_t n) {
  // Only whole characters: a GBK lead byte (0x81..0xFE) needs its partner.
  std::size_t complete = 0;
  while (complete < n) {
    const auto b = static_cast<unsigned char>(gbk[complete]);
    const std::size_t width = b >= 0x81 && b <= 0xFE ? 2 : 1;
    if (complete + width > n) break;
    complete += width;
  }
  if (complete == 0) return 0;
  const int length = static_cast<int>(complete);
  const int wide = MultiByteToWideChar(936, 0, gbk, length, nullptr, 0);
  std::vector<wchar_t> text(static_cast<std::size_t>(wide));
  MultiByteToWideChar(936, 0, gbk, length, text.data(), wide);
  const HANDLE out = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  DWORD written = 0;
  if (WriteConsoleW(out, text.data(), static_cast<DWORD>(wide), &written, nullptr) == 0) return -1;
  return static_cast<long long>(complete);
}

class WindowsConsoleSink : public ByteSink {
 public:
  long long put(const char* bytes, std::size_t n) override {
    return write_windows_console(stdout, bytes, n);
  }
  bool flush() override { return true; }
};

}  // namespace

ConsoleOutput prepare_console_output() {
  _setmode(_fileno(stdout), _O_BINARY);
  DWORD mode = 0;
  const HANDLE out = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stdout)));
  if (GetConsoleMode(out, &mode) != 0) return {std::make_unique<WindowsConsoleSink>(), Encoding::Gbk};
  return {std::make_unique<StreamSink>(stdout), Encoding::Gbk};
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

ConsoleOutput prepare_console_output() {
  // A closed pipe (`| head`) and a file-size limit make a write fail, which
  // the tools report and survive; as signals they would end the run at once
  // and leave its temporaries behind.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  return {std::make_unique<StreamSink>(stdout), console_encoding()};
}

#endif
