// The Arduino library (arduino/wavtoh), as a user gets it: the zip the build
// makes, unpacked into a libraries folder, its examples built by
// arduino-builder against the Arduino AVR core for the Uno and the Mega,
// with headers made by wavtoh, and run in simavr: every value the sample
// interrupt puts on the PWM pin is checked against wavtoh's preview of the
// sound, with the sample clock's period.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <sstream>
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
// An interrupt starts when the instruction under way ends (the sketch waits
// in a loop, not asleep): a sample may come a few cycles late, never more.
constexpr std::int64_t kLatencyBound = 8;

#define REQUIRE_ARDUINO_BUILDER()                                        \
  do {                                                                   \
    REQUIRE_TOOL("arduino-builder", "arduino-builder arduino-core-avr"); \
    REQUIRE_TOOL("sox", "sox");                                          \
    if (!has_command_line_mode(kWavtoh)) {                               \
      GTEST_SKIP() << "SKIP: this wavtoh has no command line";           \
    }                                                                    \
  } while (false)

std::vector<std::uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

struct Board {
  const char* fqbn;
  AvrTarget target;
};
const Board kUno{"arduino:avr:uno", kAtmega328p};
const Board kMega{"arduino:avr:mega:cpu=atmega2560", kAtmega2560};

// The library unpacked from the zip the build made, and a cache of the
// compiled core that the builds of one test share.
struct Installed {
  TempDir libraries;
  TempDir cache;
  Installed() {
    shell("cd " + quoted(libraries.path()) + " && cmake -E tar xf " +
          quoted(fs::path(ARDUINO_LIBRARY_ZIP)) + " 2>&1");
  }
  fs::path example(const std::string& name) const {
    return libraries / "wavtoh" / "examples" / name;
  }
};

struct Build {
  bool built;
  std::string output;
  fs::path elf;
};

// Builds the sketch in folder `sketch` (<folder name>.ino, as the IDE keeps
// it) for `board` with every warning on, as the IDE's "Verify" does.
Build build_sketch(const Installed& installed, const fs::path& sketch, const Board& board,
                   const fs::path& out) {
  fs::create_directories(out);
  const std::string name = sketch.filename().string();
  const std::string output = shell(
      "arduino-builder -hardware /usr/share/arduino/hardware -hardware /usr/share/arduino-builder"
      " -tools /usr/share/arduino-builder -tools /usr/bin -libraries " +
      quoted(installed.libraries.path()) + " -fqbn " + board.fqbn +
      " -warnings all -prefs=compiler.cpp.extra_flags=-DDECIMAL_DIG=__DECIMAL_DIG__"
      " -build-cache " +
      quoted(installed.cache.path()) + " -build-path " + quoted(out) + " " +
      quoted(sketch / (name + ".ino")) + " 2>&1; echo \"status $?\"");
  return {output.find("status 0\n") != std::string::npos, output, out / (name + ".ino.elf")};
}

// A copy of the library's example `name` in `dir`, to change its sound.
fs::path copy_example(const Installed& installed, const std::string& name, const fs::path& dir) {
  const fs::path sketch = dir / name;
  fs::create_directories(dir);
  fs::copy(installed.example(name), sketch, fs::copy_options::recursive);
  return sketch;
}

// A sound as the chip must play it: wavtoh's preview, at its rate. Stopped
// early, `samples` is as far as it got and no rest closes it.
struct Played {
  std::vector<std::uint8_t> samples;
  std::uint32_t rate;
  bool closed = true;
};

Played preview_of(const fs::path& preview) {
  return {bytes_of(shell("sox " + quoted(preview) + " -t u8 -")),
          static_cast<std::uint32_t>(std::stoul(shell("soxi -r " + quoted(preview))))};
}

std::int64_t period_of(const AvrTarget& target, std::uint32_t rate) {
  return static_cast<std::int64_t>((target.frequency + rate / 2) / rate);
}

// Checks that the sample interrupt wrote exactly `sounds` one after the
// other, each sound's samples then one rest value, each at the clock period
// of its rate and on its grid. Returns the cycle of each sound's first
// sample.
std::vector<std::uint64_t> check_played(const SimulatedPlayback& playback, const AvrTarget& target,
                                        const std::vector<Played>& sounds) {
  std::vector<const PwmWrite*> writes;
  for (const PwmWrite& w : playback.writes) {
    if (w.bySampleInterrupt) writes.push_back(&w);
  }
  std::vector<std::uint8_t> expected;
  for (const Played& sound : sounds) {
    expected.insert(expected.end(), sound.samples.begin(), sound.samples.end());
    if (sound.closed) expected.push_back(kRest);
  }
  std::vector<std::uint8_t> written;
  for (const PwmWrite* w : writes) written.push_back(w->value);
  EXPECT_EQ(written.size(), expected.size());
  EXPECT_TRUE(written == expected) << "the values played differ from the previews";
  EXPECT_TRUE(playback.pwmPinIsOutput);

  std::vector<std::uint64_t> starts;
  std::size_t at = 0;
  for (const Played& sound : sounds) {
    const std::size_t count = sound.samples.size() + (sound.closed ? 1 : 0);
    if (at + count > writes.size()) break;
    const std::int64_t period = period_of(target, sound.rate);
    const auto first = static_cast<std::int64_t>(writes[at]->cycle);
    std::int64_t worst = 0;
    for (std::size_t k = 0; k < count; ++k) {
      EXPECT_EQ(writes[at + k]->clockPeriod, period) << "sample " << k << " at " << sound.rate;
      const auto cycle = static_cast<std::int64_t>(writes[at + k]->cycle);
      worst = std::max(worst, std::abs(cycle - first - static_cast<std::int64_t>(k) * period));
    }
    EXPECT_LE(worst, kLatencyBound) << "a sound at " << sound.rate << " Hz, off its grid";
    starts.push_back(writes[at]->cycle);
    at += count;
  }
  return starts;
}

std::uint64_t cycles_for(const AvrTarget& target, const std::vector<Played>& sounds) {
  std::uint64_t cycles = target.frequency / 5;
  for (const Played& s : sounds) {
    cycles += (s.samples.size() + 3) * static_cast<std::uint64_t>(period_of(target, s.rate));
  }
  return cycles;
}

// The most cycles the library says its interrupt takes, by its header:
// kInterruptCycles (one array) or kReadInterruptCycles (a reader).
std::uint64_t library_budget(const Installed& installed, const char* constant) {
  const std::string header = read_file(installed.libraries / "wavtoh" / "src" / "wavtoh.h");
  std::smatch m;
  const std::regex line(std::string("constexpr uint32_t ") + constant + " = ([0-9]+);");
  if (!std::regex_search(header, m, line))
    throw std::runtime_error("wavtoh.h lacks " + std::string(constant));
  return std::stoull(m[1].str());
}

std::uint64_t worst_interrupt(const SimulatedPlayback& playback) {
  std::uint64_t worst = 0;
  for (std::uint64_t c : playback.interruptCycles) worst = std::max(worst, c);
  return worst;
}

TEST(ArduinoLibrary, ExamplesBuildForTheUnoAndTheMegaWithoutWarnings) {
  REQUIRE_ARDUINO_BUILDER();
  const Installed installed;
  const TempDir out;
  for (const char* example : {"PlaySound", "PlayAdpcm", "PlayBank"}) {
    for (const Board& board : {kUno, kMega}) {
      SCOPED_TRACE(std::string(example) + " for " + board.fqbn);
      const Build build = build_sketch(installed, installed.example(example), board,
                                       out / (std::string(example) + "-" + board.target.mcu));
      ASSERT_TRUE(build.built) << build.output;
      EXPECT_TRUE(fs::exists(build.elf));
      // The core warns of itself; the library and the sketch do not.
      std::istringstream lines(build.output);
      for (std::string line; std::getline(lines, line);) {
        EXPECT_TRUE(line.find("warning:") == std::string::npos ||
                    line.find("/cores/arduino/") != std::string::npos)
            << line;
      }
    }
  }
}

// PlaySound as it is, with the zip's own chime, then with headers made at
// test time under the example's names (--name wav_chime): other rates, the
// codec, both styles, and far pieces on the Mega, each playing as its preview.
TEST(ArduinoLibrary, SoundExamplePlaysEachHeaderAsItsPreview) {
  REQUIRE_ARDUINO_BUILDER();
  const Installed installed;
  TempDir dir;
  shell("cd " + quoted(dir.path()) +
        " && sox -n -r 44100 -c 2 -b 16 sweep.wav synth 0.4 sine 200-3000 synth 0.4 whitenoise"
        " amod 0.3 2>&1"
        " && sox -n -r 22050 -c 1 -b 16 long.wav synth 3.5 sine 100-3000 synth 3.5 whitenoise"
        " amod 0.3 2>&1");
  struct Case {
    std::vector<std::string> options;  // empty: the zip's own header, the chime's preview
    Board board;
    bool far;
  };
  const Case cases[] = {
      {{}, kUno, false},
      {{"--rate", "11025", "--style", "avr-gcc", "sweep.wav"}, kUno, false},
      {{"--rate", "16000", "--codec", "adpcm", "sweep.wav"}, kUno, false},
      {{"--rate", "6000", "--codec", "adpcm", "--style", "avr-gcc", "sweep.wav"}, kMega, false},
      // 38588 bytes, and 77175 codes in 38588 bytes: far pieces.
      {{"--rate", "11025", "--style", "avr-gcc", "long.wav"}, kMega, true},
      {{"--rate", "22050", "--codec", "adpcm", "--style", "avr-gcc", "long.wav"}, kMega, true},
  };
  std::uint64_t worstNear = 0;
  std::uint64_t worstFar = 0;
  int n = 0;
  for (const Case& c : cases) {
    std::string name;
    for (const std::string& o : c.options) name += o + " ";
    SCOPED_TRACE(name + c.board.fqbn);
    const fs::path sketch = copy_example(installed, "PlaySound", dir / std::to_string(++n));
    RunOptions run;
    if (c.options.empty()) {
      run.arguments = {"-q", "-o", "x.h", "--preview", "heard.wav", "chime.wav"};
      fs::copy_file(DEMO_WAV, dir / "chime.wav", fs::copy_options::overwrite_existing);
    } else {
      run.arguments = {
          "-q",        "--name",   "wav_chime", "-o", (sketch / "wav_chime.h").string(),
          "--preview", "heard.wav"};
      run.arguments.insert(run.arguments.end(), c.options.begin(), c.options.end());
    }
    const RunResult made = run_program(kWavtoh.path, dir.path(), "", run);
    ASSERT_EQ(made.exitStatus, 0) << made.err;
    EXPECT_EQ(
        read_file(sketch / "wav_chime.h").find("#define WAV_CHIME_FAR 1") != std::string::npos,
        c.far);
    const Played sound = preview_of(dir / "heard.wav");

    const Build build = build_sketch(installed, sketch, c.board, dir / ("out" + std::to_string(n)));
    ASSERT_TRUE(build.built) << build.output;
    const SimulatedPlayback playback =
        simulate(build.elf.string(), c.board.target, cycles_for(c.board.target, {sound}));
    check_played(playback, c.board.target, {sound});
    (c.far ? worstFar : worstNear) =
        std::max(c.far ? worstFar : worstNear, worst_interrupt(playback));
  }
  std::printf("worst sample interrupt: %llu cycles from one array, %llu from far pieces\n",
              static_cast<unsigned long long>(worstNear),
              static_cast<unsigned long long>(worstFar));
  EXPECT_LE(worstNear, library_budget(installed, "kInterruptCycles"));
  EXPECT_LE(worstFar, library_budget(installed, "kReadInterruptCycles"));
}

// PlayBank as it is plays SOUNDS_CHIME, then every id in order: with the
// zip's own bank on the Uno, and on the Mega with a bank made at test time
// whose data lies in far pieces, each sound at its own rate and codec.
TEST(ArduinoLibrary, BankExamplePlaysItsSoundsByIdAsTheirPreviews) {
  REQUIRE_ARDUINO_BUILDER();
  REQUIRE_TOOL("lame", "lame");
  const Installed installed;
  TempDir dir;
  // The zip's own sounds in own/, sounds made here in made/.
  fs::create_directory(dir / "own");
  fs::create_directory(dir / "made");
  fs::copy_file(DEMO_WAV, dir / "own" / "chime.wav");
  fs::copy_file(DEMO_WAV, dir / "own" / "chime_6k.wav");
  shell("cd " + quoted(dir / "made") +
        " && sox -n -r 22050 -c 1 -b 16 chime.wav synth 0.3 sine 440 2>&1"
        " && sox -n -r 44100 -c 2 -b 16 chord.wav synth 0.5 sine 660 sine 880 2>&1"
        " && lame --quiet chord.wav bell.mp3 2>&1"
        " && sox -n -r 16000 -c 1 -b 16 alarm.flac synth 5 sine 300-900 synth 5 whitenoise"
        " amod 0.2 2>&1");
  struct Case {
    Board board;
    std::vector<std::string> sounds;  // empty: the zip's own bank
    std::vector<std::string> names;   // in the order of their ids
  };
  const Case cases[] = {
      {kUno, {}, {"chime", "chime_6k"}},
      {kMega,
       {"chime.wav", "--codec", "adpcm", "--rate", "6000", "bell.mp3", "--codec", "raw", "--rate",
        "11025", "alarm.flac"},
       {"chime", "bell", "alarm"}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.board.fqbn);
    const fs::path sketch = copy_example(installed, "PlayBank", dir / std::to_string(++n));
    const fs::path heard = dir / ("heard" + std::to_string(n));
    fs::create_directory(heard);
    RunOptions run;
    if (c.sounds.empty()) {
      // The example's own bank made again, for its previews.
      run.arguments = {"-q",      "--bank",  "x.h",       "--name",       "sounds",
                       "--style", "avr-gcc", "--preview", heard.string(), "chime.wav",
                       "--codec", "adpcm",   "--rate",    "6000",         "chime_6k.wav"};
    } else {
      run.arguments = {"-q",          "--bank",  (sketch / "sounds.h").string(),
                       "--style",     "avr-gcc", "--preview",
                       heard.string()};
      run.arguments.insert(run.arguments.end(), c.sounds.begin(), c.sounds.end());
    }
    const RunResult made =
        run_program(kWavtoh.path, dir / (c.sounds.empty() ? "own" : "made"), "", run);
    ASSERT_EQ(made.exitStatus, 0) << made.err;
    if (!c.sounds.empty()) {
      EXPECT_NE(read_file(sketch / "sounds.h").find("In pieces of 16384 bytes"), std::string::npos);
    }
    std::vector<Played> sounds;
    for (const std::string& name : c.names)
      sounds.push_back(preview_of(heard / ("sounds_" + name + ".wav")));
    sounds.insert(sounds.begin(), sounds.front());  // SOUNDS_CHIME first, then every id

    const Build build = build_sketch(installed, sketch, c.board, dir / ("out" + std::to_string(n)));
    ASSERT_TRUE(build.built) << build.output;
    const SimulatedPlayback playback =
        simulate(build.elf.string(), c.board.target, cycles_for(c.board.target, sounds));
    check_played(playback, c.board.target, sounds);
  }
}

// What a sketch may count on between and around sounds: a sound that cannot
// play (an id past the bank, a rate too fast for the interrupt) is refused
// and plays nothing; delay() works between sounds (the timers are given
// back); stop() ends a sound where it is.
TEST(ArduinoLibrary, RefusedSoundsPlayNothingDelayWorksBetweenSoundsAndStopEndsOne) {
  REQUIRE_ARDUINO_BUILDER();
  const Installed installed;
  TempDir dir;
  const fs::path sketch = dir / "Between";
  fs::create_directory(sketch);
  write_file(sketch / "Between.ino",
             "#include <wavtoh.h>\n"
             "#include <util/delay.h>\n"
             "#include \"sounds.h\"\n"
             "\n"
             "void setup() {\n"
             "  if (wavtoh::play(WAVTOH_BANK_SOUND(SOUNDS, SOUNDS_COUNT))) return;\n"
             "  if (wavtoh::start(WAVTOH_BANK_SOUND(SOUNDS, SOUNDS_FAST))) return;\n"
             "  if (wavtoh::isPlaying()) return;\n"
             "  wavtoh::play(WAVTOH_BANK_SOUND(SOUNDS, SOUNDS_DOOR));\n"
             "  delay(50);\n"
             "  wavtoh::start(WAVTOH_BANK_SOUND(SOUNDS, SOUNDS_DOOR));\n"
             "  _delay_ms(10);  // counts cycles, whatever the timers do\n"
             "  wavtoh::stop();\n"
             "}\n"
             "\n"
             "void loop() {}\n");
  shell("cd " + quoted(dir.path()) +
        " && sox -n -r 8000 -c 1 -b 16 door.wav synth 0.2 sine 440 2>&1"
        " && sox -n -r 8000 -c 1 -b 16 fast.wav synth 0.05 sine 880 2>&1");
  RunOptions run;
  // 64 kHz: 250 cycles a sample, fewer than the interrupt may take.
  run.arguments = {"-q",
                   "--bank",
                   (sketch / "sounds.h").string(),
                   "--style",
                   "avr-gcc",
                   "--preview",
                   dir.path().string(),
                   "door.wav",
                   "--rate",
                   "64000",
                   "fast.wav"};
  const RunResult made = run_program(kWavtoh.path, dir.path(), "", run);
  ASSERT_EQ(made.exitStatus, 0) << made.err;
  const Played door = preview_of(dir / "sounds_door.wav");
  ASSERT_EQ(door.samples.size(), 1600u);

  const Build build = build_sketch(installed, sketch, kUno, dir / "out");
  ASSERT_TRUE(build.built) << build.output;
  const SimulatedPlayback playback =
      simulate(build.elf.string(), kAtmega328p, kAtmega328p.frequency);  // one second
  // The first ~10 ms of the second start (the interrupt lengthens the
  // cycle-counted wait a little), then nothing: not even the rest value.
  std::size_t written = 0;
  for (const PwmWrite& w : playback.writes) written += w.bySampleInterrupt ? 1 : 0;
  ASSERT_GT(written, door.samples.size() + 1);
  const std::size_t cut = written - door.samples.size() - 1;
  EXPECT_GE(cut, 80u);
  EXPECT_LE(cut, 100u);
  Played stopped{{door.samples.begin(), door.samples.begin() + static_cast<std::ptrdiff_t>(cut)},
                 door.rate,
                 false};
  const std::vector<std::uint64_t> starts = check_played(playback, kAtmega328p, {door, stopped});
  ASSERT_EQ(starts.size(), 2u);
  // From the first sound's start: its samples and rest, then 50 ms of delay().
  const double gap = static_cast<double>(starts[1] - starts[0]) / kAtmega328p.frequency -
                     (door.samples.size() + 1) / 8000.0;
  EXPECT_GE(gap, 0.050);
  EXPECT_LE(gap, 0.055);
}

// A sound started over one still playing cuts it and plays whole, and the
// timers still go back as the sketch had them (delay() works after it); a
// sound stopped is no longer playing, so the next one plays; a decoder that
// starts at the step table's last index is taken.
TEST(ArduinoLibrary, ASoundStartedOverAnotherOrAfterStopPlaysWhole) {
  REQUIRE_ARDUINO_BUILDER();
  const Installed installed;
  TempDir dir;
  const fs::path sketch = dir / "Over";
  fs::create_directory(sketch);
  write_file(sketch / "Over.ino",
             "#include <wavtoh.h>\n"
             "#include <util/delay.h>\n"
             "#include \"sounds.h\"\n"
             "\n"
             "void setup() {\n"
             "  wavtoh::Sound loud = WAVTOH_BANK_SOUND(SOUNDS, SOUNDS_BELL);\n"
             "  loud.startIndex = 21;\n"
             "  if (!wavtoh::start(loud)) return;\n"
             "  wavtoh::stop();\n"
             "  wavtoh::start(WAVTOH_BANK_SOUND(SOUNDS, SOUNDS_DOOR));\n"
             "  _delay_ms(10);\n"
             "  wavtoh::start(WAVTOH_BANK_SOUND(SOUNDS, SOUNDS_DOOR));\n"
             "  while (wavtoh::isPlaying()) {\n"
             "  }\n"
             "  delay(50);\n"
             "  wavtoh::start(WAVTOH_BANK_SOUND(SOUNDS, SOUNDS_DOOR));\n"
             "  _delay_ms(10);\n"
             "  wavtoh::stop();\n"
             "  if (!wavtoh::isPlaying()) wavtoh::play(WAVTOH_BANK_SOUND(SOUNDS, SOUNDS_DOOR));\n"
             "}\n"
             "\n"
             "void loop() {}\n");
  shell("cd " + quoted(dir.path()) +
        " && sox -n -r 8000 -c 1 -b 16 door.wav synth 0.2 sine 440 2>&1"
        " && sox -n -r 8000 -c 1 -b 16 bell.wav synth 0.05 sine 880 2>&1");
  RunOptions run;
  run.arguments = {"-q",
                   "--bank",
                   (sketch / "sounds.h").string(),
                   "--style",
                   "avr-gcc",
                   "--preview",
                   dir.path().string(),
                   "door.wav",
                   "--codec",
                   "adpcm",
                   "bell.wav"};
  const RunResult made = run_program(kWavtoh.path, dir.path(), "", run);
  ASSERT_EQ(made.exitStatus, 0) << made.err;
  const Played door = preview_of(dir / "sounds_door.wav");
  ASSERT_EQ(door.samples.size(), 1600u);

  const Build build = build_sketch(installed, sketch, kUno, dir / "out");
  ASSERT_TRUE(build.built) << build.output;
  const SimulatedPlayback playback =
      simulate(build.elf.string(), kAtmega328p, kAtmega328p.frequency);  // one second
  // The runs of samples one period apart: where a sound starts.
  const std::int64_t period = period_of(kAtmega328p, door.rate);
  std::vector<std::size_t> runs;
  std::int64_t last = -1;
  for (const PwmWrite& w : playback.writes) {
    if (!w.bySampleInterrupt) continue;
    const auto cycle = static_cast<std::int64_t>(w.cycle);
    if (last < 0 || std::abs(cycle - last - period) > kLatencyBound) runs.push_back(0);
    ++runs.back();
    last = cycle;
  }
  // About 10 ms of each sound cut short, each whole one with its rest.
  ASSERT_EQ(runs.size(), 4u);
  std::vector<Played> sounds;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    SCOPED_TRACE(i);
    if (i % 2 == 1) {
      EXPECT_EQ(runs[i], door.samples.size() + 1);
      sounds.push_back(door);
      continue;
    }
    EXPECT_GE(runs[i], 80u);
    EXPECT_LE(runs[i], 100u);
    sounds.push_back({{door.samples.begin(),
                       door.samples.begin() +
                           static_cast<std::ptrdiff_t>(std::min(runs[i], door.samples.size()))},
                      door.rate,
                      false});
  }
  const std::vector<std::uint64_t> starts = check_played(playback, kAtmega328p, sounds);
  ASSERT_EQ(starts.size(), 4u);
  // After the whole sound and its rest, 50 ms of delay().
  const double gap = static_cast<double>(starts[2] - starts[1]) / kAtmega328p.frequency -
                     (door.samples.size() + 1) / 8000.0;
  EXPECT_GE(gap, 0.050);
  EXPECT_LE(gap, 0.055);
}

// A sketch the library cannot play stops its build with a message that
// says why, instead of an image that plays at the wrong speed or not at all.
TEST(ArduinoLibrary, SketchesItCannotPlayStopTheirBuild) {
  REQUIRE_ARDUINO_BUILDER();
  const Installed installed;
  TempDir dir;
  shell("cd " + quoted(dir.path()) +
        " && sox -n -r 8000 -c 1 -b 16 door.wav synth 0.2 sine 440 2>&1"
        " && sox -n -r 8000 -c 1 -b 16 short.wav synth 0.05 sine 440 2>&1"
        " && sox -n -r 22050 -c 1 -b 16 long.wav synth 1.8 sine 100-3000 2>&1");
  struct Refusal {
    std::vector<std::string> options;  // for wavtoh, which makes wav_chime.h of them
    Board board;
    const char* says;
  };
  const Board leonardo{"arduino:avr:leonardo", kAtmega328p};
  const Refusal refusals[] = {
      {{"door.wav"}, leonardo, "wavtoh plays on the ATmega328P"},
      // 250 cycles a sample from one array; 400 from far pieces (39690 bytes).
      {{"--rate", "64000", "door.wav"}, kUno, "too high for this chip at this F_CPU"},
      {{"--rate", "40000", "--style", "avr-gcc", "long.wav"},
       kMega,
       "too high for this chip at this F_CPU"},
      // 16 MHz / 300 kHz: 53 cycles, 0.6 % off.
      {{"--rate", "300000", "short.wav"}, kUno, "cannot make the sound's rate within 0.5 %"},
      {{"--rate", "22050", "--style", "avr-gcc", "long.wav"},
       kUno,
       "data in far pieces needs an AVR with more than 64 KiB of flash"},
      // Codes of a kind the library does not know: _BYTES, no _CODEC_ADPCM.
      {{"--codec", "adpcm", "door.wav"}, kUno, "the array is not the size its header gives"},
  };
  int n = 0;
  for (const Refusal& r : refusals) {
    std::string name;
    for (const std::string& o : r.options) name += o + " ";
    SCOPED_TRACE(name + r.board.fqbn);
    const fs::path sketch = copy_example(installed, "PlaySound", dir / std::to_string(++n));
    RunOptions run;
    run.arguments = {"-q", "--name", "wav_chime", "-o", (sketch / "wav_chime.h").string()};
    run.arguments.insert(run.arguments.end(), r.options.begin(), r.options.end());
    const RunResult made = run_program(kWavtoh.path, dir.path(), "", run);
    ASSERT_EQ(made.exitStatus, 0) << made.err;
    if (std::string(r.says).starts_with("the array")) {
      std::string header = read_file(sketch / "wav_chime.h");
      header.erase(header.find("#define WAV_CHIME_CODEC_ADPCM 1"), 33);
      write_file(sketch / "wav_chime.h", header);
    }
    const Build build = build_sketch(installed, sketch, r.board, dir / ("out" + std::to_string(n)));
    EXPECT_FALSE(build.built) << "it builds";
    EXPECT_NE(build.output.find(r.says), std::string::npos) << build.output;
  }
}

}  // namespace
