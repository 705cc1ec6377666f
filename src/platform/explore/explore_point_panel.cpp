// The reports and lines of a chosen point.
#include "platform/explore/explore_point_panel.h"

#include "lab/base/shortest_text.h"
#include "lab/sweep/run/sweep_step.h"
#include "lab/sweep/run/sweep_values.h"

namespace pendula {

std::vector<PassReport> reportsOf(const lab::ExplorePoint& point) {
  // The equations' parameters as the program's dialog would hold them.
  const lab::RunStart start = lab::startRun(point.inputs);
  PassReport base;
  base.stepSize = start.params.stepSize;
  base.driveFrequency = start.params.driveFrequency;
  base.rightFriction = start.params.rightFriction;
  base.leftFriction = start.params.leftFriction;
  base.driveAmplitude = start.params.driveAmplitude;
  base.coupling = start.params.coupling;
  base.rodLength = start.params.rodLength;
  std::vector<PassReport> reports;
  reports.reserve(point.trajectory.size());
  // The states hold wrapped angles; the panel takes the angles of the run, as the
  // program reports them, and interpolates its section points between two of them. A
  // step turns a pendulum by far less than half a turn, so a jump of more than that is
  // the wrap.
  constexpr double kTurn = 6.283185307179586;
  const auto unwrapped = [&](double angle, double& previous, double& turns) {
    if (!reports.empty()) {
      if (angle - previous > kTurn / 2) turns -= kTurn;
      if (angle - previous < -kTurn / 2) turns += kTurn;
    }
    previous = angle;
    return static_cast<float>(angle + turns);
  };
  double lastRight = 0, rightTurns = 0, lastLeft = 0, leftTurns = 0;
  std::int32_t step = 0;
  for (const lab::ExploreState& state : point.trajectory) {
    PassReport report = base;
    report.rightAngle = unwrapped(state.rightAngle, lastRight, rightTurns);
    report.rightVelocity = static_cast<float>(state.rightVelocity);
    report.leftAngle = unwrapped(state.leftAngle, lastLeft, leftTurns);
    report.leftVelocity = static_cast<float>(state.leftVelocity);
    report.time = static_cast<float>(state.time);
    report.stepCount = step++;
    reports.push_back(report);
  }
  return reports;
}

std::vector<std::string> pointLines(const lab::ExplorePoint& point) {
  std::vector<std::string> lines;
  const lab::PointResult& result = point.result;
  if (result.overflowed) {
    lines.push_back("overflowed");
  } else {
    lines.push_back("lyapunov " + lab::roundedText(result.lyapunov, 6));
    lines.push_back("period " + (result.period > 0 ? std::to_string(result.period) : "none"));
    lines.push_back(std::string("right ") + lab::motionName(result.right.kind()));
    lines.push_back(std::string("left ") + lab::motionName(result.left.kind()));
  }
  lines.emplace_back();
  for (int v = 0; v < lab::kSweepValueCount; ++v) {
    const auto value = static_cast<lab::SweepValue>(v);
    lines.push_back(std::string(lab::infoOf(value).option) + " " +
                    lab::shortestText(point.inputs[value]));
  }
  return lines;
}

}  // namespace pendula
