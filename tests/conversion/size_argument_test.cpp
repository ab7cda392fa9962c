/*
 * Checks parse_size against a table of texts: decimal, hex after 0x or 0X, and K/k or M (powers of
 * 1000) or KiB/MiB (powers of 1024) give a byte count. Zero, signs, fractions, hex with a unit,
 * spaces and anything past 32 bits give no value.
 */
#include "conversion/size_argument.h"

#include <gtest/gtest.h>

namespace {

TEST(SizeArgument, ReadsTheWaysPeopleWriteFlashSizes) {
  struct Case {
    const char* text;
    std::optional<std::uint32_t> bytes;
  };
  const Case cases[] = {
      {"30000", 30000},      {"30K", 30000},          {"30k", 30000},     {"32KiB", 32768},
      {"0x7800", 30720},     {"0X7800", 30720},       {"1M", 1000000},    {"1MiB", 1048576},
      {"256KiB", 262144},    {"4294967295", 0xFFFFFFFFu},
      // Refused: nothing, zero, signs, fractions, unknown units, too large.
      {"", std::nullopt},    {"0", std::nullopt},     {"-5", std::nullopt}, {"+5", std::nullopt},
      {"1.5K", std::nullopt}, {"12Q", std::nullopt},  {"K", std::nullopt},  {"0x", std::nullopt},
      {"0x10K", std::nullopt}, {"4294967296", std::nullopt}, {"5000000KiB", std::nullopt},
      {" 30K", std::nullopt}, {"30 K", std::nullopt},
  };
  for (const Case& c : cases) {
    // Streaming the text names the failing row, which has no other label.
    EXPECT_EQ(parse_size(c.text), c.bytes) << '"' << c.text << '"';
  }
}

}  // namespace
