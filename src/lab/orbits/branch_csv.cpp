#include "lab/orbits/branch_csv.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "lab/base/shortest_text.h"

namespace pendula::lab {

namespace {

std::string digits(double value) { return roundedText(value, 10); }

}  // namespace

std::vector<std::pair<OrbitParameter, double>> fixedParameters(
    const ContinuationSettings& settings) {
  const OdeParams& p = settings.search.params;
  const std::pair<OrbitParameter, double> all[] = {
      {OrbitParameter::RightFriction, p.rightFriction},
      {OrbitParameter::DriveAmplitude, p.driveAmplitude},
      {OrbitParameter::DriveFrequency, p.driveFrequency},
      {OrbitParameter::LeftFriction, p.leftFriction},
      {OrbitParameter::Coupling, p.coupling}};
  std::vector<std::pair<OrbitParameter, double>> fixed;
  for (const auto& entry : all) {
    if (entry.first != settings.parameter) fixed.push_back(entry);
  }
  return fixed;
}

int bifurcationCode(Bifurcation kind) { return static_cast<int>(kind); }

std::string branchCsv(const ContinuationSettings& settings, const ContinuationOutcome& outcome) {
  std::string text = "# pendula " PENDULA_VERSION " continue\n";
  text += "# model ode\n";
  text += std::string("# parameter ") + orbitParameterName(settings.parameter) + " from " +
          shortestText(settings.from) + " to " + shortestText(settings.to) + "\n";
  for (const auto& [parameter, value] : fixedParameters(settings)) {
    text += std::string("# ") + orbitParameterName(parameter) + " " + shortestText(value) + "\n";
  }
  text += "# section " + shortestText(settings.search.phase) + "\n";
  text +=
      "# bifurcation: 0 none, 1 fold, 2 branch point, 3 period doubling, 4 torus; stable: 1 "
      "when every multiplier lies inside the unit circle; cycle: the section point of the "
      "orbit's cycle, 0 to period - 1\n";
  text +=
      "branch,period,cycle,parameter,right_angle,right_velocity,left_angle,left_velocity,"
      "stable,bifurcation";
  for (int i = 1; i <= 4; ++i) {
    const std::string m = "multiplier" + std::to_string(i);
    text += "," + m + "_real," + m + "_imag";
  }
  text += "\n";
  // One row for each section point of the orbit's cycle, the first the point followed.
  for (const BranchPoint& point : outcome.points) {
    for (std::size_t c = 0; c <= point.cycle.size(); ++c) {
      const MapState& state = c == 0 ? point.state : point.cycle[c - 1];
      text += std::to_string(point.branch) + "," + std::to_string(point.period) + "," +
              std::to_string(c) + "," + shortestText(point.parameter);
      for (const double value : state) text += "," + shortestText(value);
      text += std::string(",") + (point.stable() ? "1" : "0") + "," +
              std::to_string(bifurcationCode(point.bifurcation));
      for (const std::complex<double>& m : point.multipliers) {
        text += "," + shortestText(m.real()) + "," + shortestText(m.imag());
      }
      text += "\n";
    }
  }
  return text;
}

void writeBranchSummary(const ContinuationSettings& settings, const ContinuationOutcome& outcome,
                        std::ostream& out) {
  struct Extent {
    int period = 0, points = 0;
    double low = 0, high = 0;
  };
  std::map<int, Extent> extents;
  for (const BranchPoint& point : outcome.points) {
    Extent& extent = extents[point.branch];
    if (extent.period == 0) {
      extent.period = point.period;
      extent.low = extent.high = point.parameter;
    }
    extent.low = std::min(extent.low, point.parameter);
    extent.high = std::max(extent.high, point.parameter);
    if (point.bifurcation == Bifurcation::None) ++extent.points;
  }
  const char* name = orbitParameterName(settings.parameter);
  for (const auto& [branch, extent] : extents) {
    out << "branch " << branch << " (period " << extent.period << "): " << extent.points
        << (extent.points == 1 ? " point, " : " points, ") << name << " " << digits(extent.low)
        << " to " << digits(extent.high) << "\n";
    for (const BranchPoint& point : outcome.points) {
      if (point.branch != branch || point.bifurcation == Bifurcation::None) continue;
      out << "  " << bifurcationName(point.bifurcation) << " at " << name << " "
          << shortestText(point.parameter) << ", multipliers";
      for (const std::complex<double>& m : point.multipliers) {
        out << " " << digits(m.real());
        if (m.imag() != 0) out << (m.imag() < 0 ? "-" : "+") << digits(std::abs(m.imag())) << "i";
      }
      out << "\n";
    }
  }
  if (!outcome.stopped.empty()) out << "stopped: " << outcome.stopped << "\n";
}

}  // namespace pendula::lab
