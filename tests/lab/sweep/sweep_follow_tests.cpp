// `pendula sweep --follow`: each point of the first axis starts from its neighbour's
// final state, which shows a fold's two coexisting branches as hysteresis; the files say
// so, and the bytes are the same for any thread count.
#include <gtest/gtest.h>
#include <hdf5.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "lab/plot/plot_picture_check.h"
#include "test_support.h"

namespace pendula::testing {
namespace {

std::vector<std::string> cells(const std::string& line) {
  std::vector<std::string> parts;
  std::istringstream fields(line);
  std::string cell;
  while (std::getline(fields, cell, ',')) parts.push_back(cell);
  return parts;
}

double doubleOf(const std::string& text) {
  double value = std::nan("");
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// The rows of a CSV after its # lines and header row.
std::vector<std::vector<std::string>> rowsOf(const std::string& csv) {
  std::istringstream lines(withoutCommentLines(csv));
  std::string line;
  std::getline(lines, line);
  std::vector<std::vector<std::string>> rows;
  while (std::getline(lines, line)) rows.push_back(cells(line));
  return rows;
}

// Both frictions 0.1 and drive 0.5: near resonance a small and a large oscillation
// coexist, which a sweep of the drive frequency finds one from below and the other from
// above.
std::vector<std::string> foldSweep(const std::vector<std::string>& more) {
  std::vector<std::string> arguments = {"sweep",
                                        "--model",
                                        "ode",
                                        "-q",
                                        "--right-friction",
                                        ".1",
                                        "--left-friction",
                                        ".1",
                                        "--drive-amplitude",
                                        ".5",
                                        "--ignore",
                                        "20000",
                                        "--store",
                                        "4000",
                                        "--measure",
                                        "range"};
  arguments.insert(arguments.end(), more.begin(), more.end());
  return arguments;
}

TEST(SweepFollow, AFoldShowsHysteresisBetweenTheUpAndDownPasses) {
  TempDir dir;
  const std::string grid = "drive-frequency=0.88:1.04:17";
  const RunResult both =
      runPendula(dir.path(), foldSweep({"--vary", grid, "--follow", "both", "-o", "both.csv"}));
  ASSERT_EQ(both.status, 0) << both.stderrText;
  const RunResult plain = runPendula(dir.path(), foldSweep({"--vary", grid, "-o", "plain.csv"}));
  ASSERT_EQ(plain.status, 0) << plain.stderrText;
  const std::string text = readFile(dir / "both.csv");
  EXPECT_NE(text.find("\n# follow both\n"), std::string::npos);
  EXPECT_NE(text.find("\npass,drive_frequency,right_angle_min,right_angle_max,"),
            std::string::npos);
  // The right angle's range at each frequency, up and down.
  std::map<double, double> up, down;
  const auto rows = rowsOf(text);
  ASSERT_EQ(rows.size(), 34u);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    ASSERT_EQ(rows[i][0], i < 17 ? "0" : "1");
    (i < 17 ? up : down)[doubleOf(rows[i][1])] = doubleOf(rows[i][3]) - doubleOf(rows[i][2]);
  }
  // Up to 0.95 the up pass stays on the small branch, the down pass on the large one;
  // from 0.96 on there is one oscillation, which both passes reach.
  for (const double w : {0.92, 0.93, 0.94, 0.95}) {
    const auto u = up.lower_bound(w - 1e-9);
    const auto d = down.lower_bound(w - 1e-9);
    EXPECT_LT(u->second, 3.1) << w;
    EXPECT_GT(d->second, 4.7) << w;
  }
  for (auto u = up.lower_bound(0.96 - 1e-9); u != up.end(); ++u) {
    EXPECT_NEAR(u->second, down.at(u->first), 1e-3) << u->first;
  }
  // The first point of the up pass starts from the given values: the plain sweep's
  // point.
  const auto plainRows = rowsOf(readFile(dir / "plain.csv"));
  ASSERT_EQ(plainRows.size(), 17u);
  EXPECT_EQ(std::vector<std::string>(rows[0].begin() + 1, rows[0].end()), plainRows[0]);
  // Further on, a point that starts from its neighbour differs from the plain sweep's.
  EXPECT_NE(std::vector<std::string>(rows[5].begin() + 1, rows[5].end()), plainRows[5]);
}

// Both frictions 0.5 at drive frequency 0.6667: the symmetric orbit of period 1 (the
// right pendulum's angle swinging evenly about 0) breaks its symmetry at the branch
// point A = 1.2647131 that `pendula continue` locates, into two mirror orbits. Followed
// up from the symmetric orbit, the chain takes one of them and keeps it; followed down
// from A = 1.36, it keeps the other down to the branch point. The middle of the right
// angle's range tells them apart. Measured (ignore 37600, store 4700): up +0.1551 at
// 1.27, +0.4060 at 1.30, +0.6811 at 1.36; down the same with a minus sign (their sum
// at most 4.3e-5 from 1.27 on); at most 7.1e-7 from 0 up to 1.255; the plain sweep's
// independent runs land on + up to 1.32 and on - from 1.325, so the two coexist.
// A run is a whole number of drive periods (470 steps of h = T / 470, T = 2 pi / 0.6667):
// each point starts at drive phase 0 from where its neighbour ended, at phase 0 too. At
// h = 0.02 a run ends at another phase and the chains hop between the mirror orbits.
TEST(SweepFollow, AtAPitchforkUpAndDownKeepTheMirrorBranches) {
  TempDir dir;
  const std::vector<std::string> sweep = {"sweep",
                                          "--model",
                                          "ode",
                                          "-q",
                                          "--right-friction",
                                          ".5",
                                          "--left-friction",
                                          ".5",
                                          "--drive-frequency",
                                          ".6667",
                                          "--step-size",
                                          "0.020051716479642785",
                                          "--vary",
                                          "drive-amplitude=1.20:1.36:33",
                                          "--ignore",
                                          "37600",
                                          "--store",
                                          "4700",
                                          "--measure",
                                          "range"};
  // The middle of the right angle's range at each amplitude.
  std::map<std::string, std::map<double, double>> middles;
  for (const char* follow : {"up", "down", "none"}) {
    std::vector<std::string> arguments = sweep;
    if (std::string(follow) != "none") arguments.insert(arguments.end(), {"--follow", follow});
    arguments.insert(arguments.end(), {"-o", std::string(follow) + ".csv"});
    const RunResult run = runPendula(dir.path(), arguments);
    ASSERT_EQ(run.status, 0) << run.stderrText;
    const auto rows = rowsOf(readFile(dir / (std::string(follow) + ".csv")));
    ASSERT_EQ(rows.size(), 33u) << follow;
    for (const auto& row : rows) {
      middles[follow][doubleOf(row[0])] = (doubleOf(row[1]) + doubleOf(row[2])) / 2;
    }
  }
  int plainUp = 0, plainDown = 0;  // the plain sweep's points on each branch
  for (const auto& [amplitude, up] : middles["up"]) {
    SCOPED_TRACE(amplitude);
    const double down = middles["down"].at(amplitude);
    if (amplitude < 1.2575) {
      EXPECT_LT(std::abs(up), 1e-5);
      EXPECT_LT(std::abs(down), 1e-5);
    } else if (amplitude > 1.2675) {
      EXPECT_GT(up, 0.15);
      EXPECT_LT(down, -0.15);
      EXPECT_LT(std::abs(up + down), 1e-3);
      const double plain = middles["none"].at(amplitude);
      plainUp += std::abs(plain - up) < 1e-3;
      plainDown += std::abs(plain - down) < 1e-3;
    }
  }
  EXPECT_EQ(plainUp + plainDown, 19);
  EXPECT_GT(plainUp, 0);
  EXPECT_GT(plainDown, 0);
}

// Two axes: chains over the second run in parallel, in batches of chains; the files
// are the same for 1 and 3 threads, in both models, and up alone is the up pass of
// both.
TEST(SweepFollow, TheSameBytesForAnyThreadsAndEachPassAsItsOwnRun) {
  TempDir dir;
  for (const char* model : {"ode", "program"}) {
    SCOPED_TRACE(model);
    const std::vector<std::string> grid = {"sweep",     "--model",
                                           model,       "-q",
                                           "--vary",    "drive-amplitude=0.3:1.4:9",
                                           "--vary",    "left-friction=0.05:0.4:11",
                                           "--ignore",  "600",
                                           "--store",   "500",
                                           "--measure", "range",
                                           "--measure", "section"};
    std::string first;
    for (const char* threads : {"1", "3"}) {
      for (const char* follow : {"up", "both"}) {
        std::vector<std::string> arguments = grid;
        const std::string name = std::string(model) + follow + threads + ".csv";
        arguments.insert(arguments.end(), {"--follow", follow, "--threads", threads, "-o", name});
        const RunResult run = runPendula(dir.path(), arguments);
        ASSERT_EQ(run.status, 0) << run.stderrText;
      }
      const std::string bytes = readFile(dir / (std::string(model) + "both" + threads + ".csv"));
      if (first.empty()) first = bytes;
      EXPECT_TRUE(bytes == first) << threads;
      const auto upRows = rowsOf(readFile(dir / (std::string(model) + "up" + threads + ".csv")));
      const auto bothRows = rowsOf(bytes);
      ASSERT_EQ(bothRows.size(), 2 * upRows.size());
      for (std::size_t i = 0; i < upRows.size(); ++i) {
        ASSERT_EQ(bothRows[i][0], "0");
        ASSERT_EQ(std::vector<std::string>(bothRows[i].begin() + 1, bothRows[i].end()), upRows[i]);
      }
    }
  }
}

// The orbit diagram of a sweep followed both ways names the up and the down pass of
// each pendulum in its legend; one followed up has no pass to name.
TEST(SweepFollow, TheOrbitDiagramShowsBothPasses) {
  TempDir dir;
  for (const char* follow : {"both", "up"}) {
    const std::string picture = std::string(follow) + ".svg";
    const RunResult run = runPendula(
        dir.path(), {"sweep", "--model", "ode", "-q", "--vary", "drive-amplitude=1.1:1.5:12",
                     "--ignore", "1000", "--store", "2000", "--measure", "section", "--follow",
                     follow, "-o", std::string(follow) + ".csv", "--plot", picture});
    ASSERT_EQ(run.status, 0) << run.stderrText;
    const std::vector<std::string> texts = lab::testing::svgTexts(readFile(dir / picture));
    const auto shows = [&](const char* label) {
      return std::find(texts.begin(), texts.end(), label) != texts.end();
    };
    const bool both = std::string(follow) == "both";
    EXPECT_EQ(shows("right pendulum, up"), both);
    EXPECT_EQ(shows("right pendulum, down"), both);
    EXPECT_EQ(shows("left pendulum, up"), both);
    EXPECT_EQ(shows("left pendulum, down"), both);
    // plot draws a file followed up as sweep --plot does, and refuses one of two passes
    // with one line.
    const RunResult replot =
        runPendula(dir.path(), {"plot", "orbit", std::string(follow) + ".csv", "-o", "again.svg"});
    if (both) {
      EXPECT_EQ(replot.status, 2);
      EXPECT_NE(replot.stderrText.find("up and the down pass of --follow both"), std::string::npos)
          << replot.stderrText;
    } else {
      EXPECT_EQ(replot.status, 0) << replot.stderrText;
      EXPECT_TRUE(readFile(dir / "again.svg") == readFile(dir / picture));
    }
  }
}

std::vector<double> readDataset(hid_t file, const char* name, std::vector<hsize_t>& dims) {
  const hid_t dataset = H5Dopen2(file, name, H5P_DEFAULT);
  EXPECT_GE(dataset, 0) << name;
  const hid_t space = H5Dget_space(dataset);
  dims.assign(static_cast<std::size_t>(H5Sget_simple_extent_ndims(space)), 0);
  H5Sget_simple_extent_dims(space, dims.data(), nullptr);
  std::vector<double> values(static_cast<std::size_t>(H5Sget_simple_extent_npoints(space)));
  EXPECT_GE(H5Dread(dataset, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, values.data()), 0);
  H5Sclose(space);
  H5Dclose(dataset);
  return values;
}

// The HDF5 file of a sweep followed both ways: a first dimension of the two passes, its
// scale the dataset "pass", and in it the CSV's values; the same bytes for 1 and 3
// threads; plot refuses it in one line.
TEST(SweepFollow, TheHdf5FileHoldsThePassesAsItsFirstDimension) {
  TempDir dir;
  struct Case {
    std::vector<std::string> vary;
    std::vector<hsize_t> shape;
  } cases[] = {
      {{"--vary", "drive-amplitude=0.3:1.4:5", "--vary", "left-friction=0.05:0.4:3"}, {2, 5, 3}},
      {{"--vary", "drive-amplitude=0.3:1.4:7"}, {2, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shape.size());
    std::vector<std::string> arguments = {
        "sweep", "--model",   "ode",   "-q",        "--ignore", "300",      "--store",
        "400",   "--measure", "range", "--measure", "section",  "--follow", "both"};
    arguments.insert(arguments.end(), c.vary.begin(), c.vary.end());
    for (const char* name : {"one.h5", "three.h5", "both.csv"}) {
      std::vector<std::string> more = arguments;
      more.insert(more.end(), {"--threads", name[0] == 't' ? "3" : "1", "-o", name});
      const RunResult run = runPendula(dir.path(), more);
      ASSERT_EQ(run.status, 0) << run.stderrText;
    }
    EXPECT_TRUE(readFile(dir / "one.h5") == readFile(dir / "three.h5"));
    // The CSV's rows of each point, its first section row's right angle maximum.
    std::vector<double> expected;
    std::string last;
    for (const auto& row : rowsOf(readFile(dir / "both.csv"))) {
      const std::string point = row[0] + "," + row[1] + (c.shape.size() == 3 ? "," + row[2] : "");
      if (point == last) continue;
      last = point;
      expected.push_back(doubleOf(row[c.shape.size() == 3 ? 4 : 3]));
    }
    const hid_t file = H5Fopen((dir / "one.h5").c_str(), H5F_ACC_RDONLY, H5P_DEFAULT);
    ASSERT_GE(file, 0);
    std::vector<hsize_t> dims;
    EXPECT_EQ(readDataset(file, "right_angle_max", dims), expected);
    EXPECT_EQ(dims, c.shape);
    EXPECT_EQ(readDataset(file, "pass", dims), (std::vector<double>{0, 1}));
    H5Fclose(file);
    const RunResult replot = runPendula(
        dir.path(), {"plot", c.shape.size() == 3 ? "map" : "orbit", "one.h5", "-o", "p.png"});
    EXPECT_EQ(replot.status, 2);
    EXPECT_NE(replot.stderrText.find("up and the down pass of --follow both"), std::string::npos)
        << replot.stderrText;
  }
}

// A record keeps --follow: verify runs the following sweep again and finds its bytes,
// and a record whose --follow is changed no longer verifies.
TEST(SweepFollow, ARecordVerifiesWithItsFollowAndNotWithAnother) {
  TempDir dir;
  const RunResult swept =
      runPendula(dir.path(), foldSweep({"--vary", "drive-frequency=0.9:0.96:4", "--follow", "down",
                                        "-o", "down.csv", "--record", "r.json"}));
  ASSERT_EQ(swept.status, 0) << swept.stderrText;
  const RunResult verified = runPendula(dir.path(), {"verify", "r.json"});
  EXPECT_EQ(verified.status, 0) << verified.stdoutText << verified.stderrText;
  std::string record = readFile(dir / "r.json");
  const std::string down = "\"follow\": \"down\"";
  const std::size_t at = record.find(down);
  ASSERT_NE(at, std::string::npos) << record;
  record.replace(at, down.size(), "\"follow\": \"up\"");
  writeFile(dir / "r.json", record);
  const RunResult changed = runPendula(dir.path(), {"verify", "r.json"});
  EXPECT_EQ(changed.status, 1) << changed.stdoutText << changed.stderrText;
}

// What --follow refuses, one line and status 2, no file.
TEST(SweepFollow, RefusesWhatItCannotFollow) {
  TempDir dir;
  struct Case {
    std::vector<std::string> more;
    const char* says;
  } cases[] = {
      {{"--vary", "drive-amplitude=0:1:3", "--follow", "sideways", "-o", "a.csv"},
       "--follow takes up, down or both, not \"sideways\""},
      {{"--vary", "right-angle=0:1:3", "--follow", "up", "-o", "a.csv"},
       "first --vary must not be a start value"},
      {{"--vary", "drive-amplitude=0:1:3", "--follow", "--checkpoint", "c.json", "-o", "a.csv"},
       "--checkpoint cannot resume a following sweep"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = {"sweep", "--model", "ode", "-q", "--measure", "range"};
    arguments.insert(arguments.end(), c.more.begin(), c.more.end());
    const RunResult run = runPendula(dir.path(), arguments);
    EXPECT_EQ(run.status, 2) << c.says;
    EXPECT_NE(run.stderrText.find(c.says), std::string::npos) << run.stderrText;
    EXPECT_EQ(run.stderrText.find('\n'), run.stderrText.size() - 1) << run.stderrText;
    EXPECT_FALSE(std::filesystem::exists(dir / "a.csv"));
    EXPECT_FALSE(std::filesystem::exists(dir / "a.h5"));
  }
}

}  // namespace
}  // namespace pendula::testing
