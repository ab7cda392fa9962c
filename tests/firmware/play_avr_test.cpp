// wavtoh-play-avr, the simulation as a user's command: it runs a built
// player, writes what the PWM pin plays as a WAV file and compares it with
// wavtoh's preview; and the rules by which it turns a recording into
// samples at a rate.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "sim/pin_sound.h"
#include "tests/integration/external_tools.h"
#include "tests/support/folder_contents.h"
#include "tests/support/test_support.h"
#include "tests/support/tool_runs.h"
#include "tests/support/tools_under_test.h"

namespace {

using namespace testing_support;
using external_tools::quoted;
using external_tools::shell;
namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kRest = 128;

Bytes u8_samples_of(const fs::path& sound) {
  const std::string bytes = shell("sox " + quoted(sound) + " -t u8 - 2>&1");
  return {bytes.begin(), bytes.end()};
}

std::uint32_t rate_of(const fs::path& sound) {
  return static_cast<std::uint32_t>(std::stoul(shell("soxi -r " + quoted(sound))));
}

RunResult play(const fs::path& dir, const std::vector<std::string>& arguments) {
  RunOptions options;
  options.arguments = arguments;
  return run_program(PLAY_AVR_EXE, dir, "", options);
}

#define REQUIRE_PLAYER_TOOLS()                                                                    \
  do {                                                                                            \
    REQUIRE_TOOL("avr-gcc", "gcc-avr avr-libc");                                                  \
    REQUIRE_TOOL("make", "make");                                                                 \
    REQUIRE_TOOL("sox", "sox");                                                                   \
    if (!has_command_line_mode(kWavtoh)) GTEST_SKIP() << "SKIP: this wavtoh has no command line"; \
  } while (false)

// A sweep with noise made at 11025 Hz as 4-bit codes, its preview, and the
// example players built for it by the Makefile, all in `dir`.
void make_players(const fs::path& dir) {
  shell("sox -n -r 44100 -c 1 -b 16 " + quoted(dir / "sweep.wav") +
        " synth 0.3 sine 200-3000 synth 0.3 whitenoise amod 0.3 2>&1");
  RunOptions options;
  options.arguments = {"-q",     "--rate",    "11025",     "--codec",   "adpcm",
                       "--name", "wav_sweep", "--preview", "heard.wav", "sweep.wav"};
  const RunResult made = run_program(kWavtoh.path, dir, "", options);
  ASSERT_EQ(made.exitStatus, 0) << made.err;
  shell("make -s -j2 -C " + quoted(fs::path(FIRMWARE_DIR)) + " OUT=" + quoted(dir / "out") +
        " HEADER_FILE=" + quoted(dir / "wav_sweep.h") + " ARRAY=wav_sweep 2>&1");
}

// Each image, .elf or .hex, on its chip: the chip plays the preview, and the
// WAV holds exactly the preview's samples, then the rest value the players
// end with, at the rate of the sample clock, named as the rate it was set for.
TEST(PlayAvr, APlayerPlaysAsItsPreview) {
  REQUIRE_PLAYER_TOOLS();
  TempDir dir;
  make_players(dir.path());
  const Bytes preview = u8_samples_of(dir / "heard.wav");
  ASSERT_EQ(rate_of(dir / "heard.wav"), 11025u);
  Bytes expected = preview;
  expected.push_back(kRest);
  struct Run {
    std::string image;
    std::vector<std::string> chip;
  };
  const Run runs[] = {
      {"adpcm_player-atmega328p.elf", {"--mcu", "atmega328p"}},
      {"adpcm_player-atmega328p.hex", {"--mcu=atmega328p", "--freq=16000000"}},
      {"adpcm_player-atmega16.hex", {"--mcu", "atmega16"}},  // at its usual 8 MHz
      {"arduino-atmega328p.elf", {"--freq", "16000000", "--mcu", "atmega328p"}},
  };
  for (const Run& r : runs) {
    SCOPED_TRACE(r.image);
    std::vector<std::string> arguments = r.chip;
    const fs::path wav = dir / (r.image + ".wav");
    arguments.insert(arguments.end(), {"--wav", wav.string(), "--compare", "heard.wav",
                                       (dir / "out" / r.image).string()});
    const RunResult run = play(dir.path(), arguments);
    EXPECT_EQ(run.exitStatus, 0) << run.out << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_NE(run.out.find("\nplays as the preview\n"), std::string::npos) << run.out;
    EXPECT_EQ(rate_of(wav), 11025u);
    EXPECT_EQ(shell("soxi -c " + quoted(wav)) + shell("soxi -b " + quoted(wav)) +
                  shell("soxi -e " + quoted(wav)),
              "1\n8\nUnsigned Integer PCM\n");
    EXPECT_TRUE(u8_samples_of(wav) == expected) << "the WAV is not the preview and a rest";
  }
}

// The first way the chip's playing differs from a preview, and status 1:
// another sound; a sound cut short or made longer; a player built to play
// 16 kHz samples at 8 kHz.
TEST(PlayAvr, SaysWhereTheChipPlaysOtherwise) {
  REQUIRE_PLAYER_TOOLS();
  TempDir dir;
  make_players(dir.path());
  const fs::path image = dir / "out" / "adpcm_player-atmega328p.elf";
  const Bytes heard = u8_samples_of(dir / "heard.wav");
  // Another sound at the same rate, the preview's first half, and the
  // preview with 0.1 s of silence (128) after it.
  shell("cd " + quoted(dir.path()) +
        " && sox -n -r 11025 -c 1 -b 8 -e unsigned-integer other.wav synth 0.3 sine 500 2>&1"
        " && sox heard.wav half.wav trim 0 0.15 2>&1 && sox heard.wav longer.wav pad 0 0.1 2>&1");
  const Bytes other = u8_samples_of(dir / "other.wav");
  std::size_t first = 0;
  while (first < heard.size() && heard[first] == other[first]) ++first;
  ASSERT_LT(first, heard.size());
  const std::size_t half = u8_samples_of(dir / "half.wav").size();
  std::size_t afterHalf = half;
  while (heard[afterHalf] == kRest) ++afterHalf;
  const std::size_t longer = u8_samples_of(dir / "longer.wav").size();
  const auto sample = [](std::size_t k, std::uint32_t rate) {
    char text[64];
    std::snprintf(text, sizeof text, "sample %zu (%.3f s): ", k, static_cast<double>(k) / rate);
    return std::string(text);
  };

  // 16 kHz samples in a header without constants, given the wrong rate.
  shell("cd " + quoted(dir.path()) +
        " && sox -n -r 16000 -c 1 -b 8 -e unsigned-integer fast.wav synth 0.2 sine 440 2>&1"
        " && echo fast | " +
        shell_words(kWavtoh) +
        " > /dev/null"
        " && avr-gcc -mmcu=atmega328p -DF_CPU=16000000UL -Os -std=gnu11 -I" +
        quoted(fs::path(FIRMWARE_DIR)) +
        " -I. -DSOUND_HEADER='\"wav_fast.h\"' -DSOUND=wav_fast"
        " -DSOUND_RATE=8000 " +
        quoted(fs::path(FIRMWARE_DIR) / "pwm_player" / "pwm_player.c") + " -o slow.elf 2>&1");

  struct Case {
    fs::path image;
    std::string preview;
    std::string says;
  };
  const Case cases[] = {
      {image, "other.wav",
       sample(first, 11025) + "the chip plays " + std::to_string(heard[first]) +
           ", the preview has " + std::to_string(other[first])},
      {image, "half.wav",
       sample(afterHalf, 11025) + "the chip plays " + std::to_string(heard[afterHalf]) +
           " after the preview's end"},
      {image, "longer.wav",
       "the chip stops after " + std::to_string(heard.size() + 1) + " samples; the preview has " +
           std::to_string(longer)},
      {dir / "slow.elf", "fast.wav", "the chip plays at 8000 Hz; the preview is at 16000 Hz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.preview);
    const RunResult run =
        play(dir.path(), {"--mcu", "atmega328p", "--compare", c.preview, c.image.string()});
    EXPECT_EQ(run.exitStatus, 1) << run.err;
    EXPECT_NE(run.out.find("\ndiffers from the preview: " + c.says + "\n"), std::string::npos)
        << run.out;
  }
}

// A firmware that never plays: nothing from the sample clock's interrupt,
// status 1, and no WAV.
TEST(PlayAvr, AFirmwareThatPlaysNothingFails) {
  REQUIRE_TOOL("avr-gcc", "gcc-avr avr-libc");
  TempDir dir;
  write_file(dir / "idle.c", "int main(void) { for (;;) {} }\n");
  shell("cd " + quoted(dir.path()) + " && avr-gcc -mmcu=atmega328p -Os idle.c -o idle.elf 2>&1");
  const RunResult run = play(dir.path(), {"--mcu", "atmega328p", "--wav", "x.wav", "idle.elf"});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "wavtoh-play-avr: idle.elf: the sample clock's interrupt (TIMER1_COMPA) wrote nothing "
            "to the PWM output in 2.000 s\n");
  EXPECT_FALSE(fs::exists(dir / "x.wav"));
}

// Arguments it cannot use, and files it cannot read: status 2, one line on
// standard error that says which, nothing on standard output, no file made.
TEST(PlayAvr, RefusesWhatItCannotUse) {
  TempDir dir;
  write_file(dir / "notes.txt", "not an image\n");
  shell("cd " + quoted(dir.path()) + " && sox -n -r 8000 -c 1 -b 16 wide.wav synth 0.1 sine 440");
  struct Refusal {
    std::vector<std::string> arguments;
    std::string says;
  };
  const Refusal refusals[] = {
      {{}, "--mcu is needed"},
      {{"--mcu", "atmega328p"}, "no image"},
      {{"--mcu", "atmega8", "p.elf"}, "--mcu atmega8: a chip it does not know"},
      {{"--mcu", "atmega328p", "--freq", "16MHz", "p.elf"}, "--freq 16MHz: Hz"},
      {{"--mcu", "atmega328p", "--freq=0", "p.elf"}, "--freq 0: Hz"},
      {{"--mcu", "atmega328p", "--rate", "-8000", "p.elf"}, "--rate -8000: Hz"},
      {{"--mcu", "atmega328p", "--seconds", "0", "p.elf"}, "--seconds 0: seconds above 0"},
      {{"--mcu", "atmega328p", "--seconds", "1e3", "p.elf"}, "--seconds 1e3: seconds above 0"},
      {{"--mcu", "atmega328p", "p.elf", "--wav"}, "--wav needs a value"},
      {{"--mcu", "atmega328p", "--wav=", "p.elf"}, "--wav needs a file name"},
      {{"--mcu", "atmega328p", "--loud", "p.elf"}, "--loud: not an option it knows"},
      {{"-v", "--mcu", "atmega328p", "p.elf"}, "-v: not an option it knows"},
      {{"--mcu", "atmega328p", "a.elf", "b.elf"}, "one image only: a.elf and b.elf"},
      {{"--mcu", "atmega328p", "missing.elf"}, "cannot read missing.elf: No such file"},
      {{"--mcu", "atmega328p", "notes.txt"}, "cannot read notes.txt: neither an ELF file nor"},
      {{"--mcu", "atmega328p", "--compare", "wide.wav", "notes.txt"},
       "wide.wav: not an 8-bit mono PCM WAV file"},
      {{"--mcu", "atmega328p", "--compare", "notes.txt", "notes.txt"},
       "notes.txt: not an 8-bit mono PCM WAV file"},
  };
  for (const Refusal& r : refusals) {
    std::string joined;
    for (const std::string& a : r.arguments) joined += a + " ";
    SCOPED_TRACE(joined);
    const RunResult run = play(dir.path(), r.arguments);
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("wavtoh-play-avr: " + r.says, 0), 0u) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"notes.txt", "wide.wav"}));
  }
}

// The chip's clock and time are the ones given: the same 16 MHz image run
// as if at 8 MHz keeps 1451 cycles a sample, 5513.44 Hz; run for 0.1 s of
// the 0.3 s sweep, it stops on the way.
TEST(PlayAvr, RunsAtTheClockAndForTheTimeGiven) {
  REQUIRE_PLAYER_TOOLS();
  TempDir dir;
  make_players(dir.path());
  const std::string image = (dir / "out" / "adpcm_player-atmega328p.elf").string();
  const RunResult slow = play(
      dir.path(), {"--mcu", "atmega328p", "--freq", "8000000", "--compare", "heard.wav", image});
  EXPECT_EQ(slow.exitStatus, 1) << slow.err;
  EXPECT_NE(slow.out.find("\ndiffers from the preview: the chip plays at 5513.44 Hz; the preview "
                          "is at 11025 Hz\n"),
            std::string::npos)
      << slow.out;

  const RunResult brief = play(dir.path(), {"--mcu", "atmega328p", "--seconds", "0.1", "--wav",
                                            "brief.wav", "--compare", "heard.wav", image});
  EXPECT_EQ(brief.exitStatus, 1) << brief.err;
  EXPECT_NE(brief.out.find("\ndiffers from the preview: the chip stops after "), std::string::npos)
      << brief.out;
  // At most 0.1 s at 11025 Hz; the chip starts playing within a millisecond.
  const std::size_t samples = u8_samples_of(dir / "brief.wav").size();
  EXPECT_LE(samples, 1103u);
  EXPECT_GE(samples, 1090u);
}

// A firmware of the user's own whose sample clock counts through Timer1's
// prescaler (8: 250 counts of 8 cycles, 8000 Hz at 16 MHz): the clock's
// period is in cycles of the chip, and the WAV holds the ten values its
// interrupt wrote.
TEST(PlayAvr, AClockThroughThePrescalerKeepsItsRate) {
  REQUIRE_TOOL("avr-gcc", "gcc-avr avr-libc");
  REQUIRE_TOOL("sox", "sox");
  TempDir dir;
  write_file(dir / "ten.c",
             "#include <avr/interrupt.h>\n"
             "#include <avr/io.h>\n"
             "static volatile unsigned char n;\n"
             "ISR(TIMER1_COMPA_vect) {\n"
             "  OCR0A = (unsigned char)(100 + n);\n"
             "  if (++n == 10) TIMSK1 = 0;\n"
             "}\n"
             "int main(void) {\n"
             "  OCR1A = 249;\n"
             "  TIMSK1 = _BV(OCIE1A);\n"
             "  TCCR1B = _BV(WGM12) | _BV(CS11);\n"
             "  sei();\n"
             "  for (;;) {\n"
             "  }\n"
             "}\n");
  shell("cd " + quoted(dir.path()) + " && avr-gcc -mmcu=atmega328p -Os ten.c -o ten.elf 2>&1");
  const RunResult run = play(dir.path(), {"--mcu", "atmega328p", "--wav", "ten.wav", "ten.elf"});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(run.out,
            "ten.elf: 10 samples at 8000 Hz, 0.001 s (the sample clock: every 2000 cycles at "
            "16000000 Hz, 8000.00 Hz)\n");
  EXPECT_EQ(rate_of(dir / "ten.wav"), 8000u);
  EXPECT_TRUE(u8_samples_of(dir / "ten.wav") ==
              (Bytes{100, 101, 102, 103, 104, 105, 106, 107, 108, 109}));
}

// A recording turned into samples: the rate the clock's period is named by,
// and, where the clock changes, each value held for as long as it played.
TEST(PinSound, AClockPeriodIsNamedByTheRateItWasSetFor) {
  struct Case {
    std::uint64_t frequency;
    std::uint32_t period;
    std::uint32_t rate;
  };
  const Case cases[] = {
      {16000000, 2667, 6000},   // a usual rate: 5999.25 Hz
      {16000000, 1451, 11025},  // 11026.88 Hz
      {8000000, 726, 11025},    // 11019.28 Hz
      {16000000, 1000, 16000},  // exact
      {16000000, 2286, 7000},   // the roundest of 6998, 6999 and 7000
      {16000000, 1448, 11050},  // the roundest of 11046 to 11053
      {1000000, 91, 11025},     // 10989.01 Hz: of 10929 to 11049, the usual one
      {16000000, 700, 22860},   // 22857.14 Hz: of 22850, 22860 and 22870, the nearest
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rate_of_period(c.frequency, c.period), c.rate) << c.frequency << " / " << c.period;
  }
}

TEST(PinSound, ARecordingIsSampledOnTheFirstClocksGrid) {
  // At 16 MHz: 1, 2, 3 at 8000 Hz (2000 cycles), then 4, 5 at 6000 Hz (2667);
  // a rest written before the clock ran counts for nothing.
  SimulatedPlayback playback{{{10, 128, false, 0},
                              {1000, 1, true, 2000},
                              {3000, 2, true, 2000},
                              {5000, 3, true, 2000},
                              {7667, 4, true, 2667},
                              {10334, 5, true, 2667}},
                             {},
                             true,
                             20000};
  const Result<PinSound> sound = sound_of(playback, 16000000, std::nullopt);
  ASSERT_TRUE(sound) << sound.reason();
  EXPECT_EQ(sound->rate, 8000u);
  EXPECT_EQ(sound->samples, (Bytes{1, 2, 3, 4, 4, 5}));  // at 2000, 4000, ... 12000
  EXPECT_EQ(sound->changeCycle, 7667u);
  EXPECT_DOUBLE_EQ(sound->changedRate, 16000000.0 / 2667);

  // A rate given: its own grid, 3200 cycles a sample.
  const Result<PinSound> given = sound_of(playback, 16000000, 5000);
  ASSERT_TRUE(given);
  EXPECT_EQ(given->rate, 5000u);
  EXPECT_EQ(given->samples, (Bytes{1, 3, 4, 5}));  // at 2600, 5800, 9000, 12200

  // Nothing from the sample interrupt; or no clock to tell the rate.
  playback.writes.resize(1);
  EXPECT_FALSE(sound_of(playback, 16000000, std::nullopt));
  playback.writes = {{1000, 1, true, 0}};
  EXPECT_FALSE(sound_of(playback, 16000000, std::nullopt));
  EXPECT_TRUE(sound_of(playback, 16000000, 8000));
}

// The rules by which a recording plays as a preview: the chip's rate within
// 0.5 % of the preview's, every sample the same, then only the rest value.
TEST(PinSound, APreviewIsPlayedWithinHalfAPercentSampleForSample) {
  struct Case {
    double playedRate;
    Bytes samples;
    std::optional<std::string> says;
  };
  const Bytes preview{10, 20, 30};
  const Case cases[] = {
      {8000.0, {10, 20, 30, kRest}, std::nullopt},
      {8000.0, {10, 20, 30}, std::nullopt},         // no rest after it
      {8039.0, {10, 20, 30, kRest}, std::nullopt},  // 0.49 % fast
      {7961.0, {10, 20, 30, kRest}, std::nullopt},  // 0.49 % slow
      {8060.0, {10, 20, 30, kRest}, "the chip plays at 8060 Hz; the preview is at 8000 Hz"},
      {7950.5, {10, 20, 30, kRest}, "the chip plays at 7950.50 Hz; the preview is at 8000 Hz"},
      {8000.0, {10, 21, 30, kRest}, "sample 1 (0.000 s): the chip plays 21, the preview has 20"},
      {8000.0, {10, 20}, "the chip stops after 2 samples; the preview has 3"},
      {8000.0,
       {10, 20, 30, kRest, kRest, 7},
       "sample 5 (0.001 s): the chip plays 7 after the preview's end"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.playedRate);
    PinSound sound{};
    sound.samples = c.samples;
    sound.rate = 8000;
    sound.playedRate = c.playedRate;
    EXPECT_EQ(difference_from_preview(sound, preview, 8000), c.says);
  }
}

}  // namespace
