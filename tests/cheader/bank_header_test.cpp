// The bank's header on a small fixture: its ids, its table of where each
// sound is, its data and the two macros firmware reads it with, in each
// style.
#include "cheader/bank_header.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/cheader/fixed_source.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::capture_console;
using testing_support::crlf;

// Two sounds: three raw samples at 8000 Hz (0.000375 s), then four samples
// at 4000 Hz (0.001 s) as two bytes of ADPCM codes.
BankFacts two_sounds(ArrayStyle style) {
  // Each sound row gives its id, file, rate, sample count, codec, two values that become the last
  // two fields of its table row, and its byte count; S_B's 4 ADPCM samples take 2 bytes.
  return {"s",
          style,
          {{"S_A", "a.wav", 8000, 3, SampleCodec::Raw, {}, 3},
           {"S_B", "b.wav", 4000, 4, SampleCodec::Adpcm, {130, 5}, 2}}};
}

// The source holds exactly the bytes given and fails a read past them, so the byte counts in the
// facts must sum to data.size() for the write to succeed; here they sum to 5.
std::string write(const BankFacts& facts, std::vector<std::uint8_t> data) {
  FixedSource source(std::move(data));
  return capture_console(Encoding::Utf8, [&](TextWriter& header) {
    EXPECT_TRUE(write_bank_header(header, facts, source));
  });
}

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(BankHeader, IdsTableAndDataFollowTheSoundsInOrder) {
  // S_B's offset of 3 is S_A's 3 bytes, and S_BYTES is 3 + 2; S_A's 0.000375 s shows with three
  // decimals as 0.000.
  const std::string text = write(two_sounds(ArrayStyle::PlainC), {1, 2, 3, 0xAB, 0xCD});
  // Offsets run on from sound to sound; a raw sound has no start state.
  EXPECT_TRUE(has(text, crlf("#define S_COUNT 2\n"
                             "#define S_BYTES 5\n"
                             "\n"
                             "enum s_id {\n"
                             "  S_A = 0, /* a.wav: raw, 8000 Hz, 0.000 s */\n"
                             "  S_B = 1  /* b.wav: adpcm, 4000 Hz, 0.001 s */\n"
                             "};\n"
                             "\n"
                             "const struct wavtoh_sound s_table[S_COUNT]={\n"
                             "  {0UL, 3UL, 3UL, 8000UL, WAVTOH_RAW, 0, 0},\n"
                             "  {3UL, 2UL, 4UL, 4000UL, WAVTOH_ADPCM, 130, 5},\n"
                             "};\n"
                             "\n"
                             "const unsigned char s_data[]={\n"
                             "\t0x01,0x02,0x03,0xab,0xcd,\n"
                             "};\n"
                             "\n"
                             "#define S_BYTE(offset) (s_data[offset])\n"
                             "#define S_GET(id, sound) (*(sound) = s_table[id])\n"
                             "\n"
                             "#endif\n")))
      << text;
  // The banner lists one source-file line per sound, in order, and the include guard is the bank
  // name upper-cased with _H.
  EXPECT_TRUE(
      text.starts_with(crlf("/*\n"
                            "******************** PCM编码数据文件 **********************\n"
                            "** 制作:wavtoh 转换工具,生成后请勿手工修改\n"
                            "** 源文件:a.wav\n"
                            "** 源文件:b.wav\n"
                            "** 单声道\n"
                            "** 采样位数:8 bit\n"
                            "***********************************************************\n"
                            "*/\n"
                            "#ifndef S_H\n"
                            "#define S_H\n")))
      << text;
}

TEST(BankHeader, EachStyleKeepsTheBankWhereItsCompilerReadsIt) {
  struct Case {
    ArrayStyle style;
    std::vector<std::string> lines;  // each in the header
  };
  const Case cases[] = {
      {ArrayStyle::Flash,
       {"flash struct wavtoh_sound s_table[S_COUNT]={\n", "flash unsigned char s_data[]={\n",
        "#ifndef FLASH_BYTE\n#define FLASH_BYTE(array, i) ((array)[i])\n#endif\n",
        "#define S_BYTE(offset) FLASH_BYTE(s_data, offset)\n",
        "#define S_GET(id, sound) FLASH_COPY(sound, s_table[id])\n"}},
      {ArrayStyle::AvrGcc,
       {"#define S_H\n\n#include <avr/pgmspace.h>\n\n",
        "const struct wavtoh_sound s_table[S_COUNT] PROGMEM={\n",
        "const unsigned char s_data[] PROGMEM={\n",
        "#define S_BYTE(offset) pgm_read_byte(&s_data[offset])\n",
        "#define S_GET(id, sound) memcpy_P((sound), &s_table[id], sizeof *(sound))\n"}},
      {ArrayStyle::PlainC,
       {"const struct wavtoh_sound s_table[S_COUNT]={\n", "const unsigned char s_data[]={\n",
        "#define S_BYTE(offset) (s_data[offset])\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.style));
    const std::string text = write(two_sounds(c.style), {1, 2, 3, 4, 5});
    for (const std::string& line : c.lines) EXPECT_TRUE(has(text, crlf(line))) << line;
    // pgmspace must appear for AvrGcc and for no other style.
    EXPECT_EQ(has(text, "pgmspace"), c.style == ArrayStyle::AvrGcc);
  }
}

TEST(BankHeader, DataThatCannotBeReadLeaveTheWriterSayingSo) {
  // The two sounds need 5 bytes, and FixedSource fails the read that goes past its 4.
  FixedSource source({1, 2, 3, 4});  // one byte short
  capture_console(Encoding::Utf8, [&](TextWriter& header) {
    const Result<void> written = write_bank_header(header, two_sounds(ArrayStyle::PlainC), source);
    // ASSERT returns from the lambda alone, so reason() is never asked of a successful result.
    ASSERT_FALSE(written);
    EXPECT_EQ(written.reason(), "the samples could not be read");
  });
}

}  // namespace
