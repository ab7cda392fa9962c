// The RIFF container's bytes, against the rules: fields little-endian and
// unsigned at any offset, chunk headers of an id and a 32-bit size, a pad
// byte after an odd payload (on 64-bit sizes, so 0xFFFFFFFF does not wrap).
#include "fileio/riff.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

namespace {

// Bytes whose every field has a different value at every offset, and the
// top bit set where a signed read would show it.
constexpr std::array<std::uint8_t, 10> kBytes = {0x01, 0x82, 0x03, 0x84, 0x05,
                                                 0x86, 0x07, 0x88, 0xFF, 0xFE};

TEST(RiffFields, LittleEndianAtAnyOffset) {
  struct Case {
    std::size_t at;
    std::uint16_t u16;
    std::uint32_t u32;
    std::uint64_t u64;
  };
  const Case cases[] = {
      {0, 0x8201, 0x84038201, 0x8807860584038201},
      {1, 0x0382, 0x05840382, 0xFF88078605840382},
      {2, 0x8403, 0x86058403, 0xFEFF880786058403},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at);
    EXPECT_EQ(le_u16(kBytes, c.at), c.u16);
    EXPECT_EQ(le_u32(kBytes, c.at), c.u32);
    EXPECT_EQ(le_u64(kBytes, c.at), c.u64);
  }
  EXPECT_EQ(le_u16(kBytes, 8), 0xFEFF);
}

TEST(RiffFields, ChunkHeaderIsAnIdAndAnUnsignedSize) {
  const std::uint8_t bytes[] = {'d', 'a', 't', 'a', 0x03, 0x00, 0x00, 0x80, 0xAA};
  const RiffChunk chunk = chunk_header(bytes);
  EXPECT_EQ(chunk.size, 0x80000003u);
  EXPECT_TRUE(chunk.is("data"));
  for (const char* other : {"DATA", "dat", "data ", "fmt "}) EXPECT_FALSE(chunk.is(other)) << other;
}

TEST(RiffFields, OddPayloadsTakeAPadByte) {
  struct Case {
    std::uint64_t size;
    std::uint64_t inFile;
  };
  const Case cases[] = {
      {0, 0}, {1, 2}, {2, 2}, {3, 4}, {0xFFFFFFFE, 0xFFFFFFFE}, {0xFFFFFFFF, 0x100000000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(padded_size(c.size), c.inFile) << c.size;
    EXPECT_EQ(pad_bytes(c.size), c.inFile - c.size) << c.size;
  }
}

TEST(RiffFields, TheFirstTwelveBytesTellTheContainer) {
  struct Case {
    std::string head;
    WaveContainer container;
  };
  const std::string size("\x24\x00\x00\x00", 4);
  const Case cases[] = {
      {"RIFF" + size + "WAVE", WaveContainer::Riff},
      {"RF64" + size + "WAVE", WaveContainer::Rf64},
      {"BW64" + size + "WAVE", WaveContainer::Rf64},
      {"RIFX" + size + "WAVE", WaveContainer::None},  // big-endian RIFF
      {"RIFF" + size + "AVI ", WaveContainer::None},
      {"FORM" + size + "AIFF", WaveContainer::None},
      {"RIFF" + size + "WAV", WaveContainer::None},  // cut short
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.head);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(c.head.data());
    EXPECT_EQ(wave_container({bytes, c.head.size()}), c.container);
  }
}

TEST(RiffFields, SizesLeftOpenByWritersToAPipe) {
  for (const std::uint32_t open : {0xFFFFFFFFu, 0x7FFFF000u}) EXPECT_TRUE(size_left_open(open));
  for (const std::uint32_t stated : {0u, 44u, 0x7FFFEFFFu, 0x7FFFF001u, 0xFFFFFFFEu}) {
    EXPECT_FALSE(size_left_open(stated)) << stated;
  }
}

TEST(RiffWriting, FieldsAndChunkHeadersAreLittleEndian) {
  std::string out;
  put_le16(out, 0xABCD);
  put_le32(out, 0x12345678);
  put_chunk_header(out, "fmt ", 0x80000010);
  EXPECT_EQ(out, std::string("\xCD\xAB\x78\x56\x34\x12"
                             "fmt \x10\x00\x00\x80",
                             14));
  // Read back as a reader reads it.
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(out.data()) + 6;
  const RiffChunk chunk = chunk_header({bytes, kChunkHeaderBytes});
  EXPECT_TRUE(chunk.is("fmt "));
  EXPECT_EQ(chunk.size, 0x80000010u);
}

}  // namespace
