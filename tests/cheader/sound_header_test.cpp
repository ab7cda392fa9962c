// The command line's header on its own: when the avr-gcc style puts the data
// in far pieces, and what says so. avr-gcc takes an array of up to 32767
// bytes, so the array's bytes decide (for ADPCM, half the samples), never
// the sample count.
#include "cheader/sound_header.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/support/test_support.h"

namespace {

using testing_support::capture_console;

// Any number of samples, all at rest.
class RestingSource : public SampleSource {
 public:
  bool read(std::span<std::uint8_t> out) override {
    std::memset(out.data(), 0x80, out.size());
    return true;
  }
};

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(SoundHeader, FarPiecesAndTheirDefineFollowTheArraysBytes) {
  struct Case {
    ArrayStyle style;
    SampleCodec codec;
    std::uint32_t samples;
    std::uint32_t bytes;  // the array's entries
    bool far;
  };
  const Case cases[] = {
      {ArrayStyle::AvrGcc, SampleCodec::Raw, 32767, 32767, false},
      {ArrayStyle::AvrGcc, SampleCodec::Raw, 32768, 32768, true},
      // ADPCM: two codes a byte, so up to 65534 samples stay in one array.
      {ArrayStyle::AvrGcc, SampleCodec::Adpcm, 40000, 20000, false},
      {ArrayStyle::AvrGcc, SampleCodec::Adpcm, 65534, 32767, false},
      {ArrayStyle::AvrGcc, SampleCodec::Adpcm, 65535, 32768, true},
      // Only avr-gcc needs them.
      {ArrayStyle::Flash, SampleCodec::Raw, 40000, 40000, false},
      {ArrayStyle::PlainC, SampleCodec::Raw, 40000, 40000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.samples) + " samples in " + std::to_string(c.bytes) +
                 " bytes, style " + std::to_string(static_cast<int>(c.style)));
    SoundHeaderFacts facts{"wav_x", "x.wav", 8000, c.samples, c.style};
    facts.codec = c.codec;
    facts.arrayBytes = c.bytes;
    RestingSource source;
    bool whole = false;
    const std::string text = capture_console(Encoding::Utf8, [&](TextWriter& header) {
      whole = static_cast<bool>(write_sound_header(header, facts, source));
    });
    EXPECT_TRUE(whole);
    EXPECT_EQ(has(text, "#define WAV_X_FAR 1\r\n"), c.far);
    EXPECT_EQ(has(text, " wav_x_0[] __attribute__"), c.far);
    EXPECT_EQ(has(text, "static inline uint8_t wav_x_byte(uint32_t i)"), c.far);
    EXPECT_EQ(has(text, " wav_x[]"), !c.far);
    if (c.far) {
      // 32768 bytes: two pieces of 16384.
      EXPECT_TRUE(has(text, " wav_x_1[] __attribute__"));
      EXPECT_FALSE(has(text, " wav_x_2[]"));
    }
  }
}

}  // namespace
