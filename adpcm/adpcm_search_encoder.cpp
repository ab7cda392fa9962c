#include "adpcm/adpcm_search_encoder.h"

#include <algorithm>
#include <array>
#include <cassert>

#include "adpcm/adpcm_codec.h"

namespace {

constexpr int kStepCount = ADPCM_LAST_INDEX + 1;
constexpr int kCodeCount = 16;

// The search's view of the rules: for each step index and code, the signed
// move of the prediction and the next index, taken from adpcm_rules.h once
// so that the search and the decoder can never disagree.
struct Moves {
  std::array<std::array<std::int16_t, kCodeCount>, kStepCount> move;
  std::array<std::array<std::uint8_t, kCodeCount>, kStepCount> nextIndex;
};

Moves moves_from_the_rules() {
  Moves moves{};
  for (int index = 0; index < kStepCount; ++index) {
    for (std::uint8_t code = 0; code < kCodeCount; ++code) {
      AdpcmState state = state_at(0, index);
      const int dq = quantised_difference(state.step, code & 7u);
      moves.move[index][code] = static_cast<std::int16_t>((code & ADPCM_SIGN_BIT) ? -dq : dq);
      adpcm_adapt_step(&state, code);
      moves.nextIndex[index][code] = static_cast<std::uint8_t>(state.index);
    }
  }
  return moves;
}

// The search's state: the step is implied by the index.
struct Node {
  std::uint8_t pred;
  std::uint8_t index;
};

// The error of a code that is not allowed: above any squared error.
constexpr std::uint32_t kBarred = 1u << 20;

// A code's score: its squared error, the code itself in the low four bits,
// so that the least score is the least error and, on a tie, the lower code
// (the search is repeatable), found by a plain minimum.
using Scores = std::array<std::uint32_t, kCodeCount>;
std::uint32_t error_of(std::uint32_t score) { return score >> 4; }
std::uint8_t code_of(std::uint32_t score) { return static_cast<std::uint8_t>(score & 15u); }

// The score of each code from `from` for `target`; a code that is not
// allowed scores kBarred. A move may pass 255 only when the target lies more
// than 128 below the prediction, and 0 only when it lies more than 128
// above: when the short way to the target leads through the wrap, as where
// the sound jumps across the range (a full-scale square wave). Any other
// wrap would play a full-scale jump the sound does not have. The smallest
// move one way or the other never wraps, so some code is always allowed.
// Written without branches, so that the compiler does all 16 codes at once.
void score_codes(const Moves& moves, Node from, std::uint8_t target, Scores& scores) {
  const auto& move = moves.move[from.index];
  const int t = target;
  const bool upThroughTheWrap = from.pred - t > 128;
  const bool downThroughTheWrap = t - from.pred > 128;
  for (std::uint32_t code = 0; code < kCodeCount; ++code) {
    const int moved = from.pred + move[code];
    const int played = moved & 255;
    const auto error = static_cast<std::uint32_t>((t - played) * (t - played));
    const bool allowed =
        (moved == played) | ((moved > 255) & upThroughTheWrap) | ((moved < 0) & downThroughTheWrap);
    scores[code] = (allowed ? error : kBarred) << 4 | code;
  }
}

std::uint32_t least(const Scores& scores) {
  std::uint32_t best = scores[0];
  for (std::uint32_t score : scores) best = std::min(best, score);
  return best;
}

Node after(const Moves& moves, Node from, std::uint8_t code) {
  return {static_cast<std::uint8_t>(from.pred + moves.move[from.index][code]),
          moves.nextIndex[from.index][code]};
}

// Depth-first over every run of codes for `targets`, least error first,
// abandoning a branch once its error reaches the best whole run found so far.
class RunSearch {
 public:
  RunSearch(const Moves& moves, std::span<const std::uint8_t> targets)
      : moves_(moves), targets_(targets) {}

  // Starts from a known run (its error is the bound to beat) and returns the
  // best run's codes; `run` holds targets.size() codes in and out.
  void improve(Node from, std::span<std::uint8_t> run) {
    bestError_ = run_error(from, run);
    if (run.size() == 1) return;  // the known run is the best single code
    std::copy(run.begin(), run.end(), best_.begin());
    explore(from, 0, 0);
    std::copy_n(best_.begin(), run.size(), run.begin());
  }

 private:
  // The error of `run`, its last code replaced by the best one for the last
  // target (a run handed on from the previous sample ends a sample short);
  // kBarred or more when a code of it is not allowed (the first sample's run
  // is all zeros).
  std::uint32_t run_error(Node from, std::span<std::uint8_t> run) const {
    Scores scores{};
    std::uint32_t error = 0;
    const std::size_t last = targets_.size() - 1;
    for (std::size_t level = 0; level < last; ++level) {
      score_codes(moves_, from, targets_[level], scores);
      error += error_of(scores[run[level]]);
      from = after(moves_, from, run[level]);
    }
    score_codes(moves_, from, targets_[last], scores);
    const std::uint32_t best = least(scores);
    run[last] = code_of(best);
    return error + error_of(best);
  }

  void explore(Node from, std::size_t level, std::uint32_t error) {
    Scores scores{};
    score_codes(moves_, from, targets_[level], scores);
    if (level + 1 == targets_.size()) {
      const std::uint32_t best = least(scores);
      if (error + error_of(best) < bestError_) {
        bestError_ = error + error_of(best);
        path_[level] = code_of(best);
        std::copy_n(path_.begin(), level + 1, best_.begin());
      }
      return;
    }
    // Least error first: once one cannot beat the best, none after it can.
    // A barred code never can: the first run tried here, least code after
    // least code, is allowed all through, and its error is below kBarred.
    for (;;) {
      const std::uint32_t next = least(scores);
      if (error + error_of(next) >= bestError_) break;
      path_[level] = code_of(next);
      explore(after(moves_, from, code_of(next)), level + 1, error + error_of(next));
      scores[code_of(next)] = kBarred << 4;
    }
  }

  const Moves& moves_;
  std::span<const std::uint8_t> targets_;
  std::uint32_t bestError_ = 0;
  std::array<std::uint8_t, kMaxSearchDepth> path_{};
  std::array<std::uint8_t, kMaxSearchDepth> best_{};
};

// Codes `samples` from `start`, calling `take(code, decoded sample)` for
// each; returns the total squared error.
template <typename Take>
std::uint64_t search_codes(const Moves& moves, std::span<const std::uint8_t> samples,
                           AdpcmState start, int depth, Take take) {
  depth = std::clamp(depth, 1, kMaxSearchDepth);
  assert(start.index >= 0 && start.index <= ADPCM_LAST_INDEX &&
         start.step == kStepTable[start.index]);
  Node node{start.pred,
            static_cast<std::uint8_t>(std::clamp<int>(start.index, 0, ADPCM_LAST_INDEX))};
  // The best run found for the previous sample: its tail is where the search
  // for the next one starts, a bound that prunes most of the tree at once.
  std::array<std::uint8_t, kMaxSearchDepth> run{};
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const std::size_t horizon =
        std::min<std::size_t>(static_cast<std::size_t>(depth), samples.size() - i);
    RunSearch search(moves, samples.subspan(i, horizon));
    search.improve(node, std::span(run.data(), horizon));
    const Node next = after(moves, node, run[0]);
    take(run[0], next.pred);
    total += static_cast<std::uint64_t>((samples[i] - next.pred) * (samples[i] - next.pred));
    node = next;
    std::copy(run.begin() + 1, run.end(), run.begin());
  }
  return total;
}

const Moves& the_moves() {
  static const Moves moves = moves_from_the_rules();
  return moves;
}

}  // namespace

AdpcmState state_at(std::uint8_t pred, int index) {
  assert(index >= 0 && index <= ADPCM_LAST_INDEX);
  return {pred, static_cast<std::int8_t>(index), kStepTable[index]};
}

AdpcmState choose_start(std::span<const std::uint8_t> samples, int depth) {
  if (samples.empty()) return ADPCM_INITIAL_STATE;
  const auto opening = samples.first(std::min(samples.size(), kStartWindow));
  AdpcmState best = state_at(samples[0], 0);
  std::uint64_t bestError = UINT64_MAX;
  for (int index = 0; index < kStepCount; ++index) {
    const AdpcmState start = state_at(samples[0], index);
    const std::uint64_t error =
        search_codes(the_moves(), opening, start, depth, [](std::uint8_t, std::uint8_t) {});
    if (error < bestError) {
      bestError = error;
      best = start;
    }
  }
  return best;
}

void encode_with_search(std::span<const std::uint8_t> samples, AdpcmState start, int depth,
                        std::span<std::uint8_t> packed, std::span<std::uint8_t> decoded) {
  assert(packed.size() >= packed_size(samples.size()) && decoded.size() >= samples.size());
  std::size_t i = 0;
  search_codes(the_moves(), samples, start, depth, [&](std::uint8_t code, std::uint8_t sample) {
    if (i % 2 == 0) {
      packed[i / 2] = static_cast<std::uint8_t>(code << 4);  // and a 0 low nibble
    } else {
      packed[i / 2] = static_cast<std::uint8_t>(packed[i / 2] | code);
    }
    decoded[i] = sample;
    ++i;
  });
}

AdpcmCoding encode_for_firmware(std::span<const std::uint8_t> samples, int depth) {
  AdpcmCoding coding{choose_start(samples, depth),
                     std::vector<std::uint8_t>(packed_size(samples.size())),
                     std::vector<std::uint8_t>(samples.size())};
  encode_with_search(samples, coding.start, depth, coding.packed, coding.decoded);
  return coding;
}

SearchEncoderStream::SearchEncoderStream(AdpcmState start, int depth)
    : depth_(std::clamp(depth, 1, kMaxSearchDepth)),
      pred_(start.pred),
      index_(static_cast<std::uint8_t>(std::clamp<int>(start.index, 0, ADPCM_LAST_INDEX))) {
  assert(start.index >= 0 && start.index <= ADPCM_LAST_INDEX &&
         start.step == kStepTable[start.index]);
}

// One step of search_codes' loop: the code for window[0], chosen by a search
// over the whole window.
void SearchEncoderStream::code(std::span<const std::uint8_t> window,
                               std::vector<std::uint8_t>& packed) {
  const Moves& moves = the_moves();
  const Node node{pred_, index_};
  RunSearch search(moves, window);
  search.improve(node, std::span(run_.data(), window.size()));
  const std::uint8_t code = run_[0];
  const Node next = after(moves, node, code);
  pred_ = next.pred;
  index_ = next.index;
  std::copy(run_.begin() + 1, run_.end(), run_.begin());
  if (highHeld_) {
    packed.push_back(static_cast<std::uint8_t>(high_ << 4 | code));
  } else {
    high_ = code;
  }
  highHeld_ = !highHeld_;
}

void SearchEncoderStream::add(std::span<const std::uint8_t> samples,
                              std::vector<std::uint8_t>& packed) {
  // A sample is coded once the depth - 1 after it have arrived, as in the
  // whole sound: its window is the same.
  waiting_.insert(waiting_.end(), samples.begin(), samples.end());
  const auto depth = static_cast<std::size_t>(depth_);
  std::size_t i = 0;
  for (; i + depth <= waiting_.size(); ++i) {
    code(std::span<const std::uint8_t>(waiting_).subspan(i, depth), packed);
  }
  waiting_.erase(waiting_.begin(), waiting_.begin() + static_cast<std::ptrdiff_t>(i));
}

void SearchEncoderStream::finish(std::vector<std::uint8_t>& packed) {
  // The last samples look only as far as the sound goes.
  const std::span<const std::uint8_t> rest(waiting_);
  for (std::size_t i = 0; i < rest.size(); ++i) code(rest.subspan(i), packed);
  waiting_.clear();
  if (highHeld_) packed.push_back(static_cast<std::uint8_t>(high_ << 4));  // and a 0 low nibble
  highHeld_ = false;
}

void decode_from(std::span<const std::uint8_t> packed, AdpcmState start,
                 std::span<std::uint8_t> samples) {
  assert(packed.size() >= packed_size(samples.size()));
  AdpcmState state = start;
  for (std::size_t j = 0; j < samples.size(); ++j) {
    const std::uint8_t byte = packed[j / 2];
    const std::uint8_t code = j % 2 == 0 ? byte >> 4 : byte & 0x0F;
    samples[j] = adpcm_decode_code(&state, code);
  }
}

std::vector<std::uint8_t> greedy_played(std::span<const std::uint8_t> samples) {
  AdpcmState encoder = ADPCM_INITIAL_STATE;
  AdpcmState decoder = ADPCM_INITIAL_STATE;
  std::vector<std::uint8_t> played;
  played.reserve(samples.size());
  for (const std::uint8_t x : samples) {
    played.push_back(decode_sample(decoder, encode_sample(encoder, x)));
  }
  return played;
}
