#include "cli/size_argument.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// What a parse gave, as the tables write it: the value, or nothing.
template <typename T>
std::optional<T> value_of(const Result<T>& parsed) {
  return parsed ? std::optional<T>(*parsed) : std::nullopt;
}

TEST(SizeArgument, ReadsTheWaysPeopleWriteFlashSizes) {
  struct Case {
    const char* text;
    std::optional<std::uint32_t> bytes;
  };
  const Case cases[] = {
      {"30000", 30000},      {"30K", 30000},          {"30k", 30000},     {"32KiB", 32768},
      {"0x7800", 30720},     {"0X7800", 30720},       {"1M", 1000000},    {"1MiB", 1048576},
      {"256KiB", 262144},    {"4294967295", 0xFFFFFFFFu},
      // Every decimal unit with B as with kB: MB and GB too.
      {"30KB", 30000},       {"30kB", 30000},         {"2MB", 2000000},   {"4GB", 4000000000u},
      // Decimal whatever the leading zeros; only 0x makes hex.
      {"030000", 30000},     {"0010K", 10000},        {"4G", 4000000000u}, {"3GiB", 3221225472u},
      // Refused: nothing, zero, signs, fractions, unknown units, too large.
      {"", std::nullopt},    {"0", std::nullopt},     {"-5", std::nullopt}, {"+5", std::nullopt},
      {"1.5K", std::nullopt}, {"12Q", std::nullopt},  {"K", std::nullopt},  {"0x", std::nullopt},
      {"0x10K", std::nullopt}, {"4294967296", std::nullopt}, {"5000000KiB", std::nullopt},
      {" 30K", std::nullopt}, {"30 K", std::nullopt}, {"5G", std::nullopt},
      {"4GiB", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(value_of(parse_size(c.text)), c.bytes) << '"' << c.text << '"';
  }
}

TEST(SizeArgument, SaysWhyATextIsNoSize) {
  struct Case {
    const char* text;
    const char* problem;  // what the reason must hold; "" for a size
  };
  const Case cases[] = {
      {"32KiB", ""},
      // Too large, however written: the largest is named.
      {"10G", "the largest size, 4294967295 bytes"},
      {"4294967296", "the largest size, 4294967295 bytes"},
      {"0x100000000", "the largest size, 4294967295 bytes"},
      {"99999999999999999999999", "the largest size, 4294967295 bytes"},
      {"0", "above 0"},
      {"0K", "above 0"},
      {"12Q", "not a size in bytes"},
      {"-5", "not a size in bytes"},
  };
  for (const Case& c : cases) {
    const Result<std::uint32_t> size = parse_size(c.text);
    if (c.problem[0] == '\0') {
      EXPECT_TRUE(size) << c.text << ": " << size.reason();
    } else {
      ASSERT_FALSE(size) << c.text;
      EXPECT_NE(size.reason().find(c.problem), std::string::npos)
          << c.text << ": " << size.reason();
    }
  }
}

TEST(DecimalArgument, ReadsDecimalDigitsOnly) {
  struct Case {
    const char* text;
    bool whole;
    std::optional<double> value;
  };
  const Case cases[] = {
      {"8000", true, 8000},    {"010000", true, 10000},  {"08000", true, 8000},
      {"+8000", true, 8000},   {"-3.5", false, -3.5},    {"+6", false, 6},
      {"007.25", false, 7.25}, {".5", false, 0.5},       {"0", false, 0},
      // Refused: hex, octal's and C's other spellings, exponents, words, spaces.
      {"0x1F40", true, std::nullopt}, {"0x10", false, std::nullopt},
      {"8000.5", true, std::nullopt}, {"8000.0", true, std::nullopt},
      {"1e1", false, std::nullopt},   {"inf", false, std::nullopt},
      {"nan", false, std::nullopt},   {"-inf", false, std::nullopt},
      {"", false, std::nullopt},      {"-", false, std::nullopt},
      {".", false, std::nullopt},     {" 6", false, std::nullopt},
      {"6 ", false, std::nullopt},    {"--6", false, std::nullopt},
      {"+-6", false, std::nullopt},   {"6dB", false, std::nullopt},
  };
  for (const Case& c : cases) {
    const Result<double> parsed = parse_decimal(c.text, c.whole);
    EXPECT_EQ(value_of(parsed), c.value) << '"' << c.text << '"';
    // A refusal says what was wanted, for the option's line.
    if (!parsed) {
      EXPECT_EQ(parsed.reason(), c.whole ? "not a whole decimal number" : "not a decimal number");
    }
  }
}

}  // namespace
