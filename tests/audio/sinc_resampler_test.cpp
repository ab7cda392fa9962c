// The project's own resampler: the libsoxr one's guarantees (length, no
// delay, any blocks), the band it keeps and the band it removes measured with
// pure tones, and the same sound as the libsoxr build on the sounds
// sound_quality_test.cpp measures (kQualityInputs).
#include "audio/sinc_resampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>
#include <string>

#include "audio/sample_count.h"
#include "tests/audio/audio_test_support.h"
#include "tests/integration/external_tools.h"
#include "tests/support/test_support.h"

namespace {

using namespace audio_testing;
using external_tools::quoted;
using external_tools::shell;
namespace fs = std::filesystem;

struct RatePair {
  std::uint32_t in;
  std::uint32_t out;
};

// Common pairs (an exact table of a row for each place an output falls),
// pairs whose reduced ratio has so many places that the rows are interpolated
// (44101 and 999 share few factors with the other rate), and a long filter:
// each output of 192000 to 999 Hz sums 38,000 inputs.
constexpr RatePair kPairs[] = {
    {44100, 8000},  {22050, 8000}, {48000, 44100}, {44100, 48000}, {8000, 44100}, {96000, 8000},
    {11025, 16000}, {44101, 8000}, {8000, 44101},  {1000, 768000}, {192000, 999},
};

std::vector<float> resample(std::span<const float> input, RatePair rates,
                            std::size_t block = SIZE_MAX) {
  SincResampler resampler(rates.in, rates.out);
  std::vector<float> out;
  const FloatBlockSink sink = [&out](std::span<const float> s) {
    out.insert(out.end(), s.begin(), s.end());
  };
  for (std::size_t at = 0; at < input.size(); at += block) {
    resampler.process(input.subspan(at, std::min(block, input.size() - at)), sink);
  }
  resampler.flush(sink);
  return out;
}

std::string label(RatePair rates) {
  return std::to_string(rates.in) + " Hz to " + std::to_string(rates.out) + " Hz";
}

// Output samples at each end that the filter's silence before and after the
// sound reaches.
std::size_t edge(RatePair rates) {
  const double lower = std::min(rates.in, rates.out);
  // The filter spans about 190 cycles of the lower Nyquist frequency.
  return static_cast<std::size_t>(200.0 / lower * rates.out) + 2;
}

// Long enough for the filter's ends to leave a middle of 50 cycles of the
// lower Nyquist frequency to measure.
double test_seconds(RatePair rates) {
  return std::max(0.1, 250.0 / (std::min(rates.in, rates.out) / 2.0));
}

TEST(AudioSincResampler, GivesTheRoundedCountAndTheSameSamplesInAnyBlocks) {
  std::mt19937 random(11);
  std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
  for (const RatePair rates : kPairs) {
    SCOPED_TRACE(label(rates));
    for (const std::size_t frames :
         {std::size_t{1}, std::size_t{7}, std::size_t{rates.in / 4 + 3}}) {
      std::vector<float> input(frames);
      for (float& x : input) x = noise(random);
      const auto whole = resample(input, rates);
      EXPECT_EQ(whole.size(), resampled_count(frames, rates.in, rates.out)) << frames;
      // Blocks of every size from 1 sample up.
      std::vector<float> pieces;
      SincResampler resampler(rates.in, rates.out);
      const FloatBlockSink sink = [&pieces](std::span<const float> s) {
        pieces.insert(pieces.end(), s.begin(), s.end());
      };
      std::uniform_int_distribution<std::size_t> size(1, 5000);
      for (std::size_t at = 0; at < frames;) {
        const std::size_t n = std::min(size(random), frames - at);
        resampler.process(std::span(input).subspan(at, n), sink);
        at += n;
      }
      resampler.flush(sink);
      EXPECT_EQ(pieces, whole) << frames;
    }
  }
}

// The error of resampling a sine against the same sine computed at the output
// rate, in dB below the sine, away from the ends.
double tone_error_db(RatePair rates, double frequency, double seconds) {
  const auto input = sine(frequency, 0.5, rates.in, seconds);
  const auto output = resample(input, rates);
  const auto expected = sine(frequency, 0.5, rates.out, seconds);
  return snr_db(expected, output, edge(rates), output.size() - edge(rates));
}

// The loudness of what is left of a sine, in dB under its own.
double tone_left_db(RatePair rates, double frequency, double seconds) {
  const auto output = resample(sine(frequency, 0.5, rates.in, seconds), rates);
  const std::span<const float> middle =
      std::span(output).subspan(edge(rates), output.size() - 2 * edge(rates));
  double power = 0;
  for (const float x : middle) power += static_cast<double>(x) * x;
  return 10 * std::log10(power / static_cast<double>(middle.size()) / 0.125);
}

TEST(AudioSincResampler, KeepsThePassbandAndRemovesWhatCannotBeKept) {
  std::printf("%-22s | %s\n", "rates",
              "error at 30% and 91% of the lower Nyquist | left of a tone at 100%, 150%, 190%");
  for (const RatePair rates : kPairs) {
    SCOPED_TRACE(label(rates));
    const double nyquist = std::min(rates.in, rates.out) / 2.0;
    const double seconds = test_seconds(rates);
    const double low = tone_error_db(rates, 0.3 * nyquist, seconds);
    const double high = tone_error_db(rates, 0.91 * nyquist, seconds);
    EXPECT_GT(low, 100.0);
    EXPECT_GT(high, 100.0);
    std::printf("%-22s | %7.1f dB %7.1f dB |", label(rates).c_str(), -low, -high);
    // Above the output's Nyquist frequency, when the input has such tones:
    // they would fold back into the band.
    for (const double at : {1.0, 1.5, 1.9}) {
      const double frequency = at * nyquist;
      if (rates.in <= rates.out || frequency >= rates.in / 2.0) continue;
      const double left = tone_left_db(rates, frequency, seconds);
      EXPECT_LT(left, -110.0) << frequency << " Hz";
      std::printf(" %7.1f dB", left);
    }
    std::printf("\n");
  }
}

TEST(AudioSincResampler, AConstantStaysThatConstant) {
  for (const RatePair rates : kPairs) {
    SCOPED_TRACE(label(rates));
    const auto frames = static_cast<std::size_t>(test_seconds(rates) * rates.in);
    const auto output = resample(std::vector<float>(frames, 0.25f), rates);
    for (std::size_t i = edge(rates); i + edge(rates) < output.size(); ++i) {
      ASSERT_NEAR(output[i], 0.25f, 1e-6f) << i;
    }
  }
}

// ---------------------------------------------------------------- the libsoxr build

const std::string kLibsoxrProbe = PREPARE_SOUND_PROBE;
const std::string kOwnProbe = PREPARE_SOUND_PROBE_PORTABLE;

TEST(AudioSincResamplerQuality, WithinHalfADecibelOfTheLibsoxrBuild) {
  REQUIRE_TOOL("sox", "sox");
  REQUIRE_TOOL("espeak-ng", "espeak-ng");
  testing_support::TempDir dir;
  std::printf("%-10s | %s\n", "input",
              "SNR of the 8-bit output against sox's float reference at 8 kHz");
  std::printf("%-10s | %8s %8s %8s | %8s %8s %8s\n", "", "libsoxr", "own", "diff", "libsoxr", "own",
              "diff");
  std::printf("%-10s | %26s | %26s\n", "", "TPDF dither", "no dither");
  for (const MadeSound& input : kQualityInputs) {
    SCOPED_TRACE(input.name);
    const fs::path in = make_sound(dir.path(), input);
    shell("sox -R " + quoted(in) + " -r 8000 -c 1 -t f32 " + quoted(dir / "ref.raw"));
    const auto reference = read_f32(dir / "ref.raw");
    double snr[2][2];  // [build][dither]
    for (int build = 0; build < 2; ++build) {
      for (int dither = 0; dither < 2; ++dither) {
        const fs::path out = dir / "out.u8";
        shell((build == 0 ? kLibsoxrProbe : kOwnProbe) + " --fade 0 --dither " +
              (dither == 0 ? "tpdf " : "none ") + quoted(in) + " " + quoted(out) + " > /dev/null");
        const auto samples = read_u8(out);
        ASSERT_EQ(samples.size(), reference.size());
        snr[build][dither] = snr_db(reference, levels(samples));
      }
    }
    std::printf("%-10s | %8.2f %8.2f %+8.2f | %8.2f %8.2f %+8.2f\n", input.name, snr[0][0],
                snr[1][0], snr[1][0] - snr[0][0], snr[0][1], snr[1][1], snr[1][1] - snr[0][1]);
    EXPECT_NEAR(snr[1][0], snr[0][0], 0.5);
    EXPECT_NEAR(snr[1][1], snr[0][1], 0.5);
  }
}

TEST(AudioSincResamplerQuality, TheResampledSignalIsLibsoxrsWithinTheEightBitNoise) {
  // Before rounding: ours against sox's float output for the chirp, whose
  // sweep through the transition band is where two filters differ most.
  REQUIRE_TOOL("sox", "sox");
  testing_support::TempDir dir;
  shell("sox -n -r 44100 -c 1 -t f32 " + quoted(dir / "chirp.raw") +
        " synth 3 sine 50-20000 vol 0.5");
  shell("sox -R -r 44100 -c 1 -t f32 " + quoted(dir / "chirp.raw") + " -r 8000 -t f32 " +
        quoted(dir / "ref.raw"));
  const auto reference = read_f32(dir / "ref.raw");
  const auto ours = resample(read_f32(dir / "chirp.raw"), {44100, 8000});
  ASSERT_EQ(ours.size(), reference.size());
  const double snr = snr_db(reference, ours);
  std::printf("chirp 50 Hz to 20 kHz, 44.1 to 8 kHz: ours against sox's, %.1f dB\n", snr);
  // The 8-bit rounding alone leaves 44 dB.
  EXPECT_GT(snr, 60.0);
}

}  // namespace
