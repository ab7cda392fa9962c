// The search encoder for firmware: what the rules' own decoder plays from its
// codes, against the greedy encoder and against the input.
#include "adpcm/adpcm_search_encoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "adpcm/adpcm_codec.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Signal {
  std::string name;
  Bytes samples;
};

Bytes repeat(std::size_t n, std::uint8_t value) { return Bytes(n, value); }

Bytes square(std::size_t n, std::size_t half, std::uint8_t low, std::uint8_t high) {
  Bytes s;
  for (std::size_t i = 0; i < n; ++i) s.push_back((i / half) % 2 == 0 ? low : high);
  return s;
}

// Voiced sound in syllables, with a little noise, as a sentence at 8 kHz.
Bytes speech_like(std::size_t n, unsigned seed) {
  Bytes s(n);
  std::mt19937 random(seed);
  std::normal_distribution<double> noise(0.0, 3.0);
  for (std::size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / 8000.0;
    const double envelope = 0.5 + 0.5 * std::sin(2 * std::numbers::pi * 4.0 * t);
    const double voice = 60 * std::sin(2 * std::numbers::pi * 130 * t) +
                         30 * std::sin(2 * std::numbers::pi * 650 * t) +
                         15 * std::sin(2 * std::numbers::pi * 1900 * t);
    s[i] = static_cast<std::uint8_t>(
        std::lround(std::clamp(128 + envelope * voice + noise(random), 0.0, 255.0)));
  }
  return s;
}

Bytes noise(std::size_t n, unsigned seed) {
  Bytes s(n);
  std::mt19937 random(seed);
  for (auto& b : s) b = static_cast<std::uint8_t>(random());
  return s;
}

// Every kind of sound the firmware may be given, odd and even lengths.
std::vector<Signal> signals() {
  std::vector<Signal> all = {
      {"empty", {}},
      {"one sample", {200}},
      {"two samples", {17, 240}},
      {"silence at 0", repeat(301, 0)},
      {"silence at 128", repeat(300, 128)},
      {"silence at 255", repeat(299, 255)},
      {"full-scale square 0/255", square(1001, 7, 0, 255)},
      {"full-scale square 255/0", square(1000, 20, 255, 0)},
      {"square 16/240", square(999, 9, 16, 240)},
      {"square 100/156", square(800, 3, 100, 156)},
      {"one jump up",
       [] {
         Bytes s = repeat(200, 0);
         s.resize(401, 255);
         return s;
       }()},
      {"one jump down",
       [] {
         Bytes s = repeat(201, 255);
         s.resize(400, 0);
         return s;
       }()},
      {"alternating 0/128", square(501, 1, 0, 128)},
      {"alternating 3/252", square(500, 1, 3, 252)},
      {"speech-like", speech_like(4001, 1)},
      {"speech-like, short", speech_like(333, 2)},
  };
  for (unsigned seed = 0; seed < 6; ++seed) {
    all.push_back({"noise " + std::to_string(seed), noise(200 + 301 * seed, seed)});
  }
  return all;
}

// The rules' decoder over packed codes, written out here rather than taken
// from the library: nibbles high first, adpcm_decode_code for each.
Bytes play(const Bytes& packed, AdpcmState state, std::size_t count) {
  Bytes played;
  for (std::size_t j = 0; j < count; ++j) {
    const std::uint8_t byte = packed.at(j / 2);
    played.push_back(adpcm_decode_code(&state, j % 2 == 0 ? byte >> 4 : byte & 15));
  }
  return played;
}

std::uint64_t squared_error(const Bytes& input, const Bytes& played) {
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < input.size(); ++i) {
    const int d = input[i] - played[i];
    sum += static_cast<std::uint64_t>(d * d);
  }
  return sum;
}

// The first sample (or -1) at which decoding `codes` from `state` wraps past
// 0 or 255 although the input is not more than half the range away on the
// other side: a full-scale jump the sound does not have.
long first_spike(const Bytes& input, const Bytes& codes, AdpcmState state) {
  for (std::size_t i = 0; i < input.size(); ++i) {
    const int before = state.pred;
    const int dq = quantised_difference(state.step, codes[i] & 7u);
    const int moved = (codes[i] & ADPCM_SIGN_BIT) ? before - dq : before + dq;
    adpcm_decode_code(&state, codes[i]);
    if ((moved > 255 && before - input[i] <= 128) || (moved < 0 && input[i] - before <= 128)) {
      return static_cast<long>(i);
    }
  }
  return -1;
}

Bytes unpacked(const Bytes& packed, std::size_t count) {
  Bytes codes;
  for (std::size_t j = 0; j < count; ++j) {
    codes.push_back(j % 2 == 0 ? packed[j / 2] >> 4 : packed[j / 2] & 15);
  }
  return codes;
}

constexpr int kDepths[] = {1, 2, 3, 4};

TEST(AdpcmSearchEncoder, TheRulesDecoderPlaysExactlyWhatTheEncoderReturns) {
  for (const Signal& s : signals()) {
    for (int depth : kDepths) {
      SCOPED_TRACE(s.name + ", depth " + std::to_string(depth));
      const std::size_t n = s.samples.size();
      const AdpcmCoding coding = encode_for_firmware(s.samples, depth);
      ASSERT_EQ(coding.packed.size(), (n + 1) / 2);
      ASSERT_EQ(coding.decoded.size(), n);
      EXPECT_EQ(play(coding.packed, coding.start, n), coding.decoded);
      Bytes decoded(n);
      decode_from(coding.packed, coding.start, decoded);
      EXPECT_EQ(decoded, coding.decoded);
      // An odd last code fills the high nibble; the low one is left clear.
      if (n % 2 == 1) {
        EXPECT_EQ(coding.packed.back() & 15, 0);
      }
      // The start is a state of the rules, at the first sample.
      ASSERT_GE(coding.start.index, 0);
      ASSERT_LE(coding.start.index, ADPCM_LAST_INDEX);
      EXPECT_EQ(coding.start.step, kStepTable[coding.start.index]);
      if (n > 0) {
        EXPECT_EQ(coding.start.pred, s.samples[0]);
      }
    }
  }
}

TEST(AdpcmSearchEncoder, NeverWorseThanTheGreedyEncoder) {
  for (const Signal& s : signals()) {
    for (int depth : kDepths) {
      SCOPED_TRACE(s.name + ", depth " + std::to_string(depth));
      const AdpcmCoding coding = encode_for_firmware(s.samples, depth);
      EXPECT_LE(squared_error(s.samples, coding.decoded),
                squared_error(s.samples, greedy_played(s.samples)));
    }
  }
}

TEST(AdpcmSearchEncoder, TheGreedyBaselineIsWhatTheLabsCoderReconstructs) {
  // adpcm_encode records its own reconstruction after each sample; decoding
  // its codes from the same start must give that back, an odd last one too.
  for (const Signal& s : signals()) {
    SCOPED_TRACE(s.name);
    Bytes codes(s.samples.size() / 2);
    Bytes reconstruction(s.samples.size());
    adpcm_encode(s.samples, codes, reconstruction);
    EXPECT_EQ(greedy_played(s.samples), reconstruction);
  }
}

TEST(AdpcmSearchEncoder, DeeperSearchesDoNoWorseOnSpeech) {
  // Not a law of the search (a shorter look may stumble on a better run),
  // but what a deeper look is for: checked where it matters, on speech.
  const Bytes speech = speech_like(8000, 3);
  std::uint64_t previous = UINT64_MAX;
  for (int depth : kDepths) {
    const std::uint64_t error = squared_error(speech, encode_for_firmware(speech, depth).decoded);
    EXPECT_LT(error, previous) << "depth " << depth;
    previous = error;
  }
}

TEST(AdpcmSearchEncoder, WrapsOnlyWhereTheSoundJumpsAcrossTheRange) {
  for (const Signal& s : signals()) {
    for (int depth : kDepths) {
      SCOPED_TRACE(s.name + ", depth " + std::to_string(depth));
      const AdpcmCoding coding = encode_for_firmware(s.samples, depth);
      EXPECT_EQ(first_spike(s.samples, unpacked(coding.packed, s.samples.size()), coding.start),
                -1);
    }
  }
  // The check itself finds the greedy encoder's spike: held at 250 with step
  // 127, it codes 0, which adds 127/8 = 15 and plays 265 - 256 = 9.
  const AdpcmState top = state_at(250, ADPCM_LAST_INDEX);
  AdpcmState encoder = top;
  const Bytes greedy = {encode_sample(encoder, 250)};
  EXPECT_EQ(first_spike({250}, greedy, top), 0);
}

TEST(AdpcmSearchEncoder, AWrapThatTiesTheErrorIsStillRefused) {
  // From 255 at step 2 to 127, held: code 7 moves by 3 (2 + 1 + 0) to 258,
  // played as 2, and code 15 by 3 the other way, to 252: both 125 from the
  // input, and every later move from the one mirrors a move from the other,
  // so the runs tie all the way and the lower code, 7, would win. But 127
  // is 128 below 255, not more: the short way down is no longer than the
  // way round, and the wrap would play a jump from 255 to 2 that the sound
  // does not have. Code 15 it is, and the index rises by 8, to step 19.
  const Bytes input = {127, 127, 127, 127};
  Bytes packed(2);
  Bytes decoded(4);
  encode_with_search(input, state_at(255, 0), kDefaultSearchDepth, packed, decoded);
  EXPECT_EQ(packed[0] >> 4, 15);
  EXPECT_EQ(decoded[0], 252);
  EXPECT_EQ(first_spike(input, unpacked(packed, 4), state_at(255, 0)), -1);
}

TEST(AdpcmSearchEncoder, AFullScaleSquareWavePlaysExactly) {
  // From the first sample, 0, at step 2: code 0 moves by 0 (2/8), code 0xA
  // by -1 (a half step): 0 - 1 wraps to 255, the very sample, and code 2
  // brings 255 back to 0; the step stays 2 (small codes lower the index,
  // which is already 0). Every sample can be met exactly, so the search
  // finds that run; the wrap lands where the sound is, no spike.
  for (int depth : kDepths) {
    const Bytes input = square(1001, 7, 0, 255);
    const AdpcmCoding coding = encode_for_firmware(input, depth);
    EXPECT_EQ(coding.decoded, input) << "depth " << depth;
    EXPECT_EQ(coding.start.index, 0);
  }
}

TEST(AdpcmSearchEncoder, StartsAtTheFirstSampleWithTheFinestStepForSilence) {
  // At 128 all along, the greedy encoder starts from 0 and never gets there
  // (a difference of -128 codes as the sign alone, which moves by 0); the
  // search starts at 128, where code 0 at step 2 moves by 0.
  const Bytes input = repeat(100, 128);
  const AdpcmCoding coding = encode_for_firmware(input);
  EXPECT_EQ(coding.start.pred, 128);
  EXPECT_EQ(coding.start.index, 0);  // the finest of the steps that tie at no error
  EXPECT_EQ(coding.decoded, input);
  EXPECT_EQ(greedy_played(input), repeat(100, 0));
}

TEST(AdpcmSearchEncoder, LookingOneSampleAheadBeatsTheNearestCodeAndGreedy) {
  // From prediction 100 at step 2 (index 0) to 102, then 120. Step 2 moves
  // by 0, 0, 1, 1, 2, 2, 3, 3 for magnitudes 0..7; 4 and 5 reach 102
  // exactly, and move the index by 2 and 4.
  //  - Nearest code alone (depth 1): 4 (the lower of the tie), step 4, which
  //    moves by at most 7 (4 + 2 + 1): 109, error 11^2 = 121.
  //  - Greedy: the difference 2 reaches the step, 2 (bit 4), leaving 0,
  //    which misses the half step, 1, and reaches the quarter step, 0
  //    (bit 1): code 5, step 8. Then 18 reaches 8, 10 reaches the half
  //    step 4, 6 the quarter step 2: code 7 moves by 1 + 8 + 4 + 2 = 15, to
  //    117: error 9.
  //  - Two samples ahead: code 6 overshoots to 103 (error 1) but moves the
  //    index by 6, to step 13, where code 5 moves by 1 + 13 + 3 = 17 to
  //    exactly 120: error 1, the least of all 256 runs (nothing reaches 102
  //    and 120 both: from step 4 or 8 the most is 109 or 117).
  const AdpcmState start = state_at(100, 0);
  const Bytes input = {102, 120};
  struct Case {
    int depth;
    std::uint8_t packed;
    Bytes decoded;
  };
  for (const Case& c : {Case{1, 0x47, {102, 109}}, Case{2, 0x65, {103, 120}},
                        Case{kDefaultSearchDepth, 0x65, {103, 120}}}) {
    Bytes packed(1);
    Bytes decoded(2);
    encode_with_search(input, start, c.depth, packed, decoded);
    EXPECT_EQ(packed, Bytes{c.packed}) << "depth " << c.depth;
    EXPECT_EQ(decoded, c.decoded) << "depth " << c.depth;
  }
  AdpcmState greedy = start;
  EXPECT_EQ(encode_sample(greedy, 102), 5);
  EXPECT_EQ(encode_sample(greedy, 120), 7);
  EXPECT_EQ(greedy.pred, 117);
}

TEST(AdpcmSearchEncoder, HoldingNearTheTopAtTheLargestStepGoesDownNotRoundTheWrap) {
  // At 250 with step 127, a difference of 0 codes greedily as 0, which adds
  // 127/8 = 15: 265, played as 9. The search may not wrap away from the
  // sample: code 8 takes 15 off instead, to 235 (error 15, not 241), and
  // the step falls to 113. Then at 250 again code 0 adds 113/8 = 14, to 249.
  const AdpcmState start = state_at(250, ADPCM_LAST_INDEX);
  const Bytes input = {250, 250};
  Bytes packed(1);
  Bytes decoded(2);
  encode_with_search(input, start, kDefaultSearchDepth, packed, decoded);
  EXPECT_EQ(packed, Bytes{0x80});
  EXPECT_EQ(decoded, (Bytes{235, 249}));
  AdpcmState greedy = start;
  EXPECT_EQ(encode_sample(greedy, 250), 0);
  EXPECT_EQ(greedy.pred, 9);
}

TEST(AdpcmSearchEncoder, DepthOutsideItsRangeIsClamped) {
  const Bytes input = speech_like(500, 4);
  EXPECT_EQ(encode_for_firmware(input, 0).packed, encode_for_firmware(input, 1).packed);
  EXPECT_EQ(encode_for_firmware(input, 99).packed,
            encode_for_firmware(input, kMaxSearchDepth).packed);
}

// The stream fed `input` in blocks of `block` samples (the last one shorter).
Bytes streamed(const Bytes& input, AdpcmState start, int depth, std::size_t block) {
  SearchEncoderStream stream(start, depth);
  Bytes packed;
  for (std::size_t i = 0; i < input.size(); i += block) {
    const std::size_t n = std::min(block, input.size() - i);
    stream.add(std::span(input).subspan(i, n), packed);
  }
  stream.finish(packed);
  return packed;
}

TEST(AdpcmSearchEncoder, TheStreamCodesExactlyAsTheWholeSoundSearch) {
  // Blocks shorter than the look-ahead, of its length, odd, and the whole
  // sound at once: every split gives the codes of the search over the whole
  // sound in memory, byte for byte, from the chosen start and from the top
  // at the coarsest step.
  for (const Signal& s : signals()) {
    for (const int depth : {1, 2, 3, kMaxSearchDepth}) {
      const AdpcmState starts[] = {choose_start(s.samples, depth), state_at(255, ADPCM_LAST_INDEX)};
      for (const AdpcmState start : starts) {
        Bytes whole(packed_size(s.samples.size()));
        Bytes decoded(s.samples.size());
        encode_with_search(s.samples, start, depth, whole, decoded);
        for (const std::size_t block :
             {std::size_t{1}, std::size_t{2}, static_cast<std::size_t>(depth), std::size_t{7},
              std::size_t{1000}, s.samples.size() + 1}) {
          SCOPED_TRACE(s.name + ", depth " + std::to_string(depth) + ", start " +
                       std::to_string(start.pred) + "/" + std::to_string(start.index) +
                       ", blocks of " + std::to_string(block));
          EXPECT_EQ(streamed(s.samples, start, depth, block), whole);
        }
      }
    }
  }
}

TEST(AdpcmSearchEncoder, TheStreamHandsOnEveryWholeByteAsSoonAsItsCodesAreKnown) {
  // Depth 3 looks two samples ahead: of 1001 samples, 999 are coded, 499
  // whole bytes and a code held for the next; finish codes the last two
  // and packs the odd last code alone. Of 1002, 1000 are coded: 500 bytes.
  struct Case {
    std::size_t samples;
    std::size_t afterAdd;
  };
  for (const Case c : {Case{1001, 499}, Case{1002, 500}}) {
    SCOPED_TRACE(std::to_string(c.samples) + " samples");
    const Bytes input = speech_like(c.samples, 5);
    SearchEncoderStream stream(choose_start(input), 3);
    Bytes packed;
    stream.add(input, packed);
    EXPECT_EQ(packed.size(), c.afterAdd);
    stream.finish(packed);
    EXPECT_EQ(packed.size(), 501u);
    EXPECT_EQ(packed, encode_for_firmware(input, 3).packed);
  }
}

TEST(AdpcmSearchEncoder, PackedSizeKeepsAnOddLastSample) {
  EXPECT_EQ(packed_size(0), 0u);
  EXPECT_EQ(packed_size(1), 1u);
  EXPECT_EQ(packed_size(2), 1u);
  EXPECT_EQ(packed_size(4'800'001), 2'400'001u);
}

}  // namespace
