// Results as plain bytes: the fixed part, the number of section points, the points; a
// spectrum's five numbers after them where the fixed part's flags say so, so that the
// results of sweeps without it keep the bytes they had.
#include "lab/sweep/run/point_result_bytes.h"

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <type_traits>

namespace pendula::lab {

namespace {

// The part of a result of fixed size.
struct FixedPart {
  std::uint8_t flags;  // kOverflowed, kHasSpectrum
  std::int32_t period;
  double lyapunov;
  double rightMin, rightMax, leftMin, leftMax;
  std::uint64_t sections;
};
static_assert(std::is_trivially_copyable_v<FixedPart>);
constexpr std::uint8_t kOverflowed = 1, kHasSpectrum = 2;
// The four exponents, then the Kaplan-Yorke dimension.
constexpr std::size_t kSpectrumValues = 5;
static_assert(std::is_trivially_copyable_v<SectionRow>);

template <typename T>
void put(std::vector<std::byte>& bytes, const T* values, std::size_t count) {
  const auto* from = reinterpret_cast<const std::byte*>(values);
  bytes.insert(bytes.end(), from, from + sizeof(T) * count);
}

}  // namespace

void appendResultBytes(std::span<const PointResult> results, std::vector<std::byte>& bytes) {
  for (const PointResult& r : results) {
    FixedPart fixed{};  // zeroed padding: the same results give the same bytes
    std::memset(&fixed, 0, sizeof fixed);
    fixed.flags = (r.overflowed ? kOverflowed : 0) | (r.hasSpectrum ? kHasSpectrum : 0);
    fixed.period = r.period;
    fixed.lyapunov = r.lyapunov;
    fixed.rightMin = r.right.min;
    fixed.rightMax = r.right.max;
    fixed.leftMin = r.left.min;
    fixed.leftMax = r.left.max;
    fixed.sections = r.sections.size();
    put(bytes, &fixed, 1);
    put(bytes, r.sections.data(), r.sections.size());
    if (r.hasSpectrum) {
      const double spectrum[kSpectrumValues] = {r.spectrum[0], r.spectrum[1], r.spectrum[2],
                                                r.spectrum[3], r.kaplanYorke};
      put(bytes, spectrum, kSpectrumValues);
    }
  }
}

std::vector<PointResult> resultsFromBytes(std::span<const std::byte> bytes) {
  std::vector<PointResult> results;
  std::size_t at = 0;
  const auto take = [&](void* to, std::size_t size) {
    if (bytes.size() - at < size) throw std::runtime_error("the results end too early");
    if (size == 0) return;  // an empty vector's data() may be null, which memcpy may not take
    std::memcpy(to, bytes.data() + at, size);
    at += size;
  };
  while (at < bytes.size()) {
    FixedPart fixed;
    take(&fixed, sizeof fixed);
    if ((fixed.flags & ~(kOverflowed | kHasSpectrum)) != 0 ||
        fixed.sections > (bytes.size() - at) / sizeof(SectionRow)) {
      throw std::runtime_error("the results hold something else");
    }
    PointResult& r = results.emplace_back();
    r.overflowed = (fixed.flags & kOverflowed) != 0;
    r.hasSpectrum = (fixed.flags & kHasSpectrum) != 0;
    r.period = fixed.period;
    r.lyapunov = fixed.lyapunov;
    r.right = {fixed.rightMin, fixed.rightMax};
    r.left = {fixed.leftMin, fixed.leftMax};
    r.sections.resize(fixed.sections);
    take(r.sections.data(), fixed.sections * sizeof(SectionRow));
    if (r.hasSpectrum) {
      double spectrum[kSpectrumValues];
      take(spectrum, sizeof spectrum);
      for (int k = 0; k < 4; ++k) r.spectrum[k] = spectrum[k];
      r.kaplanYorke = spectrum[4];
    }
  }
  return results;
}

}  // namespace pendula::lab
