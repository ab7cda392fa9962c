// The front end in a process of its own (prepare_sound_probe): standard
// input as a pipe and as a redirected file, the
// processor time and peak memory ten minutes of stereo take, and what reaches
// standard error from damaged MPEG audio.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "tests/audio/audio_test_support.h"
#include "tests/integration/external_tools.h"
#include "tests/support/test_support.h"

namespace {

using namespace audio_testing;
using external_tools::quoted;
using external_tools::shell;
namespace fs = std::filesystem;

struct FrontEnd {
  const char* name;
  const char* probe;
};

void PrintTo(const FrontEnd& f, std::ostream* out) { *out << f.name; }

class AudioProcess : public testing::TestWithParam<FrontEnd> {
 protected:
  const std::string probe_ = GetParam().probe;
};

INSTANTIATE_TEST_SUITE_P(FrontEnds, AudioProcess,
                         testing::Values(FrontEnd{"Libraries", PREPARE_SOUND_PROBE}),
                         [](const testing::TestParamInfo<FrontEnd>& info) {
                           return std::string(info.param.name);
                         });

struct ProbeRun {
  int status;
  long peakKiB;
  double cpuSeconds;
};

// Runs `command` through the shell: its status, and its peak resident memory
// and processor time as wait4 reports them for the child and what it waited
// for.
ProbeRun run_measured(const std::string& command) {
  const pid_t pid = fork();
  if (pid == 0) {
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, usage.ru_maxrss,
          seconds(usage.ru_utime) + seconds(usage.ru_stime)};
}

TEST_P(AudioProcess, PipeAndRedirectGiveWhatThePathGives) {
  testing_support::TempDir dir;
  const fs::path wav = dir / "tone.wav";
  // One second of stereo.
  testing_support::write_file(wav, float_wav(22050, 2, sine(440, 0.3, 22050, 2)));
  const std::string path = shell(probe_ + " " + quoted(wav) + " " + quoted(dir / "path.u8"));
  const std::string piped =
      shell("cat " + quoted(wav) + " | " + probe_ + " - " + quoted(dir / "pipe.u8"));
  const std::string redirected =
      shell(probe_ + " - " + quoted(dir / "redirect.u8") + " < " + quoted(wav));
  EXPECT_EQ(piped, path);
  EXPECT_EQ(redirected, path);
  const std::string samples = testing_support::read_file(dir / "path.u8");
  EXPECT_EQ(samples.size(), 8000u);
  EXPECT_EQ(testing_support::read_file(dir / "pipe.u8"), samples);
  EXPECT_EQ(testing_support::read_file(dir / "redirect.u8"), samples);
  // Nothing on standard input.
  EXPECT_EQ(run_measured(probe_ + " - < /dev/null > /dev/null").status, 1);
  EXPECT_EQ(shell(probe_ + " - < /dev/null || true"), "error=empty file (0 bytes)\n");
}

TEST_P(AudioProcess, WavWrittenToAPipeConverts) {
  // Writing to a pipe, sox and ffmpeg cannot go back to fill in the sizes.
  REQUIRE_TOOL("sox", "sox");
  REQUIRE_TOOL("ffmpeg", "ffmpeg");
  testing_support::TempDir dir;
  const fs::path wav = dir / "tone.wav";
  shell("sox -n -r 44100 -c 2 -b 16 " + quoted(wav) + " synth 1.5 sine 440 vol 0.5");
  const std::string whole = shell(probe_ + " " + quoted(wav));
  EXPECT_NE(whole.find("inputFrames=66150\n"), std::string::npos) << whole;
  EXPECT_EQ(shell("sox " + quoted(wav) + " -t wav - | " + probe_ + " -"), whole);
  EXPECT_EQ(shell("ffmpeg -loglevel error -i " + quoted(wav) + " -f wav - | " + probe_ + " -"),
            whole);
}

// The formats libsndfile reads by seeking come through a pipe as they come
// from their file.
TEST(AudioStdin, FormatsThatSeekComeThroughAPipe) {
  REQUIRE_TOOL("sox", "sox");
  const std::string probe = PREPARE_SOUND_PROBE;
  testing_support::TempDir dir;
  testing_support::write_file(dir / "tone.wav", float_wav(22050, 1, sine(440, 0.3, 22050, 1)));
  for (const char* extension : {"flac", "ogg", "aiff"}) {
    SCOPED_TRACE(extension);
    const fs::path file = dir / (std::string("tone.") + extension);
    shell("sox " + quoted(dir / "tone.wav") + " " + quoted(file));
    EXPECT_EQ(shell("cat " + quoted(file) + " | " + probe + " -"), shell(probe + " " + quoted(file)));
  }
}

// Every `step`th byte of `bytes` from `first` on, changed.
std::string damaged(std::string bytes, std::size_t first, std::size_t step) {
  for (std::size_t i = first; i < bytes.size(); i += step)
    bytes[i] = static_cast<char>(bytes[i] ^ 0x5a);
  return bytes;
}

// Damaged MPEG audio: libmpg123's own notes on it ("big_values too large",
// "missing bits in layer II step two", "a one-frame stream? Duh...") never
// reach standard error; the probe's one line says what became of the file.
TEST(AudioMpegNotes, DamagedStreamsLeaveStandardErrorEmpty) {
  REQUIRE_TOOL("sox", "sox");
  REQUIRE_TOOL("lame", "lame");
  REQUIRE_TOOL("ffmpeg", "ffmpeg");
  const std::string probe = PREPARE_SOUND_PROBE;
  testing_support::TempDir dir;
  const fs::path tone = dir / "tone.wav";
  const fs::path tone48k = dir / "tone48k.wav";
  // Repeatable dither (-R): the damaged MP2 below is one on which libmpg123
  // prints "Truncating stereo boundary to sideband limit." however quiet it
  // is told to be.
  shell("sox -R -n -r 44100 -c 1 -b 16 " + quoted(tone) + " synth 1 sine 440 vol 0.5");
  shell("sox -R -n -r 48000 -c 1 -b 16 " + quoted(tone48k) + " synth 2 sine 440 vol 0.5");
  shell("lame --quiet -b 64 " + quoted(tone) + " " + quoted(dir / "tone.mp3"));
  shell("ffmpeg -loglevel error -i " + quoted(tone) + " -c:a mp2 " + quoted(dir / "tone.mp2"));
  shell("ffmpeg -loglevel error -i " + quoted(tone48k) + " -c:a mp2 " + quoted(dir / "48k.mp2"));
  const std::string mp3 = testing_support::read_file(dir / "tone.mp3");
  const std::string mp2 = testing_support::read_file(dir / "tone.mp2");
  // lame's frames at 64 kbit/s and 44.1 kHz: 208 bytes, 209 when the
  // header's padding bit is set. The first holds its length tag.
  const auto frame_at = [&mp3](std::size_t at) {
    return std::size_t{208} + ((static_cast<unsigned char>(mp3[at + 2]) >> 1) & 1);
  };
  const std::size_t tagFrame = frame_at(0);
  struct Case {
    const char* name;
    std::string bytes;
    const char* line;  // how the probe's first line starts
  };
  const Case cases[] = {
      // Converted as far as they go, with the warning in the probe's lines.
      {"MP3 cut in half", mp3.substr(0, mp3.size() / 2), "format=MP3\n"},
      {"MP3 with a byte in 50 changed", damaged(mp3, 416, 50), "format=MP3\n"},
      {"MP2 with a byte in 29 changed", damaged(mp2, 416, 29), "format=MP2\n"},
      {"a single MP3 frame", mp3.substr(tagFrame, frame_at(tagFrame)), "error=no audio frames\n"},
      {"MP2 at 44.1 kHz, then 48 kHz", mp2 + testing_support::read_file(dir / "48k.mp2"),
       "error=the stream changes from 44100 Hz to 48000 Hz after "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::write_file(dir / "in.mp3", c.bytes);
    const std::string out =
        shell(probe + " " + quoted(dir / "in.mp3") + " 2> " + quoted(dir / "err.txt") + " || true");
    EXPECT_TRUE(out.starts_with(c.line)) << out;
    EXPECT_EQ(testing_support::read_file(dir / "err.txt"), "");
  }
}

#if defined(__SANITIZE_ADDRESS__)
#define AUDIO_UNDER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define AUDIO_UNDER_SANITIZER 1
#endif
#endif

// `seconds` of two tones, 44.1 kHz stereo 16-bit: one second computed, then
// repeated, so that ten minutes are written at once.
void write_tones(const fs::path& path, std::uint32_t seconds) {
  constexpr std::uint32_t kRate = 44100;
  const auto left = sine(300, 0.4, kRate, 1);
  const auto right = sine(1250, 0.4, kRate, 1);
  std::string samples;
  for (std::size_t i = 0; i < kRate; ++i) {
    for (const float x : {left[i], right[i]}) {
      samples += testing_support::le16(static_cast<std::uint16_t>(std::lround(x * 32767)));
    }
  }
  const std::uint32_t dataBytes = static_cast<std::uint32_t>(samples.size()) * seconds;
  std::ofstream out(path, std::ios::binary);
  out << "RIFF" << testing_support::le32(36 + dataBytes) << "WAVE"
      << testing_support::chunk("fmt ", testing_support::fmt_payload(1, 2, kRate, 16)) << "data"
      << testing_support::le32(dataBytes);
  for (std::uint32_t s = 0; s < seconds; ++s) out << samples;
  ASSERT_TRUE(out.good());
}

TEST_P(AudioProcess, TenMinutesOfStereoInAFewSecondsAndFlatMemory) {
#ifdef AUDIO_UNDER_SANITIZER
  GTEST_SKIP() << "time and memory are measured in the build without sanitizers";
#endif
  testing_support::TempDir dir;
  write_tones(dir / "second.wav", 1);
  write_tones(dir / "ten_minutes.wav", 600);
  const ProbeRun shortRun =
      run_measured(probe_ + " " + quoted(dir / "second.wav") + " > /dev/null");
  const ProbeRun longRun =
      run_measured(probe_ + " " + quoted(dir / "ten_minutes.wav") + " > /dev/null");
  const ProbeRun piped =
      run_measured("cat " + quoted(dir / "ten_minutes.wav") + " | " + probe_ + " - > /dev/null");
  std::printf(
      "%s: 10 min of 44.1 kHz stereo to 8 kHz: %.2f s of processor time; peak resident "
      "memory 1 s %ld KiB, 10 min %ld KiB, 10 min through a pipe %ld KiB\n",
      GetParam().name, longRun.cpuSeconds, shortRun.peakKiB, longRun.peakKiB, piped.peakKiB);
  ASSERT_EQ(shortRun.status, 0);
  ASSERT_EQ(longRun.status, 0);
  ASSERT_EQ(piped.status, 0);
  EXPECT_LT(longRun.cpuSeconds, 5.0);
  EXPECT_LE(longRun.peakKiB, shortRun.peakKiB + 1024);
  EXPECT_LE(piped.peakKiB, shortRun.peakKiB + 1024);
  EXPECT_LE(longRun.peakKiB, 16 * 1024);
}

// An ID3v2.3 tag holding one picture (an APIC frame) of `bytes` bytes: the
// tag's size in four 7-bit bytes, the frame's in four plain ones.
std::string id3_picture_tag(std::size_t bytes) {
  std::string frame = std::string("\0image/png\0\x03\0", 14) + std::string(bytes, '\x5a');
  const auto be32 = [](std::size_t n, int bitsPerByte) {
    std::string out;
    for (int shift = 3 * bitsPerByte; shift >= 0; shift -= bitsPerByte) {
      out += static_cast<char>((n >> shift) & ((1u << bitsPerByte) - 1));
    }
    return out;
  };
  frame = "APIC" + be32(frame.size(), 8) + std::string(2, '\0') + frame;
  return std::string("ID3\x03\0\0", 6) + be32(frame.size(), 7) + frame;
}

// A 50 MB picture in an MP3's tag is passed over, not read: it costs no
// memory and changes no sample.
TEST(AudioMpegTag, APictureInTheTagLeavesMemoryFlat) {
#ifdef AUDIO_UNDER_SANITIZER
  GTEST_SKIP() << "memory is measured in the build without sanitizers";
#endif
  REQUIRE_TOOL("sox", "sox");
  REQUIRE_TOOL("lame", "lame");
  const std::string probe = PREPARE_SOUND_PROBE;
  testing_support::TempDir dir;
  shell("sox -n -r 44100 -c 1 -b 16 " + quoted(dir / "tone.wav") + " synth 1 sine 440 vol 0.5");
  shell("lame --quiet " + quoted(dir / "tone.wav") + " " + quoted(dir / "plain.mp3"));
  testing_support::write_file(
      dir / "pictured.mp3",
      id3_picture_tag(std::size_t{50} << 20) + testing_support::read_file(dir / "plain.mp3"));
  const ProbeRun plain = run_measured(probe + " " + quoted(dir / "plain.mp3") + " " +
                                      quoted(dir / "plain.u8") + " > " + quoted(dir / "plain.txt"));
  const ProbeRun pictured =
      run_measured(probe + " " + quoted(dir / "pictured.mp3") + " " + quoted(dir / "pictured.u8") +
                   " > " + quoted(dir / "pictured.txt"));
  std::printf("peak resident memory: MP3 %ld KiB, with a 50 MiB picture in its tag %ld KiB\n",
              plain.peakKiB, pictured.peakKiB);
  ASSERT_EQ(plain.status, 0);
  ASSERT_EQ(pictured.status, 0);
  EXPECT_LE(pictured.peakKiB, plain.peakKiB + 1024);
  EXPECT_EQ(testing_support::read_file(dir / "pictured.txt"),
            testing_support::read_file(dir / "plain.txt"));
  EXPECT_EQ(testing_support::read_file(dir / "pictured.u8"),
            testing_support::read_file(dir / "plain.u8"));
}

}  // namespace
