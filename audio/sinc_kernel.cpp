#include "audio/sinc_kernel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <numeric>

namespace {

// The response, in fractions of the lower rate's Nyquist frequency. The band
// edges and the 120 dB stopband (20 bits) put the transition where the
// libsoxr build has it at its high quality, so that the two builds make the
// same sound to well within the 8-bit rounding (the README's "Windows" has
// the figures): flat through speech and tones up to 3.67 kHz at 8 kHz, and
// nothing above 4 kHz folded back into the band.
constexpr double kPassbandEnd = 0.9175;
constexpr double kStopbandStart = 0.9965;
constexpr double kStopbandDb = 120;

// Kaiser's rules for a window that reaches kStopbandDb over a transition of
// a given width.
constexpr double kBeta = 0.1102 * (kStopbandDb - 8.7);
constexpr double kLengthFactor = (kStopbandDb - 7.95) / (2.285 * 2 * std::numbers::pi);

// An exact table holds a row for each place an output can fall; beyond this
// many coefficients (2 MiB) the rows are interpolated instead.
constexpr std::size_t kMaxExactCoefficients = std::size_t{1} << 19;
// Rows of an interpolated table for each cycle of the sinc: a straight line
// between two rows then misses the curve by a millionth of the largest
// coefficient at most.
constexpr double kRowsPerCycle = 2048;

// The modified Bessel function of the first kind, order 0, by its series in
// powers of (x/2)^2, whose coefficients are 1 / (k!)^2: 33 terms reach the
// precision of a double for x up to kBeta, and Horner's rule needs no
// division.
constexpr std::array<double, 33> kBesselSeries = [] {
  std::array<double, 33> coefficients{};
  double factorial = 1;
  for (std::size_t k = 0; k < coefficients.size(); ++k) {
    if (k > 0) factorial *= static_cast<double>(k);
    coefficients[k] = 1 / (factorial * factorial);
  }
  return coefficients;
}();

double bessel_i0(double x) {
  const double q = x * x / 4;
  double sum = 0;
  for (auto c = kBesselSeries.rbegin(); c != kBesselSeries.rend(); ++c) sum = sum * q + *c;
  return sum;
}

struct Shape {
  double cutoff;      // cycles per input sample where the response is half
  double halfLength;  // input samples on each side of the centre
  double windowPeak = bessel_i0(kBeta);
};

double kernel(const Shape& shape, double t) {
  const double r = t / shape.halfLength;
  if (r <= -1 || r >= 1) return 0;
  const double window = bessel_i0(kBeta * std::sqrt(1 - r * r)) / shape.windowPeak;
  const double x = 2 * shape.cutoff * t;
  const double sinc = x == 0 ? 1 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
  return 2 * shape.cutoff * sinc * window;
}

// Row `row` of `rows` per input sample: the taps for an output that falls
// row / rows of a sample after input sample `place`, each weighing input
// place - half + 1 + j. Scaled so the taps add up to 1: a constant stays
// exactly that constant.
void fill_row(const Shape& shape, SincKernel& table, std::uint32_t row, std::uint32_t rows) {
  const double phase = static_cast<double>(row) / rows;
  const auto first = table.coefficients.begin() + static_cast<std::ptrdiff_t>(row * table.taps);
  std::vector<double> values(table.taps, 0.0);
  for (std::size_t j = 0; j < 2 * table.half; ++j) {
    values[j] = kernel(shape, phase + static_cast<double>(table.half) - 1 - static_cast<double>(j));
  }
  const double sum = std::accumulate(values.begin(), values.end(), 0.0);
  std::transform(values.begin(), values.end(), first,
                 [sum](double v) { return static_cast<float>(v / sum); });
}

}  // namespace

SincKernel design_sinc_kernel(std::uint32_t inRate, std::uint32_t outRate) {
  const double lowerNyquist = std::min(inRate, outRate) / 2.0;
  Shape shape;
  shape.cutoff = (kPassbandEnd + kStopbandStart) / 2 * lowerNyquist / inRate;
  const double transition = (kStopbandStart - kPassbandEnd) * lowerNyquist / inRate;
  shape.halfLength = kLengthFactor / transition / 2;

  SincKernel table;
  table.half = static_cast<std::size_t>(shape.halfLength) + 1;
  table.taps = (2 * table.half + 7) / 8 * 8;
  const std::uint32_t steps = outRate / std::gcd(inRate, outRate);
  table.exact = std::size_t{steps} * table.taps <= kMaxExactCoefficients;
  table.rows =
      table.exact ? steps : static_cast<std::uint32_t>(std::ceil(kRowsPerCycle * shape.cutoff));
  const std::uint32_t stored = table.exact ? table.rows : table.rows + 1;
  table.coefficients.assign(std::size_t{stored} * table.taps, 0.0f);
  for (std::uint32_t row = 0; row < stored; ++row) fill_row(shape, table, row, table.rows);
  return table;
}
