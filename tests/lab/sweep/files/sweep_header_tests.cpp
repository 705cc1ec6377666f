// The facts that name a sweep's run: the CSV's lines and the HDF5 file's command line,
// which a shell reads back as the options they were, and which name no file or thread.
#include <gtest/gtest.h>

#include "lab/sweep/files/sweep_header.h"
#include "lab/sweep/sweep_job.h"

namespace pendula::lab {
namespace {

SweepSettings settingsOf(std::vector<std::string> vary, const char* coupling) {
  SweepOptions options;
  options.vary = std::move(vary);
  if (coupling != nullptr) options.values[static_cast<int>(SweepValue::Coupling)] = coupling;
  options.measures = {"lyapunov", "section"};
  options.sections = "4";
  options.output = "a.csv";
  options.threads = "7";
  return sweepSettingsFrom(options);
}

TEST(SweepHeader, TheCommandLineRunsTheSweepAgainAsAShellReadsIt) {
  const SweepSettings settings = settingsOf({"drive-amplitude= 0.5:1:3"}, "0.3");
  const std::string command = sweepCanonicalCommand(settings);
  EXPECT_EQ(
      command,
      "pendula sweep --model program --step-size 0.02 --right-friction 0.01 --drive-frequency 1 "
      "--left-friction 0.01 --coupling 0.3 --right-angle 0 --right-velocity 3 --left-angle 0 "
      "--left-velocity 0 --ignore 0 --sections 4 --vary 'drive-amplitude= 0.5:1:3' "
      "--measure section,lyapunov --section 0");
  // The CSV's lines keep the text as given.
  const std::string lines = sweepCommentLines(settings);
  EXPECT_NE(lines.find("\n# vary drive-amplitude= 0.5:1:3\n"), std::string::npos) << lines;
  EXPECT_EQ(lines.rfind(std::string("# pendula ") + PENDULA_VERSION + " sweep\n", 0), 0u);
}

TEST(SweepHeader, ALongListStandsAsItsCountInTheCommandLine) {
  std::string list = "coupling=0";
  for (int i = 1; i < 400; ++i) list += ",0.0" + std::to_string(i % 10);
  const SweepSettings settings = settingsOf({list}, nullptr);
  EXPECT_NE(sweepCanonicalCommand(settings).find(" --vary " + list + " "), std::string::npos);
  const std::string shortened = sweepCanonicalCommand(settings, 1000);
  EXPECT_NE(shortened.find(" --vary 'coupling=(a list of 400 values)' "), std::string::npos)
      << shortened;
}

}  // namespace
}  // namespace pendula::lab
