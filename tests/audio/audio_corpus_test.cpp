// Replays the fuzz seeds (the conversion's and the audio front end's) and any
// input that once broke the front end through the harness the fuzzer drives.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "fuzz/audio_harness.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;

TEST(AudioFuzzCorpus, EveryInputRunsThroughTheFrontEnd) {
  std::size_t inputs = 0;
  std::stringstream dirs(AUDIO_CORPUS_DIRS);
  for (std::string dir; std::getline(dirs, dir, ':');) {
    for (const auto& entry : fs::directory_iterator(dir)) {
      if (!entry.is_regular_file() || entry.path().filename() == ".gitkeep") continue;
      SCOPED_TRACE(entry.path().string());
      const std::string bytes = testing_support::read_file(entry.path());
      run_audio_harness(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
      ++inputs;
    }
  }
  EXPECT_GE(inputs, 30u);
}

}  // namespace
