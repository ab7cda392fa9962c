#include "adpcm/adpcm_search_encoder.h"

#include <algorithm>
#include <array>
#include <cassert>

namespace {

constexpr int kStepCount = ADPCM_LAST_INDEX + 1;
constexpr int kCodeCount = 16;

// The search's view of the rules: for each step index and magnitude, the
// difference and the next index, taken from adpcm_rules.h once so that the
// search and the decoder can never disagree.
struct Moves {
  std::array<std::array<std::uint8_t, 8>, kStepCount> difference;
  std::array<std::array<std::int8_t, 8>, kStepCount> nextIndex;
};

Moves moves_from_the_rules() {
  Moves moves{};
  for (int index = 0; index < kStepCount; ++index) {
    for (std::uint8_t magnitude = 0; magnitude < 8; ++magnitude) {
      AdpcmState state = state_at(0, index);
      moves.difference[index][magnitude] = quantised_difference(state.step, magnitude);
      adpcm_adapt_step(&state, magnitude);
      moves.nextIndex[index][magnitude] = state.index;
    }
  }
  return moves;
}

// The search's state: the step is implied by the index.
struct Node {
  std::uint8_t pred;
  std::int8_t index;
};

struct Candidate {
  std::uint32_t error;
  std::uint8_t code;
  Node next;
};

std::uint32_t squared(int d) { return static_cast<std::uint32_t>(d * d); }

// Where `code` takes the decoder from `from`, and whether the move is
// allowed: past an edge, the wrapped sample must lie nearer `target` than
// the edge does, so that only a jump the sound itself makes goes through
// the wrap.
bool try_code(const Moves& moves, Node from, std::uint8_t code, std::uint8_t target,
              Candidate& out) {
  const int dq = moves.difference[from.index][code & 7u];
  int moved = (code & ADPCM_SIGN_BIT) ? from.pred - dq : from.pred + dq;
  int edge = -1;
  if (moved > 255) {
    moved -= 256;
    edge = 255;
  } else if (moved < 0) {
    moved += 256;
    edge = 0;
  }
  if (edge >= 0 && squared(target - moved) >= squared(target - edge)) return false;
  out.error = squared(target - moved);
  out.code = code;
  out.next = {static_cast<std::uint8_t>(moved), moves.nextIndex[from.index][code & 7u]};
  return true;
}

// The allowed codes from `from` for `target`, least error first (the lower
// code on a tie, so that the search is repeatable). Returns how many.
int candidates(const Moves& moves, Node from, std::uint8_t target,
               std::array<Candidate, kCodeCount>& out) {
  int count = 0;
  for (std::uint8_t code = 0; code < kCodeCount; ++code) {
    Candidate c{};
    if (!try_code(moves, from, code, target, c)) continue;
    int at = count++;
    for (; at > 0 && out[at - 1].error > c.error; --at) out[at] = out[at - 1];
    out[at] = c;
  }
  return count;
}

// The best single code for `target`: the last level of every search.
Candidate best_code(const Moves& moves, Node from, std::uint8_t target) {
  Candidate best{};
  best.error = UINT32_MAX;
  for (std::uint8_t code = 0; code < kCodeCount; ++code) {
    Candidate c{};
    if (try_code(moves, from, code, target, c) && c.error < best.error) best = c;
  }
  // A move of the smallest magnitude, one way or the other, stays inside
  // the range (it is at most 15), so some code is always allowed.
  assert(best.error != UINT32_MAX);
  return best;
}

// Depth-first over every run of codes for `targets`, best first, abandoning
// a branch once its error reaches the best whole run found so far.
class RunSearch {
 public:
  RunSearch(const Moves& moves, std::span<const std::uint8_t> targets)
      : moves_(moves), targets_(targets) {}

  // Starts from a known run (its error is the bound to beat) and returns the
  // best run's codes; `run` holds targets.size() codes in and out.
  void improve(Node from, std::span<std::uint8_t> run) {
    bestError_ = error_of(from, run);
    if (run.size() == 1) return;  // the known run is the best single code
    std::copy(run.begin(), run.end(), best_.begin());
    explore(from, 0, 0);
    std::copy_n(best_.begin(), run.size(), run.begin());
  }

 private:
  // The error of `run`, its last code replaced by the best one for the last
  // target (a run handed on from the previous sample ends a sample short);
  // UINT32_MAX when a code of it is not allowed (the first sample's run is
  // all zeros).
  std::uint32_t error_of(Node from, std::span<std::uint8_t> run) const {
    std::uint32_t error = 0;
    const std::size_t last = targets_.size() - 1;
    for (std::size_t level = 0; level < last; ++level) {
      Candidate c{};
      if (!try_code(moves_, from, run[level], targets_[level], c)) return UINT32_MAX;
      error += c.error;
      from = c.next;
    }
    const Candidate c = best_code(moves_, from, targets_[last]);
    run[last] = c.code;
    return error + c.error;
  }

  void explore(Node from, std::size_t level, std::uint32_t error) {
    if (level + 1 == targets_.size()) {
      const Candidate c = best_code(moves_, from, targets_[level]);
      if (error + c.error < bestError_) {
        bestError_ = error + c.error;
        path_[level] = c.code;
        std::copy_n(path_.begin(), level + 1, best_.begin());
      }
      return;
    }
    std::array<Candidate, kCodeCount> next{};
    const int count = candidates(moves_, from, targets_[level], next);
    for (int k = 0; k < count; ++k) {
      // Least error first: once one cannot beat the best, none after it can.
      if (error + next[k].error >= bestError_) break;
      path_[level] = next[k].code;
      explore(next[k].next, level + 1, error + next[k].error);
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
  Node node{start.pred, start.index};
  // The best run found for the previous sample: its tail is where the search
  // for the next one starts, a bound that prunes most of the tree at once.
  std::array<std::uint8_t, kMaxSearchDepth> run{};
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const std::size_t horizon =
        std::min<std::size_t>(static_cast<std::size_t>(depth), samples.size() - i);
    RunSearch search(moves, samples.subspan(i, horizon));
    search.improve(node, std::span(run.data(), horizon));
    Candidate chosen{};
    const bool allowed = try_code(moves, node, run[0], samples[i], chosen);
    assert(allowed);
    (void)allowed;
    take(run[0], chosen.next.pred);
    total += chosen.error;
    node = chosen.next;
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
