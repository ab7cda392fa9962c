/*
 * Tests read_wav_header by building RIFF files byte by byte with the support builders, writing
 * each to a temporary folder and walking it with the console captured as UTF-8. Each case checks
 * the walk's result, the filled WavHeaderInfo, the exact console text and the input position where
 * the walk stopped, which on success is the first data byte. In the expected text the RIFF and
 * format report appears twice when no fact chunk follows the format chunk, and once followed by a
 * "fact" line when one does. Refused files end their console text with kRefused.
 */
#include "prompt/wav_header.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/apps/expected_output.h"
#include "tests/support/test_support.h"

namespace {

using namespace testing_support;

// The outcome of one walk, gathered so a case can check all of it after the temporary file is
// gone.
struct Walk {
  WalkResult result;
  WavHeaderInfo info;
  std::string console;  // UTF-8, CR LF line ends
  std::uint64_t position;
};

// The walk runs on a real file, since read_wav_header takes an InputFile; `in` is declared after
// `dir`, so it is destroyed first.
Walk walk(std::string_view bytes) {
  TempDir dir;
  write_file(dir / "in.wav", bytes);
  InputFile in((dir / "in.wav").string());
  // A failed open is recorded, but the walk still runs so the case reports its own mismatch too.
  EXPECT_TRUE(in.is_open());
  // Value-initialized, so every field starts at zero before the walk fills it.
  Walk w{};
  w.console = capture_console(Encoding::Utf8, [&](TextWriter& console) {
    w.result = read_wav_header(in, w.info, console);
  });
  // Read after the capture, so it is where the walk left the input, not where it began.
  w.position = in.position();
  return w;
}

// The report of the RIFF header and the format chunk, as the walk prints it.
std::string report(std::uint32_t riffSize, std::uint32_t fmtSize, std::string_view formatLines) {
  // The expected report is built with LF line ends and turned into the CR LF the walk writes.
  return crlf(expected::riff_report_utf8(riffSize, fmtSize, formatLines));
}

// 8-bit mono PCM at 8000 sps.
const std::string kMono8k = expected::format_lines_utf8(1, 1, 8000, 8);

// The size is signed 64-bit so a case can expect -1 for a field of 0xFFFFFFFF, as the walk prints
// it.
std::string data_lines(std::string_view id, std::int64_t size) {
  return crlf(std::string(id) + "\n采样数据大小(byte):" + std::to_string(size) + "\n");
}

const std::string kRefused = crlf("不是WAV格式文件\n");

// pcm8_mono("abc") gives a RIFF size of 4 + 24 (fmt) + 8 + 3 + 1 pad = 40, and the data starts at
// 12 + 24 + 8 = 44.
TEST(WavHeaderWalk, CanonicalFileReportsTwiceThenFindsTheData) {
  const std::string file = pcm8_mono("abc");  // 44-byte header, odd data
  const Walk w = walk(file);
  ASSERT_EQ(w.result, WalkResult::WalkOk);
  const std::string once = report(40, 16, kMono8k);
  EXPECT_EQ(w.console, once + once + data_lines("data", 3));
  EXPECT_EQ(w.position, 44u);
  EXPECT_EQ(w.info.dataSize, 3u);
  EXPECT_EQ(w.info.sampleRate, 8000u);
  EXPECT_EQ(w.info.channels, 1);
  EXPECT_EQ(w.info.bitsPerSample, 8);
}

// RIFF size 4 + 24 + 12 (fact) + 10 (data) = 50; the data starts at 12 + 24 + 12 + 8 = 56.
TEST(WavHeaderWalk, FactChunkReportsOnce) {
  const std::string file = riff({chunk("fmt ", fmt_payload(1, 1, 8000, 8)),
                                 chunk("fact", le32(2)), chunk("data", "xy")});
  const Walk w = walk(file);
  ASSERT_EQ(w.result, WalkResult::WalkOk);
  EXPECT_EQ(w.console, report(50, 16, kMono8k) + crlf("fact\n") + data_lines("data", 2));
  EXPECT_EQ(w.position, 56u);
}

TEST(WavHeaderWalk, ReportsTheFieldsOfA16BitFile) {
  const std::string file =
      riff({chunk("fmt ", fmt_payload(3, 1, 22050, 16)), chunk("fact", le32(1)), chunk("data", "ab")});
  const Walk w = walk(file);
  ASSERT_EQ(w.result, WalkResult::WalkOk);
  EXPECT_EQ(w.console, report(50, 16, expected::format_lines_utf8(3, 1, 22050, 16)) +
                           crlf("fact\n") + data_lines("data", 2));
}

// Odd extension sizes get a pad byte from chunk(), yet fmtSize is the unpadded 16 + extra the file
// declares.
TEST(WavHeaderWalk, FormatExtensionsOfEverySizeAreSkipped) {
  for (std::size_t extra : {2u, 3u, 4u, 24u, 34u}) {
    const std::string ext(extra, '\x55');
    const std::uint32_t fmtSize = static_cast<std::uint32_t>(16 + extra);
    for (bool withFact : {true, false}) {
      const std::string file =
          withFact ? riff({chunk("fmt ", fmt_payload(1, 1, 8000, 8, ext)), chunk("fact", le32(9)),
                           chunk("data", "12345")})
                   : riff({chunk("fmt ", fmt_payload(1, 1, 8000, 8, ext)), chunk("data", "12345")});
      const Walk w = walk(file);
      SCOPED_TRACE("fmt size " + std::to_string(fmtSize) + (withFact ? " with fact" : ""));
      ASSERT_EQ(w.result, WalkResult::WalkOk);
      const std::string once = report(static_cast<std::uint32_t>(file.size() - 8), fmtSize, kMono8k);
      EXPECT_EQ(w.console, withFact ? once + crlf("fact\n") + data_lines("data", 5)
                                    : once + once + data_lines("data", 5));
      EXPECT_EQ(w.info.fmtSize, fmtSize);
      // Position ends 6 bytes before the end: 5 data bytes plus the pad byte chunk() adds to the
      // odd payload.
      EXPECT_EQ(w.position, file.size() - 6);  // 5 data bytes and their pad byte follow
    }
  }
}

// The odd JUNK payload is followed by its pad byte, which the walk must skip before the format
// chunk; the 10 data bytes are even, so the position is the file size less 10.
TEST(WavHeaderWalk, SkipsChunksBeforeTheFormatAndTheData) {
  // JUNK before fmt (odd size, with its pad byte), LIST and PEAK before data.
  const std::string file = riff({chunk("JUNK", "123"), chunk("fmt ", fmt_payload(1, 1, 8000, 8)),
                                 chunk("LIST", "INFOISFT\x05\0\0\0Lavf\0"), chunk("PEAK", "1234567"),
                                 chunk("data", "0123456789")});
  const Walk w = walk(file);
  ASSERT_EQ(w.result, WalkResult::WalkOk);
  const std::string once = report(static_cast<std::uint32_t>(file.size() - 8), 16, kMono8k);
  EXPECT_EQ(w.console, once + once + data_lines("data", 10));
  EXPECT_EQ(w.position, file.size() - 10);
}

// The first fact has an odd size 5 plus a pad byte; the second fact is skipped silently, so only
// one "fact" line is expected.
TEST(WavHeaderWalk, SkipsALateFactAfterAFirstFact) {
  const std::string file = riff({chunk("fmt ", fmt_payload(1, 1, 8000, 8)), chunk("fact", "12345"),
                                 chunk("fact", le32(1)), chunk("data", "z")});
  const Walk w = walk(file);
  ASSERT_EQ(w.result, WalkResult::WalkOk);
  EXPECT_EQ(w.console, report(static_cast<std::uint32_t>(file.size() - 8), 16, kMono8k) +
                           crlf("fact\n") + data_lines("data", 1));
  EXPECT_EQ(w.position, file.size() - 2);
}

// A fact payload longer than its 4-byte count is skipped whole, so the data is still found at its
// true offset.
TEST(WavHeaderWalk, ConsumesALargeFactPayloadWhole) {
  const std::string payload(100, '\x77');
  const std::string file =
      riff({chunk("fmt ", fmt_payload(1, 1, 8000, 8)), chunk("fact", payload), chunk("data", "ab")});
  const Walk w = walk(file);
  ASSERT_EQ(w.result, WalkResult::WalkOk);
  EXPECT_EQ(w.info.dataSize, 2u);
  EXPECT_EQ(w.position, file.size() - 2);
}

// The first four bytes are not checked, but the form type must be exactly "WAVE", case included;
// other forms print only the refusal.
TEST(WavHeaderWalk, AcceptsAnyFirstIdButOnlyTheWaveForm) {
  std::string notRiff = pcm8_mono("ab");
  notRiff.replace(0, 4, "RIFX");
  EXPECT_EQ(walk(notRiff).result, WalkResult::WalkOk);

  for (const char* form : {"AVI ", "WAVX", "wave", "WAV "}) {
    SCOPED_TRACE(form);
    const Walk other = walk(riff({chunk("fmt ", fmt_payload(1, 1, 8000, 8)), chunk("data", "ab")},
                                 form));
    EXPECT_EQ(other.result, WalkResult::NotWav);
    EXPECT_EQ(other.console, kRefused);
  }
}

// RIFF size 38 = 4 + 24 + 10: the only later chunk is named DATA, so the walk runs off the end
// looking for "data".
TEST(WavHeaderWalk, ComparesChunkIdsExactly) {
  // "DATA" is not "data": no data chunk, so the file ends inside the headers.
  const std::string file = riff({chunk("fmt ", fmt_payload(1, 1, 8000, 8)), chunk("DATA", "ab")});
  const Walk w = walk(file);
  EXPECT_EQ(w.result, WalkResult::NotWav);
  const std::string once = report(38, 16, kMono8k);
  EXPECT_EQ(w.console, once + once + kRefused);
}

// With a 14-byte format chunk the RIFF size is 4 + 22 + 14 = 40, and the report stops after the
// chunk size line.
TEST(WavHeaderWalk, RefusesAFormatChunkSmallerThanItsFields) {
  const std::string file =
      riff({chunk("fmt ", fmt_payload(1, 1, 8000, 8).substr(0, 14)), chunk("data", "abcdef")});
  const Walk w = walk(file);
  EXPECT_EQ(w.result, WalkResult::NotWav);
  EXPECT_EQ(w.console, crlf("WAV格式文件\nwav文件数据大小:40\nFormat Chunk Size:14\n") + kRefused);
}

// RIFF size 28 = 4 + 24: nothing follows the format chunk, so the walk refuses after one report.
TEST(WavHeaderWalk, RefusesAFileEndingRightAfterTheFormatChunk) {
  const std::string file = riff({chunk("fmt ", fmt_payload(1, 1, 8000, 8))});
  const Walk w = walk(file);
  EXPECT_EQ(w.result, WalkResult::NotWav);
  EXPECT_EQ(w.console, report(28, 16, kMono8k) + kRefused);  // the report appears once
}

// Each case declares more bytes than the file holds at some step; the JUNK size of 0xFFFFFFFF also
// tests an offset near the 32-bit limit.
TEST(WavHeaderWalk, RefusesChunksThatRunPastTheEnd) {
  const std::string fmt = chunk("fmt ", fmt_payload(1, 1, 8000, 8));
  const std::string cases[] = {
      riff({fmt, chunk_claiming("fact", 8, "1234")}),                       // fact payload
      riff({fmt, chunk("fact", "1234"), chunk_claiming("LIST", 100, "")}),  // skipped chunk
      riff({chunk_claiming("fmt ", 40, fmt_payload(1, 1, 8000, 8))}),       // extension
      riff({chunk_claiming("JUNK", 0xFFFFFFFF, "junk")}),                   // chunk before fmt
      riff({fmt, chunk("fact", "123")}).substr(0, 47),                      // missing pad byte
  };
  for (const auto& file : cases) {
    const Walk w = walk(file);
    EXPECT_EQ(w.result, WalkResult::NotWav);
    EXPECT_TRUE(w.console.ends_with(kRefused)) << w.console;
  }
}

// RIFF size 52 = 4 + 24 + 12 + 12, file size 60; every cut below 56 ends before the data header is
// complete. The expected text grows with the cut: the size line at 12 bytes, the full report at 36
// (12 + 24), the fact line at 44 (after the fact header).
TEST(WavHeaderWalk, RefusesAFileCutAtEveryHeaderBoundary) {
  const std::string file = riff({chunk("fmt ", fmt_payload(1, 1, 8000, 8)),
                                 chunk("fact", le32(4)), chunk("data", "abcd")});
  const std::string once = report(52, 16, kMono8k);
  for (std::size_t cut = 0; cut < file.size() - 4; ++cut) {
    const Walk w = walk(file.substr(0, cut));
    SCOPED_TRACE("cut at " + std::to_string(cut));
    ASSERT_EQ(w.result, WalkResult::NotWav);
    std::string expected;
    if (cut >= 12) expected += crlf("WAV格式文件\nwav文件数据大小:52\n");
    if (cut >= 36) expected = once;
    if (cut >= 44) expected += crlf("fact\n");
    EXPECT_EQ(w.console, expected + kRefused);
  }
}

// A 28-byte ds64 payload: the RIFF and data sizes split into low and high 32-bit halves, then
// three zero 32-bit fields.
std::string ds64(std::uint64_t riffSize, std::uint64_t dataSize) {
  const auto low = [](std::uint64_t v) { return le32(static_cast<std::uint32_t>(v)); };
  const auto high = [](std::uint64_t v) { return le32(static_cast<std::uint32_t>(v >> 32)); };
  return chunk("ds64", low(riffSize) + high(riffSize) + low(dataSize) + high(dataSize) +
                           le32(0) + le32(0) + le32(0));
}

// dataSize is the data chunk's 32-bit field as stored; dataBytes is what the walk will read, taken
// from ds64 only when the field is 0xFFFFFFFF, and kDataToTheEnd when ds64 also holds 0.
TEST(WavHeaderWalk, TakesAnRf64DataSizeFromItsDs64Chunk) {
  struct Case {
    std::uint64_t ds64DataSize;
    std::uint32_t dataField;
    std::uint64_t dataBytes;
  };
  const Case cases[] = {
      {3, 0xFFFFFFFFu, 3},                            // open size: the real one is in ds64
      {0x123456789ULL, 0xFFFFFFFFu, 0x123456789ULL},  // over 4 GiB
      {3, 3, 3},                                      // a closed size is taken as it is
      {0, 2, 2},  // even when ds64 disagrees (a writer that fills it only past 4 GiB)
      {0, 0xFFFFFFFFu, kDataToTheEnd},  // both open: a stream written to a pipe
  };
  for (const Case& c : cases) {
    std::string file = riff({ds64(0, c.ds64DataSize), chunk("fmt ", fmt_payload(1, 1, 8000, 8)),
                             chunk_claiming("data", c.dataField, "abc"), chunk("LIST", "tail")});
    // The first id becomes RF64, so the ds64 chunk before the format chunk is read for its sizes.
    file.replace(0, 4, "RF64");
    const Walk w = walk(file);
    ASSERT_EQ(w.result, WalkResult::WalkOk);
    EXPECT_EQ(w.info.dataSize, c.dataField);
    EXPECT_EQ(w.info.dataBytes, c.dataBytes);
    // The report shows the field as the file holds it.
    EXPECT_TRUE(w.console.ends_with(data_lines("data", static_cast<std::int32_t>(c.dataField))));
  }
}

// An 8-byte ds64 payload is shorter than the 28 bytes ds64() writes, so the walk refuses the file.
TEST(WavHeaderWalk, ATruncatedDs64ChunkIsRefused) {
  const std::string file = riff({chunk("ds64", "12345678"), chunk("fmt ", fmt_payload(1, 1, 8000, 8)),
                                 chunk("data", "abc")});
  EXPECT_EQ(walk(file).result, WalkResult::NotWav);
}

// The report prints the 32-bit size as signed (-1), while info keeps the unsigned field.
TEST(WavHeaderWalk, DataSizeIsReportedSigned) {
  const std::string file =
      riff({chunk("fmt ", fmt_payload(1, 1, 8000, 8)), chunk_claiming("data", 0xFFFFFFFF, "ab")});
  const Walk w = walk(file);
  ASSERT_EQ(w.result, WalkResult::WalkOk);
  EXPECT_TRUE(w.console.ends_with(data_lines("data", -1)));
  EXPECT_EQ(w.info.dataSize, 0xFFFFFFFFu);
}

}  // namespace
