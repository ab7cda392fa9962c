#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "adpcm/adpcm_rules.h"

// The encoder for sounds that firmware plays: its codes decode with the
// unchanged rules of adpcm_rules.h (adpcm_decode_code), from a start state
// chosen for the sound and carried beside the codes, and each code is chosen
// by a search over the next few samples instead of greedily. adpcm_encode
// (adpcm_codec.h) stays as it is: adpcmlab's files depend on its every bit.
//
// Layout of the codes: two to a byte, the even sample's code in the high
// nibble. A sound of odd length keeps its last sample: its code is the high
// nibble of a final byte whose low nibble is 0 and is never played. Nothing
// is dropped, unlike adpcmlab's adpcm.txt.

// How many samples each choice looks at, its own included: 1 picks the code
// nearest the sample; every further sample multiplies the worst-case work
// by 16 (the search is exhaustive over its depth, pruned by bounds).
inline constexpr int kDefaultSearchDepth = 3;
inline constexpr int kMaxSearchDepth = 6;

// The start state chooses its step from this many opening samples.
inline constexpr std::size_t kStartWindow = 64;

struct AdpcmCoding {
  AdpcmState start;                   // where the decoder starts
  std::vector<std::uint8_t> packed;   // packed_size(samples) bytes
  std::vector<std::uint8_t> decoded;  // one a sample: what the decoder plays
};

// Bytes that hold `samples` codes, two to a byte, an odd last one included.
constexpr std::size_t packed_size(std::size_t samples) { return samples / 2 + samples % 2; }

// The state at `index` into the step table (0..21) with prediction `pred`.
AdpcmState state_at(std::uint8_t pred, int index);

// The start for `samples`: the prediction is the first sample, the step the
// one under which a search of `depth` codes the opening kStartWindow samples
// with the least squared error (the finer step on a tie). An empty sound
// starts at ADPCM_INITIAL_STATE.
AdpcmState choose_start(std::span<const std::uint8_t> samples, int depth = kDefaultSearchDepth);

// Codes `samples` from `start`: each code is the first of the run of `depth`
// codes (fewer at the end) that decodes the next samples with the least
// squared error. No code wraps the prediction past 0 or 255 unless the
// sample lies more than half the range away on the other side, so that the
// short way to it leads through the wrap (a full-scale square wave): the
// decoder never plays a full-scale jump the sound does not have. `depth` is
// clamped to 1..kMaxSearchDepth. `packed` holds packed_size(n) bytes,
// `decoded` n samples.
void encode_with_search(std::span<const std::uint8_t> samples, AdpcmState start, int depth,
                        std::span<std::uint8_t> packed, std::span<std::uint8_t> decoded);

// choose_start, then encode_with_search.
AdpcmCoding encode_for_firmware(std::span<const std::uint8_t> samples,
                                int depth = kDefaultSearchDepth);

// encode_with_search for a sound that arrives a block at a time: the same
// codes for the same samples, however they are split, holding only the
// depth - 1 samples the search looks ahead, so that memory stays flat
// whatever the length.
class SearchEncoderStream {
 public:
  SearchEncoderStream(AdpcmState start, int depth = kDefaultSearchDepth);
  // The next samples; appends to `packed` the bytes whose codes are known.
  void add(std::span<const std::uint8_t> samples, std::vector<std::uint8_t>& packed);
  // After the last sample: appends the rest, an odd last code included.
  void finish(std::vector<std::uint8_t>& packed);

 private:
  void code(std::span<const std::uint8_t> window, std::vector<std::uint8_t>& packed);

  int depth_;
  std::uint8_t pred_;
  std::uint8_t index_;
  std::array<std::uint8_t, kMaxSearchDepth> run_{};  // the best run for the previous sample
  std::vector<std::uint8_t> waiting_;                // samples not coded yet
  bool highHeld_ = false;  // a code waits in high_ for the low nibble of its byte
  std::uint8_t high_ = 0;
};

// Decodes `samples.size()` samples from packed codes (packed_size(n) bytes)
// with adpcm_decode_code, from `start`: what the firmware plays.
void decode_from(std::span<const std::uint8_t> packed, AdpcmState start,
                 std::span<std::uint8_t> samples);

// The baseline the search is measured against: every sample coded greedily
// (encode_sample, adpcm_codec.h) from ADPCM_INITIAL_STATE, where adpcmlab
// starts, and decoded again: one sample played for each, an odd last one
// included.
std::vector<std::uint8_t> greedy_played(std::span<const std::uint8_t> samples);
