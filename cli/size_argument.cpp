/*
 * Reads the size given to --fit and the decimal numbers taken by other options, refusing anything
 * else with a reason. read_size only classifies the text and scales it, while parse_size turns
 * that class into the value or a message.
 */
#include "cli/size_argument.h"

#include <charconv>
#include <cstdlib>
#include <string>

namespace {

struct Unit {
  std::string_view suffix;
  std::uint64_t bytes;
};
// Longest suffixes first, so "KiB" is not read as "K" and a stray "iB".
constexpr Unit kUnits[] = {{"KiB", 1024},
                           {"MiB", std::uint64_t{1024} * 1024},
                           {"GiB", std::uint64_t{1024} * 1024 * 1024},
                           {"kB", 1000},
                           {"KB", 1000},
                           {"MB", 1000000},
                           {"GB", 1000000000},
                           {"K", 1000},
                           {"k", 1000},
                           {"M", 1000000},
                           {"G", 1000000000},
                           {"B", 1},
                           {"", 1}};

// These are the four outcomes that parse_size words differently.
enum class SizeReading { Size, NotASize, Zero, TooLarge };

struct ReadSize {
  SizeReading reading = SizeReading::NotASize;
  std::uint32_t bytes = 0;
};

ReadSize read_size(std::string_view text) {
  int base = 10;
  // Hex is read without the prefix. Any unit after hex digits is refused.
  if (text.starts_with("0x") || text.starts_with("0X")) {
    base = 16;
    text.remove_prefix(2);
  }
  std::uint64_t number = 0;
  // Unsigned from_chars takes no sign, so "-1" stops at the first character and is not a size.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number, base);
  if (end == text.data()) return {};
  // On overflow the suffix is still examined. That way "99999999999999999999K" is reported too
  // large rather than not a size.
  const bool overflow = error == std::errc::result_out_of_range;
  if (error != std::errc() && !overflow) return {};
  const std::string_view suffix(end, static_cast<std::size_t>(text.data() + text.size() - end));
  for (const Unit& unit : kUnits) {
    // The empty unit is the last entry, so a bare number matches only after every real suffix has
    // failed. A suffix such as ".5K" matches none, which refuses fractions.
    if (suffix != unit.suffix || (base == 16 && !unit.suffix.empty())) continue;
    // Dividing avoids overflowing the product. For example, "4GiB" gives 4 > 4294967295/1073741824
    // = 3, so it is too large, while "3GiB" passes.
    if (overflow || number > kLargestSize / unit.bytes) return {SizeReading::TooLarge, 0};
    // Zero is reported only once the unit is known and within range, so "0K" is "not a size above
    // 0 bytes".
    if (number == 0) return {SizeReading::Zero, 0};
    return {SizeReading::Size, static_cast<std::uint32_t>(number * unit.bytes)};
  }
  return {};
}

}  // namespace

Result<std::uint32_t> parse_size(std::string_view text) {
  const ReadSize size = read_size(text);
  switch (size.reading) {
    case SizeReading::Size: return size.bytes;
    case SizeReading::TooLarge:
      return Failure{"more than the largest size, " + std::to_string(kLargestSize) +
                     " bytes (4 GiB less 1)"};
    case SizeReading::Zero: return Failure{"not a size above 0 bytes"};
    case SizeReading::NotASize: break;
  }
  return Failure{"not a size in bytes, such as 30000, 30K, 32KiB or 0x7800"};
}

Result<double> parse_decimal(std::string_view text, bool whole) {
  const Failure refused{whole ? "not a whole decimal number" : "not a decimal number"};
  // from_chars takes no '+', and would take "inf" and "nan": only a digit or
  // the decimal point may follow the sign.
  std::size_t first = 0;
  // The '+' is dropped, but the '-' stays for from_chars to read. `first` indexes the character
  // after the sign.
  if (text.starts_with('+')) {
    text.remove_prefix(1);
  } else if (text.starts_with('-')) {
    first = 1;
  }
  // This check refuses empty text, a lone sign, "inf", "nan" and leading spaces before any
  // parsing.
  if (first >= text.size() || !((text[first] >= '0' && text[first] <= '9') || text[first] == '.')) {
    return refused;
  }
  if (whole && text.find('.') != std::string_view::npos) return refused;
  double value = 0;
#ifdef __EMSCRIPTEN__
  // The web build's libc++ has no floating-point from_chars. Its strtod
  // knows no locale but "C" and rounds exactly; it would also take
  // exponents and hexadecimal, so only digits and one point reach it.
  const std::string_view digits = text.substr(first);
  // Only digits and at most one point may reach strtod, and a lone "." is refused.
  const auto point = digits.find('.');
  if (digits.find_first_not_of("0123456789.") != std::string_view::npos ||
      (point != std::string_view::npos && digits.find('.', point + 1) != std::string_view::npos) ||
      digits == ".") {
    return refused;
  }
  // strtod needs a NUL-terminated copy, and the view may not end in one.
  const std::string copy(text);
  value = std::strtod(copy.c_str(), nullptr);
#else
  // The fixed format excludes exponents and hex. The parse must also consume the whole text, so
  // "5x" is refused.
  const auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
  if (error != std::errc() || end != text.data() + text.size()) return refused;
#endif
  return value;
}
