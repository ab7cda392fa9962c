/*
 * Checks and builds the C names a header uses. check_array_name refuses keywords of C and C++,
 * leading underscores, a _t ending, and names the header or its includes declare. The path helpers
 * take a file's last component by platform rules, sound_stem drops its extension, and
 * identifier_spelling turns any bytes into identifier bytes for sound_array_name.
 */
#include "cheader/identifiers.h"

#include <algorithm>
#include <iterator>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// The keywords of C (to C23) and C++ (to C++20) that start with a letter;
// those that start with _ (_Bool, _Atomic) are refused with every name that
// does. Sorted, for binary_search.
constexpr std::string_view kKeywords[] = {
    "alignas",      "alignof",      "and",           "and_eq",      "asm",
    "auto",         "bitand",       "bitor",         "bool",        "break",
    "case",         "catch",        "char",          "char16_t",    "char32_t",
    "char8_t",      "class",        "co_await",      "co_return",   "co_yield",
    "compl",        "concept",      "const",         "const_cast",  "consteval",
    "constexpr",    "constinit",    "continue",      "decltype",    "default",
    "delete",       "do",           "double",        "dynamic_cast", "else",
    "enum",         "explicit",     "export",        "extern",      "false",
    "float",        "for",          "friend",        "goto",        "if",
    "inline",       "int",          "long",          "mutable",     "namespace",
    "new",          "noexcept",     "not",           "not_eq",      "nullptr",
    "operator",     "or",           "or_eq",         "private",     "protected",
    "public",       "register",     "reinterpret_cast", "requires", "restrict",
    "return",       "short",        "signed",        "sizeof",      "static",
    "static_assert", "static_cast", "struct",        "switch",      "template",
    "this",         "thread_local", "throw",         "true",        "try",
    "typedef",      "typeid",       "typename",      "typeof",      "typeof_unqual",
    "union",        "unsigned",     "using",         "virtual",     "void",
    "volatile",     "wchar_t",      "while",         "xor",         "xor_eq"};
// binary_search in check_array_name needs the list sorted; this stops the build if an entry is
// added out of order.
static_assert(std::is_sorted(std::begin(kKeywords), std::end(kKeywords)));

// What a header of the command line declares or includes besides its own
// names: the `flash` keyword, main(), which the firmware has, and the names
// of <avr/pgmspace.h> and <stdint.h> the avr-gcc style and its far reader use.
constexpr std::string_view kHeaderNames[] = {
    "NULL",           "PROGMEM",         "RAMPZ",          "flash",    "main",
    "memcpy_P",       "pgm_get_far_address", "pgm_read_byte", "pgm_read_byte_far",
    "uint_farptr_t",  "PGM_P",           "PGM_VOID_P",     "SIZE_MAX", "PTRDIFF_MAX",
    "PTRDIFF_MIN",    "INT8_MAX",        "INT8_MIN",       "INT16_MAX", "INT16_MIN",
    "INT32_MAX",      "INT32_MIN",       "INT64_MAX",      "INT64_MIN", "UINT8_MAX",
    "UINT16_MAX",     "UINT32_MAX",      "UINT64_MAX",     "INTPTR_MAX", "INTPTR_MIN",
    "UINTPTR_MAX"};

}  // namespace

// Explicit ASCII ranges, so the answer does not depend on the locale, and bytes of 0x80 and up are
// never identifier bytes.
bool is_identifier_byte(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

Result<void> check_array_name(std::string_view name) {
  const std::string quoted(name);
  // The first failing check gives the reason; later ones are not tried.
  if (std::binary_search(std::begin(kKeywords), std::end(kKeywords), name)) {
    return Failure{quoted + " is a keyword of C or C++"};
  }
  if (name.starts_with('_')) {
    return Failure{quoted +
                   " starts with _, as the compiler's own names do; start it with a letter"};
  }
  // size_t, uint8_t, int16_t, ...: names ending in _t belong to the system.
  if (name.ends_with("_t")) {
    return Failure{quoted + " ends with _t, as the system's type names (size_t, uint8_t) do"};
  }
  // A linear search, because kHeaderNames is not sorted.
  if (std::find(std::begin(kHeaderNames), std::end(kHeaderNames), name) != std::end(kHeaderNames)) {
    return Failure{quoted + " is a name the header or its includes use already"};
  }
  return {};
}

std::string_view last_windows_component(std::string_view path) {
  // A drive prefix such as C: is skipped, so C:door.wav gives door.wav, and a separator inside the
  // prefix does not count.
  const std::size_t start = path.size() >= 2 && path[1] == ':' ? 2 : 0;
  const std::size_t separator = path.find_last_of("/\\");
  return path.substr(separator == std::string_view::npos || separator < start ? start
                                                                              : separator + 1);
}

std::string_view last_component(std::string_view path) {
#ifdef _WIN32
  return last_windows_component(path);
#else
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
#endif
}

std::string_view last_typed_component(std::string_view path) {
#ifdef _WIN32
  // Only a byte that starts a character separates.
  std::size_t start = path.size() >= 2 && path[1] == ':' ? 2 : 0;
  for (std::size_t i = start; i < path.size(); ++i) {
    if (path[i] == '/' || path[i] == '\\') {
      start = i + 1;
    } else if (IsDBCSLeadByte(static_cast<BYTE>(path[i])) && i + 1 < path.size()) {
      ++i;
    }
  }
  return path.substr(start);
#else
  return last_component(path);
#endif
}

std::string sound_stem(std::string_view path) {
  // Standard input has no file name, so its stem is stdin.
  if (path == "-") return "stdin";
  std::string_view name = last_component(path);
  const std::size_t dot = name.find_last_of('.');
  // The last dot ends the stem: door.v2.wav gives door.v2. A dot at the start, as in .wav, is
  // kept, so the name is not emptied.
  if (dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
  return std::string(name);
}

std::string sound_array_name(std::string_view stem) { return "wav_" + identifier_spelling(stem); }

std::string identifier_spelling(std::string_view stem) {
  constexpr char kHex[] = "0123456789abcdef";
  std::string array;
  for (char c : stem) {
    const auto b = static_cast<unsigned char>(c);
    // ASCII letters, digits and _ stay, and other ASCII bytes become _, so door-1 gives door_1.
    if (is_identifier_byte(c)) {
      array.push_back(c);
    } else if (b < 0x80) {
      array.push_back('_');
    } else {
      array.push_back(kHex[b >> 4]);
      array.push_back(kHex[b & 0x0F]);
    }
  }
  return array;
}
