// The header-file writer on its own, fed by a source that is not a WAV file:
// what any producer of samples gets.
#include "cheader/header_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

using namespace testing_support;

// Hands out its bytes in order. With failAtEnd set, any read that would reach the last byte fails:
// reading 3 bytes of "abc" from 0 gives 0 + 3 >= 3, so it fails.
class BytesSource : public SampleSource {
 public:
  explicit BytesSource(std::string bytes, bool failAtEnd = false)
      : bytes_(std::move(bytes)), failAtEnd_(failAtEnd) {}
  bool read(std::span<std::uint8_t> out) override {
    if (failAtEnd_ && next_ + out.size() >= bytes_.size()) return false;
    std::memcpy(out.data(), bytes_.data() + next_, out.size());
    next_ += out.size();
    return true;
  }

 private:
  std::string bytes_;
  bool failAtEnd_;
  std::size_t next_ = 0;
};

// Logs begin with its count and end; take appends every byte it is given, so the test sees both
// the calls and the data.
class RecordingSink : public SampleSink {
 public:
  void begin(std::uint32_t count) override { log += "begin " + std::to_string(count) + ";"; }
  void take(std::span<const std::uint8_t> samples) override {
    taken.append(reinterpret_cast<const char*>(samples.data()), samples.size());
  }
  void end() override { log += "end;"; }
  std::string log;
  std::string taken;
};

struct Written {
  HeaderWritten result;
  std::string text;  // UTF-8
  std::string sinkLog;
  std::string sinkTaken;
};

Written write(std::uint16_t channels, BytesSource source, std::uint32_t count) {
  // 8-bit samples at 8000 Hz; only the channel count and sample count vary between tests.
  const HeaderFacts facts{"wav_door", "#define size_wav_door", 8000, channels, 8, count};
  RecordingSink sink;
  SampleSink* const sinks[] = {&sink};
  Written w{};
  // The text is captured as GBK bytes, so expected lines are converted with iconv_gbk before they
  // are searched for.
  const std::string gbk = capture_console(Encoding::Gbk, [&](TextWriter& header) {
    w.result = write_header_file(header, facts, {false, true}, source, sinks);
  });
  w.text = gbk;
  w.sinkLog = sink.log;
  w.sinkTaken = sink.taken;
  return w;
}

TEST(HeaderFile, ChannelCountsDecideBetweenArrayAndStereoComment) {
  struct Case {
    std::uint16_t channels;
    HeaderWritten result;
    const char* channelLine;
  };
  // Only 2 channels gives the stereo comment without an array; 0, 1 and 3 all give an array under
  // the mono line.
  const Case cases[] = {{1, HeaderWritten::Array, "** 单声道\n"},
                        {2, HeaderWritten::StereoComment, "** 立体声\n"},
                        {3, HeaderWritten::Array, "** 单声道\n"},
                        {0, HeaderWritten::Array, "** 单声道\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.channels);
    const Written w = write(c.channels, BytesSource("\x01\x02\x03"), 3);
    EXPECT_EQ(w.result, c.result);
    EXPECT_NE(w.text.find(iconv_gbk(crlf(c.channelLine))), std::string::npos);
    const bool array = c.result == HeaderWritten::Array;
    EXPECT_EQ(w.text.ends_with(crlf("\t0x01,0x02,0x03,\n};\n")), array);
    // Sinks are fed only when an array is written; with the stereo comment they get no calls at
    // all.
    EXPECT_EQ(w.sinkLog, array ? "begin 3;end;" : "");
    EXPECT_EQ(w.sinkTaken, array ? "\x01\x02\x03" : "");
  }
}

TEST(HeaderFile, ASourceThatFailsLeavesTheSinksUnfinished) {
  const Written w = write(1, BytesSource("abc", true), 3);
  EXPECT_EQ(w.result, HeaderWritten::SourceFailed);
  // begin was called but not end, and the result tells the failure apart from a finished array.
  EXPECT_EQ(w.sinkLog, "begin 3;");
}

TEST(HeaderFile, SinksGetEverySampleOfALargeArray) {
  std::string samples(200001, '\0');
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<char>(i * 13);
  // An odd count far above any small buffer: the sink must receive every byte, in order.
  const Written w = write(1, BytesSource(samples), 200001);
  EXPECT_EQ(w.result, HeaderWritten::Array);
  EXPECT_EQ(w.sinkTaken, samples);
  // Entry 200000 (200000 * 13 = 64 modulo 256) stands alone on the last line.
  EXPECT_TRUE(w.text.ends_with(",\r\n\t0x40,\r\n};\r\n"));
}

}  // namespace
