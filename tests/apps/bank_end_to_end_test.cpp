// wavtoh --bank from the outside: a bank of sounds with settings of their
// own, compiled by the host compiler and read back through its own macros,
// must give every sound as its preview plays it (read by sox) at the rate
// soxi reads; a bank with a sound missing is not written at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "adpcm/adpcm_rules.h"
#include "tests/integration/external_tools.h"
#include "tests/support/folder_contents.h"
#include "tests/support/test_support.h"
#include "tests/support/tools_under_test.h"

namespace {

using namespace testing_support;
using external_tools::quoted;
using external_tools::shell;
namespace fs = std::filesystem;

class Bank : public testing::Test {
 protected:
  void SetUp() override {
    if (!has_command_line_mode(kWavtoh)) GTEST_SKIP() << "SKIP: this wavtoh has no command line";
    REQUIRE_TOOL("sox", "sox");
  }
};

RunResult wavtoh(const TempDir& dir, std::vector<std::string> arguments) {
  RunOptions options;
  options.arguments = std::move(arguments);
  return run_program(kWavtoh.path, dir.path(), "", options);
}

std::string ramp(std::size_t n, int step) {
  std::string samples(n, '\0');
  for (std::size_t i = 0; i < n; ++i) {
    samples[i] = static_cast<char>(64 + (i * static_cast<std::size_t>(step)) % 128);
  }
  return samples;
}

// What a firmware reads of the bank: its table through <BANK>_GET and its
// data through <BANK>_BYTE, from a program the host compiler builds.
struct TableEntry {
  std::uint64_t offset, bytes, length, rate;
  unsigned codec, pred, index;
};

struct BankReading {
  std::vector<TableEntry> table;
  std::string data;
};

BankReading read_bank(const TempDir& dir, const std::string& compiler, const std::string& file) {
  write_file(dir / file,
             "#include <stdio.h>\n"
             "#include \"sounds.h\"\n"
             "int main(int argc, char** argv) {\n"
             "  unsigned long i;\n"
             "  int id;\n"
             "  (void)argv;\n"
             "  if (argc > 1) {\n"
             "    for (i = 0; i < SOUNDS_BYTES; ++i) putchar(SOUNDS_BYTE(i));\n"
             "    return 0;\n"
             "  }\n"
             "  for (id = 0; id < SOUNDS_COUNT; ++id) {\n"
             "    struct wavtoh_sound s;\n"
             "    SOUNDS_GET(id, &s);\n"
             "    printf(\"%lu %lu %lu %lu %u %u %u\\n\", s.offset, s.bytes, s.length, s.rate,\n"
             "           s.codec, s.start_pred, s.start_index);\n"
             "  }\n"
             "  return 0;\n"
             "}\n");
  shell("cd " + quoted(dir.path()) + " && " + compiler + " -Wall -Wextra -Werror " + file +
        " -o reader 2>&1");
  BankReading reading;
  std::istringstream lines(shell(quoted(dir / "reader")));
  TableEntry e{};
  while (lines >> e.offset >> e.bytes >> e.length >> e.rate >> e.codec >> e.pred >> e.index) {
    reading.table.push_back(e);
  }
  reading.data = shell(quoted(dir / "reader") + " data");
  return reading;
}

// The samples a table entry plays: its bytes, or its codes decoded by the
// chip's rules from its start.
std::string played(const BankReading& bank, const TableEntry& e) {
  const std::string bytes = bank.data.substr(e.offset, e.bytes);
  if (e.codec == 0) return bytes;
  AdpcmState state{static_cast<std::uint8_t>(e.pred), static_cast<std::int8_t>(e.index),
                   kStepTable[e.index]};
  std::string samples;
  for (std::uint64_t i = 0; i < e.length; ++i) {
    const auto byte = static_cast<std::uint8_t>(bytes[i / 2]);
    const auto code = static_cast<std::uint8_t>(i % 2 == 0 ? byte >> 4 : byte & 0x0F);
    samples.push_back(static_cast<char>(adpcm_decode_code(&state, code)));
  }
  return samples;
}

TEST_F(Bank, EverySoundReadsBackAsItsPreviewInCAndCxx) {
  REQUIRE_TOOL("gcc", "gcc");
  REQUIRE_TOOL("g++", "g++");
  TempDir dir;
  write_file(dir / "door.wav", pcm8_mono(ramp(3000, 7)));
  write_file(dir / "bell-2.wav", pcm8_mono(ramp(2001, 3), 22050));
  write_file(dir / "alarm.wav", pcm8_mono(ramp(5000, 11), 16000));
  fs::create_directory(dir / "heard");
  // Settings hold for the files after them: door raw at 8 kHz without
  // fades, bell-2 ADPCM at 6 kHz with the default fade, alarm ADPCM at 11025 Hz.
  const RunResult run =
      wavtoh(dir, {"--bank", "sounds.h", "--style", "c", "--preview", "heard", "--fade", "0",
                   "door.wav", "--codec", "adpcm", "--rate", "6000", "--fade", "5", "bell-2.wav",
                   "--rate", "11025", "alarm.wav"});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_NE(run.out.find("door.wav -> sounds.h as SOUNDS_DOOR"), std::string::npos) << run.out;
  EXPECT_EQ(names_in(dir / "heard"),
            (std::set<std::string>{"sounds_door.wav", "sounds_bell_2.wav", "sounds_alarm.wav"}));
  const std::string header = read_file(dir / "sounds.h");
  for (const char* id : {"SOUNDS_DOOR = 0", "SOUNDS_BELL_2 = 1", "SOUNDS_ALARM = 2"}) {
    EXPECT_NE(header.find(id), std::string::npos) << id;
  }
  struct Expected {
    const char* preview;
    std::uint64_t rate;
    unsigned codec;
  };
  const Expected expected[] = {
      {"sounds_door.wav", 8000, 0}, {"sounds_bell_2.wav", 6000, 1}, {"sounds_alarm.wav", 11025, 1}};
  for (const auto& [compiler, file] : {std::pair{"gcc -std=c11 -Wpedantic", "reader.c"},
                                       std::pair{"g++ -std=c++17 -Wpedantic", "reader.cpp"}}) {
    SCOPED_TRACE(compiler);
    const BankReading bank = read_bank(dir, compiler, file);
    ASSERT_EQ(bank.table.size(), 3u);
    std::uint64_t offset = 0;
    for (std::size_t k = 0; k < 3; ++k) {
      SCOPED_TRACE(expected[k].preview);
      const TableEntry& e = bank.table[k];
      const fs::path preview = dir / "heard" / expected[k].preview;
      EXPECT_EQ(e.offset, offset);  // one after the other
      EXPECT_EQ(e.codec, expected[k].codec);
      EXPECT_EQ(e.rate, expected[k].rate);
      EXPECT_EQ(shell("soxi -r " + quoted(preview)), std::to_string(e.rate) + "\n");
      EXPECT_EQ(e.bytes, e.codec == 0 ? e.length : (e.length + 1) / 2);
      EXPECT_EQ(played(bank, e), shell("sox " + quoted(preview) + " -t u8 -"));
      offset += e.bytes;
    }
    EXPECT_EQ(bank.data.size(), offset);
    // 8-bit samples at their own rate, without fades, stay as they were.
    EXPECT_EQ(bank.data.substr(0, 3000), ramp(3000, 7));
  }
}

TEST_F(Bank, ASoundThatFailsLeavesNoBankAndNoPreview) {
  TempDir dir;
  write_file(dir / "door.wav", pcm8_mono(ramp(3000, 7)));
  write_file(dir / "broken.mp3", "not a sound at all");
  write_file(dir / "sounds.h", "earlier");
  fs::create_directory(dir / "heard");
  const RunResult run =
      wavtoh(dir, {"--bank", "sounds.h", "--preview", "heard", "door.wav", "broken.mp3"});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_NE(run.err.find("wavtoh: broken.mp3: "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("wavtoh: sounds.h: "), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("door.wav"), std::string::npos) << run.err;
  EXPECT_EQ(read_file(dir / "sounds.h"), "earlier");
  EXPECT_TRUE(names_in(dir / "heard").empty());
  EXPECT_EQ(names_in(dir.path()),
            (std::set<std::string>{"door.wav", "broken.mp3", "sounds.h", "heard"}));
}

// Names that would break the bank or what it was made from are refused
// before anything is decoded, and nothing is written or replaced.
TEST_F(Bank, NamesThatWouldBreakItAreRefused) {
  struct Case {
    std::vector<std::string> arguments;
    std::string named;  // what the line on standard error must mention
  };
  const Case cases[] = {
      // The header's name forgotten: `wavtoh --bank *.wav`.
      {{"--bank", "door.wav", "count.wav"}, "door.wav"},
      {{"--bank", "sfx.h", "door.wav", "sfx.h"}, "sfx.h"},
      {{"--bank", "-", "door.wav"}, "--bank -"},
      // An id the header defines itself, or a prefix flash_compat.h uses.
      {{"--bank", "sfx.h", "door.wav", "count.wav"}, "SFX_COUNT"},
      {{"--bank", "flash.h", "door.wav"}, "FLASH_"},
      {{"--bank", "sfx.h", "--name", "wavtoh", "door.wav"}, "WAVTOH_"},
      // Two files of one id.
      {{"--bank", "sfx.h", "door.wav", "./door.wav"}, "SFX_DOOR"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.arguments) shown += a + " ";
    SCOPED_TRACE(shown);
    TempDir dir;
    const std::string door = pcm8_mono(ramp(100, 7));
    write_file(dir / "door.wav", door);
    write_file(dir / "count.wav", door);
    write_file(dir / "sfx.h", "earlier");
    const RunResult run = wavtoh(dir, c.arguments);
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(read_file(dir / "door.wav"), door);
    EXPECT_EQ(read_file(dir / "sfx.h"), "earlier");
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"door.wav", "count.wav", "sfx.h"}));
  }
}

// A sound's settings hold from where they are given: a file before the
// first --rate, --gain, --fade or --codec gets the default, exactly as it
// would alone.
TEST_F(Bank, ASettingDoesNotReachTheFilesBeforeIt) {
  struct Case {
    std::string option;
    std::string value;
  };
  const Case cases[] = {
      {"--fade", "0"}, {"--gain", "-6"}, {"--rate", "6000"}, {"--codec", "adpcm"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    TempDir dir;
    write_file(dir / "a.wav", pcm8_mono(ramp(3000, 7)));
    write_file(dir / "b.wav", pcm8_mono(ramp(3000, 7)));
    fs::create_directory(dir / "both");
    fs::create_directory(dir / "alone");
    ASSERT_EQ(
        wavtoh(dir, {"--bank", "s.h", "--preview", "both", "a.wav", c.option, c.value, "b.wav"})
            .exitStatus,
        0);
    ASSERT_EQ(wavtoh(dir, {"--bank", "s.h", "--preview", "alone", "a.wav", "b.wav"}).exitStatus, 0);
    EXPECT_EQ(read_file(dir / "both/s_a.wav"), read_file(dir / "alone/s_a.wav"));
    EXPECT_NE(read_file(dir / "both/s_b.wav"), read_file(dir / "alone/s_b.wav"));
  }
}

// A bank compiles as C89 whatever its name: a header named with a digit
// first gives names that start with "bank_" (an identifier cannot start
// with a digit), and the enum's last constant has no comma after it.
TEST_F(Bank, CompilesAsC89WhenItsNameStartsWithADigit) {
  REQUIRE_TOOL("gcc", "gcc");
  TempDir dir;
  write_file(dir / "door.wav", pcm8_mono(ramp(300, 7)));
  write_file(dir / "bell.wav", pcm8_mono(ramp(200, 3)));
  const RunResult run = wavtoh(
      dir, {"--bank", "0sounds.h", "--style", "c", "door.wav", "--codec", "adpcm", "bell.wav"});
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_NE(run.out.find("door.wav -> 0sounds.h as BANK_0SOUNDS_DOOR:"), std::string::npos)
      << run.out;
  write_file(dir / "player.c",
             "#include \"0sounds.h\"\n"
             "unsigned long last_byte(void) {\n"
             "  struct wavtoh_sound sound;\n"
             "  BANK_0SOUNDS_GET(BANK_0SOUNDS_BELL, &sound);\n"
             "  return BANK_0SOUNDS_BYTE(sound.offset + sound.bytes - 1) + BANK_0SOUNDS_COUNT;\n"
             "}\n");
  shell("cd " + quoted(dir.path()) +
        " && gcc -std=c89 -pedantic-errors -Wall -Wextra -Werror -c player.c 2>&1");
}

// A preview that is one of the inputs would turn a sound into the preview
// of another, and a header that is standard input into C source: refused
// before anything is decoded.
TEST_F(Bank, AnOutputThatIsAnInputIsRefusedBeforeAnythingIsMade) {
  TempDir dir;
  fs::create_directory(dir / "heard");
  const std::string kept = pcm8_mono(ramp(100, 3));
  write_file(dir / "door.wav", pcm8_mono(ramp(100, 7)));
  write_file(dir / "heard/sounds_door.wav", kept);
  const RunResult run = wavtoh(
      dir, {"--bank", "sounds.h", "--preview", "heard", "door.wav", "heard/sounds_door.wav"});
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_NE(run.err.find("the input heard/sounds_door.wav"), std::string::npos) << run.err;
  EXPECT_EQ(read_file(dir / "heard/sounds_door.wav"), kept);
  EXPECT_EQ(names_in(dir / "heard"), std::set<std::string>{"sounds_door.wav"});
  EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"door.wav", "heard"}));

  write_file(dir / "door.h", kept);  // a sound, whatever its name
  EXPECT_EQ(run_in_shell(kWavtoh, dir, "--bank door.h - < door.h 2> err.txt"), 2)
      << read_file(dir / "err.txt");
  EXPECT_NE(read_file(dir / "err.txt").find("the input -"), std::string::npos);
  EXPECT_EQ(read_file(dir / "door.h"), kept);
}

// A whole preview waits for the header without an open file: a bank may
// have more sounds than the process may open files (64 here).
TEST_F(Bank, MoreSoundsWithPreviewsThanFilesMayBeOpen) {
  constexpr int kSounds = 100;
  TempDir dir;
  fs::create_directory(dir / "heard");
  std::string files;
  for (int k = 0; k < kSounds; ++k) {
    std::string name = "s";
    name += std::to_string(k);
    write_file(dir / (name + ".wav"), pcm8_mono(ramp(20, 5)));
    files += " " + name + ".wav";
  }
  EXPECT_EQ(run_shell("cd " + quoted(dir.path()) + " && ulimit -Sn 64 && " + shell_words(kWavtoh) +
                      " -q --bank sounds.h --preview heard" + files + " 2> err.txt"),
            0)
      << read_file(dir / "err.txt");
  EXPECT_EQ(names_in(dir / "heard").size(), static_cast<std::size_t>(kSounds));
}

// Every preview is pending until the header is in place: a large bank has
// as many at once as it has sounds.
TEST_F(Bank, ThreeHundredSoundsWithPreviews) {
  constexpr int kSounds = 300;
  TempDir dir;
  fs::create_directory(dir / "heard");
  std::vector<std::string> arguments = {"-q",    "--bank", "sounds.h", "--preview",
                                        "heard", "--fade", "0"};
  std::set<std::string> previews;
  for (int k = 0; k < kSounds; ++k) {
    std::string name = "s";  // (not "s" + ...: a false -Wrestrict in GCC 12)
    name += std::to_string(k);
    write_file(dir / (name + ".wav"), pcm8_mono(ramp(20 + static_cast<std::size_t>(k), 5)));
    arguments.push_back(name + ".wav");
    previews.insert("sounds_" + name + ".wav");
  }
  const RunResult run = wavtoh(dir, arguments);
  ASSERT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_EQ(names_in(dir / "heard"), previews);
  EXPECT_NE(read_file(dir / "sounds.h").find("#define SOUNDS_COUNT 300\r\n"), std::string::npos);
  // 8-bit samples at their own rate without fades: each preview plays them as they are.
  for (int k : {0, kSounds - 1}) {
    std::string preview = "heard/sounds_s";
    preview += std::to_string(k) + ".wav";
    EXPECT_EQ(shell("sox " + quoted(dir / preview) + " -t u8 -"),
              ramp(20 + static_cast<std::size_t>(k), 5));
  }
}

// avr-gcc takes no array above 32767 bytes: a larger bank in the flash style
// is written (compilers with `flash` take it) with a note on what to use.
TEST_F(Bank, ALargeFlashBankIsWrittenWithANote) {
  TempDir dir;
  write_file(dir / "a.wav", pcm8_mono(ramp(20000, 7)));
  write_file(dir / "b.wav", pcm8_mono(ramp(20000, 3)));
  const RunResult run = wavtoh(dir, {"--bank", "sounds.h", "a.wav", "b.wav"});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  EXPECT_NE(run.err.find("--style avr-gcc"), std::string::npos) << run.err;
  EXPECT_NE(run.out.find("sounds.h: 2 sounds, 40000 bytes of data"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("peak"), std::string::npos) << run.out;
  const RunResult small = wavtoh(dir, {"--bank", "small.h", "a.wav"});
  EXPECT_EQ(small.exitStatus, 0) << small.err;
  EXPECT_EQ(small.err, "");
  EXPECT_NE(small.out.find("small.h: 1 sound, 20000 bytes"), std::string::npos) << small.out;
}

}  // namespace
