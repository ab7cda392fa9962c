#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// The low-pass filter of a rate change, as a table of coefficients: a sinc
// cut off just below the lower rate's Nyquist frequency, shaped by a Kaiser
// window.
//
// Row r holds the taps for an output that falls r / rows of an input sample
// after an input sample. When the rate ratio, reduced, has few enough output
// steps (L in out/in = L/M), there is a row for each of the L places an output
// can fall, and the table is exact; otherwise the rows are finer than the
// filter's bandwidth needs and an output between two rows is interpolated
// from both.
struct SincKernel {
  std::size_t taps = 0;  // in each row, a multiple of 8, zeros at its end
  std::size_t half = 0;  // taps before the output's place: row r, tap j weighs
                         // input (place - half + 1 + j)
  std::uint32_t rows = 0;
  bool exact = false;               // rows == L; otherwise rows + 1 rows, the last one phase 1
  std::vector<float> coefficients;  // row by row

  std::span<const float> row(std::size_t r) const {
    return std::span<const float>(coefficients).subspan(r * taps, taps);
  }
};

// The filter for resampling from inRate to outRate. Its response is flat to
// within 0.00001 dB up to 91.75% of the lower Nyquist frequency, is half
// (-6 dB) at 95.7%, and is 118 dB down or more from 99.65% on.
SincKernel design_sinc_kernel(std::uint32_t inRate, std::uint32_t outRate);
