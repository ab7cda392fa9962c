// The search encoder on sounds made at test time by independent tools
// (speech from espeak-ng, a chirp and a multi-tone from sox, each 8-bit at
// 8 kHz): what the decoder plays from its codes is closer to the sound than
// what it plays from the greedy encoder's, and never wraps into a jump the
// sound does not have.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "adpcm/adpcm_search_encoder.h"
#include "tests/integration/external_tools.h"
#include "tests/support/test_support.h"

namespace {

using namespace testing_support;
using external_tools::quoted;
using external_tools::shell;
using Bytes = std::vector<std::uint8_t>;

struct Sound {
  const char* name;
  const char* command;  // writes raw 8-bit unsigned samples at 8 kHz to OUT
};

// sox's dither made repeatable (-R), so that every run codes the same sound.
const Sound kSounds[] = {
    {"speech",
     "espeak-ng --stdout 'The quick brown fox jumps over the lazy dog.' | "
     "sox -R -t wav - -r 8000 -c 1 -b 8 -e unsigned-integer -t raw OUT norm -1"},
    {"chirp", "sox -R -n -r 8000 -c 1 -b 8 -e unsigned-integer -t raw OUT synth 2 sine 50-3900"},
    {"multitone",
     "sox -R -n -r 8000 -c 3 -t wav - synth 2 sine 220 sine 1250 sine 2900 | "
     "sox -R -t wav - -r 8000 -c 1 -b 8 -e unsigned-integer -t raw OUT remix - norm -1"},
};

double squared_error(const Bytes& input, const Bytes& played) {
  double sum = 0;
  for (std::size_t i = 0; i < input.size(); ++i) sum += std::pow(input[i] - played[i], 2);
  return sum;
}

TEST(AdpcmSearchGain, TheSearchPlaysRealSoundsCloserThanGreedy) {
  REQUIRE_TOOL("sox", "sox");
  REQUIRE_TOOL("espeak-ng", "espeak-ng");
  TempDir dir;
  for (const Sound& sound : kSounds) {
    SCOPED_TRACE(sound.name);
    std::string command = sound.command;
    command.replace(command.find("OUT"), 3, quoted(dir / "sound.raw"));
    shell(command + " 2>/dev/null");
    const std::string raw = read_file(dir / "sound.raw");
    const Bytes input(raw.begin(), raw.end());
    ASSERT_GT(input.size(), 8000u);

    const Bytes greedy = greedy_played(input);
    const AdpcmCoding coding = encode_for_firmware(input);
    Bytes played(input.size());
    decode_from(coding.packed, coding.start, played);
    ASSERT_EQ(played, coding.decoded);
    const double searchError = squared_error(input, played);
    const double greedyError = squared_error(input, greedy);
    EXPECT_LT(searchError, greedyError);
    std::printf("%s: %zu samples, search %.0f, greedy %.0f (squared error): %.2f dB less\n",
                sound.name, input.size(), searchError, greedyError,
                10 * std::log10(greedyError / searchError));

    // Every move past an edge leads the short way to its sample.
    AdpcmState state = coding.start;
    for (std::size_t i = 0; i < input.size(); ++i) {
      const std::uint8_t byte = coding.packed[i / 2];
      const std::uint8_t code = i % 2 == 0 ? byte >> 4 : byte & 15;
      const int before = state.pred;
      const int dq = quantised_difference(state.step, code & 7u);
      const int moved = (code & ADPCM_SIGN_BIT) ? before - dq : before + dq;
      adpcm_decode_code(&state, code);
      ASSERT_FALSE(moved > 255 && before - input[i] <= 128) << "sample " << i;
      ASSERT_FALSE(moved < 0 && input[i] - before <= 128) << "sample " << i;
    }
  }
}

}  // namespace
