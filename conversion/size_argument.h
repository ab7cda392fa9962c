#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// A size in bytes as people write it for flash: "30000", "30K" or "30k"
// (1000s), "32KiB" (1024s), "1M", "1MiB", or hex "0x7800". Nothing for
// anything else: a unit it does not know, a fraction, a sign, 0, or more than
// 4 GiB.
std::optional<std::uint32_t> parse_size(std::string_view text);
