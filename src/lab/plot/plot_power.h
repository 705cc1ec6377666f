// The power spectrum of a sampled series: detrended, Hann-windowed, through FFTW.
#pragma once

#include <span>
#include <vector>

namespace pendula::lab {

struct Spectrum {
  std::vector<float> frequency;  // angular frequency, radians per time unit
  std::vector<float> logPower;   // log10 of the power, floored 14 decades below the top
  // That floor: below it lies only the rounding of the samples (floats keep seven
  // digits, fourteen decades of power), so a picture leaves it out.
  float floor = 0;
  bool silent = false;  // no power at all: a constant series, or a straight line
};

// The one-sided spectrum of `values` sampled every `interval` time units, without the
// zero frequency. Needs at least two values and a positive interval.
Spectrum powerSpectrum(std::span<const float> values, double interval);

// The fewest samples a spectrum is drawn from.
inline constexpr std::size_t kMinSpectrumSamples = 16;

}  // namespace pendula::lab
