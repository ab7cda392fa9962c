// Our 8-bit output beside sox's on the same inputs, both measured against the
// float signal sox makes at the output rate:
//   reference:                         sox -R IN -r 8000 -c 1 -t f32 ref.raw
//   sox, dithered (its default, TPDF): sox -R IN -r 8000 -c 1 -b 8 -e unsigned -t u8 sox.raw
//   sox, undithered:                   sox -R -D IN -r 8000 -c 1 -b 8 -e unsigned -t u8 sox.raw
// and ours with fade 0 (sox does not fade), dither TPDF and none. (-R makes
// sox's dither the same on every run, as ours is.)
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/audio/audio_test_support.h"
#include "tests/integration/external_tools.h"
#include "tests/support/test_support.h"

namespace {

using namespace audio_testing;
using external_tools::quoted;
using external_tools::shell;
namespace fs = std::filesystem;

class AudioQuality : public testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_TOOL("sox", "sox");
    REQUIRE_TOOL("espeak-ng", "espeak-ng");
  }
  testing_support::TempDir dir_;
};

TEST_F(AudioQuality, NoWorseThanSoxAgainstTheSameReference) {
  std::printf("%-10s | %s\n", "input", "SNR against sox's float reference at 8 kHz, dB");
  std::printf("%-10s | %8s %8s %8s | %8s %8s %8s\n", "", "sox TPDF", "ours", "diff", "sox none",
              "ours", "diff");
  for (const MadeSound& input : kQualityInputs) {
    SCOPED_TRACE(input.name);
    const fs::path in = make_sound(dir_.path(), input);
    const std::string sox = "sox -R " + quoted(in) + " -r 8000 -c 1 ";
    shell(sox + "-t f32 " + quoted(dir_ / "ref.raw"));
    shell(sox + "-b 8 -e unsigned -t u8 " + quoted(dir_ / "sox.raw"));
    shell("sox -R -D " + quoted(in) + " -r 8000 -c 1 -b 8 -e unsigned -t u8 " +
          quoted(dir_ / "sox_plain.raw"));
    const auto reference = read_f32(dir_ / "ref.raw");

    SoundOptions options;
    options.fadeMs = 0;
    const Prepared ours = prepare_path(in, options);
    options.dither = Dither::None;
    const Prepared oursPlain = prepare_path(in, options);
    ASSERT_EQ(ours.samples.size(), reference.size());

    const double soxTpdf = snr_db(reference, levels(read_u8(dir_ / "sox.raw")));
    const double oursTpdf = snr_db(reference, levels(ours.samples));
    const double soxPlain = snr_db(reference, levels(read_u8(dir_ / "sox_plain.raw")));
    const double oursNone = snr_db(reference, levels(oursPlain.samples));
    std::printf("%-10s | %8.2f %8.2f %+8.2f | %8.2f %8.2f %+8.2f\n", input.name, soxTpdf, oursTpdf,
                oursTpdf - soxTpdf, soxPlain, oursNone, oursNone - soxPlain);
    EXPECT_GE(oursTpdf, soxTpdf - 0.5);
    EXPECT_GE(oursNone, soxPlain - 0.5);
  }
}

TEST_F(AudioQuality, RealSoundsStartAndEndAtRestWithTheDefaultFade) {
  std::printf("%-10s | %s\n", "input", "first, last, largest step in the first/last 5 ms");
  for (const MadeSound& input : kQualityInputs) {
    SCOPED_TRACE(input.name);
    const fs::path in = make_sound(dir_.path(), input);
    SoundOptions unfaded;
    unfaded.fadeMs = 0;
    const Prepared off = prepare_path(in, unfaded);
    const Prepared on = prepare_path(in);
    const std::size_t n = on.samples.size(), fade = 40;
    const auto steps = [n](const Prepared& p) {
      return std::max(largest_step(p.samples, 0, fade), largest_step(p.samples, n - fade, n));
    };
    std::printf("%-10s | fade 0: %3d %3d %3d | fade %g ms: %3d %3d %3d\n", input.name,
                off.samples.front(), off.samples.back(), steps(off), kDefaultFadeMs,
                on.samples.front(), on.samples.back(), steps(on));
    EXPECT_EQ(on.samples.front(), 128);
    EXPECT_EQ(on.samples.back(), 128);
    EXPECT_LE(steps(on), std::max(steps(off), 8));
  }
}

}  // namespace
