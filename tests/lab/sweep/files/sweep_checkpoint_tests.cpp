// A sweep stopped with a checkpoint and started again ends with the bytes of a sweep
// that ran through; a checkpoint cut short still resumes; a checkpoint of other
// arguments or a file that is none is refused and left as it is.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sstream>

#include "lab/sweep/run/sweep_values.h"
#include "lab/sweep/sweep_job.h"
#include "test_support.h"

namespace pendula::lab {
namespace {

namespace fs = std::filesystem;
using pendula::testing::readFile;
using pendula::testing::TempDir;
using pendula::testing::writeFile;

SweepOptions checkpointed(const fs::path& output, const fs::path& checkpoint) {
  SweepOptions o;
  o.vary = {"drive-amplitude=0:1.5:6", "coupling=0:0.3:4"};
  o.store = "300";
  o.measures = {"section", "lyapunov", "range", "period"};
  o.section = "0.5";
  o.output = output.string();
  o.checkpoint = checkpoint.string();
  o.checkpointEvery = "0";  // a record after every round
  o.threads = "2";
  o.blockPoints = 3;  // eight rounds
  return o;
}

int sweep(const SweepOptions& o, std::string* said = nullptr) {
  std::ostringstream errors;
  const int status = runSweepJob(o, errors);
  if (said) *said = errors.str();
  return status;
}

TEST(SweepCheckpoint, StoppedAndResumedGivesTheBytesOfOneRun) {
  struct Case {
    const char* output;
    std::uintmax_t cut;  // bytes cut off the checkpoint's end before resuming
  } cases[] = {{"map.csv", 0}, {"map.h5", 0}, {"map.csv", 10}, {"map.h5", 200}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.output) + " cut " + std::to_string(c.cut));
    TempDir dir;
    SweepOptions whole = checkpointed(dir / (std::string("whole-") + c.output), dir / "unused");
    whole.checkpoint.reset();
    ASSERT_EQ(sweep(whole), kSweepOk);

    // Stopped by SIGINT once three rounds are in the checkpoint.
    SweepOptions first = checkpointed(dir / c.output, dir / "sweep.checkpoint");
    first.afterRound = [](std::int64_t done) {
      if (done == 9) std::raise(SIGINT);
    };
    std::string said;
    ASSERT_EQ(sweep(first, &said), 128 + SIGINT);
    EXPECT_EQ(said,
              "Pendula: stopped by SIGINT; no file was written; 9 of 24 points are kept in \"" +
                  (dir / "sweep.checkpoint").string() + "\"\n");
    EXPECT_FALSE(fs::exists(dir / c.output));
    ASSERT_TRUE(fs::exists(dir / "sweep.checkpoint"));
    if (c.cut > 0) {
      fs::resize_file(dir / "sweep.checkpoint", fs::file_size(dir / "sweep.checkpoint") - c.cut);
    }

    // Started again: the points after the checkpoint's are run and the file is complete.
    SweepOptions again = checkpointed(dir / c.output, dir / "sweep.checkpoint");
    std::int64_t firstRound = -1;
    again.afterRound = [&](std::int64_t done) {
      if (firstRound < 0) firstRound = done;
    };
    ASSERT_EQ(sweep(again, &said), kSweepOk) << said;
    EXPECT_EQ(firstRound, c.cut > 0 ? 9 : 12);  // a cut record is run again
    EXPECT_TRUE(readFile(dir / c.output) == readFile(dir / (std::string("whole-") + c.output)));
    EXPECT_FALSE(fs::exists(dir / "sweep.checkpoint"));
  }
}

// A checkpoint of more section rows than one chunk of the HDF5 row datasets: the resumed
// sweep hands them to the file at once, the sweep that ran through a round at a time.
TEST(SweepCheckpoint, ResumedManySectionRowsGiveTheBytesOfOneRun) {
  TempDir dir;
  const auto manyRows = [&](const char* output) {
    SweepOptions o = checkpointed(dir / output, dir / "sweep.checkpoint");
    o.vary = {"drive-amplitude=0:1:200"};
    o.values[static_cast<int>(SweepValue::DriveFrequency)] = "311";  // a drive period a step
    o.store.reset();
    o.sections = "1000";
    o.measures = {"section", "range"};
    o.blockPoints = 20;
    return o;
  };
  SweepOptions whole = manyRows("whole.h5");
  whole.checkpoint.reset();
  ASSERT_EQ(sweep(whole), kSweepOk);

  SweepOptions first = manyRows("map.h5");
  first.afterRound = [](std::int64_t done) {
    if (done == 100) std::raise(SIGINT);  // 100000 section rows kept
  };
  ASSERT_EQ(sweep(first), 128 + SIGINT);
  ASSERT_TRUE(fs::exists(dir / "sweep.checkpoint"));
  std::string said;
  ASSERT_EQ(sweep(manyRows("map.h5"), &said), kSweepOk) << said;
  EXPECT_FALSE(fs::exists(dir / "sweep.checkpoint"));
  const std::string bytes = readFile(dir / "map.h5");
  EXPECT_GT(bytes.size(), 200'000u * 4 * 6);
  EXPECT_TRUE(bytes == readFile(dir / "whole.h5"));
}

TEST(SweepCheckpoint, ForeignFilesAreRefusedAndKept) {
  TempDir dir;
  SweepOptions first = checkpointed(dir / "map.csv", dir / "sweep.checkpoint");
  first.afterRound = [](std::int64_t done) {
    if (done == 3) std::raise(SIGTERM);
  };
  ASSERT_EQ(sweep(first), 128 + SIGTERM);
  const std::string kept = readFile(dir / "sweep.checkpoint");
  writeFile(dir / "notes.txt", "my notes\n");
  writeFile(dir / "map.csv", "old\n");

  struct Case {
    const char* checkpoint;
    void (*change)(SweepOptions&);
    const char* says;
  } cases[] = {
      {"sweep.checkpoint", [](SweepOptions& o) { o.store = "301"; }, "other arguments"},
      {"sweep.checkpoint", [](SweepOptions& o) { o.vary[0] = "drive-amplitude=0:1.5:7"; },
       "other arguments"},
      {"sweep.checkpoint", [](SweepOptions& o) { o.values[2] = "0.9"; }, "other arguments"},
      {"sweep.checkpoint", [](SweepOptions& o) { o.measures = {"range"}; }, "other arguments"},
      {"notes.txt", [](SweepOptions&) {}, "no sweep checkpoint"},
      {".", [](SweepOptions&) {}, "regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    SweepOptions o = checkpointed(dir / "map.csv", dir / c.checkpoint);
    c.change(o);
    std::string said;
    EXPECT_EQ(sweep(o, &said), kSweepUsage);
    EXPECT_NE(said.find(c.says), std::string::npos) << said;
    EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
    EXPECT_EQ(readFile(dir / "sweep.checkpoint"), kept);
    EXPECT_EQ(readFile(dir / "notes.txt"), "my notes\n");
    EXPECT_EQ(readFile(dir / "map.csv"), "old\n");
  }
}

}  // namespace
}  // namespace pendula::lab
