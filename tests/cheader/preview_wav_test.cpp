// The preview WAV on its own, checked against the RIFF rules: the RIFF size
// is what follows it (the form type and every chunk, a data chunk of odd
// length with its pad byte), the data chunk's size is the samples alone.
#include "cheader/preview_wav.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/support/test_support.h"

namespace {

using testing_support::capture_console;

// Samples 1, 2, 3, ...: a pad byte taken for a sample would show.
class CountingSource : public SampleSource {
 public:
  bool read(std::span<std::uint8_t> out) override {
    for (std::uint8_t& sample : out) sample = ++next_;
    return true;
  }

 private:
  std::uint8_t next_ = 0;
};

std::uint32_t u32_at(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 4; i-- > 0;) value = (value << 8) | static_cast<std::uint8_t>(bytes[at + i]);
  return value;
}

TEST(PreviewWav, SizesFollowTheRiffRulesForEvenAndOddCounts) {
  for (const std::uint32_t count : {0u, 1u, 2u, 3u, 1001u, 16385u}) {
    SCOPED_TRACE(count);
    CountingSource source;
    bool whole = false;
    const std::string file = capture_console(Encoding::Gbk, [&](TextWriter& out) {
      whole = static_cast<bool>(write_preview_wav(out, 8000, count, source));
    });
    ASSERT_TRUE(whole);
    const std::uint32_t pad = count % 2;
    ASSERT_EQ(file.size(), 44u + count + pad);
    EXPECT_EQ(file.substr(0, 4), "RIFF");
    EXPECT_EQ(u32_at(file, 4), file.size() - 8);  // 4 + (8 + 16) + (8 + count + pad)
    EXPECT_EQ(file.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(file.substr(36, 4), "data");
    EXPECT_EQ(u32_at(file, 40), count);
    if (count > 0) {
      EXPECT_EQ(static_cast<std::uint8_t>(file[44 + count - 1]), count % 256);
    }
    if (pad != 0) {
      EXPECT_EQ(file.back(), '\0');
    }
  }
}

}  // namespace
