// The power spectrum: the peak of a sine lies at its angular frequency, with or without
// the drift of a pendulum that turns over and over.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "lab/plot/plot_power.h"

namespace pendula::lab {
namespace {

TEST(PlotSpectrum, ThePeakLiesAtTheAngularFrequencyOfTheSeries) {
  struct Case {
    double omega;
    double drift;  // radians per time unit added to the series
    std::size_t samples;
    double interval;
  };
  const Case cases[] = {
      {1.0, 0, 4096, 0.02}, {2.5, 0, 3001, 0.05}, {0.7, 3.0, 5000, 0.1}, {6.0, -1.0, 1024, 0.02}};
  for (const Case& c : cases) {
    std::vector<float> values(c.samples);
    for (std::size_t i = 0; i < c.samples; ++i) {
      const double t = i * c.interval;
      values[i] = static_cast<float>(0.8 * std::sin(c.omega * t) + c.drift * t);
    }
    const Spectrum s = powerSpectrum(values, c.interval);
    ASSERT_EQ(s.frequency.size(), c.samples / 2);
    const std::size_t peak =
        std::max_element(s.logPower.begin(), s.logPower.end()) - s.logPower.begin();
    const double binWidth = 2 * M_PI / (c.samples * c.interval);
    EXPECT_NEAR(s.frequency[peak], c.omega, 1.01 * binWidth) << c.omega;
    EXPECT_NEAR(s.frequency[0], binWidth, 1e-4 * binWidth);
    // The peak stands well clear of the rest of the spectrum.
    EXPECT_GT(s.logPower[peak], s.logPower[s.frequency.size() - 1] + 4) << c.omega;
  }
}

TEST(PlotSpectrum, AConstantSeriesHasNoPowerAndStaysOnTheFloor) {
  const std::vector<float> values(64, 1.5f);
  const Spectrum s = powerSpectrum(values, 0.02);
  ASSERT_EQ(s.logPower.size(), 32u);
  for (float p : s.logPower) EXPECT_EQ(p, -14.0f);
}

}  // namespace
}  // namespace pendula::lab
