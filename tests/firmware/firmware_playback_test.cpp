// The sound that plays from flash: the example players (examples/firmware)
// are built for a sound converted by the tools, each image runs in simavr,
// and every value the firmware puts on the PWM output is checked against
// the sound's samples as sox extracts them, with the time it was put there.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "sim/avr_simulation.h"
#include "tests/integration/external_tools.h"
#include "tests/support/test_support.h"
#include "tests/support/tools_under_test.h"

namespace {

using namespace testing_support;
using external_tools::quoted;
using external_tools::shell;
namespace fs = std::filesystem;

constexpr std::uint8_t kRest = 128;
constexpr std::uint32_t kSampleRate = 8000;
// An interrupt starts when the instruction under way ends, so a sample can
// come a few cycles late (the longest AVR instructions take 4 or 5 cycles;
// the Arduino sketch's loop() does not sleep). Lateness never adds up: the
// timer, not the interrupt, sets the pace.
constexpr std::int64_t kLatencyBound = 8;

#define REQUIRE_FIRMWARE_TOOLS()                                                                 \
  do {                                                                                           \
    REQUIRE_TOOL("avr-gcc", "gcc-avr avr-libc");                                                 \
    REQUIRE_TOOL("make", "make");                                                                \
    REQUIRE_TOOL("sox", "sox");                                                                  \
    if (!fs::exists("/usr/share/arduino/hardware/arduino/avr/cores/arduino/main.cpp")) {         \
      if (std::getenv("CI") != nullptr) FAIL() << "the Arduino AVR core is missing in CI";       \
      GTEST_SKIP() << "SKIP: arduino-core-avr not installed (apt-get install arduino-core-avr)"; \
    }                                                                                            \
  } while (false)

std::vector<std::uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

// Builds every player for `sound` (a .wav path) into `out`.
void build_players(const fs::path& sound, const fs::path& out) {
  std::string soundPath = sound.string();
  soundPath.resize(soundPath.size() - 4);  // the Makefile takes the path without .wav
  const TempDir scratch;
  shell("make -s -j2 -C " + quoted(fs::path(FIRMWARE_DIR)) + " OUT=" + quoted(out) +
        " SOUND=" + quoted(fs::path(soundPath)) +
        " WAVTOH=" + quoted(fs::path(program_for_rules(kWavtoh, scratch))) +
        " ADPCMLAB=" + quoted(fs::path(program_for_rules(kAdpcmlab, scratch))) + " 2>&1");
}

struct Timing {
  std::int64_t worstLateness;  // cycles, either way, against the exact grid
  double meanInterval;
};

// Checks the values the firmware wrote, and that from the first sample on
// they came exactly every F_CPU / 8000 cycles.
Timing check_playback(const SimulatedPlayback& playback, const AvrTarget& target,
                      const std::vector<std::uint8_t>& samples) {
  std::vector<std::uint8_t> expected{kRest};  // the output rests until the sound starts
  expected.insert(expected.end(), samples.begin(), samples.end());
  expected.push_back(kRest);  // and rests again after it
  std::vector<std::uint8_t> written;
  for (const PwmWrite& w : playback.writes) written.push_back(w.value);
  EXPECT_EQ(written, expected);
  // The duty cycle reaches the outside only through the compare unit's own pin.
  EXPECT_TRUE(playback.pwmPinIsOutput) << "the PWM pin is not an output on " << target.mcu;

  const auto period = static_cast<std::int64_t>(target.frequency / kSampleRate);
  Timing timing{0, 0.0};
  if (playback.writes.size() < 3) return timing;
  const auto first = static_cast<std::int64_t>(playback.writes[1].cycle);
  for (std::size_t k = 1; k < playback.writes.size(); ++k) {
    const auto at = static_cast<std::int64_t>(playback.writes[k].cycle);
    const std::int64_t lateness = at - first - static_cast<std::int64_t>(k - 1) * period;
    timing.worstLateness = std::max(timing.worstLateness, std::abs(lateness));
  }
  const auto last = static_cast<std::int64_t>(playback.writes.back().cycle);
  timing.meanInterval =
      static_cast<double>(last - first) / static_cast<double>(playback.writes.size() - 2);
  EXPECT_LE(timing.worstLateness, kLatencyBound) << "cycles off the " << period << "-cycle grid";
  EXPECT_NEAR(timing.meanInterval, static_cast<double>(period),
              static_cast<double>(kLatencyBound) / static_cast<double>(samples.size()));
  return timing;
}

std::uint64_t cycles_to_play(const AvrTarget& target, std::size_t samples) {
  // The sound, the two rest values and a tenth of a second more.
  return (samples + 3) * (target.frequency / kSampleRate) + target.frequency / 10;
}

struct Player {
  const char* image;
  AvrTarget target;
};

// Runs each player of raw samples built into `out` and checks that it plays
// `samples`.
void check_raw_players(const fs::path& out, const std::vector<std::uint8_t>& samples) {
  for (const Player& p : {Player{"pwm_player-atmega328p.elf", kAtmega328p},
                          Player{"pwm_player-atmega16.elf", kAtmega16},
                          Player{"pwm_player-atmega2560.elf", kAtmega2560},
                          Player{"arduino-atmega328p.elf", kAtmega328p}}) {
    SCOPED_TRACE(p.image);
    const SimulatedPlayback playback =
        simulate((out / p.image).string(), p.target, cycles_to_play(p.target, samples.size()));
    const Timing timing = check_playback(playback, p.target, samples);
    std::printf("%s: %zu samples, worst lateness %lld cycles, mean interval %.4f cycles\n", p.image,
                samples.size(), static_cast<long long>(timing.worstLateness), timing.meanInterval);
  }
}

void check_every_player(const fs::path& sound) {
  TempDir out;
  build_players(sound, out.path());
  const std::vector<std::uint8_t> samples = bytes_of(shell("sox " + quoted(sound) + " -t u8 -"));
  ASSERT_FALSE(samples.empty());
  check_raw_players(out.path(), samples);

  // The ADPCM player decodes on the chip what adpcmlab decoded on the host:
  // every sample whose code is stored (an odd last sample has none).
  std::vector<std::uint8_t> decoded =
      bytes_of(external_tools::hex_list_bytes(read_file(out / "lab" / "pcm.txt")));
  ASSERT_EQ(decoded.size(), samples.size());
  decoded.resize(samples.size() / 2 * 2);
  for (const Player& p : {Player{"adpcm_player-atmega328p.elf", kAtmega328p},
                          Player{"adpcm_player-atmega16.elf", kAtmega16}}) {
    SCOPED_TRACE(p.image);
    const SimulatedPlayback playback =
        simulate((out / p.image).string(), p.target, cycles_to_play(p.target, samples.size()));
    check_playback(playback, p.target, decoded);
    ASSERT_FALSE(playback.interruptCycles.empty());
    const std::uint64_t worst =
        *std::max_element(playback.interruptCycles.begin(), playback.interruptCycles.end());
    std::uint64_t total = 0;
    for (std::uint64_t c : playback.interruptCycles) total += c;
    const std::uint64_t period = p.target.frequency / kSampleRate;
    std::printf("%s: cycles per decoded sample, worst %llu, mean %.1f, of %llu\n", p.image,
                static_cast<unsigned long long>(worst),
                static_cast<double>(total) / static_cast<double>(playback.interruptCycles.size()),
                static_cast<unsigned long long>(period));
    // Decoding leaves the chip most of its time for other work.
    EXPECT_LT(worst, period / 4);
  }
}

TEST(FirmwarePlayback, ChimePlaysSampleForSampleOnEveryPlayer) {
  REQUIRE_FIRMWARE_TOOLS();
  check_every_player(DEMO_WAV);
}

TEST(FirmwarePlayback, SpeechMadeAtTestTimePlaysToo) {
  REQUIRE_FIRMWARE_TOOLS();
  REQUIRE_TOOL("espeak-ng", "espeak-ng");
  TempDir dir;
  shell("espeak-ng -w " + quoted(dir / "voice.wav") + " 'Played from flash.' 2>&1");
  // 8-bit unsigned mono at 8 kHz, at most 1.5 s: it must fit the ATmega16.
  // The dash, the plus and the dot in the name do not fit a C identifier:
  // the Makefile must name the array as wavtoh does, or no player builds.
  const fs::path speech = dir / "played-from+flash.v1.wav";
  shell("sox " + quoted(dir / "voice.wav") + " -r 8000 -c 1 -b 8 -e unsigned-integer " +
        quoted(speech) + " trim 0 1.5 2>&1");
  check_every_player(speech);
}

TEST(FirmwarePlayback, CommandLineHeadersPlayAsTheirPreviewSounds) {
  REQUIRE_FIRMWARE_TOOLS();
  REQUIRE_TOOL("lame", "lame");
  if (!has_command_line_mode(kWavtoh)) GTEST_SKIP() << "SKIP: this wavtoh has no command line";
  TempDir dir;
  // Sounds no player could take before: an MP3, and a 44.1 kHz stereo WAV
  // of 16-bit samples. Short, to fit the ATmega16 and to simulate quickly.
  shell("sox -n -r 44100 -c 1 -b 16 " + quoted(dir / "sweep.wav") +
        " synth 0.35 sine 300-1500 2>&1 && lame --quiet " + quoted(dir / "sweep.wav") + " " +
        quoted(dir / "bell.mp3") + " 2>&1");
  shell("sox -n -r 44100 -c 2 -b 16 " + quoted(dir / "chord.wav") +
        " synth 0.3 sine 523 sine 659 2>&1");
  struct Sound {
    std::string file;
    std::string array;
    std::string style;
  };
  // The command line's defaults are the players' own: 8000 Hz, the flash
  // style; an avr-gcc header is read with pgm_read_byte.
  for (const Sound& sound :
       {Sound{"bell.mp3", "wav_bell", "flash"}, Sound{"chord.wav", "wav_chord", "flash"},
        Sound{"bell.mp3", "wav_bell", "avr-gcc"}}) {
    SCOPED_TRACE(sound.file + ", " + sound.style);
    const fs::path header = dir / (sound.array + ".h");
    const fs::path preview = dir / (sound.array + "_heard.wav");
    RunOptions options;
    options.arguments = {"-q",        "--style",        sound.style, "-o", header.string(),
                         "--preview", preview.string(), sound.file};
    const RunResult run = run_program(kWavtoh.path, dir.path(), "", options);
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const std::vector<std::uint8_t> samples =
        bytes_of(shell("sox " + quoted(preview) + " -t u8 -"));
    ASSERT_GT(samples.size(), 2000u);

    TempDir out;
    shell("make -s -j2 -C " + quoted(fs::path(FIRMWARE_DIR)) + " OUT=" + quoted(out.path()) +
          " HEADER_FILE=" + quoted(header) + " ARRAY=" + sound.array + " 2>&1");
    check_raw_players(out.path(), samples);
  }
}

TEST(FirmwarePlayback, TwentySecondsInFarPiecesPlayOnTheAtmega2560) {
  REQUIRE_FIRMWARE_TOOLS();
  if (!has_command_line_mode(kWavtoh)) GTEST_SKIP() << "SKIP: this wavtoh has no command line";
  TempDir dir;
  // 160000 samples: five avr-gcc arrays' worth, most of it above 64 KiB,
  // where only the far reads reach. A sweep with noise: every piece differs.
  shell("sox -n -r 8000 -c 1 -b 16 " + quoted(dir / "long.wav") +
        " synth 20 sine 100-3000 synth 20 whitenoise amod 0.3 2>&1");
  RunOptions options;
  options.arguments = {"-q", "--style", "avr-gcc", "--preview", "heard.wav", "long.wav"};
  const RunResult run = run_program(kWavtoh.path, dir.path(), "", options);
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  const std::vector<std::uint8_t> samples =
      bytes_of(shell("sox " + quoted(dir / "heard.wav") + " -t u8 -"));
  ASSERT_EQ(samples.size(), 160000u);

  TempDir out;
  shell("make -s -C " + quoted(fs::path(FIRMWARE_DIR)) + " OUT=" + quoted(out.path()) +
        " HEADER_FILE=" + quoted(dir / "wav_long.h") + " ARRAY=wav_long 2>&1");
  // The far header builds only the player of the chip with the flash for it.
  EXPECT_FALSE(fs::exists(out / "pwm_player-atmega328p.elf"));
  const SimulatedPlayback playback =
      simulate((out / "pwm_player-atmega2560.elf").string(), kAtmega2560,
               cycles_to_play(kAtmega2560, samples.size()));
  check_playback(playback, kAtmega2560, samples);
}

// One sound of a bank as the player should put it out: its samples (the
// preview wavtoh wrote of it) at its rate.
struct PlayedSound {
  std::vector<std::uint8_t> samples;
  std::uint32_t rate;
};

// The bank player plays every sound in turn: the output rests, then each
// sound's samples follow, each sound closed by one rest value. Within a
// sound, samples come on the grid of its own rate (F_CPU / rate, to the
// nearest cycle).
void check_bank_playback(const SimulatedPlayback& playback, const AvrTarget& target,
                         const std::vector<PlayedSound>& sounds) {
  std::vector<std::uint8_t> expected{kRest};
  for (const PlayedSound& sound : sounds) {
    expected.insert(expected.end(), sound.samples.begin(), sound.samples.end());
    expected.push_back(kRest);
  }
  std::vector<std::uint8_t> written;
  for (const PwmWrite& w : playback.writes) written.push_back(w.value);
  ASSERT_EQ(written.size(), expected.size());
  EXPECT_TRUE(written == expected) << "the values played differ from the previews";

  std::size_t at = 1;
  for (const PlayedSound& sound : sounds) {
    const auto period = static_cast<std::int64_t>((target.frequency + sound.rate / 2) / sound.rate);
    const auto first = static_cast<std::int64_t>(playback.writes[at].cycle);
    std::int64_t worst = 0;
    for (std::size_t k = 0; k <= sound.samples.size(); ++k) {
      const auto cycle = static_cast<std::int64_t>(playback.writes[at + k].cycle);
      worst = std::max(worst, std::abs(cycle - first - static_cast<std::int64_t>(k) * period));
    }
    EXPECT_LE(worst, kLatencyBound) << "a sound at " << sound.rate << " Hz, off its grid";
    at += sound.samples.size() + 1;
  }
}

TEST(FirmwarePlayback, BankPlaysEachSoundAsItsPreview) {
  REQUIRE_FIRMWARE_TOOLS();
  REQUIRE_TOOL("lame", "lame");
  if (!has_command_line_mode(kWavtoh)) GTEST_SKIP() << "SKIP: this wavtoh has no command line";
  TempDir dir;
  shell("cd " + quoted(dir.path()) +
        " && sox -n -r 22050 -c 1 -b 16 door.wav synth 0.40015 sine 440 2>&1"
        " && sox -n -r 44100 -c 2 -b 16 chord.wav synth 0.5 sine 660 sine 880 2>&1"
        " && lame --quiet chord.wav bell.mp3 2>&1"
        " && sox -n -r 16000 -c 1 -b 16 alarm.flac synth 9 sine 300-900 synth 9 whitenoise"
        " amod 0.2 2>&1");
  struct Bank {
    const char* style;
    AvrTarget target;
    std::vector<std::string> sounds;  // with the options before each
  };
  // Raw at 8 kHz (3201 samples), ADPCM at 6 kHz, and on the 2560 a raw
  // sound that ends far above 64 KiB: 76701 bytes of data, an odd number,
  // after which the code must still start at an even address. The flash style reads
  // through flash_compat.h.
  const Bank banks[] = {
      {"avr-gcc",
       kAtmega2560,
       {"door.wav", "--codec", "adpcm", "--rate", "6000", "bell.mp3", "--codec", "raw", "--rate",
        "8000", "alarm.flac"}},
      {"flash", kAtmega328p, {"door.wav", "--codec", "adpcm", "--rate", "6000", "bell.mp3"}},
  };
  for (const Bank& bank : banks) {
    SCOPED_TRACE(bank.style);
    const fs::path heard = dir / (std::string("heard-") + bank.style);
    fs::create_directory(heard);
    RunOptions options;
    options.arguments = {"-q",       "--bank",    "sounds.h",    "--style",
                         bank.style, "--preview", heard.string()};
    options.arguments.insert(options.arguments.end(), bank.sounds.begin(), bank.sounds.end());
    const RunResult run = run_program(kWavtoh.path, dir.path(), "", options);
    ASSERT_EQ(run.exitStatus, 0) << run.err;

    std::vector<PlayedSound> sounds;
    std::uint64_t cycles = bank.target.frequency / 10;
    for (const char* name : {"door", "bell", "alarm"}) {
      const fs::path preview = heard / (std::string("sounds_") + name + ".wav");
      if (!fs::exists(preview)) continue;
      PlayedSound sound{
          bytes_of(shell("sox " + quoted(preview) + " -t u8 -")),
          static_cast<std::uint32_t>(std::stoul(shell("soxi -r " + quoted(preview))))};
      cycles += (sound.samples.size() + 3) * (bank.target.frequency / sound.rate) +
                bank.target.frequency / 100;
      sounds.push_back(std::move(sound));
    }
    ASSERT_EQ(sounds.size(), bank.sounds.back() == "alarm.flac" ? 3u : 2u);
    EXPECT_EQ(sounds[0].samples.size(), 3201u);
    EXPECT_EQ(sounds[1].rate, 6000u);

    TempDir out;
    shell("make -s -C " + quoted(fs::path(FIRMWARE_DIR)) + " bank OUT=" + quoted(out.path()) +
          " BANK_FILE=" + quoted(dir / "sounds.h") + " BANK=SOUNDS BANK_CHIP=" + bank.target.mcu +
          " 2>&1");
    const SimulatedPlayback playback =
        simulate((out / (std::string("bank_player-") + bank.target.mcu + ".elf")).string(),
                 bank.target, cycles);
    check_bank_playback(playback, bank.target, sounds);
  }
}

// A sound as a bank made with no options plays it: wavtoh's preview of it
// at the default settings (raw, 8000 Hz).
PlayedSound default_preview(const fs::path& dir, const std::string& sound) {
  RunOptions options;
  options.arguments = {"-q", "-o", "x.h", "--preview", "heard.wav", sound};
  const RunResult run = run_program(kWavtoh.path, dir, "", options);
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  return {bytes_of(shell("sox " + quoted(dir / "heard.wav") + " -t u8 -")), 8000};
}

// The example's own bank, made by the Make rules from the sounds it is
// given: each sound plays as wavtoh's preview of it, made with the same
// (default) settings.
TEST(FirmwarePlayback, ExampleBankMadeByTheMakeRulesPlays) {
  REQUIRE_FIRMWARE_TOOLS();
  if (!has_command_line_mode(kWavtoh)) GTEST_SKIP() << "SKIP: this wavtoh has no command line";
  TempDir dir;
  shell("cd " + quoted(dir.path()) +
        " && sox -n -r 22050 -c 1 -b 16 door.wav synth 0.3 sine 440 2>&1"
        " && sox -n -r 11025 -c 2 -b 16 bell.flac synth 0.2 sine 660 sine 880 2>&1");
  const std::vector<PlayedSound> sounds{default_preview(dir.path(), "door.wav"),
                                        default_preview(dir.path(), "bell.flac")};
  TempDir out;
  const TempDir scratch;
  shell("make -s -C " + quoted(fs::path(FIRMWARE_DIR)) + " bank OUT=" + quoted(out.path()) +
        " WAVTOH=" + quoted(fs::path(program_for_rules(kWavtoh, scratch))) + " 'BANK_SOUNDS=" +
        (dir / "door.wav").string() + " " + (dir / "bell.flac").string() + "' 2>&1");
  ASSERT_TRUE(fs::exists(out / "sounds.h"));
  const SimulatedPlayback playback =
      simulate((out / "bank_player-atmega2560.elf").string(), kAtmega2560,
               cycles_to_play(kAtmega2560, sounds[0].samples.size() + sounds[1].samples.size()));
  check_bank_playback(playback, kAtmega2560, sounds);
}

// The same bank through the example's CMake project and wavtoh_add_sounds:
// each sound plays as its preview at the default settings, and a sound made
// longer makes the bank again at the next build.
TEST(FirmwarePlayback, ExampleBankMadeByTheCMakeRulesPlaysAndFollowsItsSounds) {
  REQUIRE_FIRMWARE_TOOLS();
  REQUIRE_TOOL("cmake", "cmake");
  if (!has_command_line_mode(kWavtoh)) GTEST_SKIP() << "SKIP: this wavtoh has no command line";
  TempDir dir;
  const auto make_door = [&](const char* seconds) {
    shell("sox -n -r 22050 -c 1 -b 16 " + quoted(dir / "door.wav") + " synth " + seconds +
          " sine 440 2>&1");
  };
  make_door("0.3");
  shell("sox -n -r 11025 -c 2 -b 16 " + quoted(dir / "bell.flac") +
        " synth 0.2 sine 660 sine 880 2>&1");
  std::vector<PlayedSound> sounds{default_preview(dir.path(), "door.wav"),
                                  default_preview(dir.path(), "bell.flac")};
  ASSERT_EQ(sounds[0].samples.size(), 2400u);  // 0.3 s at 8000 Hz

  const fs::path build = dir / "build";
  const TempDir scratch;  // for the program the rules run, through both builds
  // BANK_SOUNDS is a CMake list: the paths between semicolons, one argument.
  const std::string bankSounds = (dir / "door.wav").string() + ";" + (dir / "bell.flac").string();
  shell("cmake -S " + quoted(fs::path(FIRMWARE_DIR)) + " -B " + quoted(build) + " --toolchain " +
        quoted(fs::path(FIRMWARE_DIR) / "avr-gcc.cmake") +
        " -Dwavtoh_DIR=" + quoted(fs::path(WAVTOH_SOURCE_DIR) / "cmake") +
        " -DWAVTOH_EXECUTABLE=" + quoted(fs::path(program_for_rules(kWavtoh, scratch))) +
        " '-DBANK_SOUNDS=" + bankSounds + "' 2>&1");
  const std::string rebuild = "cmake --build " + quoted(build) + " -j2 2>&1";
  const auto check_played = [&] {
    const SimulatedPlayback playback =
        simulate((build / "bank_player.elf").string(), kAtmega2560,
                 cycles_to_play(kAtmega2560, sounds[0].samples.size() + sounds[1].samples.size()));
    check_bank_playback(playback, kAtmega2560, sounds);
  };
  shell(rebuild);
  EXPECT_TRUE(fs::exists(build / "bank_player.hex"));
  check_played();

  make_door("0.5");
  // Newer than the bank even where file times are coarse.
  const fs::path bank = build / "bank_player_sounds" / "sounds.h";
  fs::last_write_time(dir / "door.wav", fs::last_write_time(bank) + std::chrono::seconds(2));
  sounds[0] = default_preview(dir.path(), "door.wav");
  ASSERT_EQ(sounds[0].samples.size(), 4000u);
  EXPECT_NE(shell(rebuild).find("Making the sound bank sounds.h"), std::string::npos);
  check_played();
}

}  // namespace
