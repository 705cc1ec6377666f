// Saving a finished view: the files equal those of `pendula sweep` run with the command
// line the record keeps, byte for byte, for both models; the record verifies; a picture
// alone is the sweep's picture; and the saves that are refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "lab/explore/explore_files.h"
#include "lab/explore/explore_session.h"
#include "lab/sweep/sweep_job.h"
#include "test_support.h"

namespace pendula::lab {
namespace {

using pendula::testing::CurrentDirectory;
using pendula::testing::readFile;
using pendula::testing::runPendula;
using pendula::testing::TempDir;

// Finishes views of 88 cells, 11 by 8, in a session and compares what gets written from them with
// other output of the same grid. Every view comes from savedView, with few steps so that the runs
// stay short. The tests wait until the view is finished before they save or take a snapshot, since
// a session refuses to save an unfinished one. Targets are plain relative names, so the current
// directory decides where a session's save lands.
ExploreView savedView(const std::string& model, const std::string& measure) {
  SweepOptions options;
  options.model = model;
  options.vary = {"drive-amplitude=0.1:1.5", "drive-frequency=0.3:1.5"};
  options.values[static_cast<int>(SweepValue::RightFriction)] = ".5";
  options.ignore = "100";
  options.store = "300";
  options.measures = {measure};
  return firstView(options, 11, 8);
}

// The targets are the picture, the table, the record and the picture's size, in that order; an
// empty name asks for no such file.
struct SaveCase {
  const char* name;
  const char* model;
  const char* measure;
  ExploreSaveTargets targets;
};

class ExploreSaveTest : public ::testing::TestWithParam<SaveCase> {};

TEST_P(ExploreSaveTest, TheFilesAreTheSweepsOfTheRecordedCommandLine) {
  const SaveCase& c = GetParam();
  const ExploreView view = savedView(c.model, c.measure);
  ExploreSession session(3);
  session.show(view);
  session.waitUntilFinished();
  // Two folders let both runs use the same relative names. The record keeps the command line, so
  // differing paths would make the records differ.
  const TempDir saved, swept;
  std::ostringstream errors;
  {
    const CurrentDirectory here(saved.path());
    ASSERT_EQ(session.save(c.targets, errors), kSweepOk) << errors.str();
  }
  // `pendula sweep` with the arguments a save names, run for itself.
  const std::vector<std::string> line = sweepCommandLine(sweepOptionsSaving(view, c.targets));
  // Checked before the first word is dropped below, as runPendula takes the arguments without the
  // program's name.
  ASSERT_EQ(line.front(), "pendula");
  const pendula::testing::RunResult run =
      runPendula(swept.path(), std::vector<std::string>(line.begin() + 1, line.end()));
  ASSERT_EQ(run.status, 0) << run.stderrText;
  // The size is left out of this list because it names no file.
  for (const std::string& name : {c.targets.picture, c.targets.table, c.targets.record}) {
    if (name.empty()) continue;
    EXPECT_EQ(readFile(saved / name), readFile(swept / name)) << name;
  }
  // Verified in the folder of the save, where the record's relative file names lead to the saved
  // files.
  if (!c.targets.record.empty()) {
    const pendula::testing::RunResult verified =
        runPendula(saved.path(), {"verify", c.targets.record});
    EXPECT_EQ(verified.status, 0) << verified.stdoutText << verified.stderrText;
  }
}

// Both picture kinds, both table kinds and all three measures occur, with and without a record,
// and one case sets the picture's size.
INSTANTIATE_TEST_SUITE_P(
    Files, ExploreSaveTest,
    ::testing::Values(
        SaveCase{"ode_png_csv_record", "ode", "lyapunov", {"map.png", "map.csv", "map.json", ""}},
        SaveCase{"program_svg_h5_record_sized",
                 "program",
                 "period",
                 {"map.svg", "map.h5", "map.json", "300x200"}},
        SaveCase{"ode_range_table_only", "ode", "range", {"", "map.csv", "", ""}},
        SaveCase{"program_lyapunov_png", "program", "lyapunov", {"map.png", "map.csv", "", ""}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ExploreSave, APictureAloneIsTheSweepsPicture) {
  const ExploreView view = savedView("ode", "period");
  ExploreSession session(2);
  session.show(view);
  session.waitUntilFinished();
  const TempDir dir;
  std::ostringstream errors;
  {
    const CurrentDirectory here(dir.path());
    // The same view is saved twice at one size, so the table beside the second picture is the only
    // difference.
    ASSERT_EQ(session.save({"alone.png", "", "", "400x300"}, errors), kSweepOk) << errors.str();
    ASSERT_EQ(session.save({"with.png", "with.csv", "", "400x300"}, errors), kSweepOk)
        << errors.str();
  }
  EXPECT_EQ(readFile(dir / "alone.png"), readFile(dir / "with.png"));
  // The exact list also shows that the save of a picture alone leaves no table behind.
  EXPECT_EQ(pendula::testing::namesIn(dir.path()),
            (std::vector<std::string>{"alone.png", "with.csv", "with.png"}));
}

TEST(ExploreSave, TheSweepsFilesFromResultsTakeEveryPointOfTheGrid) {
  const ExploreView view = savedView("ode", "range");
  ExploreSession session(2);
  session.show(view);
  session.waitUntilFinished();
  std::vector<PointResult> results = session.snapshot().results;
  // One point short: 11 x 8 is 88, so 87 remain, the two numbers the message must give.
  results.pop_back();
  const TempDir dir;
  SweepOptions options = view.options;
  // A full path, as this test calls the writer directly and doesn't change the current directory.
  options.output = (dir / "map.csv").string();
  std::ostringstream errors;
  EXPECT_EQ(writeSweepJobFiles(options, results, errors), kSweepUsage);
  EXPECT_NE(errors.str().find("87 points, the grid's 88"), std::string::npos) << errors.str();
  EXPECT_TRUE(pendula::testing::namesIn(dir.path()).empty());
}

// The status tells a wrong request from a file that can't be written; the words are a part of the
// message, not all of it.
struct RefusedSave {
  const char* name;
  ExploreSaveTargets targets;
  int status;
  const char* words;
};

class ExploreSaveRefusedTest : public ::testing::TestWithParam<RefusedSave> {};

TEST_P(ExploreSaveRefusedTest, ARefusedSaveSaysWhyAndWritesNothing) {
  const RefusedSave& c = GetParam();
  ExploreSession session(2);
  session.show(savedView("ode", "range"));
  session.waitUntilFinished();
  const TempDir dir;
  std::ostringstream errors;
  {
    const CurrentDirectory here(dir.path());
    EXPECT_EQ(session.save(c.targets, errors), c.status);
  }
  const std::string said = errors.str();
  EXPECT_NE(said.find(c.words), std::string::npos) << said;
  // One newline means one line of message, so a second complaint about the same save would fail
  // here.
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  // Covers folders too: creating the missing "no" on the way to a refusal would show up in this
  // list.
  EXPECT_TRUE(pendula::testing::namesIn(dir.path()).empty());
}

// The first six are refused for what they ask, the last two only when the folder turns out to be
// missing. 10x10 has the right form, so that case is about the numbers in a size, not its
// spelling.
INSTANTIATE_TEST_SUITE_P(
    Targets, ExploreSaveRefusedTest,
    ::testing::Values(
        RefusedSave{"nothing", {"", "", "", ""}, kSweepUsage, "nothing to save"},
        RefusedSave{"record_without_table", {"map.png", "", "map.json", ""}, kSweepUsage, "table"},
        RefusedSave{"picture_of_another_kind", {"map.gif", "", "", ""}, kSweepUsage, ".png"},
        RefusedSave{"table_of_another_kind", {"", "map.txt", "", ""}, kSweepUsage, ".csv"},
        RefusedSave{"bad_size", {"map.png", "", "", "10x10"}, kSweepUsage, "WIDTHxHEIGHT"},
        RefusedSave{"same_file_twice", {"", "map.csv", "map.csv", ""}, kSweepUsage, "same file"},
        RefusedSave{"missing_folder",
                    {"", "no/such/map.csv", "", ""},
                    kSweepFileFailure,
                    "no/such/map.csv"},
        RefusedSave{"picture_in_missing_folder",
                    {"no/such/map.png", "", "", ""},
                    kSweepFileFailure,
                    "no/such/map.png"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pendula::lab
