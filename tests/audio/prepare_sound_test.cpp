// The front end on sounds built in memory, checked against what the rules
// say: lengths, the mix, fades, dither, gain, 8-bit input kept as it is, and
// libsndfile's reasons for refusing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <numeric>
#include <ostream>
#include <random>

#include "audio/edge_fade.h"
#include "audio/quantizer.h"
#include "tests/audio/audio_test_support.h"
#include "tests/support/test_support.h"

namespace {

using namespace audio_testing;

SoundOptions plain(std::uint32_t rate = 8000) {
  SoundOptions options;
  options.rate = rate;
  options.fadeMs = 0;
  options.dither = Dither::None;
  return options;
}

std::vector<std::int16_t> to_pcm16(std::span<const float> samples) {
  std::vector<std::int16_t> out(samples.size());
  std::transform(samples.begin(), samples.end(), out.begin(),
                 [](float x) { return static_cast<std::int16_t>(std::lround(x * 32767)); });
  return out;
}

// ---------------------------------------------------------------- lengths

struct LengthCase {
  std::uint32_t inRate;
  std::uint32_t outRate;
  std::uint64_t frames;
};

void PrintTo(const LengthCase& c, std::ostream* out) {
  *out << c.frames << " frames, " << c.inRate << " Hz to " << c.outRate << " Hz";
}

class AudioLength : public testing::TestWithParam<LengthCase> {};

TEST_P(AudioLength, SampleCountIsFramesTimesRateRatioAndTheSignalIsInPlace) {
  const LengthCase c = GetParam();
  const double seconds = static_cast<double>(c.frames) / c.inRate;
  const auto source = sine(440, 0.5, c.inRate, seconds);
  ASSERT_EQ(source.size(), c.frames);
  const Prepared out = prepare_bytes(pcm16_wav(c.inRate, 1, to_pcm16(source)), plain(c.outRate));

  const double exact = static_cast<double>(c.frames) * c.outRate / c.inRate;
  EXPECT_LE(std::fabs(static_cast<double>(out.facts.sampleCount) - exact), 0.5) << exact;
  EXPECT_EQ(out.samples.size(), out.facts.sampleCount);
  EXPECT_EQ(out.facts.inputFrames, c.frames);
  EXPECT_EQ(out.facts.inputRate, c.inRate);
  EXPECT_EQ(out.facts.rate, c.outRate);
  EXPECT_EQ(out.facts.formatName, "WAV 16-bit");
  // The same sine at the output rate, sample for sample: no delay, no loss
  // beyond 8-bit rounding (43.9 dB for this level). The filter's run-in at
  // each end is left out.
  if (out.samples.size() > 400) {
    const auto expected = sine(440, 0.5, c.outRate, exact / c.outRate);
    EXPECT_GT(snr_db(expected, levels(out.samples), 64, out.samples.size() - 64), 40.0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rates, AudioLength,
    testing::Values(LengthCase{8000, 8000, 8000}, LengthCase{22050, 8000, 22050 * 2 + 7},
                    LengthCase{44100, 8000, 44100}, LengthCase{48000, 16000, 48001},
                    LengthCase{11025, 8000, 11025 + 3}, LengthCase{96000, 8000, 96000 + 47},
                    LengthCase{8000, 22050, 7999}, LengthCase{16000, 11025, 16000 + 1},
                    LengthCase{44100, 44100, 1000}, LengthCase{16000, 8000, 3},
                    LengthCase{8000, 44100, 1}),
    [](const testing::TestParamInfo<LengthCase>& info) {
      const LengthCase& c = info.param;
      return std::to_string(c.frames) + "_frames_" + std::to_string(c.inRate) + "_to_" +
             std::to_string(c.outRate);
    });

TEST(AudioMix, ChannelsBecomeTheirMean) {
  constexpr std::uint32_t kRate = 44100;
  const auto a = sine(300, 0.6, kRate, 1);
  const auto b = sine(1250, 0.3, kRate, 1);
  std::vector<float> frames;
  for (std::size_t i = 0; i < a.size(); ++i) frames.insert(frames.end(), {a[i], b[i], 0.0f});
  const Prepared out = prepare_bytes(float_wav(kRate, 3, frames), plain());
  EXPECT_EQ(out.facts.inputChannels, 3);
  EXPECT_EQ(out.facts.formatName, "WAV 32-bit float");
  const auto mixedA = sine(300, 0.2, 8000, 1);
  const auto mixedB = sine(1250, 0.1, 8000, 1);
  std::vector<float> expected(mixedA.size());
  for (std::size_t i = 0; i < expected.size(); ++i) expected[i] = mixedA[i] + mixedB[i];
  EXPECT_GT(snr_db(expected, levels(out.samples), 64, expected.size() - 64), 33.0);
}

// ---------------------------------------------------------------- fades

// A slow swell (5 Hz) that sits at full scale where it starts and ends: the
// worst case for a click, since playback steps from the resting level to the
// top at once, and its own steps are small (half a step at most), so what is
// measured at the ends is the fade.
std::string tone_at_full_scale() {
  return float_wav(8000, 1, sine(5, 0.99, 8000, 1, std::numbers::pi / 2));
}

TEST(AudioFade, DefaultStartsAndEndsAtRestWithSmallSteps) {
  const Prepared out = prepare_bytes(tone_at_full_scale());
  const std::size_t n = out.samples.size();
  EXPECT_EQ(out.samples.front(), 128);
  EXPECT_EQ(out.samples.back(), 128);
  // 5 ms: the fade's steepest step is 128 × 0.99 × π/80 = 5 steps, plus the
  // dither's 2 and the rounding's 1.
  const std::size_t fade = 40;
  EXPECT_LE(largest_step(out.samples, 0, fade), 8);
  EXPECT_LE(largest_step(out.samples, n - fade, n), 8);
}

TEST(AudioFade, ZeroStartsAtOnceAndTouchesOnlyTheEnds) {
  const Prepared off = prepare_bytes(tone_at_full_scale(), plain());
  // 128 + 128 × 0.99 = 254.7, at both ends.
  EXPECT_EQ(off.samples.front(), 255);
  EXPECT_EQ(off.samples.back(), 255);

  SoundOptions faded = plain();
  faded.fadeMs = 10;
  const Prepared on = prepare_bytes(tone_at_full_scale(), faded);
  const std::size_t n = on.samples.size(), fade = 80;
  ASSERT_EQ(n, off.samples.size());
  EXPECT_TRUE(
      std::equal(on.samples.begin() + fade, on.samples.end() - fade, off.samples.begin() + fade));
  EXPECT_EQ(on.samples.front(), 128);
  EXPECT_EQ(on.samples.back(), 128);
  EXPECT_NE(on.samples[fade / 2], off.samples[fade / 2]);
}

TEST(AudioFade, EndStepShrinksWithTheFadeLength) {
  std::printf("fade ms | first | last | largest step in the first/last 20 ms\n");
  int before = 256;
  for (const double ms : {0.0, 1.0, 2.0, 5.0, 10.0, 20.0}) {
    SoundOptions options = plain();
    options.fadeMs = ms;
    const Prepared out = prepare_bytes(tone_at_full_scale(), options);
    const std::size_t n = out.samples.size(), edge = 160;
    const int step =
        std::max(largest_step(out.samples, 0, edge), largest_step(out.samples, n - edge, n));
    std::printf("%7g | %5d | %4d | %d\n", ms, out.samples.front(), out.samples.back(), step);
    // Without a fade the ends stand at 128 + 128 × 0.99 (255); with any fade
    // their gain is exactly 0, so they rest at 128.
    const int end = ms == 0 ? 255 : 128;
    EXPECT_EQ(out.samples.front(), end);
    EXPECT_EQ(out.samples.back(), end);
    EXPECT_LE(step, before);
    before = step;
    if (ms == kDefaultFadeMs) {
      EXPECT_LE(step, 6);
    }
  }
}

TEST(AudioFade, GainIsZeroAtBothEndsAndTheSameFromEither) {
  struct Case {
    double ms;
    std::uint32_t rate;
    std::uint64_t total;
    std::uint64_t length;  // round(ms × rate / 1000), at most half the sound
  };
  const Case cases[] = {{5, 8000, 8000, 40},
                        {1, 8000, 9, 4},
                        {10000, 8000, 101, 50},
                        {5, 8000, 80, 40},
                        {2.5, 44100, 1000, 110}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.ms) + " ms over " + std::to_string(c.total));
    const EdgeFade fade = make_edge_fade(c.ms, c.rate, c.total);
    EXPECT_EQ(fade.length, c.length);
    EXPECT_EQ(edge_fade_gain(fade, 0), 0.0);
    EXPECT_EQ(edge_fade_gain(fade, c.total - 1), 0.0);
    for (std::uint64_t i = 0; i < c.total; ++i) {
      EXPECT_EQ(edge_fade_gain(fade, i), edge_fade_gain(fade, c.total - 1 - i)) << i;
    }
    EXPECT_LT(edge_fade_gain(fade, c.length - 1), 1.0);
    if (2 * c.length < c.total) {  // else the two fades meet in the middle
      EXPECT_EQ(edge_fade_gain(fade, c.length), 1.0);
    }
  }
}

TEST(AudioFade, LongerThanHalfTheSoundFadesEachHalf) {
  SoundOptions options = plain();
  options.fadeMs = 10000;
  const Prepared out = prepare_bytes(float_wav(8000, 1, std::vector<float>(101, 0.5f)), options);
  ASSERT_EQ(out.samples.size(), 101u);
  EXPECT_EQ(out.samples.front(), 128);
  EXPECT_EQ(out.samples.back(), 128);
  EXPECT_EQ(*std::max_element(out.samples.begin(), out.samples.end()), out.samples[50]);
  EXPECT_GE(out.samples[50], 190);
}

TEST(AudioFade, TheShortestSoundsStartAndEndAtRest) {
  // The first and last samples get no gain whatever the length: a sound of
  // one sample is all edge, and plays as the resting level, not as a click.
  struct Case {
    std::size_t length;
    std::vector<std::uint8_t> samples;
  };
  const Case cases[] = {{1, {128}}, {2, {128, 128}}, {3, {128, 255, 128}}};
  SoundOptions options = plain();
  options.fadeMs = kDefaultFadeMs;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    const Prepared out =
        prepare_bytes(float_wav(8000, 1, std::vector<float>(c.length, 0.99f)), options);
    EXPECT_EQ(out.samples, c.samples);
  }
}

// ---------------------------------------------------------------- dither

struct DitherMeasure {
  double noisePower;     // of the rounding error, in steps²
  double correlation;    // of the error with the signal
  double worstHarmonic;  // error power at harmonics 2..9 over the mean error power
};

// A quiet 441 Hz sine of `steps` 8-bit steps, rounded with and without dither.
DitherMeasure measure_rounding(double steps, Dither dither) {
  constexpr std::uint32_t kRate = 8000;
  const auto x = sine(441, steps / 128, kRate, 1);
  SoundOptions options = plain();
  options.dither = dither;
  const Prepared out = prepare_bytes(float_wav(kRate, 1, x), options);
  std::vector<double> error(x.size());
  double power = 0, cross = 0, signal = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    const double wanted = 128.0 * x[i];
    error[i] = out.samples[i] - 128.0 - wanted;
    power += error[i] * error[i];
    cross += error[i] * wanted;
    signal += wanted * wanted;
  }
  DitherMeasure m{power / x.size(), cross / std::sqrt(power * signal), 0};
  for (int h = 2; h <= 9; ++h) {
    m.worstHarmonic = std::max(m.worstHarmonic, tone_power(error, 441.0 * h, kRate) / m.noisePower);
  }
  return m;
}

TEST(AudioDither, TpdfMakesTheErrorNoiseIndependentOfTheSignal) {
  for (const double steps : {0.4, 3.0}) {
    SCOPED_TRACE(steps);
    const DitherMeasure tpdf = measure_rounding(steps, Dither::Tpdf);
    const DitherMeasure none = measure_rounding(steps, Dither::None);
    std::printf(
        "sine of %.1f steps: TPDF error %.3f steps², correlation %+.3f, worst harmonic "
        "%+.1f dB over the floor; no dither: %.3f steps², %+.3f, %+.1f dB\n",
        steps, tpdf.noisePower, tpdf.correlation, 10 * std::log10(tpdf.worstHarmonic),
        none.noisePower, none.correlation, 10 * std::log10(none.worstHarmonic));
    // Rounding (1/12) plus triangular dither (1/6): 1/4 step², whatever the signal.
    EXPECT_NEAR(tpdf.noisePower, 0.25, 0.025);
    EXPECT_LT(std::fabs(tpdf.correlation), 0.05);
    EXPECT_LT(tpdf.worstHarmonic, 10.0);  // within the spread of a flat floor
  }
  // Without dither the error follows the signal: the quieter sine vanishes
  // (the error is the signal itself), the louder one gets harmonics.
  EXPECT_LT(measure_rounding(0.4, Dither::None).correlation, -0.99);
  EXPECT_GT(measure_rounding(3.0, Dither::None).worstHarmonic, 100.0);
}

TEST(AudioDither, RunsGiveTheSameBytes) {
  const std::string wav = float_wav(8000, 1, sine(441, 0.01, 8000, 0.5));
  EXPECT_EQ(prepare_bytes(wav).samples, prepare_bytes(wav).samples);
}

TEST(AudioQuantizer, SilenceStaysAtRestAndShortPausesAreDithered) {
  std::vector<double> input(10, 0.0);  // leading silence
  for (int pause = 0; pause < 50; ++pause) {
    input.insert(input.end(), 20, 0.3);
    input.insert(input.end(), 5, 0.0);  // a pause inside the sound
  }
  input.insert(input.end(), 100, 0.0);  // a silence
  input.insert(input.end(), 20, 0.3);
  input.insert(input.end(), 7, 0.0);  // trailing silence
  Quantizer quantizer(true);
  std::vector<std::uint8_t> out;
  quantizer.add(std::span(input).first(500), out);
  quantizer.add(std::span(input).subspan(500), out);
  quantizer.finish(out);
  ASSERT_EQ(out.size(), input.size());

  const auto all_rest = [&out](std::size_t first, std::size_t count) {
    return std::all_of(out.begin() + first, out.begin() + first + count,
                       [](std::uint8_t u) { return u == 128; });
  };
  EXPECT_TRUE(all_rest(0, 10));
  EXPECT_TRUE(all_rest(10 + 50 * 25, 100));
  EXPECT_TRUE(all_rest(input.size() - 7, 7));
  std::size_t ditheredPauseSamples = 0;
  for (int pause = 0; pause < 50; ++pause) {
    for (std::size_t i = 0; i < 5; ++i)
      ditheredPauseSamples += out[10 + pause * 25 + 20 + i] != 128;
  }
  EXPECT_GT(ditheredPauseSamples, 25u);  // a quarter of them, on average
}

TEST(AudioQuantizer, SixteenBitSamplesRoundToTheNearestStepAndClipAtTheRails) {
  // 128 + 128 × x rounded, x = sample / 32768; a level that rounds past 255
  // (or below 0) is held at the rail and counted.
  struct Case {
    std::int16_t sample;
    std::uint8_t byte;
    bool clipped;
  };
  const Case cases[] = {
      {32767, 255, true},   // 255.996
      {32640, 255, true},   // 255.5 exactly: rounds to 256, the top byte
      {32639, 255, false},  // 255.496
      {32512, 255, false},  // 255 exactly
      {256, 129, false},    // 129
      {-128, 128, false},   // 127.5 rounds up
      {-32704, 0, false},   // 0.25
      {-32768, 0, false},   // 0 exactly
  };
  std::vector<std::int16_t> samples;
  for (const Case& c : cases) samples.push_back(c.sample);
  const Prepared out = prepare_bytes(pcm16_wav(8000, 1, samples), plain());
  ASSERT_EQ(out.samples.size(), std::size(cases));
  std::uint64_t clipped = 0;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].sample);
    EXPECT_EQ(out.samples[i], cases[i].byte);
    clipped += cases[i].clipped ? 1 : 0;
  }
  EXPECT_EQ(out.facts.clipped, clipped);
}

// ---------------------------------------------------------------- gain

TEST(AudioGain, GainScalesAndReportsThePeak) {
  SoundOptions options = plain();
  options.gainDb = 20 * std::log10(2.0);
  const Prepared out = prepare_bytes(float_wav(8000, 1, sine(441, 0.25, 8000, 1)), options);
  EXPECT_NEAR(out.facts.gainDb, 6.0206, 1e-4);
  EXPECT_NEAR(out.facts.peak, 0.5, 1e-3);
  EXPECT_EQ(out.facts.clipped, 0u);
  EXPECT_GT(snr_db(sine(441, 0.5, 8000, 1), levels(out.samples)), 40.0);
}

TEST(AudioGain, NormalizeBringsThePeakToFullScaleWithoutClipping) {
  for (const Dither dither : {Dither::Tpdf, Dither::None}) {
    SoundOptions options = plain();
    options.normalize = true;
    options.dither = dither;
    const Prepared out = prepare_bytes(float_wav(8000, 1, sine(441, 0.25, 8000, 1)), options);
    // As far as the dither may still push a sample without clipping.
    const double top = dither == Dither::Tpdf ? 126.5 / 128 : 127.0 / 128;
    EXPECT_NEAR(out.facts.peak, top, 1e-6);
    EXPECT_NEAR(out.facts.gainDb, 20 * std::log10(top / 0.25), 1e-3);
    EXPECT_EQ(out.facts.clipped, 0u);
    if (dither == Dither::None) {
      EXPECT_EQ(*std::max_element(out.samples.begin(), out.samples.end()), 255);
    }
  }
}

TEST(AudioGain, ClippedSamplesAreCountedAndHeldAtTheRails) {
  SoundOptions options = plain();
  options.gainDb = 12;
  const auto x = sine(441, 0.5, 8000, 1);
  const Prepared out = prepare_bytes(float_wav(8000, 1, x), options);
  const double gain = std::pow(10.0, 12 / 20.0);
  std::uint64_t beyond = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    const double level = 128 + 128 * gain * x[i];
    if (level >= 255.5 || level < -0.5) {
      ++beyond;
      EXPECT_TRUE(out.samples[i] == 0 || out.samples[i] == 255) << i;
    }
  }
  EXPECT_GT(beyond, 1000u);
  EXPECT_EQ(out.facts.clipped, beyond);
  EXPECT_NEAR(out.facts.peak, 0.5 * gain, 1e-3);
}

TEST(AudioGain, NormalizingSilenceLeavesIt) {
  SoundOptions options;
  options.normalize = true;
  const Prepared out = prepare_bytes(float_wav(8000, 1, std::vector<float>(800, 0.0f)), options);
  EXPECT_EQ(out.facts.gainDb, 0);
  EXPECT_EQ(out.facts.peak, 0);
  EXPECT_TRUE(std::all_of(out.samples.begin(), out.samples.end(), [](auto u) { return u == 128; }));
}

TEST(AudioGain, NormalizingMakesASoundAtMostFortyDbLouder) {
  // The loudest sample 1 LSB of 16 bits: normalizing would need about +90 dB
  // and make the dither noise of a silent recording full scale.
  std::vector<std::int16_t> noise(8000);
  for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<std::int16_t>(i % 3) - 1;
  // A sample far over full scale in a float file: made as much softer as
  // needed (mixed samples are held at 10^6, 120 dB over full scale).
  std::vector<float> spike = sine(441, 0.5, 8000, 1);
  spike[100] = 1e30f;
  struct Case {
    const char* name;
    std::string wav;
    double peak;  // of the input, full scale 1.0
  };
  const Case cases[] = {
      {"1 LSB of noise", pcm16_wav(8000, 1, noise), 1.0 / 32768},
      {"a quarter of full scale", float_wav(8000, 1, sine(441, 0.25, 8000, 1)), 0.25},
      {"a sample at 1e30", float_wav(8000, 1, spike), 1e6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SoundOptions options = plain();
    options.normalize = true;
    const Prepared out = prepare_bytes(c.wav, options);
    const double wanted = 20 * std::log10(127.0 / 128 / c.peak);
    EXPECT_TRUE(out.facts.normalized);
    EXPECT_NEAR(out.facts.normalizeWantedDb, wanted, 1e-3);
    EXPECT_NEAR(out.facts.gainDb, std::min(wanted, 40.0), 1e-3);
    EXPECT_NEAR(out.facts.peak / (c.peak * std::pow(10, out.facts.gainDb / 20)), 1, 1e-4);
  }
}

TEST(AudioGain, NotANumberInAFloatFileCountsAsSilence) {
  std::vector<float> samples = sine(441, 0.5, 8000, 0.1);
  samples[100] = std::nanf("");
  samples[200] = INFINITY;
  samples[300] = -INFINITY;
  samples[400] = 1e30f;
  SoundOptions options;
  options.normalize = true;
  const Prepared out = prepare_bytes(float_wav(8000, 1, samples), options);
  EXPECT_EQ(out.samples.size(), samples.size());
  EXPECT_TRUE(std::isfinite(out.facts.peak));
}

// ---------------------------------------------------------------- 8-bit input

TEST(AudioEightBit, AnEightBitSoundAtItsRateIsKeptAsItIs) {
  std::mt19937 random(7);
  std::vector<std::uint8_t> bytes(4000);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  std::vector<std::uint8_t> stereo;
  for (const auto b : bytes) stereo.insert(stereo.end(), {b, b});

  SoundOptions unfaded;  // dither asked for, but there is nothing to round
  unfaded.fadeMs = 0;
  for (const auto& wav : {pcm8_wav(8000, 1, bytes), pcm8_wav(8000, 2, stereo)}) {
    const Prepared out = prepare_bytes(wav, unfaded);
    EXPECT_EQ(out.samples, bytes);
    EXPECT_FALSE(out.facts.dithered);
    EXPECT_EQ(out.facts.formatName, "WAV 8-bit");
  }
  // With the default fade, only the 40 samples at each end change.
  const Prepared faded = prepare_bytes(pcm8_wav(8000, 1, bytes));
  EXPECT_TRUE(std::equal(faded.samples.begin() + 40, faded.samples.end() - 40, bytes.begin() + 40));
  // Any other gain has to be rounded again, so it is dithered.
  SoundOptions quieter = unfaded;
  quieter.gainDb = -6;
  EXPECT_TRUE(prepare_bytes(pcm8_wav(8000, 1, bytes), quieter).facts.dithered);
}

// ---------------------------------------------------------------- refusals

// libsndfile's own reasons; those either front end gives alike are in
// front_end_refusals_test.cpp.

using testing_support::chunk;
using testing_support::fmt_payload;
using testing_support::riff;

// Four headers of 192-byte MPEG frames in a row (layer I, 128 kbit/s,
// 32 kHz), as machine code holds them now and then, after other bytes.
std::string frame_like_headers() {
  std::string bytes = "Not audio. ";
  for (int i = 0; i < 4; ++i) bytes += std::string("\xff\xff\x48\x8b", 4) + std::string(188, 'x');
  return bytes + "Not audio either.";
}

TEST(AudioBadInput, EachRefusalSaysWhyInOneLine) {
  const std::string someFrames(8, '\x10');
  const RefusalCase cases[] = {
      {"frame-like headers", frame_like_headers(),
       "not a sound file libsndfile can read: Format not recognised"},
      {"MP3 in WAV without a frame",
       riff({chunk("fmt ", fmt_payload(0x55, 1, 44100, 0)), chunk("data", "no frames here")}),
       "no audio frames"},
      {"text", "This is a text file, not a sound.\n",
       "not a sound file libsndfile can read: Format not recognised"},
      {"0 channels", riff({chunk("fmt ", fmt_payload(1, 0, 8000, 16)), chunk("data", someFrames)}),
       "not a sound file libsndfile can read: Channel count is zero"},
      {"2000 channels",
       riff({chunk("fmt ", fmt_payload(1, 2000, 8000, 16)), chunk("data", someFrames)}),
       "not a sound file libsndfile can read: Too many channels specified"},
      // The header of an MPEG layer II frame (free bit rate) and nothing that
      // decodes: libsndfile said "File does not exist or is not a regular
      // file (possibly a pipe?)", which is false; the MPEG decoder finds the
      // frame and nothing in it.
      {"an MPEG frame header alone", std::string("\xff\xfd\x00\x00") + std::string(3000, '\0'),
       "no audio frames"},
      // The same of the reserved MPEG version (bits 01): no frame header.
      {"a header of the reserved MPEG version",
       std::string("\xff\xeb\x90\x00") + std::string(3000, '\0'),
       "not a sound file libsndfile can read: Format not recognised"},
  };
  expect_refusals(cases);
}

}  // namespace
