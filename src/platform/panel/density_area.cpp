// The analysis panel's counts per cell, the range that doubles to hold them, their shading.
#include "platform/panel/density_area.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace pendula {

namespace {

constexpr double kTwoPi = 6.283185307179586476925286766559005768;

std::uint32_t saturatingSum(std::uint32_t a, std::uint32_t b) {
  return a > UINT32_MAX - b ? UINT32_MAX : a + b;
}

}  // namespace

float wrappedAngle(float angle) {
  // The bounds are the float nearest to pi, so that pi itself stays pi and the result
  // never reaches the float -pi.
  constexpr double kTop = static_cast<double>(static_cast<float>(kTwoPi / 2));
  double a = std::fmod(static_cast<double>(angle), kTwoPi);
  if (a > kTop) a -= kTwoPi;
  if (a <= -kTop) a += kTwoPi;
  return static_cast<float>(a);
}

DensityArea::DensityArea() : counts_(2 * static_cast<std::size_t>(kColumns) * kRows, 0) {}

void DensityArea::clear() {
  std::fill(counts_.begin(), counts_.end(), 0u);
  exponent_ = kFirstRangeExponent;
  most_ = 0;
  points_ = 0;
  ++version_;
}

double DensityArea::velocityRange() const { return std::ldexp(1.0, exponent_); }

int DensityArea::columnOf(float angle) const {
  const double across = (static_cast<double>(angle) + kTwoPi / 2) / kTwoPi * kColumns;
  return std::clamp(static_cast<int>(std::floor(across)), 0, kColumns - 1);
}

int DensityArea::rowOf(float velocity) const {
  const double range = velocityRange();
  const double down = (range - static_cast<double>(velocity)) / (2 * range) * kRows;
  return static_cast<int>(std::clamp(std::floor(down), 0.0, kRows - 1.0));
}

void DensityArea::add(Pendulum which, float angle, float velocity) {
  if (!std::isfinite(angle) || !std::isfinite(velocity)) return;
  const double v = velocity;
  while (exponent_ < kLastRangeExponent && !(v <= velocityRange() && v > -velocityRange())) {
    doubleRange();
  }
  std::uint32_t& cell =
      counts_[layer(which) + static_cast<std::size_t>(rowOf(velocity)) * kColumns +
              columnOf(wrappedAngle(angle))];
  cell = saturatingSum(cell, 1);
  most_ = std::max(most_, cell);
  ++points_;
  ++version_;
}

void DensityArea::doubleRange() {
  // The old range is the middle half of the new one: old rows r and r + 1 (r even) are
  // new row kRows / 4 + r / 2.
  std::vector<std::uint32_t> merged(counts_.size(), 0);
  most_ = 0;
  for (const Pendulum which : {Pendulum::Right, Pendulum::Left}) {
    const std::size_t base = layer(which);
    for (int row = 0; row < kRows; ++row) {
      const std::size_t from = base + static_cast<std::size_t>(row) * kColumns;
      const std::size_t to = base + static_cast<std::size_t>(kRows / 4 + row / 2) * kColumns;
      for (int column = 0; column < kColumns; ++column) {
        std::uint32_t& cell = merged[to + column];
        cell = saturatingSum(cell, counts_[from + column]);
        most_ = std::max(most_, cell);
      }
    }
  }
  counts_ = std::move(merged);
  ++exponent_;
}

std::size_t DensityArea::storageBytes() const {
  return sizeof(*this) + counts_.capacity() * sizeof(std::uint32_t);
}

float densityStrength(std::uint32_t count, std::uint32_t most) {
  if (count == 0) return 0;
  if (most <= 1) return 1;
  // Logs of the small counts, which most cells hold, from a table.
  static const std::array<float, 1024> kLogs = [] {
    std::array<float, 1024> logs{};
    for (std::size_t i = 1; i < logs.size(); ++i) logs[i] = static_cast<float>(std::log(i));
    return logs;
  }();
  const auto logOf = [](std::uint32_t n) {
    return n < kLogs.size() ? kLogs[n] : static_cast<float>(std::log(static_cast<double>(n)));
  };
  return 0.4f + 0.6f * logOf(count) / logOf(most);
}

std::string velocityLabel(int exponent, bool negative) {
  std::string text;
  if (exponent < 0) {
    text = exponent == -1 ? "0.5" : exponent == -2 ? "0.25" : "2^" + std::to_string(exponent);
  } else if (exponent <= 13) {
    text = std::to_string(1L << exponent);
  } else {
    text = "2^" + std::to_string(exponent);
  }
  return negative ? "-" + text : text;
}

}  // namespace pendula
