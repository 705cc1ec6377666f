// Power spectrum: the least-squares line is taken off first, so that a pendulum that
// turns over and over (its angle growing without bound) does not bury every peak under
// the leakage of its drift; then a Hann window and a real-to-complex FFT.
#include "lab/plot/plot_power.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace pendula::lab {
namespace {

struct FftwFree {
  void operator()(void* p) const { fftw_free(p); }
};

}  // namespace

Spectrum powerSpectrum(std::span<const float> values, double interval) {
  Spectrum spectrum;
  const std::size_t n = values.size();
  if (n < 2 || !(interval > 0)) return spectrum;

  // The least-squares line a + b (i - mean index). A picture needs no more than double
  // precision; the sums run in extended precision so that ten million terms lose nothing.
  const double meanIndex = (n - 1) / 2.0;
  long double sum = 0, weighted = 0, squares = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double d = i - meanIndex;
    sum += values[i];
    weighted += d * values[i];
    squares += d * d;
  }
  const double a = static_cast<double>(sum / n);
  const double b = squares > 0 ? static_cast<double>(weighted / squares) : 0;

  std::unique_ptr<double, FftwFree> in(static_cast<double*>(fftw_malloc(sizeof(double) * n)));
  const std::size_t bins = n / 2 + 1;
  std::unique_ptr<fftw_complex, FftwFree> out(
      static_cast<fftw_complex*>(fftw_malloc(sizeof(fftw_complex) * bins)));
  long double windowPower = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double w = 0.5 - 0.5 * std::cos(2 * M_PI * i / (n - 1));
    windowPower += w * w;
    in.get()[i] = (values[i] - (a + b * (i - meanIndex))) * w;
  }
  fftw_plan plan = fftw_plan_dft_r2c_1d(static_cast<int>(n), in.get(), out.get(), FFTW_ESTIMATE);
  fftw_execute(plan);
  fftw_destroy_plan(plan);

  std::vector<double> power(bins - 1);
  double top = 0;
  for (std::size_t k = 1; k < bins; ++k) {
    const double re = out.get()[k][0];
    const double im = out.get()[k][1];
    power[k - 1] = (re * re + im * im) / static_cast<double>(windowPower);
    top = std::max(top, power[k - 1]);
  }
  const double floor = top > 0 ? std::log10(top) - 14 : -14;
  spectrum.floor = static_cast<float>(floor);
  spectrum.silent = !(top > 0);
  spectrum.frequency.resize(bins - 1);
  spectrum.logPower.resize(bins - 1);
  for (std::size_t k = 1; k < bins; ++k) {
    spectrum.frequency[k - 1] = static_cast<float>(2 * M_PI * k / (n * interval));
    const double p = power[k - 1];
    spectrum.logPower[k - 1] = static_cast<float>(p > 0 ? std::max(std::log10(p), floor) : floor);
  }
  return spectrum;
}

}  // namespace pendula::lab
