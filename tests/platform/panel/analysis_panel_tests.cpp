// The analysis panel's data: its section points (streamed to the dump) are collect's,
// its trail keeps the last steps with wrapped angles, its storage stays the same however
// long the run, and a restart empties it all.
#include <gtest/gtest.h>

#include <cmath>

#include "lab/collect/sample_writers.h"
#include "platform/panel/analysis_panel.h"
#include "platform/panel/panel_dump.h"
#include "services/runtime/number_forms.h"
#include "test_support.h"

namespace pendula::testing {
namespace {

// Collects what the CSV writer writes.
class TextSink : public lab::TextOutput {
 public:
  void write(std::string_view bytes) override { text.append(bytes); }
  void finish() override {}
  const std::string& name() const override { return name_; }
  std::string text;

 private:
  std::string name_ = "memory";
};

PassReport reportOf(const PendulumParams& params, const SimState& state) {
  PassReport report;
  report.rightAngle = state.rightAngle;
  report.rightVelocity = state.rightVelocity;
  report.leftAngle = state.leftAngle;
  report.leftVelocity = state.leftVelocity;
  report.time = state.time;
  report.stepSize = params.stepSize;
  report.driveFrequency = params.driveFrequency;
  report.rightFriction = params.rightFriction;
  report.leftFriction = params.leftFriction;
  report.driveAmplitude = params.driveAmplitude;
  report.coupling = params.coupling;
  report.rodLength = params.rodLength;
  return report;
}

struct RunCase {
  const char* name;
  float driveFrequency;
  float stepSize;
  int steps;
};

class PanelSection : public ::testing::TestWithParam<RunCase> {};

// The same run fed to the panel (as the run loop reports it), its points streamed to the
// dump, and to collect's CSV writer gives the same rows, byte for byte.
TEST_P(PanelSection, EqualsTheSectionOfCollect) {
  const RunCase& c = GetParam();
  PendulumParams params;
  SimState state;
  setDefaults(params, state);
  params.driveFrequency = c.driveFrequency;
  params.stepSize = c.stepSize;
  params.halfStep = storeSingle(static_cast<long double>(params.stepSize) / 2);
  params.sixthStep = storeSingle(static_cast<long double>(params.stepSize) / 6);

  TextSink sink;
  lab::CsvWriter writer(sink, 1, 0.0f);
  writer.start(params, state);
  TempDir dir;
  PanelDump dump((dir / "panel.csv").string());
  AnalysisPanel panel;
  panel.restarted(reportOf(params, state));
  dump.restarted();
  for (int n = 1; n <= c.steps; ++n) {
    rk4Step(params, state);
    state.time = storeSingle(static_cast<long double>(state.time) + params.stepSize);
    writer.sample(n, state);
    panel.passCompleted(reportOf(params, state));
    dump.add(panel.newSectionPoints());
  }
  EXPECT_GE(panel.sectionCount(), 3u);
  EXPECT_EQ(panel.section().points(), 2 * panel.sectionCount()) << "both pendula, each point";
  std::string error;
  ASSERT_TRUE(dump.finish(&error)) << error;
  EXPECT_EQ(readFile(dir / "panel.csv"), sink.text);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, PanelSection,
    ::testing::Values(RunCase{"Defaults", 1.0f, 0.02f, 2000},
                      // 2 pi / 0.625 = 10.05...: crossings fall anywhere within a step.
                      RunCase{"OtherFrequency", 0.625f, 0.05f, 1000},
                      // Several crossings within one step.
                      RunCase{"StepLongerThanThePeriod", 8.0f, 1.7f, 3}),
    [](const ::testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

TEST(AnalysisPanel, TrailKeepsTheLastStepsWrappedAndARestartEmptiesIt) {
  AnalysisPanel panel(3);
  PassReport report;
  report.driveFrequency = 0;  // no drive: no section
  for (int step = 1; step <= 5; ++step) {
    report.rightAngle = 7.0f * step;
    report.rightVelocity = static_cast<float>(step);
    panel.passCompleted(report);
  }
  const std::vector<PhasePoint> trail = panel.trail();
  ASSERT_EQ(trail.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(trail[i].rightVelocity, 3.0f + i) << "oldest first";
    EXPECT_GT(trail[i].rightAngle, -3.1416f);
    EXPECT_LE(trail[i].rightAngle, 3.1416f);
    EXPECT_NEAR(std::remainder(trail[i].rightAngle - 7.0f * (3 + i), 2 * M_PI), 0, 1e-5);
  }
  EXPECT_EQ(panel.steps(), 5);
  const std::uint64_t restarts = panel.restarts();
  panel.restarted(report);
  EXPECT_TRUE(panel.trail().empty());
  EXPECT_EQ(panel.sectionCount(), 0u);
  EXPECT_EQ(panel.phasePortrait().points(), 0u);
  EXPECT_EQ(panel.section().points(), 0u);
  EXPECT_EQ(panel.steps(), 0);
  EXPECT_EQ(panel.restarts(), restarts + 1);
}

// A drive faster than the step puts several section points into every step; a million
// steps of it leave the panel's storage as it was after the first steps.
TEST(AnalysisPanel, StorageStaysTheSameThroughAMillionStepsOfAFastDrive) {
  PassReport report;
  report.driveFrequency = 942.0f;  // 3 turns in a step of 0.02
  report.stepSize = 0.02f;
  report.rodLength = 1.0f;
  AnalysisPanel panel;
  panel.restarted(report);
  std::size_t early = 0;
  for (int n = 1; n <= 1000000; ++n) {
    // A state that wanders in angle and velocity, so that the cells and ranges change.
    report.time = static_cast<float>(n) * report.stepSize;
    report.rightAngle = 0.001f * static_cast<float>(n % 7919);
    report.rightVelocity = static_cast<float>(n % 101) - 50.0f;
    report.leftAngle = -0.002f * static_cast<float>(n % 3571);
    report.leftVelocity = 0.01f * static_cast<float>(n % 997);
    panel.passCompleted(report);
    if (n == 1000) early = panel.storageBytes();
  }
  EXPECT_GT(panel.sectionCount(), 2000000u) << "the drive crosses its phase in every step";
  EXPECT_EQ(panel.phasePortrait().points(), 2000000u);
  EXPECT_EQ(panel.storageBytes(), early);
  EXPECT_LT(panel.storageBytes(), 2u * 1024 * 1024);
}

TEST(AnalysisPanel, AnglesWrapIntoTheHalfOpenRange) {
  const float pi = static_cast<float>(M_PI);
  struct Case {
    float angle, wrapped;
  } cases[] = {{0.0f, 0.0f}, {1.0f, 1.0f}, {-1.0f, -1.0f},        {pi, pi},
               {-pi, pi},    {3 * pi, pi}, {2 * pi + 0.5f, 0.5f}, {-2 * pi - 0.5f, -0.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    EXPECT_NEAR(wrappedAngle(c.angle), c.wrapped, 1e-5);
    EXPECT_GT(wrappedAngle(c.angle), -pi);
  }
}

}  // namespace
}  // namespace pendula::testing
