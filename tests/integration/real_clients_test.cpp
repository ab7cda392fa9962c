// What the tools write, read by the programs it is meant for: the header file
// by a microcontroller C compiler, the plot scripts by GNU Octave.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "tests/apps/expected_output.h"
#include "tests/integration/external_tools.h"
#include "tests/support/test_support.h"
#include "tests/support/tools_under_test.h"

namespace {

using namespace testing_support;
using external_tools::quoted;
using external_tools::shell;
namespace fs = std::filesystem;

std::string samples_of(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i)
    s[i] =
        static_cast<char>(128 + 100 * ((i / 20) % 2 == 0 ? 1 : -1) * static_cast<int>(i % 20) / 20);
  return s;
}

// Section and size of `symbol` in an AVR object file, from avr-objdump -t.
std::pair<std::string, unsigned long> placement(const TempDir& dir, const std::string& object,
                                                const std::string& symbol) {
  std::istringstream table(shell("avr-objdump -t " + quoted(dir / object)));
  for (std::string line; std::getline(table, line);) {
    if (!line.ends_with(" " + symbol)) continue;
    std::istringstream fields(line);
    std::string address, scope, kind, section, size;
    fields >> address >> scope >> kind >> section >> size;
    return {section, std::stoul(size, nullptr, 16)};
  }
  return {"(missing)", 0};
}

TEST(RealClients, AvrGccPlacesEveryArrayInProgramMemory) {
  REQUIRE_TOOL("avr-gcc", "gcc-avr avr-libc");
  REQUIRE_TOOL("avr-objdump", "binutils-avr");
  for (std::size_t n : {0u, 11u, 5000u}) {
    for (const Tool& tool : kBothTools) {
      const bool lab = tool == kAdpcmlab;
      SCOPED_TRACE(std::to_string(n) + " samples, " + tool.name);
      TempDir dir;
      write_file(dir / "door.open.wav", pcm8_mono(samples_of(n)));
      ASSERT_EQ(run_tool(tool, dir, "door.open").exitStatus, 0);
      // `flash` is the placement keyword of the compilers the header was
      // written for; avr-gcc spells it __flash. The assertion checks the
      // size constant, and that no comment swallowed a line.
      std::string source = "#define flash const __flash\n#include \"wav_door.open.h\"\n";
      if (lab) {
        source += "_Static_assert(sizeof(wav_door_open) == size_wav_door_open, \"size\");\n";
        source += "_Static_assert(size_wav_door_open == " + std::to_string(n) + ", \"count\");\n";
      }
      write_file(dir / "player.c", source);
      shell("cd " + quoted(dir.path()) +
            " && avr-gcc -mmcu=atmega16 -Os -Wall -Wextra -Werror -c player.c -o player.o 2>&1");
      const auto [section, size] = placement(dir, "player.o", "wav_door_open");
      EXPECT_EQ(section, ".progmem.data");
      EXPECT_EQ(size, n);
    }
  }
}

// The command line's header in each style, compiled by the compilers the
// style is for with every warning an error: the array and its constants agree,
// the avr styles put the array in program memory, and a host program built
// from the plain C style holds exactly the samples.
TEST(RealClients, CommandLineHeadersCompileInEveryStyle) {
  if (!has_command_line_mode(kWavtoh)) GTEST_SKIP() << "SKIP: this wavtoh has no command line";
  REQUIRE_TOOL("avr-gcc", "gcc-avr avr-libc");
  REQUIRE_TOOL("avr-g++", "gcc-avr avr-libc");
  REQUIRE_TOOL("avr-objdump", "binutils-avr");
  REQUIRE_TOOL("gcc", "gcc");
  REQUIRE_TOOL("g++", "g++");
  struct Client {
    std::string style;
    std::string compiler;  // with the flags of its language
    bool cxx;
    bool avr;
  };
  const std::string avr = " -mmcu=atmega328p -Os";
  const Client clients[] = {
      // `flash` through flash_compat.h: const __flash in C, PROGMEM in C++.
      {"flash", "avr-gcc -std=gnu11" + avr, false, true},
      {"flash", "avr-g++ -std=gnu++11" + avr, true, true},
      {"avr-gcc", "avr-gcc -std=gnu11" + avr, false, true},
      {"avr-gcc", "avr-g++ -std=gnu++11" + avr, true, true},
      {"c", "gcc -std=c11 -Wpedantic", false, false},
      {"c", "g++ -std=c++17 -Wpedantic", true, false},
  };
  // 8-bit samples at the output rate, without fades, are kept as they are.
  const std::string samples = samples_of(5000);
  for (const Client& c : clients) {
    SCOPED_TRACE(c.style + ", " + c.compiler);
    TempDir dir;
    write_file(dir / "door.open.wav", pcm8_mono(samples));
    RunOptions options;
    options.arguments = {"-q", "--fade", "0", "--style", c.style, "door.open.wav"};
    const RunResult run = run_program(kWavtoh.path, dir.path(), "", options);
    ASSERT_EQ(run.exitStatus, 0) << run.err;

    std::string source = c.style == "flash" ? "#include \"flash_compat.h\"\n" : "";
    source += "#include \"wav_door.open.h\"\n";
    source += c.cxx ? "static_assert" : "_Static_assert";
    source +=
        "(sizeof(wav_door_open) == WAV_DOOR_OPEN_LENGTH && WAV_DOOR_OPEN_LENGTH == 5000 && "
        "WAV_DOOR_OPEN_RATE == 8000, \"constants\");\n";
    if (c.avr) {
      // C++ gives a namespace-scope const internal linkage: the player's read
      // keeps the array.
      source += c.style == "flash"
                    ? "unsigned char second(void) { return FLASH_BYTE(wav_door_open, 1); }\n"
                    : "unsigned char second(void) { return pgm_read_byte(&wav_door_open[1]); }\n";
    } else {
      source +=
          "#include <stdio.h>\n"
          "int main(void) { return fwrite(wav_door_open, 1, sizeof wav_door_open, stdout) "
          "== WAV_DOOR_OPEN_LENGTH ? 0 : 1; }\n";
    }
    const std::string file = c.cxx ? "player.cpp" : "player.c";
    write_file(dir / file, source);
    const std::string build = "cd " + quoted(dir.path()) + " && " + c.compiler +
                              " -Wall -Wextra -Werror -I" + quoted(fs::path(FIRMWARE_DIR)) + " ";
    if (c.avr) {
      shell(build + "-c " + file + " -o player.o 2>&1");
      // A C++ name of internal linkage is mangled as _ZL<length><name>.
      const std::string symbol = c.cxx ? "_ZL13wav_door_open" : "wav_door_open";
      const auto [section, size] = placement(dir, "player.o", symbol);
      EXPECT_EQ(section, ".progmem.data");
      EXPECT_EQ(size, samples.size());
    } else {
      shell(build + file + " -o player 2>&1");
      EXPECT_EQ(shell(quoted(dir / "player")), samples);
    }
  }
}

// The --codec adpcm header for avr-gcc: the codes in program memory, half the
// samples' size (an odd last code in a byte of its own), with the constants
// the decoder needs.
TEST(RealClients, CommandLineAdpcmHeaderCompilesForAvrGcc) {
  if (!has_command_line_mode(kWavtoh)) GTEST_SKIP() << "SKIP: this wavtoh has no command line";
  REQUIRE_TOOL("avr-gcc", "gcc-avr avr-libc");
  REQUIRE_TOOL("avr-objdump", "binutils-avr");
  for (const std::string style : {"flash", "avr-gcc"}) {
    SCOPED_TRACE(style);
    TempDir dir;
    write_file(dir / "door.wav", pcm8_mono(samples_of(5001)));
    RunOptions options;
    options.arguments = {"-q", "--codec", "adpcm", "--style", style, "door.wav"};
    const RunResult run = run_program(kWavtoh.path, dir.path(), "", options);
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    std::string source = style == "flash" ? "#include \"flash_compat.h\"\n" : "";
    source += "#include \"wav_door.h\"\n";
    source +=
        "_Static_assert(WAV_DOOR_CODEC_ADPCM == 1 && WAV_DOOR_LENGTH == 5001 && "
        "WAV_DOOR_BYTES == 2501 && sizeof(wav_door) == WAV_DOOR_BYTES && "
        "WAV_DOOR_START_INDEX >= 0 && WAV_DOOR_START_INDEX <= 21 && "
        "WAV_DOOR_START_PRED >= 0 && WAV_DOOR_START_PRED <= 255, \"constants\");\n";
    source += style == "flash"
                  ? "unsigned char second(void) { return FLASH_BYTE(wav_door, 1); }\n"
                  : "unsigned char second(void) { return pgm_read_byte(&wav_door[1]); }\n";
    write_file(dir / "player.c", source);
    shell("cd " + quoted(dir.path()) +
          " && avr-gcc -std=gnu11 -mmcu=atmega328p -Os -Wall -Wextra -Werror -I" +
          quoted(fs::path(FIRMWARE_DIR)) + " -c player.c -o player.o 2>&1");
    const auto [section, size] = placement(dir, "player.o", "wav_door");
    EXPECT_EQ(section, ".progmem.data");
    EXPECT_EQ(size, 2501u);
  }
}

// avr-gcc takes arrays of at most 32767 bytes: one more, and the avr-gcc
// style writes the sound in far pieces with a reader, in C and in C++.
TEST(RealClients, AvrGccHeaderPastTheLargestArrayCompilesInFarPieces) {
  if (!has_command_line_mode(kWavtoh)) GTEST_SKIP() << "SKIP: this wavtoh has no command line";
  REQUIRE_TOOL("avr-gcc", "gcc-avr avr-libc");
  REQUIRE_TOOL("avr-g++", "gcc-avr avr-libc");
  REQUIRE_TOOL("avr-objdump", "binutils-avr");
  struct Case {
    std::size_t samples;
    bool far;
  };
  for (const Case& size : {Case{32767, false}, Case{32768, true}}) {
    TempDir dir;
    write_file(dir / "door.wav", pcm8_mono(samples_of(size.samples)));
    RunOptions options;
    options.arguments = {"-q", "--fade", "0", "--style", "avr-gcc", "door.wav"};
    const RunResult run = run_program(kWavtoh.path, dir.path(), "", options);
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    for (const bool cxx : {false, true}) {
      SCOPED_TRACE(std::to_string(size.samples) + (cxx ? " bytes, C++" : " bytes, C"));
      std::string source = "#include \"wav_door.h\"\n";
      source += size.far
                    ? "unsigned char last(void) { return wav_door_byte(WAV_DOOR_LENGTH - 1); }\n"
                    : "unsigned char last(void) { return pgm_read_byte(&wav_door[WAV_DOOR_LENGTH - "
                      "1]); }\n";
      const std::string file = cxx ? "player.cpp" : "player.c";
      write_file(dir / file, source);
      shell("cd " + quoted(dir.path()) +
            (cxx ? " && avr-g++ -std=gnu++11" : " && avr-gcc -std=gnu11") +
            " -mmcu=atmega2560 -Os -Wall -Wextra -Werror -c " + file + " -o player.o 2>&1");
      if (size.far) {
        // Two pieces of 16384 bytes, in a section of their own.
        const std::string piece = cxx ? "_ZL10wav_door_1" : "wav_door_1";
        const auto [section, bytes] = placement(dir, "player.o", piece);
        EXPECT_EQ(section, ".text.wav_door");
        EXPECT_EQ(bytes, 16384u);
      } else {
        const auto [section, bytes] = placement(dir, "player.o", cxx ? "_ZL8wav_door" : "wav_door");
        EXPECT_EQ(section, ".progmem.data");
        EXPECT_EQ(bytes, 32767u);
      }
    }
  }
}

// A bank in the AVR styles compiles in C and C++ with its reading macros,
// near and, past 32767 bytes of data in the avr-gcc style, in far pieces.
TEST(RealClients, BankHeadersCompileForAvrInCAndCxx) {
  if (!has_command_line_mode(kWavtoh)) GTEST_SKIP() << "SKIP: this wavtoh has no command line";
  REQUIRE_TOOL("avr-gcc", "gcc-avr avr-libc");
  REQUIRE_TOOL("avr-g++", "gcc-avr avr-libc");
  struct Case {
    const char* style;
    std::size_t samples;  // of each of the two sounds
  };
  for (const Case& c : {Case{"flash", 3000}, Case{"avr-gcc", 3000}, Case{"avr-gcc", 24000}}) {
    TempDir dir;
    write_file(dir / "door.wav", pcm8_mono(samples_of(c.samples)));
    write_file(dir / "bell.wav", pcm8_mono(samples_of(c.samples)));
    RunOptions options;
    options.arguments = {"-q",       "--bank",  "sounds.h", "--style", c.style,
                         "door.wav", "--codec", "adpcm",    "bell.wav"};
    const RunResult run = run_program(kWavtoh.path, dir.path(), "", options);
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const bool far = read_file(dir / "sounds.h").find("sounds_data_byte") != std::string::npos;
    EXPECT_EQ(far, c.samples * 3 / 2 > 32767);
    for (const bool cxx : {false, true}) {
      SCOPED_TRACE(std::string(c.style) + (far ? " far" : "") + (cxx ? ", C++" : ", C"));
      std::string source = std::string(c.style) == "flash" ? "#include \"flash_compat.h\"\n" : "";
      source +=
          "#include \"sounds.h\"\n"
          "unsigned long last_byte(unsigned char id) {\n"
          "  struct wavtoh_sound sound;\n"
          "  SOUNDS_GET(id, &sound);\n"
          "  return SOUNDS_BYTE(sound.offset + sound.bytes - 1) + sound.rate;\n"
          "}\n"
          "unsigned char bell(void) { return SOUNDS_BELL == 1 && SOUNDS_COUNT == 2; }\n";
      const std::string file = cxx ? "player.cpp" : "player.c";
      write_file(dir / file, source);
      shell("cd " + quoted(dir.path()) +
            (cxx ? " && avr-g++ -std=gnu++11" : " && avr-gcc -std=gnu11") +
            " -mmcu=atmega2560 -Os -Wall -Wextra -Werror -I" + quoted(fs::path(FIRMWARE_DIR)) +
            " -c " + file + " -o player.o 2>&1");
    }
  }
}

std::string octave_eval(const TempDir& dir, const std::string& script, const std::string& after) {
  return shell("cd " + quoted(dir.path()) +
               " && octave-cli --quiet --no-window-system --eval \"warning('off','all'); "
               "set(0,'defaultfigurevisible','off'); run('" +
               script + "'); " + after + "\"");
}

TEST(RealClients, OctaveRunsEveryPlotScript) {
  REQUIRE_TOOL("octave-cli", "octave gnuplot-nox fonts-freefont-otf");
  TempDir dir;
  write_file(dir / "r.wav", pcm8_mono(expected::kRising));
  ASSERT_EQ(run_tool(kAdpcmlab, dir, "r").exitStatus, 0);
  struct Script {
    std::string name;
    std::string values;  // y as Octave prints it with %d
  };
  const Script scripts[] = {
      {"mr.m", "0 4 10 20 40 70 90 100 99 101 90"},
      {"wav.m", "0 4 10 20 40 70 90 100 99 101 90"},
      {"adpcm.m", "23 18 99 33 0"},
      {"pcm.m", "0 3 9 19 39 70 90 99 101 103 105"},
      {"pred.m", "0 3 9 19 39 70 90 99 101 103 89"},
  };
  for (const Script& s : scripts) {
    SCOPED_TRACE(s.name);
    const std::string png = s.name.substr(0, s.name.size() - 2) + ".png";
    const std::string out =
        octave_eval(dir, s.name,
                    "printf('t=%d:%d n=%d y=', t(1), t(end), numel(y)); printf('%d ', y); "
                    "print('-dpngcairo', '" +
                        png + "');");
    const std::size_t n = std::count(s.values.begin(), s.values.end(), ' ') + 1;
    EXPECT_EQ(out,
              "t=0:" + std::to_string(n - 1) + " n=" + std::to_string(n) + " y=" + s.values + " ");
    EXPECT_GT(std::filesystem::file_size(dir / png), 1000u);
  }
}

TEST(RealClients, OctaveRunsTheEmptyPlotScripts) {
  REQUIRE_TOOL("octave-cli", "octave gnuplot-nox fonts-freefont-otf");
  TempDir dir;
  write_file(dir / "z.wav", pcm8_mono(""));
  ASSERT_EQ(run_tool(kAdpcmlab, dir, "z").exitStatus, 0);
  for (const std::string script : {"mz.m", "wav.m", "adpcm.m", "pcm.m", "pred.m"}) {
    EXPECT_EQ(octave_eval(dir, script, "printf('%d %d', numel(t), numel(y));"), "0 0") << script;
  }
}

}  // namespace
