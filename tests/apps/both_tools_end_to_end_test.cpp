// Runs that end alike in both tools, as tables of cases run with each tool:
// runs that stop before converting anything, and inputs the tools refuse.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "tests/apps/expected_output.h"
#include "tests/support/folder_contents.h"
#include "tests/support/test_support.h"
#include "tests/support/tools_under_test.h"

namespace {

using namespace testing_support;
using namespace expected;
namespace fs = std::filesystem;

// A case of a table run with one tool is named "<tool>_<case>".
template <class Case>
std::string tool_and_case(const testing::TestParamInfo<std::tuple<Tool, Case>>& info) {
  return std::get<0>(info.param).name + "_" + std::get<1>(info.param).name;
}

// A run that stops before converting: the folder keeps every file as it was
// and gains none, not even a temporary.
struct EarlyEnd {
  std::string name;
  std::string typed;
  Files files;          // in the folder before the run
  std::string folder;   // a folder where an output belongs, or ""
  std::string message;  // what follows the prompt, UTF-8
};

void PrintTo(const EarlyEnd& c, std::ostream* os) { *os << c.name; }

std::vector<EarlyEnd> early_ends() {
  const std::string wav = pcm8_mono("ab");
  return {
      {"no_name", "", {}, "", "\a没有输入文件名\n"},
      {"only_blanks", " \n\t\r\n\v\f", {}, "", "\a没有输入文件名\n"},
      {"missing_input", "nothere\n", {}, "", "没有此文件\n"},
      // When the header file cannot be created, nothing else is: adpcmlab's
      // earlier plot script stays.
      {"header_blocked", "x", {{"x.wav", wav}, {"mx.m", "earlier"}}, "wav_x.h", "建立文件失败\n"},
  };
}

class EndBeforeConvertingEndToEnd : public testing::TestWithParam<std::tuple<Tool, EarlyEnd>> {};

TEST_P(EndBeforeConvertingEndToEnd, LeavesTheFolderAsItWas) {
  const auto& [tool, c] = GetParam();
  TempDir dir;
  for (const auto& [name, bytes] : c.files) write_file(dir / name, bytes);
  if (!c.folder.empty()) fs::create_directory(dir / c.folder);
  const std::set<std::string> names = names_in(dir.path());

  const RunResult run = run_tool(tool, dir, c.typed);
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.out, console_gbk(kPrompt + c.message));
  EXPECT_EQ(files_in(dir.path()), c.files);
  EXPECT_EQ(names_in(dir.path()), names);
}

INSTANTIATE_TEST_SUITE_P(BothTools, EndBeforeConvertingEndToEnd,
                         testing::Combine(testing::ValuesIn(kBothTools),
                                          testing::ValuesIn(early_ends())),
                         tool_and_case<EarlyEnd>);

// An input the tools refuse after reading its headers. The refusal still
// replaces the header file (an empty or open header fails a firmware build
// loudly), and adpcmlab still runs its experiment, on zero samples.
struct Refusal {
  std::string name;
  std::string wav;
  std::string report;     // what follows the prompt, UTF-8
  std::string header;     // wav_v.h, UTF-8 with LF line ends
  int experimentSamples;  // the zero samples adpcmlab's experiment runs on
};

void PrintTo(const Refusal& c, std::ostream* os) { *os << c.name; }

std::vector<Refusal> refusals() {
  const std::string stereoReport = report_utf8(40, 8000, 8, 2);
  const std::string notWav = "不是WAV格式文件\n\a不是WAV文件";
  return {
      // Its samples are never read: the experiment gets as many zeros.
      {"stereo", riff({chunk("fmt ", fmt_payload(1, 2, 8000, 8)), chunk("data", "abcd")}),
       stereoReport + stereoReport + data_utf8(4) + "\a立体声!!",
       comment_opening_utf8(8000) + "** 立体声\n", 4},
      {"not_wav", riff({chunk("avih", "12345678")}, "AVI "), notWav, "", 0},
      {"not_wav_form_only", std::string("RIFF\x04\0\0\0AVI ", 12), notWav, "", 0},
  };
}

class RefusedInputEndToEnd : public testing::TestWithParam<std::tuple<Tool, Refusal>> {};

TEST_P(RefusedInputEndToEnd, SaysWhyAndWritesTheClosingFiles) {
  const auto& [tool, c] = GetParam();
  const bool lab = tool == kAdpcmlab;
  TempDir dir;
  write_file(dir / "v.wav", c.wav);
  const RunResult run = run_tool(tool, dir, "v");
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.out, console_gbk(kPrompt + c.report + (lab ? kExperimentDone : "")));
  Files expectedFiles = lab ? zero_dumps(c.experimentSamples) : Files{};
  expectedFiles["wav_v.h"] = iconv_gbk(crlf(c.header));
  if (lab) expectedFiles["mv.m"] = "";
  EXPECT_EQ(files_in(dir.path(), "v.wav"), expectedFiles);
}

INSTANTIATE_TEST_SUITE_P(BothTools, RefusedInputEndToEnd,
                         testing::Combine(testing::ValuesIn(kBothTools),
                                          testing::ValuesIn(refusals())),
                         tool_and_case<Refusal>);

}  // namespace
