#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"

// The largest size --fit takes: sizes are counted in 32 bits.
inline constexpr std::uint32_t kLargestSize = 0xFFFFFFFFu;

// A size in bytes as people write it for flash: "30000" (decimal, a leading
// zero included), "30K" or "30k" (1000s), "32KiB" (1024s), "1M", "1MiB",
// "4G", or hex "0x7800". Anything else is refused, saying why: "more than the
// largest size ..." (kLargestSize), "not a size above 0 bytes", or "not a
// size in bytes ..." (a unit it does not know, a fraction, a sign).
Result<std::uint32_t> parse_size(std::string_view text);

// A number as every other option takes it: decimal digits with an optional
// sign and fraction ("8000", "08000", "-3.5", "+6", ".5"). Refused, as "not
// a decimal number" or "not a whole decimal number": hex, an exponent, inf or
// nan, spaces, or a fraction when `whole` is asked.
Result<double> parse_decimal(std::string_view text, bool whole);
