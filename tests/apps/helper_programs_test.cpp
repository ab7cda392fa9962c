// The project's helper programs and scripts (tools/, bench/, scripts/) answer --help
// with their usage on standard output and status 0, and make nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/folder_contents.h"
#include "tests/support/test_support.h"
#include "tests/support/tool_runs.h"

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

// The scripts that install packages work for a user with sudo and as root
// where there is none (a container, CI): apt-get runs as root, through sudo
// only when the script is not root, and without sudo the script says so.
// Stand-ins for id, sudo, apt-get and dpkg-query log what would have run.
struct InstallCase {
  const char* script;
  const char* arguments;
  const char* uid;        // what `id -u` says
  bool sudo;              // whether sudo is on the PATH
  int status;             // -1: the script's own business after installing
  const char* logStart;   // what ran, in order
  const char* errorWord;  // on standard error, or ""
};

TEST(HelperPrograms, InstallingRunsAptGetAsRootThroughSudoOnlyWhenNeeded) {
  const InstallCase cases[] = {
      {"apt-install.sh", "lame", "0", false, 0,
       "apt-get update -qq uid=0\n" "apt-get install -y -qq --no-install-recommends lame uid=0\n", ""},
      {"apt-install.sh", "lame", "0", true, 0,
       "apt-get update -qq uid=0\n" "apt-get install -y -qq --no-install-recommends lame uid=0\n", ""},
      {"apt-install.sh", "lame", "1000", true, 0,
       "sudo\n" "apt-get update -qq uid=0\n" "apt-get install -y -qq --no-install-recommends lame uid=0\n",
       ""},
      {"apt-install.sh", "lame", "1000", false, 1, "", "as root"},
      {"install-test-deps.sh", "", "1000", true, 0,
       "sudo\n" "apt-get update -qq uid=0\n" "apt-get install -y -qq --no-install-recommends cmake ", ""},
      {"install-test-deps.sh", "", "1000", false, 1, "", "as root"},
      {"build-audio-deps.sh", "mingw64", "1000", true, -1,
       "sudo\n" "apt-get update -qq uid=0\n" "apt-get install -y -qq --no-install-recommends dpkg-dev ", ""},
      {"build-audio-deps.sh", "mingw64", "1000", false, 1, "", "as root"},
  };
  for (const InstallCase& c : cases) {
    SCOPED_TRACE(std::string(c.script) + " " + c.arguments + " as uid " + c.uid + (c.sudo ? " with sudo" : " without sudo"));
    TempDir dir;
    const fs::path bin = dir.path() / "bin";
    fs::create_directory(bin);
    // Only these programs: a sudo elsewhere on the machine must not be found.
    for (const char* program : {"bash", "dirname", "grep", "sed", "readlink", "mkdir", "cat"}) {
      ASSERT_EQ(run_shell("ln -s \"$(command -v " + std::string(program) + ")\" '" + (bin / program).string() + "'"), 0)
          << program;
    }
    write_file(bin / "id", "#!/bin/sh\necho \"$FAKE_UID\"\n");
    write_file(bin / "apt-get", "#!/bin/sh\necho \"apt-get $* uid=$FAKE_UID\" >> \"$LOG\"\n");
    write_file(bin / "dpkg-query", "#!/bin/sh\nexit 1\n");
    if (c.sudo) write_file(bin / "sudo", "#!/bin/sh\necho sudo >> \"$LOG\"\nFAKE_UID=0 exec \"$@\"\n");
    for (const auto& entry : fs::directory_iterator(bin)) {
      if (!fs::is_symlink(entry.path())) fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add);
    }
    const std::string d = dir.path().string();
    const int status = run_shell("cd '" + d + "' && /usr/bin/env -i PATH='" + bin.string() + "' HOME='" + d +
                                 "' LOG='" + d + "/log' FAKE_UID=" + c.uid + " WAVTOH_DEPS_CACHE='" + d +
                                 "/cache' '" + WAVTOH_SOURCE_DIR + "/scripts/" + c.script + "' " + c.arguments + " > out 2> err");
    const std::string log = fs::exists(dir.path() / "log") ? read_file(dir.path() / "log") : "";
    const std::string err = read_file(dir.path() / "err");
    if (c.status >= 0) {
      EXPECT_EQ(status, c.status) << err;
    }
    EXPECT_EQ(log.substr(0, std::string(c.logStart).size()), c.logStart) << log << err;
    if (*c.logStart == '\0') {
      EXPECT_EQ(log, "");
    }
    EXPECT_NE(err.find(c.errorWord), std::string::npos) << err;
    if (c.status >= 0) {
      EXPECT_EQ(err.find("command not found"), std::string::npos) << err;
    }
  }
}

}  // namespace
