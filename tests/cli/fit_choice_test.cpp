// The choice of --fit: the best-sounding candidate among those that fit, the
// rates worth trying, and the table people read.
#include "cli/fit_choice.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

// A plain array: nothing to allocate before main.
const FitCandidate kCandidates[] = {
    {4000, SampleCodec::Raw, 4000, 14.0},   {4000, SampleCodec::Adpcm, 2000, 12.0},
    {8000, SampleCodec::Raw, 8000, 22.0},   {8000, SampleCodec::Adpcm, 4000, 18.0},
    {16000, SampleCodec::Raw, 16000, 30.0}, {16000, SampleCodec::Adpcm, 8000, 18.0},
};

TEST(FitChoice, TheBestSnrAmongThoseThatFit) {
  struct Case {
    std::uint64_t size;
    std::optional<std::size_t> chosen;
  };
  const Case cases[] = {
      {1999, std::nullopt},  // nothing fits
      {2000, 1},             // one byte short of anything else: the smallest
      {3999, 1},
      {4000, 3},  // ADPCM at 8000 Hz beats raw at 4000 Hz, same size
      {7999, 3},
      {8000, 2},  // exactly the size fits
      {16000, 4},
      {std::numeric_limits<std::uint64_t>::max(), 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    EXPECT_EQ(choose_fit(kCandidates, c.size), c.chosen);
  }
}

TEST(FitChoice, ATieGoesToTheSmallerArray) {
  // 8000 Hz ADPCM and 16000 Hz ADPCM sound the same here; the smaller wins,
  // whichever comes first.
  EXPECT_EQ(choose_fit(std::span<const FitCandidate>(kCandidates).subspan(3), 8000), 0u);
  const std::vector<FitCandidate> reversed = {kCandidates[5], kCandidates[3]};
  EXPECT_EQ(choose_fit(reversed, 8000), 1u);
}

TEST(FitChoice, NoRateAboveTheInputsUnlessItIsSlowerThanAll) {
  EXPECT_EQ(fit_rates(48000),
            (std::vector<std::uint32_t>{4000, 5000, 6000, 8000, 11025, 12000, 16000}));
  EXPECT_EQ(fit_rates(11025), (std::vector<std::uint32_t>{4000, 5000, 6000, 8000, 11025}));
  EXPECT_EQ(fit_rates(7999), (std::vector<std::uint32_t>{4000, 5000, 6000}));
  EXPECT_EQ(fit_rates(3000), (std::vector<std::uint32_t>{4000}));
}

TEST(FitChoice, TheSmallestCandidateIsNamedWhenNothingFits) {
  EXPECT_EQ(smallest_candidate(kCandidates), 1u);
}

TEST(FitChoice, TheTableHasALineACandidateAndMarksTheChosen) {
  std::vector<FitCandidate> candidates(std::begin(kCandidates), std::end(kCandidates));
  candidates[4].snrDb.reset();  // too large to be measured
  const std::string table = fit_table(candidates, 8000, 2);
  EXPECT_EQ(table,
            "  rate  codec       bytes   SNR dB  fits\r\n"
            "  4000  raw          4000    14.00  yes\r\n"
            "  4000  adpcm        2000    12.00  yes\r\n"
            "  8000  raw          8000    22.00  yes  <- chosen\r\n"
            "  8000  adpcm        4000    18.00  yes\r\n"
            " 16000  raw         16000        -  no\r\n"
            " 16000  adpcm        8000    18.00  yes\r\n");
}

}  // namespace
