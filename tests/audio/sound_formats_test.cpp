// Files written by the system's encoders (sox, ffmpeg, lame) at test time:
// each decodes with its own format name, rate, channels and length, and
// comes out as the same sound as the WAV it was made from. MP3 keeps its
// timing; a file of any format cut short converts as far as it goes; MPEG
// audio after stray bytes, or inside a WAV, decodes as ffmpeg decodes it,
// and MPEG frames inside another format are that format's samples.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <string>
#include <string_view>

#include "tests/audio/audio_test_support.h"
#include "tests/integration/external_tools.h"
#include "tests/support/test_support.h"

namespace {

using namespace audio_testing;
using external_tools::quoted;
using external_tools::shell;
namespace fs = std::filesystem;

struct FormatCase {
  const char* file;
  const char* tool;
  const char* package;
  const char* make;  // shell command from $IN to $OUT
  const char* formatName;
  std::uint32_t rate;
  int channels;
  bool sameFrames;    // as many frames as the source (else the same duration within 1 ms)
  double belowWavDb;  // how far its SNR may fall below the source WAV's own
};

// SNRs are taken against sox's float reference of the source at 8 kHz. A
// lossless file must come out exactly as well as the source WAV (28 dB for
// this speech); 8-bit and u-law files carry their own rounding; lossy codecs
// change the waveform, but a shift of a single sample would leave about 3 dB.
constexpr double kLossless = 0.05;
constexpr double kLossy = 10;
constexpr FormatCase kFormats[] = {
    {"s16.flac", "sox", "sox", "sox \"$IN\" \"$OUT\"", "FLAC 16-bit", 22050, 1, true, kLossless},
    {"s24.wav", "sox", "sox", "sox \"$IN\" -b 24 \"$OUT\"", "WAV (extensible) 24-bit", 22050, 1,
     true, kLossless},
    {"f32.wav", "sox", "sox", "sox \"$IN\" -e floating-point -b 32 \"$OUT\"", "WAV 32-bit float",
     22050, 1, true, kLossless},
    {"s16.aiff", "sox", "sox", "sox \"$IN\" \"$OUT\"", "AIFF 16-bit", 22050, 1, true, kLossless},
    {"u8.wav", "sox", "sox", "sox \"$IN\" -b 8 -e unsigned \"$OUT\"", "WAV 8-bit", 22050, 1, true,
     3},
    {"ulaw.wav", "sox", "sox", "sox \"$IN\" -e u-law \"$OUT\"", "WAV u-law", 22050, 1, true, 2},
    {"stereo48k.flac", "sox", "sox", "sox \"$IN\" -r 48000 -c 2 -b 24 \"$OUT\"", "FLAC 24-bit",
     48000, 2, false, 0.5},  // resampled twice
    {"rf64.wav", "ffmpeg", "ffmpeg", "ffmpeg -loglevel error -i \"$IN\" -rf64 always \"$OUT\"",
     "RF64 16-bit", 22050, 1, true, kLossless},
    {"vorbis.ogg", "sox", "sox", "sox \"$IN\" \"$OUT\"", "Ogg Vorbis", 22050, 1, true, kLossy},
    {"opus.opus", "ffmpeg", "ffmpeg", "ffmpeg -loglevel error -i \"$IN\" -c:a libopus \"$OUT\"",
     "Ogg Opus", 24000, 1, false, kLossy},
    {"ffmpeg.mp3", "ffmpeg", "ffmpeg",
     "ffmpeg -loglevel error -i \"$IN\" -c:a libmp3lame -b:a 128k \"$OUT\"", "MP3", 22050, 1, true,
     kLossy},
    // At its default 32 kb/s for this speech, a frame has no room for lame's
    // length tag: 64 kb/s has.
    {"lame.mp3", "lame", "lame", "lame --quiet -b 64 \"$IN\" \"$OUT\"", "MP3", 22050, 1, true,
     kLossy},
};

class AudioFormats : public testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_TOOL("espeak-ng", "espeak-ng");
    REQUIRE_TOOL("sox", "sox");
    source_ = dir_ / "speech.wav";
    shell("espeak-ng -w " + quoted(source_) + " 'Seven silver swans swam silently seaward.'");
    shell("sox " + quoted(source_) + " -r 8000 -c 1 -t f32 " + quoted(dir_ / "ref.raw"));
    reference_ = read_f32(dir_ / "ref.raw");
  }

  fs::path encode(const char* file, const char* command) {
    const fs::path out = dir_ / file;
    shell("IN=" + quoted(source_) + "; OUT=" + quoted(out) + "; " + command);
    return out;
  }

  testing_support::TempDir dir_;
  fs::path source_;
  std::vector<float> reference_;
};

TEST_F(AudioFormats, EachEncoderOutputConvertsToTheSameSound) {
  SoundOptions options;
  options.fadeMs = 0;
  const Prepared wav = prepare_path(source_, options);
  EXPECT_EQ(wav.facts.formatName, "WAV 16-bit");
  const double seconds = static_cast<double>(wav.facts.inputFrames) / wav.facts.inputRate;
  const double wavSnr = snr_db(reference_, levels(wav.samples));
  std::printf("%-16s | %-24s | %6s | %2s | %7s | %s\n", "file", "format", "rate", "ch", "frames",
              "SNR dB");
  std::printf("%-16s | %-24s | %6u | %2d | %7llu | %.2f\n", "speech.wav",
              wav.facts.formatName.c_str(), wav.facts.inputRate, wav.facts.inputChannels,
              static_cast<unsigned long long>(wav.facts.inputFrames), wavSnr);
  for (const FormatCase& c : kFormats) {
    SCOPED_TRACE(c.file);
    if (!external_tools::available(c.tool)) {
      if (std::getenv("CI") != nullptr) FAIL() << c.tool << " is missing in CI";
      std::printf("SKIP: %s not installed (apt-get install %s)\n", c.tool, c.package);
      continue;
    }
    const Prepared out = prepare_path(encode(c.file, c.make), options);
    const double snr = snr_db(reference_, levels(out.samples));
    std::printf("%-16s | %-24s | %6u | %2d | %7llu | %.2f\n", c.file, out.facts.formatName.c_str(),
                out.facts.inputRate, out.facts.inputChannels,
                static_cast<unsigned long long>(out.facts.inputFrames), snr);
    EXPECT_EQ(out.facts.formatName, c.formatName);
    EXPECT_EQ(out.facts.inputRate, c.rate);
    EXPECT_EQ(out.facts.inputChannels, c.channels);
    if (c.sameFrames) {
      EXPECT_EQ(out.facts.inputFrames, wav.facts.inputFrames);
    } else {
      EXPECT_NEAR(static_cast<double>(out.facts.inputFrames) / c.rate, seconds, 0.001);
    }
    EXPECT_EQ(out.samples.size(), reference_.size());
    EXPECT_GE(snr, wavSnr - c.belowWavDb);
  }
}

// A file cut in half converts as far as it goes, whatever its format, and
// its warning names the frames read against those announced: the source's,
// as soxi counts them. Where the frames left are plain PCM, they are those
// sox reads from the cut file.
TEST_F(AudioFormats, FilesCutShortConvertAsFarAsTheyGoWithAWarning) {
  struct Cut {
    const char* file;
    const char* tool;
    const char* make;
    bool pcm;
    bool strayByte = false;  // a zero byte before the file: its length tag is found all the same
  };
  const Cut cuts[] = {
      {"s16.wav", "sox", "sox \"$IN\" \"$OUT\"", true},
      {"s16.aiff", "sox", "sox \"$IN\" \"$OUT\"", true},
      {"rf64.wav", "ffmpeg", "ffmpeg -loglevel error -i \"$IN\" -rf64 always \"$OUT\"", true},
      {"ima.wav", "sox", "sox \"$IN\" -e ima-adpcm \"$OUT\"", false},
      {"s16.flac", "sox", "sox \"$IN\" \"$OUT\"", false},
      {"lame.mp3", "lame", "lame --quiet -b 64 \"$IN\" \"$OUT\"", false},
      {"lame.mp3", "lame", "lame --quiet -b 64 \"$IN\" \"$OUT\"", false, true},
  };
  const std::uint64_t announced = std::stoull(shell("soxi -s " + quoted(source_)));
  const double rate = std::stod(shell("soxi -r " + quoted(source_)));
  SoundOptions options;
  options.fadeMs = 0;
  for (const Cut& c : cuts) {
    SCOPED_TRACE(std::string(c.file) + (c.strayByte ? " after a stray byte" : ""));
    if (!external_tools::available(c.tool)) {
      if (std::getenv("CI") != nullptr) FAIL() << c.tool << " is missing in CI";
      std::printf("SKIP: %s not installed\n", c.tool);
      continue;
    }
    const std::string bytes = testing_support::read_file(encode(c.file, c.make));
    const fs::path cut = dir_ / (std::string("cut_") + c.file);
    testing_support::write_file(cut, std::string(c.strayByte ? 1 : 0, '\0') +
                                         bytes.substr(0, bytes.size() / 2));
    const Prepared out = prepare_path(cut, options);
    const std::uint64_t frames = out.facts.inputFrames;
    EXPECT_GT(frames, 0u);
    EXPECT_LT(frames, announced);
    if (c.pcm) {
      EXPECT_EQ(frames, shell("sox " + quoted(cut) + " -t s16 - 2>/dev/null").size() / 2);
    }
    const std::string& warning = out.facts.lengthWarning;
    const std::string counts =
        std::to_string(frames) + " of the " + std::to_string(announced) + " frames ";
    EXPECT_NE(warning.find("after " + counts), std::string::npos) << warning;
    // Where the decoder stops on damage, its reason follows the announced count.
    EXPECT_TRUE(warning.find(counts + "it announces;") != std::string::npos ||
                warning.find(counts + "the file announces (") != std::string::npos)
        << warning;
    EXPECT_TRUE(warning.ends_with("; converted as far as it goes")) << warning;
    EXPECT_NEAR(static_cast<double>(out.samples.size()), frames * 8000 / rate, 1.0);
  }
  // Cut inside its first frame, a file has nothing to convert: refused, with
  // the decoder's reason. (FLAC: "fLaC", then blocks of metadata, each a
  // byte whose top bit marks the last, a 24-bit size and the size's bytes.)
  const std::string flac = testing_support::read_file(encode("first.flac", "sox \"$IN\" \"$OUT\""));
  std::size_t frameAt = 4;
  for (bool last = false; !last && frameAt + 4 <= flac.size();) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(flac[frameAt + i]); };
    last = (byte(0) & 0x80) != 0;
    frameAt += 4 + (std::size_t{byte(1)} << 16 | std::size_t{byte(2)} << 8 | byte(3));
  }
  ASSERT_LT(frameAt + 100, flac.size());
  const RefusalCase firstFrame[] = {
      {"FLAC cut in its first frame", flac.substr(0, frameAt + 100),
       "damaged or cut short after 0 frames: flac decoder lost sync"},
  };
  expect_refusals(firstFrame);
}

TEST_F(AudioFormats, UntaggedMp3ConvertsALittleLonger) {
  REQUIRE_TOOL("lame", "lame");
  // Without the length tag (lame -t) the decoder cannot know the length, nor
  // take out the encoder's delay: the file converts, a little longer.
  const Prepared untagged =
      prepare_path(encode("untagged.mp3", "lame --quiet -b 64 -t \"$IN\" \"$OUT\""));
  EXPECT_GT(untagged.samples.size(), reference_.size());
  EXPECT_EQ(untagged.facts.lengthWarning, "");
}

// Frames ffmpeg decodes from a file (its first audio stream, mixed to mono).
std::uint64_t ffmpeg_frames(const fs::path& file) {
  const std::string bytes =
      shell("ffmpeg -loglevel error -i " + quoted(file) + " -map 0:a -ac 1 -f s16le - | wc -c");
  return std::stoull(bytes) / 2;
}

// An ID3v2 tag's whole length from its header: 10 bytes, the size in the last
// four, 7 bits each.
std::size_t id3v2_length(std::string_view file) {
  std::size_t size = 0;
  for (std::size_t i = 6; i < 10; ++i)
    size = (size << 7) | (static_cast<unsigned char>(file[i]) & 0x7f);
  return 10 + size;
}

enum class Stray { None, First, AfterTag, Middle };

struct MpegShapeCase {
  const char* name;
  const char* file;  // the encoder's
  const char* make;  // from $IN to $OUT
  Stray where;
  std::string_view stray;  // bytes put there
  const char* formatName;
};

using namespace std::string_view_literals;
const std::string kZeros(4096, '\0');

// An ID3v2.3 tag of `size` bytes of `fill` after its header.
std::string id3v2_tag(std::size_t size, char fill) {
  std::string tag("ID3\x03\x00\x00", 6);
  for (int shift = 21; shift >= 0; shift -= 7) tag += static_cast<char>((size >> shift) & 0x7f);
  return tag + std::string(size, fill);
}
// As taggers leave them: an old tag, then a new one holding a picture
// larger than the 64 KiB searched past a tag for the first frame.
const std::string kTwoTags = id3v2_tag(100, '\0') + id3v2_tag(70000, '\1');
const MpegShapeCase kMpegShapes[] = {
    {"one zero byte before lame's first frame", "clean.mp3", "lame --quiet -b 64 \"$IN\" \"$OUT\"",
     Stray::First, "\0"sv, "MP3"},
    {"text after ffmpeg's ID3v2 tag", "clean.mp3",
     "ffmpeg -loglevel error -i \"$IN\" -c:a libmp3lame -b:a 128k \"$OUT\"", Stray::AfterTag,
     "not audio, only some text."sv, "MP3"},
    {"4 KiB of zeros after the ID3v2 tag", "clean.mp3",
     "ffmpeg -loglevel error -i \"$IN\" -c:a libmp3lame -b:a 128k \"$OUT\"", Stray::AfterTag,
     kZeros, "MP3"},
    {"two ID3v2 tags before lame's first frame", "clean.mp3", "lame --quiet -b 64 \"$IN\" \"$OUT\"",
     Stray::First, kTwoTags, "MP3"},
    // Fewer frames than make a run: they end the file exactly.
    {"one zero byte before 50 ms of MP3", "clean.mp3",
     "sox \"$IN\" -t wav - trim 0 0.05 2>/dev/null | lame --quiet -b 64 - \"$OUT\"", Stray::First,
     "\0"sv, "MP3"},
    // Damage the decoder skips to the next frame, however long.
    {"4 KiB of zeros in the middle of the frames", "clean.mp3",
     "lame --quiet -b 64 \"$IN\" \"$OUT\"", Stray::Middle, kZeros, "MP3"},
    {"a stray byte before layer II", "clean.mp2",
     "ffmpeg -loglevel error -i \"$IN\" -c:a mp2 -f mp2 \"$OUT\"", Stray::First, "\x55"sv, "MP2"},
    // No encoder here writes layer I: 60 frames of silence (MPEG-2, 32 kbit/s,
    // 22050 Hz, mono), 68 bytes each, every third padded by a slot of 4.
    {"a stray byte before layer I", "clean.mp1",
     "for k in $(seq 0 59); do if [ $((k % 3)) = 1 ]; then printf '\\377\\367\\022\\300'; "
     "head -c 68 /dev/zero; else printf '\\377\\367\\020\\300'; head -c 64 /dev/zero; fi; "
     "done > \"$OUT\"",
     Stray::First, "\x55"sv, "MP1"},
    {"MP3 in WAV (format 0x55)", "clean.wav",
     "ffmpeg -loglevel error -i \"$IN\" -c:a libmp3lame -f wav \"$OUT\"", Stray::None, ""sv,
     "MP3 in WAV"},
    {"MP3 in WAV written to a pipe (sizes 0xffffffff)", "clean.wav",
     "ffmpeg -loglevel error -i \"$IN\" -c:a libmp3lame -f wav - | cat > \"$OUT\"", Stray::None,
     ""sv, "MP3 in WAV"},
    {"MP2 in WAV (format 0x50)", "clean.wav",
     "ffmpeg -loglevel error -i \"$IN\" -c:a mp2 -f wav \"$OUT\"", Stray::None, ""sv, "MP2 in WAV"},
};

// Each shape converts from its path and from memory alike, to within one
// frame (1152 samples) of ffmpeg's decoding of the encoder's file; stray
// bytes change no sample. ffmpeg itself, given the stray bytes, drops the
// length tag and keeps the encoder's delay and padding (printed).
TEST_F(AudioFormats, MpegAfterStrayBytesOrInsideAWavDecodesAsFfmpegDecodesIt) {
  REQUIRE_TOOL("ffmpeg", "ffmpeg");
  REQUIRE_TOOL("lame", "lame");
  SoundOptions options;
  options.fadeMs = 0;
  for (const MpegShapeCase& c : kMpegShapes) {
    SCOPED_TRACE(c.name);
    fs::remove(dir_ / c.file);
    const fs::path clean = encode(c.file, c.make);
    std::string bytes = testing_support::read_file(clean);
    const std::size_t at = c.where == Stray::AfterTag ? id3v2_length(bytes)
                           : c.where == Stray::Middle ? bytes.size() / 2
                                                      : 0;
    if (c.where == Stray::AfterTag) {
      ASSERT_TRUE(bytes.starts_with("ID3"));
    }
    bytes.insert(at, c.stray);
    const fs::path file = dir_ / "shaped";
    testing_support::write_file(file, bytes);

    // Damage in the middle costs the frames it hits: ffmpeg's of the damaged file.
    const std::uint64_t expected = ffmpeg_frames(c.where == Stray::Middle ? file : clean);
    const std::string refusal = refusal_for_path(file.string(), options);
    EXPECT_EQ(refusal, "");
    if (!refusal.empty()) continue;
    const Prepared out = prepare_path(file, options);
    std::printf("%-48s ours %llu, ffmpeg %llu of the encoder's file, %llu of this one\n", c.name,
                static_cast<unsigned long long>(out.facts.inputFrames),
                static_cast<unsigned long long>(expected),
                static_cast<unsigned long long>(ffmpeg_frames(file)));
    EXPECT_EQ(out.facts.formatName, c.formatName);
    EXPECT_EQ(out.facts.inputRate, 22050u);
    EXPECT_LE(std::llabs(static_cast<long long>(out.facts.inputFrames) -
                         static_cast<long long>(expected)),
              1152);
    const Prepared fromMemory = prepare_bytes(bytes, options);
    EXPECT_EQ(fromMemory.facts.inputFrames, out.facts.inputFrames);
    EXPECT_EQ(fromMemory.samples, out.samples);
    if (c.where == Stray::First || c.where == Stray::AfterTag) {
      EXPECT_EQ(prepare_path(clean, options).samples, out.samples)
          << "the stray bytes change nothing";
    }
  }
}

// MPEG frames inside a file of another format are its samples: a WAV whose
// 8-bit samples are the bytes of an MP3 is read as the WAV it is.
TEST_F(AudioFormats, MpegFramesInsideAnotherFormatAreItsSamples) {
  REQUIRE_TOOL("lame", "lame");
  const fs::path mp3 = encode("inside.mp3", "lame --quiet -b 64 \"$IN\" \"$OUT\"");
  const fs::path wav = dir_ / "holding.wav";
  shell("sox -t u8 -r 8000 -c 1 " + quoted(mp3) + " " + quoted(wav));
  const Prepared out = prepare_path(wav);
  EXPECT_EQ(out.facts.formatName, "WAV 8-bit");
  EXPECT_EQ(out.facts.inputFrames, std::stoull(shell("soxi -s " + quoted(wav))));
}

// A writer that never came back to count its frames leaves 0 in the fact
// chunk: that is no length. The blocks hold the frames, as ffmpeg reads them.
TEST_F(AudioFormats, AFactCountOf0IsNoLength) {
  REQUIRE_TOOL("ffmpeg", "ffmpeg");
  const fs::path ima = encode("ima.wav", "sox \"$IN\" -e ima-adpcm \"$OUT\"");
  std::string bytes = testing_support::read_file(ima);
  const std::size_t fact = bytes.find("fact");
  ASSERT_NE(fact, std::string::npos);
  bytes.replace(fact + 8, 4, std::string(4, '\0'));
  testing_support::write_file(ima, bytes);
  const Prepared out = prepare_path(ima);
  EXPECT_EQ(out.facts.inputFrames, ffmpeg_frames(ima));
  EXPECT_EQ(out.facts.lengthWarning, "");
}

// How far the MP3 decoding moves a sound: the lag, in samples at 8 kHz,
// at which our output of the MP3 best matches our output of the WAV.
int best_lag(std::span<const float> wav, std::span<const float> mp3) {
  int best = 0;
  double bestScore = -1;
  for (int lag = -800; lag <= 800; ++lag) {
    double score = 0;
    for (std::size_t i = 0; i < wav.size(); ++i) {
      const auto j = static_cast<std::ptrdiff_t>(i) + lag;
      if (j >= 0 && j < static_cast<std::ptrdiff_t>(mp3.size())) score += wav[i] * mp3[j];
    }
    if (score > bestScore) {
      bestScore = score;
      best = lag;
    }
  }
  return best;
}

TEST(AudioMp3Delay, TaggedFilesKeepTheOnsetInPlace) {
  REQUIRE_TOOL("sox", "sox");
  REQUIRE_TOOL("ffmpeg", "ffmpeg");
  REQUIRE_TOOL("lame", "lame");
  testing_support::TempDir dir;
  // Silence, a 1 kHz burst from 0.3 s to 0.5 s, silence.
  const fs::path wav = dir / "burst.wav";
  shell("sox -n -r 44100 -c 1 -b 16 " + quoted(wav) + " synth 0.2 sine 1000 vol 0.5 pad 0.3 0.3");
  SoundOptions options;
  options.fadeMs = 0;
  const auto original = levels(prepare_path(wav, options).samples);
  struct Encoder {
    const char* name;
    const char* command;
    bool tagged;
  };
  const Encoder encoders[] = {
      {"ffmpeg", "ffmpeg -loglevel error -i \"$IN\" -c:a libmp3lame \"$OUT\"", true},
      {"lame", "lame --quiet \"$IN\" \"$OUT\"", true},
      {"lame -t (no tag)", "lame --quiet -t \"$IN\" \"$OUT\"", false},
  };
  for (const Encoder& e : encoders) {
    SCOPED_TRACE(e.name);
    const fs::path mp3 = dir / "burst.mp3";
    shell("IN=" + quoted(wav) + "; OUT=" + quoted(mp3) + "; " + e.command);
    const auto decoded = levels(prepare_path(mp3, options).samples);
    const int lag = best_lag(original, decoded);
    std::printf("%-17s onset moved by %+d samples at 8 kHz (%+.2f ms)\n", e.name, lag, lag / 8.0);
    if (e.tagged) {
      EXPECT_LE(std::abs(lag), 1);
    } else {
      // The encoder's delay plus the decoder's: 1105 samples at 44.1 kHz is
      // 25 ms; we allow up to 60 ms.
      EXPECT_GE(lag, 0);
      EXPECT_LE(lag, 480);
    }
  }
}

}  // namespace

namespace {

// MP4 and QuickTime files are refused with the way out, whatever they hold:
// MPEG frames inside one were taken for a stream after stray bytes, so a
// video gave its first moments of sound, cut where a picture came between,
// with no word; audio alone gave the encoder's padding as sound.
TEST(AudioBadInput, Mp4AndQuickTimeAreRefusedWithTheWayOut) {
  REQUIRE_TOOL("ffmpeg", "ffmpeg");
  testing_support::TempDir dir;
  struct Made {
    const char* name;
    const char* ffmpegArguments;
  };
  const Made made[] = {
      {"clip.mp4",
       "-f lavfi -i testsrc=size=160x120:rate=10 -f lavfi -i sine=frequency=440 -t 2 "
       "-c:v libx264 -c:a libmp3lame"},
      {"mp3.mp4", "-f lavfi -i sine=frequency=440 -t 2 -c:a libmp3lame"},
      {"aac.m4a", "-f lavfi -i sine=frequency=440 -t 2 -c:a aac"},
      {"mp3.mov", "-f lavfi -i sine=frequency=440 -t 2 -c:a libmp3lame"},
  };
  std::vector<audio_testing::RefusalCase> cases;
  for (const Made& m : made) {
    const std::filesystem::path file = dir / m.name;
    external_tools::shell("ffmpeg -loglevel error " + std::string(m.ffmpegArguments) + " " +
                          external_tools::quoted(file));
    cases.push_back({m.name, testing_support::read_file(file),
                     "an MP4 or QuickTime file (a video, or .m4a audio), which wavtoh does not "
                     "read: take its sound out first, such as with ffmpeg -i clip.mp4 -vn "
                     "clip.wav"});
  }
  audio_testing::expect_refusals(cases);
}

}  // namespace
