// What the analysis panel beside the emulated screen shows, kept from the run loop's
// reports: the phase portrait's trail of the last steps, the drive's section points
// since the last restart, and the readout of time, step, step size and energy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "lab/measures/drive_section.h"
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

  // A restart: trail and section empty, `start` the state of step 0.
  void restarted(const PassReport& start);
  // One step past the last report: its trail point and the section crossings within it.
  void passCompleted(const PassReport& report);

  // The trail, oldest first.
  std::vector<PhasePoint> trail() const;
  // The section points since the last restart, at drive phase 0, as collect --section 0
  // computes them for the same run.
  const std::vector<lab::SectionCrossing>& sectionPoints() const { return section_; }
  // Steps since the last restart.
  std::int64_t steps() const { return steps_; }
  const PassReport& last() const { return last_; }
  // The total energy of the last state: kinetic, gravitational and coupling.
  double energy() const;
  // Changes with every report and restart; `restarts` only with a restart.
  std::uint64_t version() const { return version_; }
  std::uint64_t restarts() const { return restarts_; }

  // The section points as CSV: collect's header and rows.
  std::string sectionCsv() const;

 private:
  std::size_t trailLength_;
  std::vector<PhasePoint> ring_;
  std::size_t next_ = 0;  // where the next trail point goes once the ring is full
  std::vector<lab::SectionCrossing> section_;
  PassReport last_;
  bool started_ = false;
  std::int64_t steps_ = 0;
  std::uint64_t version_ = 0;
  std::uint64_t restarts_ = 0;
};

// `angle` wrapped to (-pi, pi].
float wrappedAngle(float angle);

}  // namespace pendula
