// Telling attractors apart: a run's last section points name the attractor it reached,
// by its period and the points of one cycle, matched against those seen before within a
// tolerance. Attractors are numbered in the order the grid meets them, so the numbers
// are the same however the grid's points were shared out.
#pragma once

#include <cstdint>
#include <vector>

#include "lab/measures/point_measures.h"

namespace pendula::lab {

// What a run reached: an attractor's number from 1, or one of these.
inline constexpr int kNoPeriod = 0;   // no period up to 32 (chaotic, or not yet settled)
inline constexpr int kOverflow = -1;  // the run left the number range

struct Attractor {
  int period = 0;
  std::vector<SectionRow> cycle;  // one cycle of section points, from its least point
  std::int64_t points = 0;        // grid points that reach it
};

class AttractorCatalogue {
 public:
  explicit AttractorCatalogue(double tolerance) : tolerance_(tolerance) {}

  // The attractor `result` reached (its period and section points measured).
  int classify(const PointResult& result);

  const std::vector<Attractor>& attractors() const { return attractors_; }
  std::int64_t noPeriod() const { return noPeriod_; }
  std::int64_t overflowed() const { return overflowed_; }

 private:
  double tolerance_;
  std::vector<Attractor> attractors_;
  std::int64_t noPeriod_ = 0, overflowed_ = 0;
};

}  // namespace pendula::lab
