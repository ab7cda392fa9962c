/*
 * Expands the tools' small printf-like formats into a string. format_text copies plain characters,
 * turns "%%" into one '%', and matches any other '%' against the fixed directive table by prefix;
 * the matched entry's appender then takes the next argument, in order. Asserts check that the
 * argument count fits and that every directive is known. Numbers go through to_chars, whose output
 * does not follow the locale.
 */
#include "textout/format.h"

#include <cassert>
#include <charconv>
#include <cstddef>
#include <cstdio>

namespace {

// Lowercase hex with no prefix, padded on the left with zeros up to `width`; longer values are not
// cut, so 0x12345 at width 4 gives "12345".
void append_hex(std::string& out, std::uint64_t v, int width) {
  char digits[16];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, v, 16);
  const auto len = static_cast<int>(end - digits);
  for (int pad = len; pad < width; ++pad) out.push_back('0');
  out.append(digits, end);
}

// Always six decimals, so 2.5 gives "2.500000"; 400 characters hold the fixed digits of any finite
// double.
void append_fixed6(std::string& out, double v) {
  char digits[400];
#ifdef __EMSCRIPTEN__
  // The web build's libc++ has no floating-point to_chars; its C library
  // knows no locale but "C", so printf's digits are the same, exactly rounded.
  const int len = std::snprintf(digits, sizeof digits, "%.6f", v);
  out.append(digits, static_cast<std::size_t>(len));
#else
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, v,
                                 std::chars_format::fixed, 6);
  out.append(digits, end);
#endif
}

}  // namespace

void append_decimal(std::string& out, std::int64_t v) {
  char digits[24];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, v);
  out.append(digits, end);
}

namespace {

void append_signed32(std::string& out, const FormatArg& arg) {
  // Keeps the low 32 bits and reads them as signed, so 0xFFFFFFFF prints "-1".
  append_decimal(out, static_cast<std::int32_t>(static_cast<std::uint32_t>(arg.integer)));
}
void append_hex4(std::string& out, const FormatArg& arg) {
  append_hex(out, static_cast<std::uint64_t>(arg.integer), 4);
}
void append_hex2(std::string& out, const FormatArg& arg) {
  append_hex(out, static_cast<std::uint64_t>(arg.integer), 2);
}
void append_byte(std::string& out, const FormatArg& arg) {
  out.push_back(static_cast<char>(arg.integer));
}
void append_bytes(std::string& out, const FormatArg& arg) { out.append(arg.bytes); }
void append_real(std::string& out, const FormatArg& arg) { append_fixed6(out, arg.real); }

// The directives the tools' texts use, spelled as after the '%'.
struct Directive {
  std::string_view spelling;
  void (*append)(std::string&, const FormatArg&);
};
constexpr Directive kDirectives[] = {
    {"d", append_signed32}, {"04x", append_hex4}, {"02x", append_hex2},
    {"c", append_byte},     {"s", append_bytes},  {"3f", append_real},
};

// The first spelling that begins the text after '%' wins. No spelling is a prefix of another, so
// the table's order does not change which one matches.
const Directive* directive_at(std::string_view rest) {
  for (const Directive& d : kDirectives) {
    if (rest.starts_with(d.spelling)) return &d;
  }
  return nullptr;
}

}  // namespace

std::string format_text(std::string_view fmt, std::initializer_list<FormatArg> args) {
  std::string out;
  out.reserve(fmt.size() + 16);
  const FormatArg* next = args.begin();
  for (std::size_t i = 0; i < fmt.size(); ++i) {
    if (fmt[i] != '%') {
      out.push_back(fmt[i]);
      continue;
    }
    const std::string_view rest = fmt.substr(i + 1);
    if (rest.starts_with("%")) {
      out.push_back('%');
      i += 1;
    } else if (const Directive* d = directive_at(rest)) {
      assert(next != args.end() && "format_text: too few arguments");
      d->append(out, *next++);
      // Leaves i on the spelling's last character for the loop's ++i: for "%04x" at 0, i becomes 3
      // and the loop goes on at 4.
      i += d->spelling.size();
    } else {
      assert(false && "format_text: unsupported directive");
      out.push_back('%');
    }
  }
  assert(next == args.end() && "format_text: too many arguments");
  return out;
}
