// The front end in a process of its own (prepare_sound_probe): standard input
// as a pipe and as a redirected file, and peak memory for a long sound.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <string>

#include "tests/audio/audio_test_support.h"
#include "tests/integration/external_tools.h"
#include "tests/support/test_support.h"

namespace {

using namespace audio_testing;
using external_tools::quoted;
using external_tools::shell;
namespace fs = std::filesystem;

const std::string kProbe = PREPARE_SOUND_PROBE;

// Writes a WAV of `seconds` of two tones, 44.1 kHz stereo 16-bit, one second
// computed and then repeated, so that even ten minutes are written at once.
void write_long_wav(const fs::path& path, int seconds) {
  constexpr std::uint32_t kRate = 44100;
  std::vector<std::int16_t> second(2 * kRate);
  for (std::size_t i = 0; i < kRate; ++i) {
    const double t = static_cast<double>(i) / kRate;
    second[2 * i] = static_cast<std::int16_t>(12000 * std::sin(2 * std::numbers::pi * 300 * t));
    second[2 * i + 1] =
        static_cast<std::int16_t>(12000 * std::sin(2 * std::numbers::pi * 1250 * t));
  }
  const std::string header = pcm16_wav(kRate, 2, {}).substr(0, 40);
  const std::uint32_t dataBytes = static_cast<std::uint32_t>(second.size() * 2) * seconds;
  std::string head = header;
  const auto put32 = [&head](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) head[at + i] = static_cast<char>(v >> (8 * i));
  };
  put32(4, 36 + dataBytes);
  head += "    ";
  put32(40, dataBytes);
  std::ofstream out(path, std::ios::binary);
  out.write(head.data(), static_cast<std::streamsize>(head.size()));
  for (int s = 0; s < seconds; ++s) {
    out.write(reinterpret_cast<const char*>(second.data()),
              static_cast<std::streamsize>(second.size() * 2));
  }
  ASSERT_TRUE(out.good());
}

struct ProbeRun {
  int status;
  long peakKiB;
};

// Runs `command` through the shell and returns its peak resident memory, as
// wait4 reports it for the child and what it waited for.
ProbeRun run_measured(const std::string& command) {
  const pid_t pid = fork();
  if (pid == 0) {
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, usage.ru_maxrss};
}

TEST(AudioStdin, PipeAndRedirectGiveWhatThePathGives) {
  testing_support::TempDir dir;
  const fs::path wav = dir / "tone.wav";
  // One second of stereo.
  testing_support::write_file(wav, float_wav(22050, 2, sine(440, 0.3, 22050, 2)));
  const std::string path = shell(kProbe + " " + quoted(wav) + " " + quoted(dir / "path.u8"));
  const std::string piped =
      shell("cat " + quoted(wav) + " | " + kProbe + " - " + quoted(dir / "pipe.u8"));
  const std::string redirected =
      shell(kProbe + " - " + quoted(dir / "redirect.u8") + " < " + quoted(wav));
  EXPECT_EQ(piped, path);
  EXPECT_EQ(redirected, path);
  const std::string samples = testing_support::read_file(dir / "path.u8");
  EXPECT_EQ(samples.size(), 8000u);
  EXPECT_EQ(testing_support::read_file(dir / "pipe.u8"), samples);
  EXPECT_EQ(testing_support::read_file(dir / "redirect.u8"), samples);
  // Nothing on standard input.
  EXPECT_EQ(run_measured(kProbe + " - < /dev/null > /dev/null").status, 1);
  EXPECT_EQ(shell(kProbe + " - < /dev/null || true"), "error=empty file (0 bytes)\n");
}

TEST(AudioStdin, FormatsThatSeekComeThroughAPipe) {
  REQUIRE_TOOL("sox", "sox");
  testing_support::TempDir dir;
  testing_support::write_file(dir / "tone.wav", float_wav(22050, 1, sine(440, 0.3, 22050, 1)));
  for (const char* extension : {"flac", "ogg", "aiff"}) {
    SCOPED_TRACE(extension);
    const fs::path file = dir / (std::string("tone.") + extension);
    shell("sox " + quoted(dir / "tone.wav") + " " + quoted(file));
    EXPECT_EQ(shell("cat " + quoted(file) + " | " + kProbe + " -"),
              shell(kProbe + " " + quoted(file)));
  }
}

#if defined(__SANITIZE_ADDRESS__)
#define AUDIO_UNDER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define AUDIO_UNDER_SANITIZER 1
#endif
#endif

TEST(AudioMemory, PeakMemoryStaysFlatForTenMinutesOfStereo) {
#ifdef AUDIO_UNDER_SANITIZER
  GTEST_SKIP() << "peak memory is measured in the build without sanitizers";
#endif
  testing_support::TempDir dir;
  write_long_wav(dir / "second.wav", 1);
  write_long_wav(dir / "ten_minutes.wav", 600);
  const ProbeRun shortRun =
      run_measured(kProbe + " " + quoted(dir / "second.wav") + " > /dev/null");
  const ProbeRun longRun =
      run_measured(kProbe + " " + quoted(dir / "ten_minutes.wav") + " > /dev/null");
  const ProbeRun piped =
      run_measured("cat " + quoted(dir / "ten_minutes.wav") + " | " + kProbe + " - > /dev/null");
  std::printf("peak resident memory: 1 s %ld KiB, 10 min %ld KiB, 10 min through a pipe %ld KiB\n",
              shortRun.peakKiB, longRun.peakKiB, piped.peakKiB);
  ASSERT_EQ(shortRun.status, 0);
  ASSERT_EQ(longRun.status, 0);
  ASSERT_EQ(piped.status, 0);
  EXPECT_LE(longRun.peakKiB, shortRun.peakKiB + 1024);
  EXPECT_LE(piped.peakKiB, shortRun.peakKiB + 1024);
  EXPECT_LE(longRun.peakKiB, 16 * 1024);
}

}  // namespace
