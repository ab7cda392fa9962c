// The build rules firmware projects use: a CMake project and a Makefile each
// convert a sound through wavtoh_add_sounds / wavtoh.mk, compile a program
// that uses the header, and convert again only when the sound changes; and
// installed, they find the firmware kit's headers.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "tests/integration/external_tools.h"
#include "tests/support/test_support.h"
#include "tests/support/tools_under_test.h"

namespace {

using namespace testing_support;
using external_tools::quoted;
using external_tools::shell;
namespace fs = std::filesystem;

// Prints what the header gives the firmware: the rate, the length constant
// and the array's real size.
constexpr const char* kPlayer =
    "#include <stdio.h>\n"
    "#include \"wav_door.h\"\n"
    "int main(void) {\n"
    "  printf(\"%d %d %u\\n\", WAV_DOOR_RATE, WAV_DOOR_LENGTH, (unsigned)sizeof wav_door);\n"
    "  return 0;\n"
    "}\n";

// `seconds` of a tone as 8-bit mono at 8 kHz: 8000 × seconds samples, which
// the conversion keeps as they are.
void make_sound(const fs::path& path, const std::string& seconds) {
  shell("sox -n -r 8000 -c 1 -b 8 -e unsigned-integer " + quoted(path) + " synth " + seconds +
        " sine 440 vol 0.5");
}

TEST(BuildRules, CMakeFunctionConvertsAgainWhenTheSoundChanges) {
  REQUIRE_TOOL("sox", "sox");
  REQUIRE_TOOL("cc", "gcc");
  TempDir dir;
  const TempDir scratch;  // for the program the rules run
  write_file(dir / "player.c", kPlayer);
  write_file(dir / "CMakeLists.txt",
             "cmake_minimum_required(VERSION 3.25)\n"
             "project(player C)\n"
             "find_package(wavtoh REQUIRED)\n"
             "add_executable(player player.c)\n"
             "wavtoh_add_sounds(player FILES door.wav RATE 8000 STYLE c)\n");
  make_sound(dir / "door.wav", "0.25");
  const std::string build = quoted(dir / "build");
  shell("cmake -S " + quoted(dir.path()) + " -B " + build +
        " -Dwavtoh_DIR=" + quoted(fs::path(WAVTOH_SOURCE_DIR) / "cmake") + " -DWAVTOH_EXECUTABLE=" +
        quoted(fs::path(program_for_rules(kWavtoh, scratch))) + " > /dev/null");
  shell("cmake --build " + build + " > /dev/null");
  EXPECT_EQ(shell(quoted(dir / "build" / "player")), "8000 2000 2000\n");

  // Nothing changed: nothing is converted.
  EXPECT_EQ(shell("cmake --build " + build).find("Converting"), std::string::npos);

  make_sound(dir / "door.wav", "0.5");
  EXPECT_NE(shell("cmake --build " + build).find("Converting door.wav"), std::string::npos);
  EXPECT_EQ(shell(quoted(dir / "build" / "player")), "8000 4000 4000\n");
}

TEST(BuildRules, MakeRuleConvertsAnyFormatAndAgainWhenTheSoundChanges) {
  REQUIRE_TOOL("sox", "sox");
  REQUIRE_TOOL("make", "make");
  REQUIRE_TOOL("cc", "gcc");
  TempDir dir;
  const TempDir scratch;  // for the program the rules run
  write_file(dir / "player.c", kPlayer);
  write_file(dir / "Makefile", "include " +
                                   (fs::path(WAVTOH_SOURCE_DIR) / "make" / "wavtoh.mk").string() +
                                   "\n"
                                   "WAVTOH_FLAGS := --style c\n"
                                   "player: player.c wav_door.h\n"
                                   "\tcc -o $@ player.c\n");
  // FLAC, so the rule for another format than WAV is the one that applies.
  make_sound(dir / "tone.wav", "0.25");
  shell("sox " + quoted(dir / "tone.wav") + " " + quoted(dir / "door.flac"));
  const std::string make = "make -s -C " + quoted(dir.path()) +
                           " WAVTOH=" + quoted(fs::path(program_for_rules(kWavtoh, scratch)));
  shell(make);
  EXPECT_EQ(shell(quoted(dir / "player")), "8000 2000 2000\n");
  EXPECT_EQ(shell(make + " -q player; echo $?"), "0\n");  // up to date

  make_sound(dir / "tone.wav", "0.5");
  shell("sox " + quoted(dir / "tone.wav") + " " + quoted(dir / "door.flac"));
  // Newer than the header even where file times are coarse.
  fs::last_write_time(dir / "door.flac",
                      fs::last_write_time(dir / "wav_door.h") + std::chrono::seconds(2));
  shell(make);
  EXPECT_EQ(shell(quoted(dir / "player")), "8000 4000 4000\n");
}

// Prints what a bank gives the firmware: how many sounds, and each one's length.
constexpr const char* kBankPlayer =
    "#include <stdio.h>\n"
    "#include \"sounds.h\"\n"
    "int main(void) {\n"
    "  int id;\n"
    "  printf(\"%d\", SOUNDS_COUNT);\n"
    "  for (id = 0; id < SOUNDS_COUNT; ++id) {\n"
    "    struct wavtoh_sound s;\n"
    "    SOUNDS_GET(id, &s);\n"
    "    printf(\" %lu\", s.length);\n"
    "  }\n"
    "  printf(\"\\n\");\n"
    "  return 0;\n"
    "}\n";

TEST(BuildRules, BanksAreMadeAgainWhenOneOfTheirSoundsChanges) {
  REQUIRE_TOOL("sox", "sox");
  REQUIRE_TOOL("make", "make");
  REQUIRE_TOOL("cc", "gcc");
  // The same bank through the CMake function and through the Make recipe,
  // each project in a folder of its own.
  TempDir top;
  const TempDir scratch;  // for the program the rules run
  const fs::path cm = top / "cm";
  const fs::path mk = top / "mk";
  for (const fs::path& dir : {cm, mk}) {
    fs::create_directory(dir);
    write_file(dir / "player.c", kBankPlayer);
    make_sound(dir / "door.wav", "0.25");
    make_sound(dir / "bell.wav", "0.125");
  }
  write_file(cm / "CMakeLists.txt",
             "cmake_minimum_required(VERSION 3.25)\n"
             "project(player C)\n"
             "find_package(wavtoh REQUIRED)\n"
             "add_executable(player player.c)\n"
             "wavtoh_add_sounds(player FILES door.wav bell.wav STYLE c BANK sounds.h)\n");
  write_file(mk / "Makefile", "include " +
                                  (fs::path(WAVTOH_SOURCE_DIR) / "make" / "wavtoh.mk").string() +
                                  "\n"
                                  "WAVTOH_FLAGS := --style c\n"
                                  "player: player.c sounds.h\n"
                                  "\tcc -o $@ player.c\n"
                                  "sounds.h: door.wav bell.wav\n"
                                  "\t$(WAVTOH_BANK)\n");
  const std::string build = quoted(cm / "build");
  shell("cmake -S " + quoted(cm) + " -B " + build +
        " -Dwavtoh_DIR=" + quoted(fs::path(WAVTOH_SOURCE_DIR) / "cmake") + " -DWAVTOH_EXECUTABLE=" +
        quoted(fs::path(program_for_rules(kWavtoh, scratch))) + " > /dev/null");
  shell("cmake --build " + build + " > /dev/null");
  const std::string make = "make -s -C " + quoted(mk) +
                           " WAVTOH=" + quoted(fs::path(program_for_rules(kWavtoh, scratch)));
  shell(make);
  EXPECT_EQ(shell(quoted(cm / "build" / "player")), "2 2000 1000\n");
  EXPECT_EQ(shell(quoted(mk / "player")), "2 2000 1000\n");
  EXPECT_EQ(shell("cmake --build " + build).find("Making"), std::string::npos);

  for (const fs::path& dir : {cm, mk}) make_sound(dir / "bell.wav", "0.5");
  // Newer than the header even where file times are coarse.
  fs::last_write_time(mk / "bell.wav",
                      fs::last_write_time(mk / "sounds.h") + std::chrono::seconds(2));
  EXPECT_NE(shell("cmake --build " + build).find("Making the sound bank sounds.h"),
            std::string::npos);
  shell(make + " 2>&1");
  EXPECT_EQ(shell(quoted(cm / "build" / "player")), "2 2000 4000\n");
  EXPECT_EQ(shell(quoted(mk / "player")), "2 2000 4000\n");
}

// Reads one entry of the kit's ADPCM step table: the last is 127, the
// largest difference an 8-bit signed number holds.
constexpr const char* kKitUser =
    "#include <stdio.h>\n"
    "#include \"adpcm_rules.h\"\n"
    "int main(void) {\n"
    "  printf(\"%d\\n\", kStepTable[ADPCM_LAST_INDEX]);\n"
    "  return 0;\n"
    "}\n";

// The package's layout under a prefix of the test's own: the build rules
// find the kit's headers relative to where they were installed, and the
// example firmware builds from its installed folder against them.
TEST(BuildRules, InstalledKitIsFoundUnderAnyPrefix) {
  REQUIRE_TOOL("make", "make");
  REQUIRE_TOOL("cc", "gcc");
  TempDir prefix;
  shell("cmake --install " + quoted(fs::path(WAVTOH_BINARY_DIR)) + " --prefix " +
        quoted(prefix.path()) + " > /dev/null");
  const std::string include = (prefix / "include" / "wavtoh").string();
  const TempDir scratch;  // for the program the rules run

  TempDir cm;
  write_file(cm / "player.c", kKitUser);
  write_file(cm / "CMakeLists.txt",
             "cmake_minimum_required(VERSION 3.25)\n"
             "project(player C)\n"
             "find_package(wavtoh REQUIRED)\n"
             "file(WRITE ${CMAKE_BINARY_DIR}/dirs.txt \"${WAVTOH_INCLUDE_DIRS}\")\n"
             "file(WRITE ${CMAKE_BINARY_DIR}/converter.txt \"${WAVTOH_EXECUTABLE}\")\n"
             "add_executable(player player.c)\n"
             "target_link_libraries(player PRIVATE wavtoh::firmware)\n");
  shell("cmake -S " + quoted(cm.path()) + " -B " + quoted(cm / "build") +
        " -DCMAKE_PREFIX_PATH=" + quoted(prefix.path()) + " > /dev/null");
  shell("cmake --build " + quoted(cm / "build") + " > /dev/null");
  EXPECT_EQ(read_file(cm / "build" / "dirs.txt"), include);
  // The converter installed beside the kit, whatever else is on the PATH.
  EXPECT_EQ(read_file(cm / "build" / "converter.txt"), (prefix / "bin" / "wavtoh").string());
  EXPECT_EQ(shell(quoted(cm / "build" / "player")), "127\n");

  TempDir mk;
  write_file(mk / "player.c", kKitUser);
  write_file(mk / "Makefile", "include " + (prefix / "share" / "wavtoh" / "wavtoh.mk").string() +
                                  "\n"
                                  "player: player.c\n"
                                  "\tcc $(addprefix -I,$(WAVTOH_INCLUDE_DIRS)) -o $@ player.c\n"
                                  "dirs:\n"
                                  "\t@echo $(WAVTOH_INCLUDE_DIRS)\n");
  shell("make -s -C " + quoted(mk.path()) + " player");
  EXPECT_EQ(shell(quoted(mk / "player")), "127\n");
  EXPECT_EQ(shell("make -s -C " + quoted(mk.path()) + " dirs"), include + "\n");

  // The installed example Makefile, run in its own folder: the tools from
  // outside it, the headers from the prefix, the outputs elsewhere.
  REQUIRE_TOOL("avr-gcc", "gcc-avr avr-libc");
  const fs::path examples = prefix / "share" / "doc" / "wavtoh" / "examples" / "firmware";
  TempDir out;
  shell("cd " + quoted(out.path()) + " && " +
        quoted(fs::path(program_for_rules(kWavtoh, scratch))) + " -q -o wav_chime.h " +
        quoted(examples.parent_path() / "chime.wav"));
  const std::string log = shell("make -C " + quoted(examples) + " OUT=" + quoted(out.path()) +
                                " HEADER_FILE=" + quoted(out / "wav_chime.h") + " ARRAY=wav_chime" +
                                " WAVTOH=" + quoted(fs::path(program_for_rules(kWavtoh, scratch))) +
                                " " + quoted(out / "pwm_player-atmega328p.hex") + " 2>&1");
  EXPECT_NE(log.find("-I" + include + " "), std::string::npos) << log;
  EXPECT_TRUE(fs::exists(out / "pwm_player-atmega328p.hex"));
}

}  // namespace
