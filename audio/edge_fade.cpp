#include "audio/edge_fade.h"

#include <algorithm>
#include <cmath>
#include <numbers>

EdgeFade make_edge_fade(double ms, std::uint32_t rate, std::uint64_t total) {
  const double wanted = std::round(std::max(ms, 0.0) * rate / 1000.0);
  // A sound of one sample is all edge: it fades to silence, or it clicks.
  const double half = total == 1 ? 1 : std::floor(static_cast<double>(total) / 2);
  return EdgeFade{total, static_cast<std::uint64_t>(std::min(wanted, half))};
}

double edge_fade_gain(const EdgeFade& fade, std::uint64_t index) {
  const std::uint64_t fromEdge = std::min(index, fade.total - 1 - index);
  if (fromEdge >= fade.length) return 1;
  const double phase = static_cast<double>(fromEdge) / static_cast<double>(fade.length);
  return 0.5 - 0.5 * std::cos(std::numbers::pi * phase);
}
