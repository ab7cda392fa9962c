// The lab's experiment as a value, run without the program: what it writes
// for a signal worked out from the coder's rules, and how it counts a dump
// that cannot be made.
#include "apps/adpcmlab/experiment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "tests/support/test_support.h"

namespace {

using namespace testing_support;
namespace fs = std::filesystem;

// Runs the experiment over `samples` inside `dir`; returns what it said.
std::string run_in(const fs::path& dir, Experiment& experiment, std::uint32_t count,
                   bool& written) {
  const fs::path before = fs::current_path();
  fs::current_path(dir);
  const std::string console = capture_console(
      Encoding::Gbk, [&](TextWriter& out) { written = run_experiment(experiment, out, count); });
  fs::current_path(before);
  return console;
}

std::set<std::string> names_in(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir))
    names.insert(entry.path().filename().string());
  return names;
}

TEST(Experiment, CodesTwoSamplesAsTheRulesSay) {
  // From the start (prediction 0, step 2): sample 1 differs by +1, which is at
  // least half a step (1) and a quarter step (0): code 3, the prediction moves
  // by 0 + 1 + 0 = 1 and the step stays. Sample 0 differs by -1: code 8|3 = 11.
  TempDir dir;
  const auto experiment = std::make_unique<Experiment>();
  experiment->waveBuf[0] = 1;
  experiment->waveBuf[1] = 0;
  bool written = false;
  EXPECT_EQ(run_in(dir.path(), *experiment, 2, written), "OK!\r\n");
  EXPECT_TRUE(written);
  EXPECT_EQ(read_file(dir / "wave.txt"), "0x01,0x00,");
  EXPECT_EQ(read_file(dir / "adpcm.txt"), "0x3b,");
  EXPECT_EQ(read_file(dir / "pcm.txt"), "0x01,0x00,");
  EXPECT_EQ(read_file(dir / "pred.txt"), "0x01,0x00,");
  EXPECT_EQ(read_file(dir / "adpcm.m"), "t=0:1:0;\r\ny=[59 ];\r\nplot(t,y,'r');");
  EXPECT_EQ(read_file(dir / "pred.m"), "t=0:1:1;\r\ny=[1 0 ];\r\nplot(t,y,'r');");
  EXPECT_EQ(names_in(dir.path()),
            (std::set<std::string>{"wave.txt", "adpcm.txt", "pcm.txt", "pred.txt", "wav.m",
                                   "adpcm.m", "pcm.m", "pred.m"}));
}

TEST(Experiment, NeverRunsPastItsBuffers) {
  TempDir dir;
  const auto experiment = std::make_unique<Experiment>();
  bool written = false;
  run_in(dir.path(), *experiment, 0xFFFFFFFFu, written);
  EXPECT_TRUE(written);
  // 65535 entries of "0x00," and a line break after every tenth.
  EXPECT_EQ(fs::file_size(dir / "wave.txt"), 65535u * 5 + 6553u * 2);
}

TEST(Experiment, EveryDumpThatCannotBeMadeFailsTheRun) {
  struct Case {
    const char* name;
    const char* message;
  };
  const Case cases[] = {
      {"pred.txt", "创建文件失败!\n"}, {"pred.m", "创建文件m失败!\n"},
      {"wave.txt", "创建文件失败!\n"}, {"adpcm.txt", "创建文件失败!\n"},
      {"pcm.txt", "创建文件失败!\n"},  {"wav.m", "创建文件m失败!\n"},
      {"adpcm.m", "创建文件m失败!\n"}, {"pcm.m", "创建文件m失败!\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    fs::create_directory(dir / c.name);  // a folder where the dump goes
    const auto experiment = std::make_unique<Experiment>();
    bool written = true;
    const std::string console = run_in(dir.path(), *experiment, 2, written);
    EXPECT_FALSE(written);
    EXPECT_NE(console.find(iconv_gbk(crlf(c.message))), std::string::npos) << console;
    // The others are still written.
    EXPECT_EQ(names_in(dir.path()).size(), 8u);
  }
}

}  // namespace
