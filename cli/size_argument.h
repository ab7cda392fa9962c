#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The largest size --fit takes: sizes are counted in 32 bits.
inline constexpr std::uint32_t kLargestSize = 0xFFFFFFFFu;

// A size in bytes as people write it for flash: "30000" (decimal, a leading
// zero included), "30K" or "30k" (1000s), "32KiB" (1024s), "1M", "1MiB",
// "4G", or hex "0x7800". Nothing for anything else: a unit it does not know,
// a fraction, a sign, 0, or more than kLargestSize.
std::optional<std::uint32_t> parse_size(std::string_view text);

// Why `text` is no size parse_size takes, or "": "more than the largest ...",
// "not above 0", or "not a size in bytes".
std::string size_problem(std::string_view text);

// A number as every other option takes it: decimal digits with an optional
// sign and fraction ("8000", "08000", "-3.5", "+6", ".5"). Nothing for hex,
// an exponent, inf or nan, spaces, or a fraction when `whole` is asked.
std::optional<double> parse_decimal(std::string_view text, bool whole);
