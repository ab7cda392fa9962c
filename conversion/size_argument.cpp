/*
 * Turns a size argument into bytes: an optional 0x prefix sets base 16, from_chars reads the
 * digits, and whatever follows must equal one unit suffix exactly.
 */
#include "conversion/size_argument.h"

#include <charconv>

namespace {

struct Unit {
  std::string_view suffix;
  std::uint64_t bytes;
};
// Longest suffixes first, so "KiB" is not read as "K" and a stray "iB".
constexpr Unit kUnits[] = {{"KiB", 1024},  {"MiB", std::uint64_t{1024} * 1024},
                           {"kB", 1000},   {"KB", 1000},
                           {"K", 1000},    {"k", 1000},
                           {"M", 1000000}, {"B", 1},
                           {"", 1}};

}  // namespace

std::optional<std::uint32_t> parse_size(std::string_view text) {
  int base = 10;
  if (text.starts_with("0x") || text.starts_with("0X")) {
    base = 16;
    text.remove_prefix(2);
  }
  std::uint64_t number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number, base);
  // Rejects text without leading digits, and numbers beyond 64 bits, which from_chars reports as
  // out of range.
  if (error != std::errc() || end == text.data()) return std::nullopt;
  const std::string_view suffix(end, static_cast<std::size_t>(text.data() + text.size() - end));
  for (const Unit& unit : kUnits) {
    // Hex takes no unit: "0x10K" matches nothing and fails.
    if (suffix != unit.suffix || (base == 16 && !unit.suffix.empty())) continue;
    // Dividing instead of multiplying cannot overflow: 4096MiB exceeds 4294967295 / 1048576 = 4095
    // and is refused.
    if (number == 0 || number > 0xFFFFFFFFull / unit.bytes) return std::nullopt;
    return static_cast<std::uint32_t>(number * unit.bytes);
  }
  return std::nullopt;
}
