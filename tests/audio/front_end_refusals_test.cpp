// The refusals that do not depend on the decoder: a path that is no sound
// file, a header the front end cannot convert, options outside their range;
// and the warning for a file cut short or left unfinished, converted all the
// same. What the decoder says of a file it cannot read is in
// prepare_sound_test.cpp.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "tests/audio/audio_test_support.h"
#include "tests/support/test_support.h"

namespace {

using namespace audio_testing;
using testing_support::chunk;
using testing_support::chunk_claiming;
using testing_support::fmt_payload;
using testing_support::le16;
using testing_support::le32;
using testing_support::riff;

TEST(AudioBadInput, EitherFrontEndRefusesTheseHeadersAlikeInOneLine) {
  const std::string someFrames(8, '\x10');
  const RefusalCase cases[] = {
      {"empty", "", "empty file (0 bytes)"},
      {"no frames", riff({chunk("fmt ", fmt_payload(1, 1, 8000, 16)), chunk("data", "")}),
       "no audio frames"},
      {"0 Hz", riff({chunk("fmt ", fmt_payload(1, 1, 0, 16)), chunk("data", someFrames)}),
       "the header gives an impossible sample rate (0 Hz, or 2^31 Hz and over)"},
      {"2^31 Hz",
       riff({chunk("fmt ", fmt_payload(1, 1, 0x80000000u, 16)), chunk("data", someFrames)}),
       "the header gives an impossible sample rate (0 Hz, or 2^31 Hz and over)"},
      {"500 Hz", riff({chunk("fmt ", fmt_payload(1, 1, 500, 16)), chunk("data", someFrames)}),
       "sample rate 500 Hz is outside the 1000 to 768000 Hz converted"},
      {"one frame", pcm16_wav(44100, 1, std::vector<std::int16_t>{1000}),
       "too short: 1 frames at 44100 Hz make no sample at 8000 Hz"},
  };
  expect_refusals(cases);
}

// A file that ends before the frames its header announces, or an RF64 stream
// whose writer never came back to fill in its sizes, converts as far as it
// goes, the samples unchanged, with a warning in the same words from either
// front end. With no whole frame there, it is refused.
TEST(AudioAnnouncedLength, FilesCutShortOrUnfinishedConvertWhatIsThereWithAWarning) {
  std::vector<std::int16_t> ramp(1000);
  for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<std::int16_t>(i * 30);
  const std::string whole = pcm16_wav(8000, 1, ramp);  // 44 bytes of header, 2 a frame
  const auto le64 = [](std::uint64_t v) {
    return le32(static_cast<std::uint32_t>(v)) + le32(static_cast<std::uint32_t>(v >> 32));
  };
  const std::string data = whole.substr(44);
  const auto rf64 = [&](std::uint64_t ds64DataSize, std::string_view frames) {
    return "RF64" + le32(0xffffffff) + "WAVE" +
           chunk("ds64", le64(0) + le64(ds64DataSize) + le64(0) + le32(0)) +
           chunk("fmt ", fmt_payload(1, 1, 8000, 16)) + chunk_claiming("data", 0xffffffff, frames);
  };
  // The same ramp as floats (exactly the values the 16-bit samples stand
  // for), with no fact chunk, and as 16-bit PCM in an extensible format chunk.
  std::vector<float> floats(ramp.size());
  for (std::size_t i = 0; i < ramp.size(); ++i) floats[i] = static_cast<float>(ramp[i]) / 32768;
  const std::string floatWav = float_wav(8000, 1, floats);
  const std::string pcmGuid("\x01\x00\x00\x00\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x71", 16);
  const std::string extensibleWav = riff(
      {chunk("fmt ", fmt_payload(0xfffe, 1, 8000, 16, le16(22) + le16(16) + le32(4) + pcmGuid)),
       chunk("data", data)});
  // A chunk of odd size, and its pad byte, before the data.
  const std::string afterOddChunk =
      riff({chunk("fmt ", fmt_payload(1, 1, 8000, 16)), chunk("LIST", "odd"), chunk("data", data)});
  const std::string cutShort1000 =
      "cut short: the file ends after 499 of the 1000 frames it announces; converted as far as it "
      "goes";
  struct Case {
    const char* name;
    std::string bytes;
    std::size_t frames;
    std::string warning;
  };
  const Case cases[] = {
      {"whole", whole, 1000, ""},
      {"cut short", whole.substr(0, whole.size() - 1001), 499,
       "cut short: the file ends after 499 of the 1000 frames it announces; converted as far as "
       "it goes"},
      {"cut in its last frame", whole.substr(0, whole.size() - 1), 999,
       "cut short: the file ends after 999 of the 1000 frames it announces; converted as far as "
       "it goes"},
      {"float, no fact chunk, cut short", floatWav.substr(0, floatWav.size() - 2001), 499,
       cutShort1000},
      {"extensible, cut short", extensibleWav.substr(0, extensibleWav.size() - 1001), 499,
       cutShort1000},
      {"after an odd chunk, cut short", afterOddChunk.substr(0, afterOddChunk.size() - 1001), 499,
       cutShort1000},
      // 12 bits a sample take two bytes, as 16 do.
      {"12-bit", riff({chunk("fmt ", fmt_payload(1, 1, 8000, 12)), chunk("data", data)}), 1000, ""},
      // The data size sox writes to a pipe: no length, whatever follows.
      {"WAV from sox to a pipe: data size 0x7ffff000",
       riff({chunk("fmt ", fmt_payload(1, 1, 8000, 16)), chunk_claiming("data", 0x7ffff000, data)}),
       1000, ""},
      {"RF64 with its sizes", rf64(2000, data), 1000, ""},
      {"RF64 written to a pipe: ds64 sizes 0", rf64(0, data), 1000,
       "an unfinished RF64 stream: its ds64 chunk gives no data size, as when written to a pipe; "
       "converted the 1000 frames up to the end of the file"},
  };
  SoundOptions options;
  options.fadeMs = 0;
  options.dither = Dither::None;
  const std::vector<std::uint8_t> all = prepare_bytes(whole, options).samples;
  ASSERT_EQ(all.size(), 1000u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Prepared out = prepare_bytes(c.bytes, options);
    EXPECT_EQ(out.facts.inputFrames, c.frames);
    EXPECT_EQ(out.facts.lengthWarning, c.warning);
    EXPECT_TRUE(std::equal(out.samples.begin(), out.samples.end(), all.begin(),
                           all.begin() + static_cast<std::ptrdiff_t>(c.frames)));
  }
  const RefusalCase nothingThere[] = {
      {"cut in its first frame", whole.substr(0, 45),
       "cut short: the file ends after 0 of the 1000 frames it announces"},
      {"RF64 written to a pipe, no frames", rf64(0, ""), "no audio frames"},
  };
  expect_refusals(nothingThere);
}

TEST(AudioBadInput, PathsThatAreNoSoundFile) {
  testing_support::TempDir dir;
  const std::string fifo = (dir / "pipe").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(refusal_for_path(dir.path().string()), "a folder, not a sound file");
  EXPECT_EQ(refusal_for_path((dir / "missing.wav").string()),
            "cannot open the file: No such file or directory");
  // As `wavtoh <(cat x.mp3)` names one: the way to read a pipe is said.
  EXPECT_EQ(refusal_for_path(fifo), "not a regular file (give - to read a pipe on standard input)");
}

TEST(AudioBadInput, ATemporaryFileThatCannotBeMadeNamesItsFolder) {
  // The sound is kept in temporary files while it is prepared; TMPDIR says
  // where, and a TMPDIR left naming nothing is the usual reason they fail.
  testing_support::TempDir dir;
  const std::string missing = (dir / "missing").string();
  const char* before = std::getenv("TMPDIR");
  const std::string saved = before != nullptr ? before : "";
  setenv("TMPDIR", missing.c_str(), 1);
  const std::string reason = refusal_for_bytes(float_wav(8000, 1, sine(441, 0.5, 8000, 0.1)));
  if (before != nullptr) {
    setenv("TMPDIR", saved.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
  EXPECT_EQ(reason,
            "cannot create a temporary file in " + missing + " (TMPDIR): " + std::strerror(ENOENT));
}

TEST(AudioBadInput, OptionsOutsideTheirRange) {
  const std::string wav = float_wav(8000, 1, sine(441, 0.5, 8000, 0.1));
  SoundOptions options;
  options.rate = 0;
  EXPECT_EQ(refusal_for_bytes(wav, options), "output rate 0 Hz is outside 1000 to 768000 Hz");
  options = {};
  options.gainDb = std::nan("");
  EXPECT_EQ(refusal_for_bytes(wav, options), "gain must be between -100 and +100 dB");
  options = {};
  options.fadeMs = -1;
  EXPECT_EQ(refusal_for_bytes(wav, options), "fade must be a length of 0 ms or more");
}

}  // namespace
