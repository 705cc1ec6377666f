// `pendula collect` against the interactive data-collection run: the same inputs typed
// into the parameter and data-collection dialogs of a headless run, saved through the
// save dialog, give byte-identical .dat files.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "test_support.h"

namespace pendula::testing {
namespace {

// The ten inputs as typed, in the order of the parameter dialog's questions.
struct Inputs {
  const char* rightAngle = "0";
  const char* rightVelocity = "3";
  const char* rightFriction = ".01";
  const char* driveAmplitude = "1";
  const char* driveFrequency = "1";
  const char* leftAngle = "0";
  const char* leftVelocity = "0";
  const char* leftFriction = ".01";
  const char* coupling = ".2";
  const char* stepSize = ".02";
};

struct Case {
  const char* name;
  Inputs inputs;
  int ignore;
  int store;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

Inputs nonDefault() {
  Inputs in;
  in.rightAngle = "1.5";
  in.rightVelocity = "-4";
  in.rightFriction = ".3";
  in.driveAmplitude = "1.15";
  in.driveFrequency = ".667";
  in.leftAngle = "-2";
  in.leftVelocity = "2.5";
  in.leftFriction = ".05";
  in.coupling = "1.25";
  in.stepSize = ".05";
  return in;
}

Inputs smallStep() {
  Inputs in;
  in.stepSize = ".001";
  return in;
}

// The interactive run: "N" and the ten answers of the parameter dialog, the restart,
// then "F", "N", the present state typed again (the restart's first step has moved it),
// the two point counts; the transient polls once a step and the collecting passes once
// each but the last, which opens the save dialog: both files under their default names,
// then no other calculation.
std::string dialogKeys(const Case& c) {
  const Inputs& in = c.inputs;
  std::string keys = "N";
  for (const char* answer :
       {in.rightAngle, in.rightVelocity, in.rightFriction, in.driveAmplitude, in.driveFrequency,
        in.leftAngle, in.leftVelocity, in.leftFriction, in.coupling, in.stepSize}) {
    keys += std::string(answer) + "{Enter}";
  }
  keys += "FN{Enter}";
  for (const char* answer : {in.rightAngle, in.rightVelocity, in.leftAngle, in.leftVelocity}) {
    keys += std::string(answer) + "{Enter}";
  }
  keys += std::to_string(c.ignore) + "{Enter}" + std::to_string(c.store) + "{Enter}";
  const int idle = c.ignore + c.store - 1;
  if (idle > 0) keys += "{idle " + std::to_string(idle) + "}";
  return keys + "3{Enter}{Enter}{Enter}N{Enter}";
}

std::vector<std::string> collectArguments(const Case& c) {
  const Inputs& in = c.inputs;
  return {"collect",
          "--model",
          "program",
          "--right-angle=" + std::string(in.rightAngle),
          "--right-velocity=" + std::string(in.rightVelocity),
          "--right-friction=" + std::string(in.rightFriction),
          "--drive-amplitude=" + std::string(in.driveAmplitude),
          "--drive-frequency=" + std::string(in.driveFrequency),
          "--left-angle=" + std::string(in.leftAngle),
          "--left-velocity=" + std::string(in.leftVelocity),
          "--left-friction=" + std::string(in.leftFriction),
          "--coupling=" + std::string(in.coupling),
          "--step-size=" + std::string(in.stepSize),
          "--ignore",
          std::to_string(c.ignore),
          "--store",
          std::to_string(c.store),
          "--left",
          "batch-l.dat",
          "--right",
          "batch-r.dat"};
}

class CollectMatchesDialog : public ::testing::TestWithParam<Case> {};

TEST_P(CollectMatchesDialog, DatFilesAreByteIdentical) {
  const Case& c = GetParam();
  TempDir dir;
  writeFile(dir / "video.dat", kVgaVideoDat);
  const RunResult dialog = runHeadless(
      dir.path(), dialogKeys(c), {"--max-polls", std::to_string(c.ignore + c.store + 100000)});
  ASSERT_EQ(dialog.status, 0) << dialog.stderrText;
  const RunResult batch = runPendula(dir.path(), collectArguments(c));
  ASSERT_EQ(batch.status, 0) << batch.stderrText;
  EXPECT_EQ(batch.stdoutText, "");

  const std::string left = readFile(dir / "l-pend.dat");
  const std::string right = readFile(dir / "r-pend.dat");
  // Only whole lines of eight: the dialog really saved what the case asked for.
  EXPECT_EQ(std::count(left.begin(), left.end(), '\n'), c.store / 8);
  EXPECT_EQ(std::count(right.begin(), right.end(), '\n'), c.store / 8);
  EXPECT_EQ(readFile(dir / "batch-l.dat"), left);
  EXPECT_EQ(readFile(dir / "batch-r.dat"), right);
}

INSTANTIATE_TEST_SUITE_P(Inputs, CollectMatchesDialog,
                         ::testing::Values(Case{"Defaults", Inputs{}, 0, 8000},
                                           Case{"NonDefaultParameters", nonDefault(), 0, 17},
                                           Case{"OneIgnored", Inputs{}, 1, 8},
                                           Case{"ManyIgnoredNonDefault", nonDefault(), 32000, 17},
                                           Case{"OneStored", Inputs{}, 1000, 1},
                                           Case{"EightStored", nonDefault(), 1, 8},
                                           Case{"MostStored", Inputs{}, 0, 32000},
                                           Case{"SmallStep", smallStep(), 1000, 32000}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace pendula::testing
