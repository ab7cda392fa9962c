// Codes made for firmware by the search encoder play on the chip exactly as
// the host decodes them: the ADPCM player, built with a header that holds the
// codes and the start state instead of adpcmlab's adpcm.txt, runs in simavr,
// and every value it puts on the PWM output is checked, an odd last sample
// included, with the time it was put there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "adpcm/adpcm_search_encoder.h"
#include "sim/avr_simulation.h"
#include "tests/integration/external_tools.h"
#include "tests/support/test_support.h"
#include "tests/support/tools_under_test.h"

namespace {

using namespace testing_support;
using external_tools::quoted;
using external_tools::shell;
namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kRest = 128;
constexpr std::uint32_t kSampleRate = 8000;
constexpr std::int64_t kLatencyBound = 8;  // cycles, as for the other players

// The header the player takes: the codes as a flash array, their count and
// the decoder's start.
std::string header_for(const AdpcmCoding& coding, const std::string& array) {
  std::string text = "#define SOUND_SAMPLES " + std::to_string(coding.decoded.size()) + "u\n" +
                     "#define SOUND_START_PRED " + std::to_string(coding.start.pred) + "\n" +
                     "#define SOUND_START_INDEX " + std::to_string(coding.start.index) + "\n" +
                     "flash unsigned char " + array + "[] = {\n";
  for (std::uint8_t byte : coding.packed) {
    char entry[8];
    std::snprintf(entry, sizeof entry, "0x%02x,", byte);
    text += entry;
  }
  return text + "\n};\n";
}

struct Chip {
  const char* flags;  // as examples/firmware/Makefile builds for it
  AvrTarget target;
};
const Chip kChips[] = {{"-mmcu=atmega328p -DF_CPU=16000000UL", kAtmega328p},
                       {"-mmcu=atmega16 -DF_CPU=8000000UL", kAtmega16}};

// The player's macros for the test's own header, sound.h, which has no
// constants of wavtoh's: its rate is given.
constexpr const char* kOwnHeader = "-DSOUND_HEADER='\"sound.h\"' -DSOUND=sound -DSOUND_RATE=8000";

// Builds the player for the header in `dir`, as the Makefile builds it for
// adpcmlab's codes, with the header named by `defines`.
fs::path build_player(const fs::path& dir, const Chip& chip, const std::string& defines) {
  const fs::path firmware = FIRMWARE_DIR;
  fs::path elf = dir / (std::string("adpcm_player-") + chip.target.mcu + ".elf");
  shell(std::string("avr-gcc ") + chip.flags + " -Os -std=gnu11 -Wall -Wextra -Werror -I" +
        quoted(firmware) + " -I" + quoted(firmware / ".." / ".." / "adpcm") + " -I" + quoted(dir) +
        " " + defines + " " + quoted(firmware / "adpcm_player" / "adpcm_player.c") + " -o " +
        quoted(elf) + " 2>&1");
  return elf;
}

// The player built from the header in `dir` with `defines` puts exactly
// `decoded` on the PWM output, on time, within the interrupt's budget.
// `start` is only reported.
void check_player_plays(const fs::path& dir, const std::string& defines, const Bytes& decoded,
                        const AdpcmState& start) {
  // The output rests before the sound and after it.
  Bytes expected(decoded.size() + 2, kRest);
  std::copy(decoded.begin(), decoded.end(), expected.begin() + 1);
  for (const Chip& chip : kChips) {
    SCOPED_TRACE(chip.target.mcu);
    const fs::path elf = build_player(dir, chip, defines);
    const std::uint64_t period = chip.target.frequency / kSampleRate;
    const SimulatedPlayback playback =
        simulate(elf.string(), chip.target, (decoded.size() + 3) * period + period * 800);
    Bytes written;
    for (const PwmWrite& w : playback.writes) written.push_back(w.value);
    EXPECT_EQ(written, expected);
    EXPECT_TRUE(playback.pwmPinIsOutput);
    // From the first sample on, one write every period, give or take the
    // instruction under way when the interrupt comes.
    std::int64_t worstLateness = 0;
    for (std::size_t k = 1; k < playback.writes.size(); ++k) {
      const auto late = static_cast<std::int64_t>(playback.writes[k].cycle) -
                        static_cast<std::int64_t>(playback.writes[1].cycle) -
                        static_cast<std::int64_t>((k - 1) * period);
      worstLateness = std::max(worstLateness, std::abs(late));
    }
    EXPECT_LE(worstLateness, kLatencyBound);
    ASSERT_FALSE(playback.interruptCycles.empty());
    const std::uint64_t worst =
        *std::max_element(playback.interruptCycles.begin(), playback.interruptCycles.end());
    std::printf(
        "%s: %zu samples from prediction %d, index %d; worst lateness %lld cycles, "
        "worst interrupt %llu cycles of %llu\n",
        chip.target.mcu, decoded.size(), start.pred, start.index,
        static_cast<long long>(worstLateness), static_cast<unsigned long long>(worst),
        static_cast<unsigned long long>(period));
    EXPECT_LT(worst, period / 4);
  }
}

void check_plays_on_the_chip(const Bytes& samples) {
  const AdpcmCoding coding = encode_for_firmware(samples);
  TempDir dir;
  write_file(dir / "sound.h", header_for(coding, "sound"));
  check_player_plays(dir.path(), kOwnHeader, coding.decoded, coding.start);
}

#define REQUIRE_AVR_TOOLS()                      \
  do {                                           \
    REQUIRE_TOOL("avr-gcc", "gcc-avr avr-libc"); \
    REQUIRE_TOOL("sox", "sox");                  \
  } while (false)

Bytes u8_samples_of(const fs::path& sound) {
  const std::string bytes = shell("sox " + quoted(sound) + " -t u8 - 2>&1");
  return {bytes.begin(), bytes.end()};
}

TEST(FirmwareSearchCodes, TheChimeOfOddLengthPlaysToItsLastSample) {
  REQUIRE_AVR_TOOLS();
  Bytes chime = u8_samples_of(DEMO_WAV);
  ASSERT_EQ(chime.size() % 2, 0u);
  chime.pop_back();  // odd: the last code sits alone in the last byte
  check_plays_on_the_chip(chime);
}

TEST(FirmwareSearchCodes, SpeechPlaysFromTheStartItsHeaderGives) {
  REQUIRE_AVR_TOOLS();
  REQUIRE_TOOL("espeak-ng", "espeak-ng");
  TempDir dir;
  shell("espeak-ng -w " + quoted(dir / "voice.wav") + " 'Played from flash.' 2>&1");
  // Silence first, at 128: far from the greedy encoder's start at 0.
  shell("sox -R " + quoted(dir / "voice.wav") + " -r 8000 -c 1 -b 8 -e unsigned-integer " +
        quoted(dir / "speech.wav") + " trim 0 1.5 2>&1");
  const Bytes speech = u8_samples_of(dir / "speech.wav");
  ASSERT_NE(speech.front(), 0);
  check_plays_on_the_chip(speech);
}

}  // namespace

namespace {

// wavtoh --codec adpcm writes a header the player takes as it is: named
// with the prefix of its constants, it gives the player its rate, length
// and start, and the chip plays exactly wavtoh's --preview.
TEST(FirmwareSearchCodes, WavtohsAdpcmHeaderPlaysAsItsPreview) {
  REQUIRE_AVR_TOOLS();
  REQUIRE_TOOL("espeak-ng", "espeak-ng");
  if (!has_command_line_mode(kWavtoh)) GTEST_SKIP() << "SKIP: this wavtoh has no command line";
  TempDir dir;
  shell("espeak-ng -w " + quoted(dir / "door.wav") + " 'The door is open.' 2>&1");
  RunOptions options;
  options.arguments = {"-q", "--codec", "adpcm", "--preview", "heard.wav", "door.wav"};
  const RunResult run = run_program(kWavtoh.path, dir.path(), "", options);
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  const Bytes heard = u8_samples_of(dir / "heard.wav");
  ASSERT_GT(heard.size(), 4000u);
  const std::string defines =
      "-DSOUND_HEADER='\"wav_door.h\"' -DSOUND=wav_door -DSOUND_PREFIX=WAV_DOOR";
  const std::string header = read_file(dir / "wav_door.h");
  const auto constant = [&header](const std::string& name) {
    return std::stoi(
        header.substr(header.find("#define WAV_DOOR_" + name + " ") + 17 + name.size()));
  };
  const AdpcmState start{static_cast<std::uint8_t>(constant("START_PRED")),
                         static_cast<std::int8_t>(constant("START_INDEX")), 0};
  check_player_plays(dir.path(), defines, heard, start);
}

}  // namespace
