// The panel's dump streams its rows as the points arrive: the file grows during the run
// while the memory it holds stays small, a restart starts the file again, standard
// output gets every run after its own header, and a failure says why.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "lab/measures/csv_rows.h"
#include "platform/panel/panel_dump.h"
#include "test_support.h"

namespace pendula::testing {
namespace {

namespace fs = std::filesystem;

std::vector<lab::SectionCrossing> pointsOfStep(std::int64_t step, int count) {
  std::vector<lab::SectionCrossing> points;
  for (int i = 0; i < count; ++i) {
    lab::SectionCrossing p;
    p.step = step;
    p.time = 0.02f * static_cast<float>(step);
    p.rightAngle = 0.125f * static_cast<float>(i);
    p.rightVelocity = -1.5f;
    p.leftAngle = 3.0f;
    p.leftVelocity = static_cast<float>(step % 13);
    points.push_back(p);
  }
  return points;
}

std::string rowsOf(const std::vector<lab::SectionCrossing>& points) {
  std::string text;
  for (const lab::SectionCrossing& p : points) {
    lab::appendCsvRow(text, p.step, p.time, p.rightAngle, p.rightVelocity, p.leftAngle,
                      p.leftVelocity);
  }
  return text;
}

TEST(PanelDump, FileGrowsAsThePointsArriveWhileTheMemoryStaysSmall) {
  TempDir dir;
  writeFile(dir / "d.csv", "old");
  PanelDump dump((dir / "d.csv").string());
  std::string expected = lab::kCsvHeader;
  for (std::int64_t step = 1; step <= 200000; ++step) {
    const std::vector<lab::SectionCrossing> points = pointsOfStep(step, 3);
    dump.add(points);
    expected += rowsOf(points);
    EXPECT_LE(dump.bufferedBytes(), PanelDump::kBufferBytes + 4096) << step;
    if (dump.bufferedBytes() > PanelDump::kBufferBytes + 4096) break;
  }
  ASSERT_GT(expected.size(), 20 * PanelDump::kBufferBytes);
  // Before the end the rows are in the temporary file beside the old one, which stands.
  EXPECT_EQ(readFile(dir / "d.csv"), "old");
  std::uintmax_t written = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir.path())) {
    if (entry.path().filename() != "d.csv") written = entry.file_size();
  }
  EXPECT_GE(written, expected.size() - PanelDump::kBufferBytes);
  std::string error;
  ASSERT_TRUE(dump.finish(&error)) << error;
  EXPECT_EQ(readFile(dir / "d.csv"), expected);
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"d.csv"});
}

TEST(PanelDump, FileHoldsTheLastRunAlone) {
  TempDir dir;
  PanelDump dump((dir / "d.csv").string());
  dump.restarted();  // the first run's start: nothing written yet
  dump.add(pointsOfStep(5, 2));
  dump.flush();
  dump.restarted();
  dump.add(pointsOfStep(7, 1));
  std::string error;
  ASSERT_TRUE(dump.finish(&error)) << error;
  EXPECT_EQ(readFile(dir / "d.csv"), lab::kCsvHeader + rowsOf(pointsOfStep(7, 1)));
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"d.csv"});
}

// Standard output cannot be taken back: each run comes after its own header.
TEST(PanelDump, StandardOutputStreamsEveryRunAfterItsHeader) {
  TempDir dir;
  const fs::path captured = dir / "stdout";
  std::fflush(stdout);
  const int saved = ::dup(STDOUT_FILENO);
  const int file = ::open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(file, 0);
  ::dup2(file, STDOUT_FILENO);
  ::close(file);
  std::string afterFlush;
  bool finished = false;
  {
    PanelDump dump("-");
    dump.restarted();
    dump.add(pointsOfStep(3, 2));
    dump.flush();
    afterFlush = readFile(captured);
    dump.restarted();
    dump.add(pointsOfStep(9, 1));
    finished = dump.finish(nullptr);
  }
  ::dup2(saved, STDOUT_FILENO);
  ::close(saved);
  EXPECT_TRUE(finished);
  const std::string first = lab::kCsvHeader + rowsOf(pointsOfStep(3, 2));
  EXPECT_EQ(afterFlush, first) << "a flush shows the rows so far";
  EXPECT_EQ(readFile(captured), first + lab::kCsvHeader + rowsOf(pointsOfStep(9, 1)));
}

TEST(PanelDump, FailureIsReportedWithItsReason) {
  TempDir dir;
  PanelDump missing((dir / "none" / "d.csv").string());
  missing.add(pointsOfStep(1, 1));
  std::string error;
  EXPECT_FALSE(missing.finish(&error));
  EXPECT_EQ(error, std::strerror(ENOENT));

  // Standard output closed: the write fails and says so.
  std::fflush(stdout);
  const int saved = ::dup(STDOUT_FILENO);
  ::close(STDOUT_FILENO);
  bool finished = true;
  {
    PanelDump closed("-");
    closed.add(pointsOfStep(1, 1));
    finished = closed.finish(&error);
  }
  ::dup2(saved, STDOUT_FILENO);
  ::close(saved);
  EXPECT_FALSE(finished);
  EXPECT_EQ(error, std::strerror(EBADF));
}

}  // namespace
}  // namespace pendula::testing
