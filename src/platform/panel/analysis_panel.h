// What the analysis panel beside the emulated screen shows, kept from the run loop's
// reports: the phase portrait (every step since the last restart as counts per cell,
// and a trail of the last steps), the drive's section (its points as counts per cell),
// and the readout of time, step, step size and energy. Its storage does not grow with
// the run: the section points themselves go to the dump as they arrive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "lab/measures/drive_section.h"
#include "platform/panel/density_area.h"
#include "services/frontend.h"

namespace pendula {

// One step of the trail: both angles wrapped to (-pi, pi] and both velocities.
struct PhasePoint {
  float rightAngle = 0;
  float rightVelocity = 0;
  float leftAngle = 0;
  float leftVelocity = 0;
};

class AnalysisPanel {
 public:
  // The trail keeps the last `trailLength` steps.
  explicit AnalysisPanel(std::size_t trailLength = 300);

  // A restart: trail, portrait and section empty, `start` the state of step 0.
  void restarted(const PassReport& start);
  // One step past the last report: its trail point, its cell of the portrait and the
  // section crossings within it.
  void passCompleted(const PassReport& report);

  // The trail, oldest first.
  std::vector<PhasePoint> trail() const;
  // Every step since the last restart.
  const DensityArea& phasePortrait() const { return portrait_; }
  // The section points since the last restart, at drive phase 0.
  const DensityArea& section() const { return section_; }
  // The section points of the last report alone, in the order of time, as collect
  // --section 0 computes them for the same run.
  const std::vector<lab::SectionCrossing>& newSectionPoints() const { return newSection_; }
  // The section points since the last restart.
  std::uint64_t sectionCount() const { return sectionCount_; }
  // Steps since the last restart.
  std::int64_t steps() const { return steps_; }
  const PassReport& last() const { return last_; }
  // The total energy of the last state: kinetic, gravitational and coupling.
  double energy() const;
  // Changes with every report and restart; `restarts` only with a restart.
  std::uint64_t version() const { return version_; }
  std::uint64_t restarts() const { return restarts_; }
  // The bytes the panel holds; bounded by the trail's length, whatever the run.
  std::size_t storageBytes() const;

 private:
  std::size_t trailLength_;
  std::vector<PhasePoint> ring_;
  std::size_t next_ = 0;  // where the next trail point goes once the ring is full
  DensityArea portrait_;
  DensityArea section_;
  std::vector<lab::SectionCrossing> newSection_;
  std::uint64_t sectionCount_ = 0;
  PassReport last_;
  bool started_ = false;
  std::int64_t steps_ = 0;
  std::uint64_t version_ = 0;
  std::uint64_t restarts_ = 0;
};

}  // namespace pendula
