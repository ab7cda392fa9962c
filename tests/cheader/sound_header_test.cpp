// The command line's header on its own: when the avr-gcc style puts the data
// in far pieces, and what says so. avr-gcc takes an array of up to 32767
// bytes, so the array's bytes decide (for ADPCM, half the samples), never
// the sample count.
#include "cheader/sound_header.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/cheader/fixed_source.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::capture_console;
using testing_support::crlf;

// The comment block of a sound from x.wav at 8000 Hz, as the header's rules
// lay it out (UTF-8 here, to be read).
std::string comment_block(const std::string& extra = "") {
  return "/*\n"
         "******************** PCM编码数据文件 **********************\n"
         "** 制作:wavtoh 转换工具,生成后请勿手工修改\n"
         "** 源文件:x.wav\n"
         "** 采样频率:8000 sps\n"
         "** 单声道\n"
         "** 采样位数:8 bit\n" +
         extra +
         "***********************************************************\n"
         "*/\n";
}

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

TEST(SoundHeader, EachStyleDeclaresTheArrayAsItsCompilerTakesIt) {
  // Three samples at 8000 Hz: 0.000375 s, printed with six decimals.
  struct Case {
    ArrayStyle style;
    std::string include;      // after the include guard
    std::string declaration;  // the array's line, up to its comment
  };
  const Case cases[] = {
      {ArrayStyle::Flash, "", "flash unsigned char wav_x[]={"},
      {ArrayStyle::AvrGcc, "#include <avr/pgmspace.h>\n\n",
       "const unsigned char wav_x[] PROGMEM={"},
      {ArrayStyle::PlainC, "", "const unsigned char wav_x[]={"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.declaration);
    const SoundHeaderFacts facts{"wav_x", "x.wav", 8000, 3, c.style};
    FixedSource source({0x80, 0x00, 0xFF});
    const std::string text = capture_console(Encoding::Utf8, [&](TextWriter& header) {
      EXPECT_TRUE(write_sound_header(header, facts, source));
    });
    EXPECT_EQ(text, crlf(comment_block() + "#ifndef WAV_X_H\n#define WAV_X_H\n\n" + c.include +
                         "#define WAV_X_RATE 8000\n#define WAV_X_LENGTH 3\n\n" + c.declaration +
                         "//数据大小:3 时间长度:0.000375\n"
                         "\t0x80,0x00,0xff,\n};\n\n#endif\n"));
  }
}

TEST(SoundHeader, AdpcmCodesComeWithWhatTheDecoderNeeds) {
  // Five samples in three bytes of codes; LENGTH stays the sample count, and
  // the declaration counts the bytes.
  SoundHeaderFacts facts{"wav_x", "x.wav", 8000, 5, ArrayStyle::PlainC};
  facts.codec = SampleCodec::Adpcm;
  facts.arrayBytes = 3;
  facts.start = {130, 7};
  FixedSource source({0x12, 0x34, 0x50});
  const std::string text = capture_console(Encoding::Utf8, [&](TextWriter& header) {
    EXPECT_TRUE(write_sound_header(header, facts, source));
  });
  EXPECT_EQ(text, crlf(comment_block("** 数据:4 bit ADPCM codes, two a byte, high nibble first\n") +
                       "#ifndef WAV_X_H\n#define WAV_X_H\n\n"
                       "#define WAV_X_RATE 8000\n#define WAV_X_LENGTH 5\n"
                       "#define WAV_X_CODEC_ADPCM 1\n#define WAV_X_BYTES 3\n"
                       "#define WAV_X_START_PRED 130\n#define WAV_X_START_INDEX 7\n\n"
                       "const unsigned char wav_x[]={//数据大小:3 时间长度:0.000625\n"
                       "\t0x12,0x34,0x50,\n};\n\n#endif\n"));
}

TEST(SoundHeader, SamplesThatCannotBeReadLeaveTheWriterSayingSo) {
  // Near and in far pieces alike.
  for (const ArrayStyle style : {ArrayStyle::Flash, ArrayStyle::AvrGcc}) {
    SCOPED_TRACE(static_cast<int>(style));
    const SoundHeaderFacts facts{"wav_x", "x.wav", 8000, 40000, style};
    FixedSource source(std::vector<std::uint8_t>(39999, 0x80));
    capture_console(Encoding::Utf8, [&](TextWriter& header) {
      const Result<void> written = write_sound_header(header, facts, source);
      ASSERT_FALSE(written);
      EXPECT_EQ(written.reason(), "the samples could not be read");
    });
  }
}

}  // namespace
