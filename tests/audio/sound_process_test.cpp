// Each front end in a process of its own (prepare_sound_probe on libsndfile
// and libsoxr, prepare_sound_probe_portable on the project's own reader and
// resampler): standard input as a pipe and as a redirected file, and the
// processor time and peak memory ten minutes of stereo take.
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
                         testing::Values(FrontEnd{"Libraries", PREPARE_SOUND_PROBE},
                                         FrontEnd{"Portable", PREPARE_SOUND_PROBE_PORTABLE}),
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

// The formats the portable front end refuses, which libsndfile reads by
// seeking, come through a pipe as they come from their file.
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

}  // namespace
