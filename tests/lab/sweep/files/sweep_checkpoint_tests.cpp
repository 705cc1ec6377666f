// A sweep stopped with a checkpoint and started again ends with the bytes of a sweep
// that ran through; a checkpoint cut short still resumes; a checkpoint of other
// arguments or a file that is none is refused and left as it is; a record whose length,
// points or values no run of the sweep can give is dropped as a cut one.
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <sstream>

#include "lab/record/sha256.h"
#include "lab/sweep/files/sweep_checkpoint.h"
#include "lab/sweep/run/point_result_bytes.h"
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

// A stop asked for in the last round, with every point done, still writes nothing: the
// checkpoint keeps every point, and the sweep started again writes the files of one run.
TEST(SweepCheckpoint, AStopInTheLastRoundWritesNothingAndKeepsEveryPoint) {
  for (const char* output : {"map.csv", "map.h5"}) {
    SCOPED_TRACE(output);
    TempDir dir;
    const auto withFiles = [&](const std::string& name) {
      SweepOptions o = checkpointed(dir / (name + output), dir / "sweep.checkpoint");
      o.measures = {"period", "range"};
      o.plot = (dir / (name + "map.svg")).string();
      o.record = (dir / (name + "run.json")).string();
      return o;
    };
    SweepOptions whole = withFiles("whole-");
    whole.checkpoint.reset();
    ASSERT_EQ(sweep(whole), kSweepOk);

    SweepOptions stopped = withFiles("");
    stopped.afterRound = [](std::int64_t done) {
      if (done == 24) std::raise(SIGINT);
    };
    std::string said;
    ASSERT_EQ(sweep(stopped, &said), 128 + SIGINT);
    EXPECT_EQ(said,
              "Pendula: stopped by SIGINT; no file was written; 24 of 24 points are kept in \"" +
                  (dir / "sweep.checkpoint").string() + "\"\n");
    std::vector<std::string> left = pendula::testing::namesIn(dir.path());
    std::erase_if(left, [](const std::string& name) { return name.rfind("whole-", 0) == 0; });
    EXPECT_EQ(left, std::vector<std::string>{"sweep.checkpoint"});

    std::int64_t rounds = 0;
    SweepOptions again = withFiles("");
    again.afterRound = [&](std::int64_t) { ++rounds; };
    ASSERT_EQ(sweep(again, &said), kSweepOk) << said;
    EXPECT_EQ(rounds, 0);  // every point came from the checkpoint
    EXPECT_TRUE(readFile(dir / output) == readFile(dir / (std::string("whole-") + output)));
    EXPECT_TRUE(readFile(dir / "map.svg") == readFile(dir / "whole-map.svg"));
    EXPECT_FALSE(fs::exists(dir / "sweep.checkpoint"));
    EXPECT_TRUE(fs::exists(dir / "run.json"));
  }
}

// A record as the checkpoint writes it: first point, count, length, SHA-256, bytes.
std::string recordOf(std::uint64_t first, const std::vector<PointResult>& results,
                     std::uint64_t count, std::uint64_t length = 0) {
  std::vector<std::byte> bytes;
  appendResultBytes(results, bytes);
  const std::string body(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  Sha256 sha;
  sha.update(body);
  if (length == 0) length = body.size();
  std::string record;
  for (const std::uint64_t field : {first, count, length}) {
    record.append(reinterpret_cast<const char*>(&field), sizeof field);
  }
  return record + sha.hexDigest() + body;
}

// Results a 12-point period sweep could give: period 2, no section points.
std::vector<PointResult> plausible(std::size_t count) {
  PointResult r;
  r.period = 2;
  r.right = {-0.5, 0.5};
  r.left = {-0.25, 0.25};
  return std::vector<PointResult>(count, r);
}

TEST(SweepCheckpoint, RecordsNoRunCanGiveAreDroppedWithWhatFollows) {
  SweepOptions options = checkpointed("map.csv", "sweep.checkpoint");
  options.measures = {"period", "range"};
  const SweepSettings settings = sweepSettingsFrom(options);
  ASSERT_EQ(settings.grid.points(), 24);
  SweepOptions sectionOptions = options;
  sectionOptions.measures = {"section"};
  const SweepSettings withSections = sweepSettingsFrom(sectionOptions);

  const auto changed = [](std::size_t count, void (*change)(PointResult&)) {
    std::vector<PointResult> results = plausible(count);
    change(results.back());
    return results;
  };
  // One point of the section sweep with section points at these steps and angles.
  const auto sectioned = [](std::vector<std::pair<std::int64_t, double>> rows) {
    std::vector<PointResult> results(1);
    for (const auto& [step, angle] : rows) {
      SectionRow row;
      row.step = step;
      row.time = 0.1 * static_cast<double>(step);
      row.rightAngle = angle;
      results[0].sections.push_back(row);
    }
    return results;
  };
  constexpr double kNearestPi = 3.1415927410125732;  // the largest wrapped angle
  struct Case {
    const char* what;
    const SweepSettings& settings;
    std::string wrong;  // the record after a good one of 3 points
    std::int64_t kept;  // points read back
  } cases[] = {
      {"a good record", settings, recordOf(3, plausible(4), 4), 7},
      {"period 200", settings, recordOf(3, changed(2, [](PointResult& r) { r.period = 200; }), 2),
       3},
      {"period -1", settings, recordOf(3, changed(2, [](PointResult& r) { r.period = -1; }), 2), 3},
      {"more points than the grid", settings, recordOf(3, plausible(22), 22), 3},
      {"a length of 3 GB", settings, recordOf(3, plausible(1), 1, 3'000'000'000), 3},
      {"a length of 2^40", settings, recordOf(3, plausible(1), 1, std::uint64_t{1} << 40), 3},
      {"a length of 2^64 - 1", settings, recordOf(3, plausible(1), 1, ~std::uint64_t{0}), 3},
      {"no points", settings, recordOf(3, {}, 0), 3},
      {"a NaN range", settings,
       recordOf(3, changed(1, [](PointResult& r) { r.right.max = std::nan(""); }), 1), 3},
      {"section points without the section measure", settings,
       recordOf(3, changed(1, [](PointResult& r) { r.sections.resize(1); }), 1), 3},
      {"section points", withSections,
       recordOf(3, sectioned({{0, kNearestPi}, {5, -3}, {5, 1}, {300, 0}}), 1), 4},
      {"a section angle past pi", withSections, recordOf(3, sectioned({{5, 3.1415928}}), 1), 3},
      {"a section step past the stored steps", withSections, recordOf(3, sectioned({{301, 0}}), 1),
       3},
      {"section steps out of order", withSections, recordOf(3, sectioned({{5, 0}, {4, 0}}), 1), 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::vector<PointResult> good(
        3, c.settings.measures.section ? PointResult{} : plausible(1)[0]);
    const std::string valid = SweepCheckpoint::identity(c.settings) + recordOf(0, good, 3);
    writeFile(dir / "sweep.checkpoint", valid + c.wrong + recordOf(4, plausible(1), 1));
    {
      SweepCheckpoint checkpoint((dir / "sweep.checkpoint").string(), c.settings,
                                 std::chrono::seconds(0));
      EXPECT_EQ(checkpoint.resumedPoints(), c.kept);
      for (const PointResult& r : checkpoint.resumed()) {
        EXPECT_LE(r.period, 32);
        EXPECT_GE(r.period, 0);
      }
    }
    if (c.kept == 3) {
      EXPECT_TRUE(readFile(dir / "sweep.checkpoint") == valid);  // the wrong record cut off
    }
  }
}

// A checkpoint whose second record says period 200 resumes from its first: the CSV and
// the map of periods are those of a sweep that ran through.
TEST(SweepCheckpoint, ResumedFromAForgedRecordGivesTheBytesOfOneRun) {
  TempDir dir;
  SweepOptions whole = checkpointed(dir / "whole.csv", dir / "unused");
  whole.measures = {"period"};
  whole.checkpoint.reset();
  whole.plot = (dir / "whole.png").string();
  ASSERT_EQ(sweep(whole), kSweepOk);

  SweepOptions forged = checkpointed(dir / "map.csv", dir / "sweep.checkpoint");
  forged.measures = {"period"};
  forged.plot = (dir / "map.png").string();
  const SweepSettings settings = sweepSettingsFrom(forged);
  std::vector<PointResult> wrong(20);
  wrong[0].period = 200;
  writeFile(dir / "sweep.checkpoint", SweepCheckpoint::identity(settings) + recordOf(0, wrong, 20));
  std::string said;
  ASSERT_EQ(sweep(forged, &said), kSweepOk) << said;
  EXPECT_TRUE(readFile(dir / "map.csv") == readFile(dir / "whole.csv"));
  EXPECT_TRUE(readFile(dir / "map.png") == readFile(dir / "whole.png"));
}

}  // namespace
}  // namespace pendula::lab
