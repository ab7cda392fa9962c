// The sound that plays from flash: the example players (examples/firmware)
// are built for a sound converted by the tools, each image runs in simavr,
// and every value the firmware puts on the PWM output is checked against
// the sound's samples as sox extracts them, with the time it was put there.
#include <gtest/gtest.h>
#include <simavr/avr_timer.h>
#include <simavr/sim_avr.h>
#include <simavr/sim_elf.h>
#include <simavr/sim_io.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "sim/avr_simulation.h"
#include "tests/integration/external_tools.h"
#include "tests/support/test_support.h"
#include "tests/support/tool_runs.h"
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

// The sample clock's period for `rate`: F_CPU / rate cycles, to the nearest.
std::int64_t period_of(const AvrTarget& target, std::uint32_t rate) {
  return static_cast<std::int64_t>((target.frequency + rate / 2) / rate);
}

// Checks the values the firmware wrote, and that from the first sample on
// they came exactly every F_CPU / rate cycles (to the nearest cycle).
Timing check_playback(const SimulatedPlayback& playback, const AvrTarget& target,
                      const std::vector<std::uint8_t>& samples, std::uint32_t rate = kSampleRate) {
  std::vector<std::uint8_t> expected{kRest};  // the output rests until the sound starts
  expected.insert(expected.end(), samples.begin(), samples.end());
  expected.push_back(kRest);  // and rests again after it
  std::vector<std::uint8_t> written;
  for (const PwmWrite& w : playback.writes) written.push_back(w.value);
  EXPECT_EQ(written, expected);
  // The duty cycle reaches the outside only through the compare unit's own pin.
  EXPECT_TRUE(playback.pwmPinIsOutput) << "the PWM pin is not an output on " << target.mcu;

  const std::int64_t period = period_of(target, rate);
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

std::uint64_t cycles_to_play(const AvrTarget& target, std::size_t samples,
                             std::uint32_t rate = kSampleRate) {
  // The sound, the two rest values and a tenth of a second more.
  return (samples + 3) * static_cast<std::uint64_t>(period_of(target, rate)) +
         target.frequency / 10;
}

struct Player {
  const char* image;
  AvrTarget target;
};

const Player kRawPlayers[] = {{"pwm_player-atmega328p.elf", kAtmega328p},
                              {"pwm_player-atmega16.elf", kAtmega16},
                              {"pwm_player-atmega2560.elf", kAtmega2560},
                              {"arduino-atmega328p.elf", kAtmega328p}};

// Runs each of `players`, built into `out`, and checks that it plays
// `samples` at `rate`; returns the worst interrupt, in cycles.
std::uint64_t check_players(const fs::path& out, std::span<const Player> players,
                            const std::vector<std::uint8_t>& samples,
                            std::uint32_t rate = kSampleRate) {
  std::uint64_t worstInterrupt = 0;
  for (const Player& p : players) {
    SCOPED_TRACE(p.image);
    const SimulatedPlayback playback = simulate((out / p.image).string(), p.target,
                                                cycles_to_play(p.target, samples.size(), rate));
    const Timing timing = check_playback(playback, p.target, samples, rate);
    for (std::uint64_t c : playback.interruptCycles) worstInterrupt = std::max(worstInterrupt, c);
    std::printf("%s: %zu samples at %u Hz, worst lateness %lld cycles, mean interval %.4f cycles\n",
                p.image, samples.size(), rate, static_cast<long long>(timing.worstLateness),
                timing.meanInterval);
  }
  return worstInterrupt;
}

// Runs each player of raw samples built into `out` and checks that it plays
// `samples`.
void check_raw_players(const fs::path& out, const std::vector<std::uint8_t>& samples,
                       std::uint32_t rate = kSampleRate) {
  check_players(out, kRawPlayers, samples, rate);
}

void check_every_player(const fs::path& sound, std::uint32_t rate = kSampleRate) {
  TempDir out;
  build_players(sound, out.path());
  const std::vector<std::uint8_t> samples = bytes_of(shell("sox " + quoted(sound) + " -t u8 -"));
  ASSERT_FALSE(samples.empty());
  check_raw_players(out.path(), samples, rate);

  // The ADPCM player decodes on the chip what adpcmlab decoded on the host:
  // every sample whose code is stored (an odd last sample has none).
  std::vector<std::uint8_t> decoded =
      bytes_of(external_tools::hex_list_bytes(read_file(out / "lab" / "pcm.txt")));
  ASSERT_EQ(decoded.size(), samples.size());
  decoded.resize(samples.size() / 2 * 2);
  for (const Player& p : {Player{"adpcm_player-atmega328p.elf", kAtmega328p},
                          Player{"adpcm_player-atmega16.elf", kAtmega16}}) {
    SCOPED_TRACE(p.image);
    const SimulatedPlayback playback = simulate((out / p.image).string(), p.target,
                                                cycles_to_play(p.target, samples.size(), rate));
    check_playback(playback, p.target, decoded, rate);
    ASSERT_FALSE(playback.interruptCycles.empty());
    const std::uint64_t worst =
        *std::max_element(playback.interruptCycles.begin(), playback.interruptCycles.end());
    std::uint64_t total = 0;
    for (std::uint64_t c : playback.interruptCycles) total += c;
    const auto period = static_cast<std::uint64_t>(period_of(p.target, rate));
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

// The output pin as simavr drives it from Timer0's compare unit, and the
// duty cycles the firmware wrote, over the first `cycles` of `image`.
struct PinLevels {
  std::vector<std::pair<std::uint64_t, std::uint32_t>> levels;  // cycle, 0 or 1
  std::vector<std::pair<std::uint64_t, std::uint8_t>> duties;   // cycle, value written
  avr_t* avr = nullptr;
};

PinLevels pin_levels(const fs::path& image, const AvrTarget& target, std::uint64_t cycles) {
  PinLevels pin;
  elf_firmware_t firmware{};
  if (elf_read_firmware(image.c_str(), &firmware) != 0) return pin;
  avr_t* avr = avr_make_mcu_by_name(target.mcu);
  avr_init(avr);
  avr->frequency = target.frequency;
  avr->log = 0;
  avr->sleep = [](avr_t*, avr_cycle_count_t) {};
  avr_load_firmware(avr, &firmware);
  pin.avr = avr;
  avr_irq_register_notify(
      avr_io_getirq(avr, AVR_IOCTL_TIMER_GETIRQ('0'), TIMER_IRQ_OUT_COMP + 0),
      [](avr_irq_t*, std::uint32_t value, void* p) {
        auto* levels = static_cast<PinLevels*>(p);
        levels->levels.emplace_back(levels->avr->cycle, value);
      },
      &pin);
  avr_irq_register_notify(
      avr_iomem_getirq(avr, target.pwmRegister, nullptr, AVR_IOMEM_IRQ_ALL),
      [](avr_irq_t*, std::uint32_t value, void* p) {
        auto* levels = static_cast<PinLevels*>(p);
        levels->duties.emplace_back(levels->avr->cycle, static_cast<std::uint8_t>(value));
      },
      &pin);
  while (avr->cycle < cycles) {
    const int state = avr_run(avr);
    if (state == cpu_Done || state == cpu_Crashed) break;
  }
  avr_terminate(avr);
  pin.avr = nullptr;
  return pin;
}

// What the speaker gets: the pin is a fast PWM of F_CPU / 256 whose high
// time, each period, is the sample in force (OCR0A + 1 cycles; simavr's
// pin events may lag a few cycles), on every player of raw samples, for the
// first 20 ms of the chime.
TEST(FirmwarePlayback, ThePinCarriesEachSampleAsItsDutyCycle) {
  REQUIRE_FIRMWARE_TOOLS();
  TempDir out;
  build_players(DEMO_WAV, out.path());
  for (const Player& p : kRawPlayers) {
    SCOPED_TRACE(p.image);
    const PinLevels pin = pin_levels(out / p.image, p.target, p.target.frequency / 50);
    std::vector<std::pair<std::uint64_t, std::uint64_t>> highs;  // rise, fall
    for (std::size_t i = 0; i + 1 < pin.levels.size(); ++i) {
      if (pin.levels[i].second == 1 && pin.levels[i + 1].second == 0) {
        highs.emplace_back(pin.levels[i].first, pin.levels[i + 1].first);
      }
    }
    // Periods from the player's own setting on (the Arduino core set Timer0
    // slower), away from a write: a duty written within a period makes that
    // period part one value, part the other.
    std::size_t checked = 0;
    std::size_t duty = 0;  // the first write after the period's start
    for (std::size_t i = 0; i + 1 < highs.size(); ++i) {
      const auto [rise, fall] = highs[i];
      const std::uint64_t next = highs[i + 1].first;
      while (duty < pin.duties.size() && pin.duties[duty].first + 256 <= rise) ++duty;
      if (duty == 0 || rise < pin.duties.front().first + 512) continue;
      if (duty < pin.duties.size() && pin.duties[duty].first <= next) continue;
      const std::uint64_t value = pin.duties[duty - 1].second;
      EXPECT_NEAR(static_cast<double>(next - rise), 256.0, 4.0) << "a period at " << rise;
      EXPECT_NEAR(static_cast<double>(fall - rise), static_cast<double>(value + 1), 4.0)
          << "high at " << rise << " for the duty " << value;
      ++checked;
    }
    // Of 20 ms of 256-cycle periods, a good part lie between two writes
    // (fewer at 8 MHz, a sample every four periods).
    EXPECT_GT(checked, p.target.frequency / 50 / 256 / 4);
  }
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

namespace {

// What the chip must play of a sound: wavtoh's --preview of it, at its rate.
PlayedSound preview_of(const fs::path& preview) {
  return {bytes_of(shell("sox " + quoted(preview) + " -t u8 -")),
          static_cast<std::uint32_t>(std::stoul(shell("soxi -r " + quoted(preview))))};
}

// The images a build of the example Makefile left in `out`.
std::vector<std::string> images_in(const fs::path& out) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(out)) {
    if (entry.path().extension() == ".elf") names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A sound made in `dir` with `options`, built by the example Makefile into
// `out` from its header as it is: exactly `players` are built, and each
// plays the preview sample for sample on the grid of the preview's rate,
// which is `rate`. The images of an earlier sound in `out` are removed first
// (the Arduino core built there stays).
void check_header_plays(const fs::path& dir, const fs::path& out,
                        const std::vector<std::string>& options, std::uint32_t rate,
                        std::span<const Player> players) {
  RunOptions run;
  run.arguments = {"-q", "--name", "wav_sound", "--preview", "heard.wav"};
  run.arguments.insert(run.arguments.end(), options.begin(), options.end());
  const RunResult made = run_program(kWavtoh.path, dir, "", run);
  ASSERT_EQ(made.exitStatus, 0) << made.err;
  const PlayedSound sound = preview_of(dir / "heard.wav");
  ASSERT_EQ(sound.rate, rate);

  for (const std::string& image : images_in(out)) fs::remove(out / image);
  shell("make -s -j2 -C " + quoted(fs::path(FIRMWARE_DIR)) + " OUT=" + quoted(out) +
        " HEADER_FILE=" + quoted(dir / "wav_sound.h") + " ARRAY=wav_sound 2>&1");
  std::vector<std::string> expected;
  for (const Player& p : players) expected.emplace_back(p.image);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(images_in(out), expected);
  const std::uint64_t worstInterrupt = check_players(out, players, sound.samples, rate);
  std::printf("worst interrupt: %llu cycles\n", static_cast<unsigned long long>(worstInterrupt));
  std::fflush(stdout);  // before the next run forks
}

const Player kAdpcmPlayers[] = {{"adpcm_player-atmega328p.elf", kAtmega328p},
                                {"adpcm_player-atmega16.elf", kAtmega16},
                                {"arduino-atmega328p.elf", kAtmega328p}};

// The players take the rate and the codec from the header: a sound made at
// 6, 11.025 or 16 kHz, raw or as 4-bit codes, in either style, plays as its
// preview at that rate on every player that the Makefile builds for it.
TEST(FirmwarePlayback, PlayersPlayAHeaderAtItsOwnRateAndCodec) {
  REQUIRE_FIRMWARE_TOOLS();
  if (!has_command_line_mode(kWavtoh)) GTEST_SKIP() << "SKIP: this wavtoh has no command line";
  TempDir dir;
  // A sweep with noise, 44.1 kHz stereo: every rate resamples it.
  shell("sox -n -r 44100 -c 2 -b 16 " + quoted(dir / "sweep.wav") +
        " synth 0.3 sine 200-3000 synth 0.3 whitenoise amod 0.3 2>&1");
  struct Case {
    std::uint32_t rate;
    const char* codec;
    const char* style;
    std::span<const Player> players;
  };
  const Case cases[] = {
      {6000, "raw", "flash", kRawPlayers},    {6000, "adpcm", "avr-gcc", kAdpcmPlayers},
      {11025, "raw", "avr-gcc", kRawPlayers}, {11025, "adpcm", "flash", kAdpcmPlayers},
      {16000, "raw", "flash", kRawPlayers},   {16000, "adpcm", "avr-gcc", kAdpcmPlayers},
  };
  TempDir out;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + c.codec + ", " + c.style);
    check_header_plays(
        dir.path(), out.path(),
        {"--rate", std::to_string(c.rate), "--codec", c.codec, "--style", c.style, "sweep.wav"},
        c.rate, c.players);
  }
}

// More than 65535 samples, in far pieces on the ATmega2560, at a rate of
// their own: raw samples (71663 bytes at 11025 Hz), and 4-bit codes at
// 37000 Hz, near the most adpcm_player takes from far pieces at 16 MHz (a
// sample of 432 cycles; it asks for 430), still on time.
TEST(FirmwarePlayback, MoreThan65535SamplesPlayFromFarPiecesAtTheirRate) {
  REQUIRE_FIRMWARE_TOOLS();
  if (!has_command_line_mode(kWavtoh)) GTEST_SKIP() << "SKIP: this wavtoh has no command line";
  TempDir dir;
  shell("sox -n -r 22050 -c 1 -b 16 " + quoted(dir / "long.wav") +
        " synth 6.5 sine 100-3000 synth 6.5 whitenoise amod 0.3 2>&1");
  const Player rawFar[] = {{"pwm_player-atmega2560.elf", kAtmega2560}};
  const Player adpcmFar[] = {{"adpcm_player-atmega2560.elf", kAtmega2560}};
  TempDir out;
  check_header_plays(dir.path(), out.path(), {"--rate", "11025", "--style", "avr-gcc", "long.wav"},
                     11025, rawFar);
  EXPECT_NE(read_file(dir / "wav_sound.h").find("#define WAV_SOUND_LENGTH 71663"),
            std::string::npos);
  check_header_plays(dir.path(), out.path(),
                     {"--rate", "37000", "--codec", "adpcm", "--style", "avr-gcc", "long.wav"},
                     37000, adpcmFar);
  const std::string header = read_file(dir / "wav_sound.h");
  EXPECT_NE(header.find("#define WAV_SOUND_LENGTH 240500"), std::string::npos);
  EXPECT_NE(header.find("#define WAV_SOUND_FAR 1"), std::string::npos);
}

// The prompt's header keeps a WAV file's samples at the file's rate, which
// only its comment block gives: the Makefile reads it there, and every
// player, adpcmlab's codes included, plays the file at 11025 Hz.
TEST(FirmwarePlayback, PromptHeaderOfAnotherRatePlaysAtTheFilesRate) {
  REQUIRE_FIRMWARE_TOOLS();
  TempDir dir;
  const fs::path sound = dir / "bell.wav";
  shell("sox -n -r 11025 -c 1 -b 8 -e unsigned-integer " + quoted(sound) +
        " synth 0.4 sine 300-2000 synth 0.4 whitenoise amod 0.3 2>&1");
  check_every_player(sound, 11025);
}

}  // namespace

namespace {

// Compiles `player` (pwm_player, adpcm_player, or arduino: the sketch, as
// C++ against the Arduino core) for `chip` at `fCpu` with `defines`, headers
// from `dir`; its output ends with "status " and the compiler's status.
std::string compile_player(const std::string& player, const char* chip, const char* fCpu,
                           const std::string& defines, const fs::path& dir) {
  const fs::path firmware = FIRMWARE_DIR;
  const fs::path core = "/usr/share/arduino/hardware/arduino/avr";
  std::string command = player == "arduino"
                            ? "avr-g++ -std=gnu++11 -x c++ -include Arduino.h -DARDUINO=10807 "
                              "-DARDUINO_ARCH_AVR -I" +
                                  quoted(core / "cores" / "arduino") + " -I" +
                                  quoted(core / "variants" / "standard") + " " +
                                  quoted(firmware / "arduino" / "arduino.ino")
                            : "avr-gcc -std=gnu11 " + quoted(firmware / player / (player + ".c"));
  command += std::string(" -mmcu=") + chip + " -DF_CPU=" + fCpu +
             " -Os -Wall -Wextra -Werror -c -o /dev/null -I" + quoted(firmware) + " -I" +
             quoted(firmware / ".." / ".." / "adpcm") + " -I" + quoted(dir) + " " + defines +
             " 2>&1; echo \"status $?\"";
  return shell(command);
}

// wav_codes.h's codes given to adpcm_player one constant at a time, at
// 8000 Hz, the decoder starting at step table index `index`.
std::string codes_by_hand(int index) {
  return "-DSOUND_HEADER='\"wav_codes.h\"' -DSOUND=wav_codes -DSOUND_RATE=8000 "
         "-DSOUND_SAMPLES=WAV_CODES_LENGTH -DSOUND_START_PRED=WAV_CODES_START_PRED "
         "-DSOUND_START_INDEX=" +
         std::to_string(index);
}

// The macros that name a header wavtoh's command line made: its file, its
// array and the prefix of its constants.
std::string named(const std::string& array) {
  std::string prefix = array;
  for (char& c : prefix) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return "-DSOUND_HEADER='\"" + array + ".h\"' -DSOUND=" + array + " -DSOUND_PREFIX=" + prefix;
}

// A player and a header it cannot play: the build stops with a message that
// says why, instead of an image that plays at the wrong speed or plays noise.
TEST(FirmwarePlayback, HeadersAPlayerCannotPlayStopItsBuild) {
  REQUIRE_FIRMWARE_TOOLS();
  if (!has_command_line_mode(kWavtoh)) GTEST_SKIP() << "SKIP: this wavtoh has no command line";
  TempDir dir;
  shell("cd " + quoted(dir.path()) +
        " && sox -n -r 8000 -c 1 -b 8 -e unsigned-integer door.wav synth 0.2 sine 440 2>&1"
        " && sox -n -r 22050 -c 1 -b 16 long.wav synth 1.8 sine 100-3000 2>&1");
  const auto make = [&dir](const std::string& array, const std::string& options,
                           const char* sound) {
    shell("cd " + quoted(dir.path()) + " && " + shell_words(kWavtoh) + " -q --name " +
          array + " " + options + " " + sound + " 2>&1");
  };
  make("wav_raw16k", "--rate 16000", "door.wav");
  make("wav_raw11k", "--rate 11025", "door.wav");
  make("wav_codes", "--codec adpcm", "door.wav");
  make("wav_plain_c", "--style c", "door.wav");
  make("wav_far", "--rate 22050 --style avr-gcc", "long.wav");                      // 39690 bytes
  make("wav_far_codes", "--rate 38000 --codec adpcm --style avr-gcc", "long.wav");  // 34200
  // Codes of a kind the players do not know: a codec's _BYTES, no _CODEC_ADPCM.
  make("wav_unknown", "--codec adpcm", "door.wav");
  std::string codes = read_file(dir / "wav_unknown.h");
  codes.erase(codes.find("#define WAV_UNKNOWN_CODEC_ADPCM 1"), 33);
  write_file(dir / "wav_unknown.h", codes);
  // The prompt's header of door.wav: no constants, the samples at the file's rate.
  shell("cd " + quoted(dir.path()) + " && echo door | " + shell_words(kWavtoh) +
        " > /dev/null");
  const std::string prompt = "-DSOUND_HEADER='\"wav_door.h\"' -DSOUND=wav_door";

  struct Refusal {
    const char* player;  // pwm_player, adpcm_player or arduino (the sketch, as C++)
    const char* chip;
    const char* fCpu;
    std::string defines;
    const char* says;
  };
  const Refusal refusals[] = {
      // An ATmega328P at 1 MHz, as it leaves the factory: 62.5 cycles a sample.
      {"pwm_player", "atmega328p", "1000000UL", named("wav_raw16k"),
       "cannot make the sound's rate within 0.5 % at this F_CPU"},
      // 91 cycles a sample: fewer than the interrupt may take.
      {"pwm_player", "atmega328p", "1000000UL", named("wav_raw11k"),
       "too high for this player at this F_CPU"},
      // 421 cycles a sample, from far pieces.
      {"adpcm_player", "atmega2560", "16000000UL", named("wav_far_codes"),
       "too high for this player at this F_CPU"},
      {"pwm_player", "atmega328p", "16000000UL", named("wav_codes"),
       "4-bit ADPCM codes: pwm_player plays raw samples"},
      {"adpcm_player", "atmega328p", "16000000UL", named("wav_raw16k"),
       "raw samples: adpcm_player decodes 4-bit ADPCM codes"},
      {"pwm_player", "atmega328p", "16000000UL", named("wav_unknown"),
       "a codec this player does not decode"},
      {"arduino", "atmega328p", "16000000L", named("wav_unknown"),
       "a codec this player does not decode"},
      {"pwm_player", "atmega328p", "16000000UL", prompt, "the sound's rate is not known"},
      // The constants given one by one, the rate forgotten.
      {"adpcm_player", "atmega328p", "16000000UL",
       "-DSOUND_HEADER='\"wav_codes.h\"' -DSOUND=wav_codes -DSOUND_SAMPLES=WAV_CODES_LENGTH "
       "-DSOUND_START_PRED=WAV_CODES_START_PRED -DSOUND_START_INDEX=WAV_CODES_START_INDEX",
       "the sound's rate is not known"},
      {"pwm_player", "atmega328p", "16000000UL",
       "-DSOUND_HEADER='\"wav_raw16k.h\"' -DSOUND=wav_raw16k -DSOUND_PREFIX=WAV_RAW16",
       "the header defines no <SOUND_PREFIX>_RATE"},
      {"pwm_player", "atmega328p", "16000000UL", named("wav_raw16k") + " -DSOUND_RATE=8000",
       "SOUND_RATE differs from the rate the header gives"},
      {"pwm_player", "atmega328p", "16000000UL", prompt + " -DSOUND_RATE=200",
       "too low for the sample clock at this F_CPU"},
      {"pwm_player", "atmega328p", "16000000UL", named("wav_plain_c"), "the array is not in flash"},
      // Timer1 counts at most 65536 cycles: 64 Hz is the least on a 4.194304 MHz crystal.
      {"pwm_player", "atmega328p", "4194304UL", prompt + " -DSOUND_RATE=63",
       "too low for the sample clock at this F_CPU"},
      {"adpcm_player", "atmega328p", "16000000UL", codes_by_hand(22),
       "the decoder's start index is outside the step table"},
      // 200 cycles a sample: the sketch's interrupt may take up to 230.
      {"arduino", "atmega328p", "16000000L", prompt + " -DSOUND_RATE=80000",
       "too high for this player at this F_CPU"},
      {"pwm_player", "atmega328p", "16000000UL", named("wav_far"),
       "data in far pieces needs an AVR with more than 64 KiB of flash"},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(std::string(r.player) + " " + r.chip + " " + r.fCpu + " " + r.defines);
    const std::string output = compile_player(r.player, r.chip, r.fCpu, r.defines, dir.path());
    EXPECT_EQ(output.find("status 0"), std::string::npos) << "it builds";
    EXPECT_NE(output.find(r.says), std::string::npos) << output;
  }
}

// Sounds at the very edges of what a player takes build: Timer1's longest
// period (65536 cycles: 64 Hz on a 4.194304 MHz crystal), a clock 0.45 %
// off (105 cycles at 1 MHz for 9481 Hz), a sample exactly as long as the
// player's interrupt may take (100 cycles at 16 MHz for pwm_player), the
// step table's last index as the decoder's start, and an odd number of codes.
TEST(FirmwarePlayback, SoundsAtTheEdgesOfWhatAPlayerTakesBuild) {
  REQUIRE_FIRMWARE_TOOLS();
  if (!has_command_line_mode(kWavtoh)) GTEST_SKIP() << "SKIP: this wavtoh has no command line";
  TempDir dir;
  shell("cd " + quoted(dir.path()) +
        " && sox -n -r 8000 -c 1 -b 8 -e unsigned-integer door.wav synth 0.2 sine 440 2>&1"
        " && sox -n -r 8000 -c 1 -b 16 odd.wav synth 0.200125 sine 440 2>&1"
        " && echo door | " +
        shell_words(kWavtoh) + " > /dev/null && " + shell_words(kWavtoh) +
        " -q --name wav_codes --codec adpcm door.wav 2>&1 && " + shell_words(kWavtoh) +
        " -q --name wav_odd --codec adpcm odd.wav 2>&1");
  // 1601 codes in 801 bytes, the last byte's low half unused.
  ASSERT_NE(read_file(dir / "wav_odd.h").find("#define WAV_ODD_BYTES 801"), std::string::npos);
  const std::string prompt = "-DSOUND_HEADER='\"wav_door.h\"' -DSOUND=wav_door";
  struct Build {
    const char* player;
    const char* fCpu;
    std::string defines;
  };
  const Build builds[] = {
      {"pwm_player", "4194304UL", prompt + " -DSOUND_RATE=64"},
      {"pwm_player", "1000000UL", prompt + " -DSOUND_RATE=9481"},
      {"pwm_player", "16000000UL", prompt + " -DSOUND_RATE=160000"},
      {"adpcm_player", "16000000UL", codes_by_hand(21)},
      {"adpcm_player", "16000000UL", named("wav_odd")},
  };
  for (const Build& b : builds) {
    SCOPED_TRACE(std::string(b.player) + " " + b.fCpu + " " + b.defines);
    const std::string output =
        compile_player(b.player, "atmega328p", b.fCpu, b.defines, dir.path());
    EXPECT_NE(output.find("status 0"), std::string::npos) << output;
  }
}

}  // namespace
