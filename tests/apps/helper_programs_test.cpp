// The project's helper programs and scripts (tools/, bench/, scripts/) answer --help
// with their usage on standard output and status 0, and make nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/folder_contents.h"
#include "tests/support/test_support.h"

namespace {

using namespace testing_support;
namespace fs = std::filesystem;

// Every helper: the programs this build made, and every script (those of
// scripts/ install, build and package: --help must run none of it).
std::vector<std::string> helpers() {
  std::vector<std::string> found = {MAKE_DEMO_WAV_EXE};
#ifdef PLAY_AVR_EXE
  found.push_back(PLAY_AVR_EXE);
#endif
#ifdef ADPCM_SEARCH_GAIN_EXE
  found.push_back(ADPCM_SEARCH_GAIN_EXE);
#endif
  for (const char* folder : {"tools", "bench", "scripts", "tests/windows"}) {
    for (const auto& entry : fs::directory_iterator(fs::path(WAVTOH_SOURCE_DIR) / folder)) {
      if (entry.path().extension() == ".sh") found.push_back(entry.path().string());
    }
  }
  return found;
}

TEST(HelperPrograms, HelpIsTheUsageOnStandardOutput) {
  const std::vector<std::string> programs = helpers();
  ASSERT_GE(programs.size(), 3u);
  for (const std::string& program : programs) {
    SCOPED_TRACE(program);
    TempDir dir;
    RunOptions options;
    options.arguments = {"--help"};
    const RunResult run = run_program(program, dir.path(), "", options);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_NE(run.out.find(fs::path(program).filename().string()), std::string::npos) << run.out;
    EXPECT_TRUE(names_in(dir.path()).empty()) << "--help made a file";
  }
}

TEST(HelperPrograms, TheDemoSoundMakerTakesNoOptionForAName) {
  TempDir dir;
  RunOptions options;
  options.arguments = {"--bogus"};
  const RunResult run = run_program(MAKE_DEMO_WAV_EXE, dir.path(), "", options);
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_NE(run.err.find("usage: make_demo_wav"), std::string::npos) << run.err;
  EXPECT_TRUE(names_in(dir.path()).empty());
}

}  // namespace
