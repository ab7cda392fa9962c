// Runs the built adpcmlab in a fresh folder with piped standard input and
// compares its console bytes, exit status and all ten output files.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "tests/apps/expected_output.h"
#include "tests/support/folder_contents.h"
#include "tests/support/test_support.h"
#include "tests/support/tools_under_test.h"

namespace {

using namespace testing_support;
using namespace expected;
namespace fs = std::filesystem;

TEST(AdpcmlabEndToEnd, OddAndEvenRunsOfRisingSamples) {
  for (const std::size_t samples : {11u, 10u}) {
    SCOPED_TRACE(std::to_string(samples) + " samples");
    TempDir dir;
    write_file(dir / "r.wav", pcm8_mono(kRising.substr(0, samples)));
    const RunResult run = run_tool(kAdpcmlab, dir, "r\n");
    EXPECT_EQ(run.exitStatus, 0);
    const auto riffSize = static_cast<std::uint32_t>(36 + samples + samples % 2);
    EXPECT_EQ(run.out,
              console_gbk(kPrompt + report_utf8(riffSize) + report_utf8(riffSize) +
                          data_utf8(static_cast<std::int64_t>(samples)) + kExperimentDone));
    EXPECT_EQ(files_in(dir.path(), "r.wav"), rising_lab_files("r", samples));
  }
}

TEST(AdpcmlabEndToEnd, NoSamples) {
  TempDir dir;
  write_file(dir / "z.wav", pcm8_mono(""));
  const RunResult run = run_tool(kAdpcmlab, dir, "z");
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(files_in(dir.path(), "z.wav"), empty_lab_files("z"));
}

TEST(AdpcmlabEndToEnd, InputsOverTheBuffersAreCutForTheExperimentOnly) {
  TempDir dir;
  std::string samples(70000, '\0');
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<char>(i % 251);
  write_file(dir / "big.wav", pcm8_mono(samples));
  const RunResult run = run_tool(kAdpcmlab, dir, "big");
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_TRUE(run.out.ends_with(console_gbk(
      data_utf8(70000) + "\a采样数据超过65535字节,实验只取前65535字节\n" + kExperimentDone)));

  const Files files = files_in(dir.path(), "big.wav");
  const std::string& header = files.at("wav_big.h");
  EXPECT_NE(header.find("#define size_wav_big   70000\r\n"), std::string::npos);
  // All 70000 samples reach the header file and the sample plot: 7000 lines
  // of ten, the last entry (69999 % 251 = 221) without a comma.
  EXPECT_TRUE(header.ends_with(",0xdd\r\n\t\r\n};\r\n"));
  const std::string array = header.substr(header.find("[]={"));
  EXPECT_EQ(std::count(array.begin(), array.end(), ','), 69999);
  EXPECT_TRUE(files.at("mbig.m").starts_with("t=0:1:69999;\r\ny=[ 0 1 2 "));
  EXPECT_TRUE(files.at("mbig.m").ends_with(" 219 220 221];\r\nplot(t,y,'r');"));
  // The experiment takes the first 65535: the last line holds the five
  // entries 65530..65534, that is 19..23 modulo 251.
  const auto entries = [](const std::string& list) {
    return std::count(list.begin(), list.end(), ',');
  };
  EXPECT_EQ(entries(files.at("wave.txt")), 65535);
  EXPECT_TRUE(files.at("wave.txt").ends_with("\r\n0x13,0x14,0x15,0x16,0x17,"));
  EXPECT_EQ(entries(files.at("pcm.txt")), 65535);
  EXPECT_EQ(entries(files.at("pred.txt")), 65535);
  EXPECT_EQ(entries(files.at("adpcm.txt")), 32767);
  EXPECT_TRUE(files.at("wav.m").starts_with("t=0:1:65534;\r\ny=[0 1 2 "));
  EXPECT_TRUE(files.at("adpcm.m").starts_with("t=0:1:32766;\r\n"));
}

TEST(AdpcmlabEndToEnd, InputsThatFillTheBuffersExactlyAreNotCut) {
  // 65535 samples fit the buffers whole: no cut is announced; one more is.
  struct Case {
    std::size_t samples;
    bool cut;
  };
  for (const Case& c : {Case{65535, false}, Case{65536, true}}) {
    SCOPED_TRACE(std::to_string(c.samples) + " samples");
    TempDir dir;
    write_file(dir / "b.wav", pcm8_mono(std::string(c.samples, '\x42')));
    const RunResult run = run_tool(kAdpcmlab, dir, "b");
    EXPECT_EQ(run.exitStatus, 0);
    const std::string cutNote = c.cut ? "\a采样数据超过65535字节,实验只取前65535字节\n" : "";
    EXPECT_TRUE(run.out.ends_with(
        console_gbk(data_utf8(static_cast<std::int64_t>(c.samples)) + cutNote + kExperimentDone)))
        << run.out;
  }
}

TEST(AdpcmlabEndToEnd, PlotScriptThatCannotBeCreatedEndsTheRun) {
  TempDir dir;
  write_file(dir / "p.wav", pcm8_mono("ab"));
  fs::create_directory(dir / "mp.m");
  const RunResult run = run_tool(kAdpcmlab, dir, "p");
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.out, console_gbk(kPrompt + "建立文件失败\n"));
  // The plot script is created only once the header file could be: a
  // failure leaves neither behind, and no dump follows.
  EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"mp.m", "p.wav"}));
}

TEST(AdpcmlabEndToEnd, DumpThatCannotBeCreatedIsSkipped) {
  TempDir dir;
  write_file(dir / "r.wav", pcm8_mono(kRising));
  fs::create_directory(dir / "pcm.txt");
  fs::create_directory(dir / "adpcm.m");
  const RunResult run = run_tool(kAdpcmlab, dir, "r");
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_TRUE(run.out.ends_with(console_gbk("OK!\n创建文件失败!\n创建文件m失败!\n")));
  const Files files = files_in(dir.path(), "r.wav");
  EXPECT_EQ(files.at("pcm.m"), plot_script("10", "0 3 9 19 39 70 90 99 101 103 105 "));
}

}  // namespace
