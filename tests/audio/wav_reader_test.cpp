// The project's own WAV reader against libsndfile: files written by sox and
// ffmpeg (and odd ones built here) decode to the same frames, sample for
// sample; every other format is refused with a line that names it, whatever
// the file is called; damaged headers say what is wrong (files cut short are
// converted as far as they go: front_end_refusals_test.cpp).
#include "audio/wav_reader.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "audio/sound_error.h"
#include "tests/audio/audio_test_support.h"
#include "tests/integration/external_tools.h"
#include "tests/support/test_support.h"

namespace {

using namespace audio_testing;
using external_tools::quoted;
using external_tools::shell;
using testing_support::chunk;
using testing_support::chunk_claiming;
using testing_support::fmt_payload;
using testing_support::le16;
using testing_support::le32;
using testing_support::riff;
namespace fs = std::filesystem;

// One decode in a form both decoders fill, so that expect_same can compare the format name, rate,
// channel count and every interleaved sample exactly.
struct Decoded {
  std::string name;
  std::uint32_t rate = 0;
  int channels = 0;
  std::vector<float> samples;  // interleaved
};

// The name the libsndfile build gives its format code, for the three WAV
// containers and six encodings this reader knows.
std::string sndfile_name(int format) {
  // The format code holds the container in its type bits and the encoding in its sub-format bits;
  // each is masked out and named on its own, so an extensible 24-bit file gives "WAV (extensible)"
  // + " 24-bit".
  const int container = format & SF_FORMAT_TYPEMASK;
  const int encoding = format & SF_FORMAT_SUBMASK;
  // Any container outside these three becomes "other", a name that no row of kWritten expects, so
  // such a file fails the name check.
  std::string name = container == SF_FORMAT_WAVEX  ? "WAV (extensible)"
                     : container == SF_FORMAT_RF64 ? "RF64"
                     : container == SF_FORMAT_WAV  ? "WAV"
                                                   : "other";
  switch (encoding) {
    case SF_FORMAT_PCM_U8: return name + " 8-bit";
    case SF_FORMAT_PCM_16: return name + " 16-bit";
    case SF_FORMAT_PCM_24: return name + " 24-bit";
    case SF_FORMAT_PCM_32: return name + " 32-bit";
    case SF_FORMAT_FLOAT: return name + " 32-bit float";
    case SF_FORMAT_DOUBLE: return name + " 64-bit float";
    default: return name + " other";
  }
}

// Throws when libsndfile cannot open the file, with the reason sf_strerror gives for an open that
// returned no handle.
Decoded decode_with_libsndfile(const fs::path& path) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) throw std::runtime_error("libsndfile: " + std::string(sf_strerror(nullptr)));
  // The buffer is sized from the frame count the header states, as frames × channels floats.
  Decoded out{sndfile_name(info.format), static_cast<std::uint32_t>(info.samplerate), info.channels,
              std::vector<float>(static_cast<std::size_t>(info.frames * info.channels))};
  // sf_readf_float counts in frames and may return fewer than info.frames.
  const sf_count_t got = sf_readf_float(file, out.samples.data(), info.frames);
  sf_close(file);
  // Cut to the frames actually read, so a short read leaves no zero floats that would be compared
  // as samples.
  out.samples.resize(static_cast<std::size_t>(got * info.channels));
  return out;
}

// Read in blocks of an odd number of frames, so block ends fall anywhere.
Decoded decode_with_reader(WavReader reader) {
  // Name, rate and channels come from the reader's format; the samples start empty and are filled
  // block by block below.
  Decoded out{reader.format().name, reader.format().rate, reader.format().channels, {}};
  const auto channels = static_cast<std::size_t>(out.channels);
  // Holds 997 frames of every channel.
  std::vector<float> block(997 * channels);
  // read_frames returns the frames it filled, and 0 ends the loop; only frames × channels floats
  // are kept because the last block is partial (22050 frames give 22 full blocks, 21934 frames,
  // then 116).
  while (const std::size_t frames = reader.read_frames(block)) {
    out.samples.insert(out.samples.end(), block.begin(),
                       block.begin() + static_cast<std::ptrdiff_t>(frames * channels));
  }
  // The reader's own count of frames must agree with what was gathered through read_frames.
  EXPECT_EQ(reader.frames_read() * channels, out.samples.size());
  return out;
}

// Exact float equality, not a tolerance: both sides must scale every encoding the same way.
void expect_same(const Decoded& ours, const Decoded& theirs) {
  EXPECT_EQ(ours.name, theirs.name);
  EXPECT_EQ(ours.rate, theirs.rate);
  EXPECT_EQ(ours.channels, theirs.channels);
  // ASSERT, so the loop below never indexes past the shorter vector.
  ASSERT_EQ(ours.samples.size(), theirs.samples.size());
  // Differences are counted rather than reported one by one, so a wholly wrong decode gives one
  // failure, not thousands.
  std::size_t differing = 0;
  for (std::size_t i = 0; i < ours.samples.size(); ++i)
    differing += ours.samples[i] != theirs.samples[i];
  EXPECT_EQ(differing, 0u);
}

// One file a tool writes from the common source, and the name both decoders must give it.
struct WrittenCase {
  const char* file;
  const char* tool;
  const char* make;  // shell command from $IN (16-bit stereo, 22.05 kHz) to $OUT
  const char* name;  // as both builds name it
};

// The source is a sweep on one channel and noise on the other, so that every
// bit of every width is used.
constexpr WrittenCase kWritten[] = {
    {"u8.wav", "sox", "sox \"$IN\" -b 8 -e unsigned \"$OUT\"", "WAV 8-bit"},
    {"s16.wav", "sox", "sox \"$IN\" \"$OUT\"", "WAV 16-bit"},
    {"s24.wav", "sox", "sox \"$IN\" -b 24 \"$OUT\"", "WAV (extensible) 24-bit"},
    {"s32.wav", "sox", "sox \"$IN\" -b 32 -e signed \"$OUT\"", "WAV (extensible) 32-bit"},
    {"f32.wav", "sox", "sox \"$IN\" -e floating-point -b 32 \"$OUT\"", "WAV 32-bit float"},
    {"f64.wav", "sox", "sox \"$IN\" -e floating-point -b 64 \"$OUT\"", "WAV 64-bit float"},
    {"six.wav", "sox", "sox \"$IN\" -c 6 \"$OUT\"", "WAV (extensible) 16-bit"},
    {"mono_odd.wav", "sox", "sox \"$IN\" -b 8 -e unsigned -c 1 \"$OUT\" trim 0 1001s", "WAV 8-bit"},
    // ffmpeg writes WAVE_FORMAT_EXTENSIBLE, and a LIST chunk before the data.
    {"ffmpeg_s24.wav", "ffmpeg", "ffmpeg -loglevel error -i \"$IN\" -c:a pcm_s24le \"$OUT\"",
     "WAV (extensible) 24-bit"},
    {"ffmpeg_f32.wav", "ffmpeg", "ffmpeg -loglevel error -i \"$IN\" -c:a pcm_f32le \"$OUT\"",
     "WAV (extensible) 32-bit float"},
    {"rf64.wav", "ffmpeg", "ffmpeg -loglevel error -i \"$IN\" -rf64 always \"$OUT\"",
     "RF64 16-bit"},
    {"rf64_s24.wav", "ffmpeg",
     "ffmpeg -loglevel error -i \"$IN\" -rf64 always -c:a pcm_s24le \"$OUT\"", "RF64 24-bit"},
};

class AudioWavReader : public testing::Test {
 protected:
  // Every test in this fixture makes its source with sox, so sox is needed before any case runs.
  void SetUp() override { REQUIRE_TOOL("sox", "sox"); }

  // One second at 22050 Hz, so 22050 stereo frames, written into this test's own directory.
  fs::path source() {
    const fs::path path = dir_ / "source.wav";
    shell("sox -n -r 22050 -c 2 -b 16 " + quoted(path) +
          " synth 1 sine 50-10000 whitenoise vol 0.5");
    return path;
  }

  // Each test gets its own fixture, so each test has its own directory for the files it writes.
  testing_support::TempDir dir_;
};

TEST_F(AudioWavReader, FilesWrittenByToolsDecodeAsLibsndfileDecodesThem) {
  const fs::path in = source();
  for (const WrittenCase& c : kWritten) {
    SCOPED_TRACE(c.file);
    // Outside CI a missing tool skips only its own rows, so the other rows are still checked.
    if (!external_tools::available(c.tool)) {
      if (std::getenv("CI") != nullptr) FAIL() << c.tool << " is missing in CI";
      std::printf("SKIP: %s not installed (apt-get install %s)\n", c.tool, c.tool);
      continue;
    }
    const fs::path out = dir_ / c.file;
    // IN and OUT are set as shell variables first, because each command in the table refers to
    // "$IN" and "$OUT".
    shell("IN=" + quoted(in) + "; OUT=" + quoted(out) + "; " + c.make);
    const Decoded theirs = decode_with_libsndfile(out);
    // The name libsndfile gives is checked against the table first, so that a different naming by
    // libsndfile shows apart from a difference in the reader.
    EXPECT_EQ(theirs.name, c.name);
    expect_same(decode_with_reader(WavReader::open_path(out.string())), theirs);
    // From memory too, as the fuzzer drives it.
    const std::string bytes = testing_support::read_file(out);
    expect_same(decode_with_reader(WavReader::open_memory(
                    std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()))),
                theirs);
  }
}

TEST_F(AudioWavReader, OddChunksArePassedOverWithTheirPadBytes) {
  // Three channels of 8 bits and 333 frames (an odd data chunk), with odd
  // chunks of unknown kinds before and after the fmt chunk.
  std::string frames;
  // i * 7 truncated to a byte runs through many different values across the 999 bytes.
  for (int i = 0; i < 333 * 3; ++i) frames += static_cast<char>(i * 7);
  // The junk (3 bytes), bext (1), data (999) and trailing LIST (5) chunks all have odd lengths; a
  // reader that skipped one without its pad byte would read the next chunk header one byte off.
  const std::string wav = riff({chunk("junk", "abc"), chunk("fmt ", fmt_payload(1, 3, 11025, 8)),
                                chunk("LIST", "INFOISFT"), chunk("bext", "x"),
                                chunk("data", frames), chunk("LIST", "after")});
  const fs::path path = dir_ / "junk.wav";
  testing_support::write_file(path, wav);
  const Decoded theirs = decode_with_libsndfile(path);
  // 333 frames × 3 channels = 999 samples.
  EXPECT_EQ(theirs.samples.size(), 999u);
  expect_same(decode_with_reader(WavReader::open_path(path.string())), theirs);
}

TEST_F(AudioWavReader, RF64TakesChunkSizesFromItsTable) {
  // A chunk too large for its 32-bit field has its size in the ds64 table.
  std::string samples;
  for (int i = 0; i < 100; ++i) samples += le16(static_cast<std::uint16_t>(i * 300));
  // The ds64 payload is a 64-bit RIFF size of all ones, a 64-bit data size of 200 (low half, then
  // high half), a zero 64-bit sample count, then a table of one entry giving the junk chunk a
  // 64-bit size of 5.
  const std::string ds64 = std::string(8, '\xff') + le32(200) + le32(0) + std::string(8, '\0') +
                           le32(1) + "junk" + le32(5) + le32(0);
  // The zero byte after the junk chunk is its pad, since its size from the table, 5, is odd.
  std::string body = "WAVE" + chunk("ds64", ds64) + chunk_claiming("junk", 0xffffffff, "12345") +
                     std::string(1, '\0') + chunk("fmt ", fmt_payload(1, 1, 8000, 16)) +
                     chunk_claiming("data", 0xffffffff, samples);
  const std::string bytes = "RF64" + le32(0xffffffff) + body;
  WavReader reader = WavReader::open_memory(
      std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  EXPECT_EQ(reader.format().name, "RF64 16-bit");
  // 100 frames comes from ds64's 200 data bytes at 2 bytes a mono frame, not from the 0xffffffff
  // in the data chunk's own field.
  EXPECT_EQ(reader.format().statedFrames, 100);
  const Decoded ours = decode_with_reader(std::move(reader));
  ASSERT_EQ(ours.samples.size(), 100u);
  // 99 × 300 = 29700 fits below 32768, so it reads back as a positive 16-bit value divided by full
  // scale.
  EXPECT_EQ(ours.samples[99], 99 * 300 / 32768.0f);
}

// The whole refusal for a format this build does not read.
std::string not_read(const std::string& format) {
  // The expected line is built whole, so each case compares the entire sentence and not just the
  // format name.
  return "this build reads PCM and float WAV only (not " + format +
         "); the Linux build reads every format libsndfile knows";
}

struct ForeignCase {
  const char* tool;
  const char* make;  // from $IN to $OUT, which is called x.wav whatever it holds
  const char* format;
};

// The u-law, A-law, ADPCM, GSM and MP3-in-WAV rows sit in a WAV container, so they are refused by
// the encoding their fmt chunk gives and not by the container.
constexpr ForeignCase kForeign[] = {
    {"sox", "sox \"$IN\" -t flac \"$OUT\"", "FLAC"},
    {"sox", "sox \"$IN\" -t ogg \"$OUT\"", "Ogg Vorbis"},
    {"ffmpeg", "ffmpeg -loglevel error -i \"$IN\" -c:a libopus -f ogg \"$OUT\"", "Ogg Opus"},
    {"ffmpeg", "ffmpeg -loglevel error -i \"$IN\" -f mp3 \"$OUT\"", "MP3"},  // ID3 tag first
    {"lame", "lame --quiet \"$IN\" \"$OUT\"", "MP3"},                        // a frame first
    {"sox", "sox \"$IN\" -t aiff \"$OUT\"", "AIFF"},
    {"sox", "sox \"$IN\" -t au \"$OUT\"", "AU"},
    {"sox", "sox \"$IN\" -t w64 \"$OUT\"", "Wave64"},
    {"sox", "sox \"$IN\" -e u-law \"$OUT\"", "u-law WAV"},
    {"sox", "sox \"$IN\" -e a-law \"$OUT\"", "A-law WAV"},
    {"sox", "sox \"$IN\" -e ima-adpcm \"$OUT\"", "IMA ADPCM WAV"},
    {"sox", "sox \"$IN\" -e ms-adpcm \"$OUT\"", "MS ADPCM WAV"},
    {"sox", "sox \"$IN\" -r 8000 -c 1 -e gsm-full-rate \"$OUT\"", "GSM 6.10 WAV"},
    {"ffmpeg", "ffmpeg -loglevel error -i \"$IN\" -c:a libmp3lame -f wav \"$OUT\"", "MP3 in WAV"},
};

TEST_F(AudioWavReader, OtherFormatsAreNamedByTheirContent) {
  const fs::path in = source();
  // Every output is called x.wav, so the format named can come only from the file's content.
  const fs::path out = dir_ / "x.wav";
  for (const ForeignCase& c : kForeign) {
    SCOPED_TRACE(c.format);
    if (!external_tools::available(c.tool)) {
      if (std::getenv("CI") != nullptr) FAIL() << c.tool << " is missing in CI";
      std::printf("SKIP: %s not installed (apt-get install %s)\n", c.tool, c.tool);
      continue;
    }
    // Removed first, so that no bytes of the previous case's format remain when the next tool
    // writes.
    fs::remove(out);
    shell("IN=" + quoted(in) + "; OUT=" + quoted(out) + "; " + c.make);
    EXPECT_EQ(refusal_for_path(out.string()), not_read(c.format));
  }
  // Bytes that match no known format get the plain "not a WAV file" line, with no format named.
  testing_support::write_file(out, "This is a text file, not a sound.\n");
  EXPECT_EQ(refusal_for_path(out.string()),
            "not a WAV file: this build reads PCM and float WAV only; the Linux build reads every "
            "format libsndfile knows");
}

// The reader's own reasons; those either front end gives alike are in
// front_end_refusals_test.cpp.
TEST(AudioWavReaderDamaged, EachSaysWhatIsWrongInOneLine) {
  std::string someFrames;
  // 1000 16-bit samples, 2000 bytes of data for the cases that need some.
  for (int i = 0; i < 1000; ++i) someFrames += le16(static_cast<std::uint16_t>(i * 50));
  const std::string fmt16 = chunk("fmt ", fmt_payload(1, 1, 8000, 16));
  // A WAVE_FORMAT_EXTENSIBLE fmt: cbSize 22, 16 valid bits and a channel mask, followed by the
  // 16-byte subformat field below.
  std::string extensible = fmt_payload(0xfffe, 1, 8000, 16, le16(22) + le16(16) + le32(4));
  // The expected refusal below shows that the reader knows no subformat given by these bytes.
  extensible += std::string("\x01\x00\x00\x00\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x72", 16);
  // Each case pairs a label, the file's bytes and the one line expected as its refusal; "short
  // fmt" keeps only the first 12 of the 16 bytes fmt_payload gives.
  const RefusalCase cases[] = {
      {"0 channels", riff({chunk("fmt ", fmt_payload(1, 0, 8000, 16)), chunk("data", someFrames)}),
       "the header gives 0 channels"},
      {"data first", riff({chunk("data", someFrames), fmt16}),
       "damaged WAV file: its data chunk comes before its fmt chunk"},
      {"short fmt",
       riff({chunk("fmt ", fmt_payload(1, 1, 8000, 16).substr(0, 12)), chunk("data", someFrames)}),
       "damaged WAV file: its fmt chunk is 12 bytes, too short"},
      {"no data", riff({fmt16, chunk("LIST", "INFO")}),
       "damaged WAV file: it ends before its data chunk"},
      {"RF64 without ds64", "RF64" + le32(0xffffffff) + "WAVE" + fmt16 + chunk("data", someFrames),
       "damaged WAV file: an RF64 file must begin with a ds64 chunk"},
      {"24-bit float",
       riff({chunk("fmt ", fmt_payload(3, 1, 8000, 24)), chunk("data", someFrames)}),
       "a float WAV of 24 bits a sample: 32 and 64 are read"},
      {"40-bit PCM", riff({chunk("fmt ", fmt_payload(1, 1, 8000, 40)), chunk("data", someFrames)}),
       "a PCM WAV of 40 bits a sample: 1 to 32 are read"},
      {"unknown subformat", riff({chunk("fmt ", extensible), chunk("data", someFrames)}),
       "this build reads PCM and float WAV only (not WAV (extensible) of an unknown subformat); "
       "the Linux build reads every format libsndfile knows"},
      {"format 0x1234",
       riff({chunk("fmt ", fmt_payload(0x1234, 1, 8000, 16)), chunk("data", someFrames)}),
       "this build reads PCM and float WAV only (not WAV of format 0x1234); the Linux build "
       "reads every format libsndfile knows"},
      {"AVI", riff({chunk("avih", "x")}, "AVI "),
       "not a WAV file: this build reads PCM and float WAV only; the Linux build reads every "
       "format libsndfile knows"},
      {"form WAVX", riff({fmt16, chunk("data", someFrames)}, "WAVX"),
       "not a WAV file: this build reads PCM and float WAV only; the Linux build reads every "
       "format libsndfile knows"},
      {"4 bytes", "RIFF",
       "not a WAV file: this build reads PCM and float WAV only; the Linux build reads every "
       "format libsndfile knows"},
  };
  expect_refusals(cases);
}

// The span views the string's storage without a copy, so the string must outlive every use of the
// span.
std::span<const std::uint8_t> bytes_of(const std::string& bytes) {
  return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

TEST(AudioWavReaderLayout, TwelveBitSamplesAreTheHighBitsOfTwoBytes) {
  // 12-bit PCM stands in 16-bit words, its value in the high 12 bits: full
  // scale is still 32768, as libsndfile reads it too.
  const std::int16_t words[] = {0x7ff0, -0x8000, 0x0010, -0x0010, 0x1230};
  std::string samples;
  for (const std::int16_t w : words) samples += le16(static_cast<std::uint16_t>(w));
  const std::string wav =
      riff({chunk("fmt ", fmt_payload(1, 1, 8000, 12)), chunk("data", samples)});
  const Decoded ours = decode_with_reader(WavReader::open_memory(bytes_of(wav)));
  // The reader names the file by its 16-bit container word, not by the 12 significant bits.
  EXPECT_EQ(ours.name, "WAV 16-bit");
  ASSERT_EQ(ours.samples.size(), std::size(words));
  for (std::size_t i = 0; i < std::size(words); ++i)
    EXPECT_EQ(ours.samples[i], words[i] / 32768.0f);

  testing_support::TempDir dir;
  testing_support::write_file(dir / "twelve.wav", wav);
  // libsndfile must give the same floats for the same bytes.
  EXPECT_EQ(decode_with_libsndfile(dir / "twelve.wav").samples, ours.samples);
}

TEST(AudioWavReaderLayout, AnEmptyDataChunkHoldsNoFramesWhateverFollowsIt) {
  // The LIST chunk after an empty data chunk must not be taken for samples.
  const std::string wav = riff({chunk("fmt ", fmt_payload(1, 1, 8000, 16)), chunk("data", ""),
                                chunk("LIST", "INFOISFT" + le32(4) + "tool")});
  WavReader reader = WavReader::open_memory(bytes_of(wav));
  EXPECT_EQ(reader.format().statedFrames, 0);
  EXPECT_TRUE(decode_with_reader(std::move(reader)).samples.empty());
  // The full conversion refuses a file with no frames even though the reader opens it.
  EXPECT_EQ(refusal_for_bytes(wav), "no audio frames");
}

TEST(AudioWavReaderDamaged, ALengthItsWriterCouldNotKnowRunsToTheEnd) {
  // What a writer puts in the size fields when it streams to a pipe.
  std::string samples;
  for (int i = 0; i < 800; ++i) samples += le16(static_cast<std::uint16_t>(i * 40));
  // Both sizes claim more bytes than the file holds, so the frames must run to the end of the
  // file: 1600 bytes, 800 16-bit mono frames.
  for (const std::uint32_t unknown : {0xffffffffu, 0x7ffff000u}) {
    SCOPED_TRACE(unknown);
    const std::string wav = "RIFF" + le32(unknown) + "WAVE" +
                            chunk("fmt ", fmt_payload(1, 1, 8000, 16)) +
                            chunk_claiming("data", unknown, samples);
    const Prepared out = prepare_bytes(wav);
    EXPECT_EQ(out.facts.inputFrames, 800u);
  }
}

TEST(AudioWavReaderDamaged, AnyNumberOfChannelsIsMixed) {
  // 3000 channels: channel c holds c / 3000 of full scale, so the mean is
  // 2999 / 6000, just under half scale.
  std::vector<float> frames;
  for (int f = 0; f < 80; ++f) {
    for (int c = 0; c < 3000; ++c) frames.push_back(static_cast<float>(c) / 3000);
  }
  SoundOptions options;
  // Without a fade or dither, each output sample is the mix alone, so it can be checked exactly.
  options.fadeMs = 0;
  options.dither = Dither::None;
  const Prepared out = prepare_bytes(float_wav(8000, 3000, frames), options);
  EXPECT_EQ(out.facts.inputChannels, 3000);
  // The mono output holds one sample for each of the 80 input frames.
  ASSERT_EQ(out.samples.size(), 80u);
  EXPECT_EQ(out.samples[40], 128 + 64);  // 128 + 128 × 0.49983, rounded
}

}  // namespace
