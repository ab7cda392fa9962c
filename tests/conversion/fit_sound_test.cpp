// What --fit measures, in-process: each candidate is compared with the input
// as the candidate's own gain leaves it (--gain, or the gain --normalize
// found), so the SNR is that of the 8-bit rounding at the level played. A
// candidate scored against the input at another gain would score near 0 dB
// or below.
#include "conversion/fit_sound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <string>
#include <variant>
#include <vector>

#include "tests/support/test_support.h"

namespace {

using namespace testing_support;

// One second of a 441 Hz sine of `amplitude` as a 32-bit float WAV at 8 kHz.
std::string float_sine_wav(double amplitude) {
  std::string data;
  for (int i = 0; i < 8000; ++i) {
    const auto x =
        static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * 441 * i / 8000.0));
    char bytes[4];
    std::memcpy(bytes, &x, 4);
    data.append(bytes, 4);
  }
  return riff({chunk("fmt ", fmt_payload(3, 1, 8000, 32)), chunk("data", data)});
}

TEST(FitSound, CandidatesAreScoredAtTheGainTheyWereMadeWith) {
  struct Case {
    const char* what;
    double amplitude;  // of the input
    double gainDb;
    bool normalize;
    double played;  // the amplitude played, full scale 1.0
  };
  const Case cases[] = {
      {"no gain", 0.5, 0, false, 0.5},
      {"--gain -20", 0.5, -20, false, 0.05},
      {"--gain 12", 0.05, 12, false, 0.05 * std::pow(10.0, 12 / 20.0)},
      // Normalizing with dither puts the peak at 126.5 steps of 128.
      {"--normalize", 0.05, 0, true, 126.5 / 128},
  };
  const std::uint32_t rates[] = {8000};
  const SampleCodec codecs[] = {SampleCodec::Raw};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    write_file(dir / "sine.wav", float_sine_wav(c.amplitude));
    auto decoded = decode_sound((dir / "sine.wav").string());
    ASSERT_TRUE(std::holds_alternative<DecodedSound>(decoded));
    SoundOptions options;
    options.gainDb = c.gainDb;
    options.normalize = c.normalize;
    options.fadeMs = 0;
    const auto measured =
        measure_fit_candidates(std::get<DecodedSound>(decoded), options, rates, codecs, 1 << 20);
    ASSERT_TRUE(std::holds_alternative<std::vector<FitCandidate>>(measured));
    const auto& candidates = std::get<std::vector<FitCandidate>>(measured);
    ASSERT_EQ(candidates.size(), 1u);
    ASSERT_TRUE(candidates[0].snrDb);
    // A sine of A × 128 steps against TPDF-dithered rounding, whose error is
    // 1/4 step² whatever the signal: 10 log10((128 A)² / 2 / 0.25).
    const double steps = 128 * c.played;
    const double expected = 10 * std::log10(steps * steps / 2 / 0.25);
    EXPECT_NEAR(*candidates[0].snrDb, expected, 1.0);
  }
}

// The early answer: only when the announced length makes every candidate
// larger than the size. 8000 frames at 8000 Hz are 4000 bytes of ADPCM.
TEST(FitSound, TheAnnouncedLengthAnswersOnlyWhenNothingCanFit) {
  struct Case {
    std::int64_t statedFrames;
    std::uint64_t size;
    bool answered;
  };
  const Case cases[] = {
      {8000, 3999, true},
      {8000, 4000, false},  // fits exactly
      {-1, 10, false},      // no length announced
  };
  const std::uint32_t rates[] = {8000};
  const SampleCodec codecs[] = {SampleCodec::Adpcm};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.statedFrames) + " frames in " + std::to_string(c.size));
    InputFormat format;
    format.rate = 8000;
    format.statedFrames = c.statedFrames;
    const auto answer = none_fits_as_announced(format, rates, codecs, c.size);
    ASSERT_EQ(answer.has_value(), c.answered);
    if (answer) {
      ASSERT_EQ(answer->size(), 1u);
      EXPECT_EQ((*answer)[0].bytes, 4000u);
      EXPECT_FALSE((*answer)[0].snrDb);
    }
  }
}

}  // namespace
