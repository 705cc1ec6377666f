// The analysis panel in the window: beside the picture, which stays exactly as without
// it; its section fills and empties at a restart; its dump holds collect's section,
// written as the points come, to a file or to standard output.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "scenarios/window_session.h"

namespace pendula::testing {
namespace {

// With --panel the window is 11 parts wide: the emulated picture in the left 8, the
// panel in the right 3 (at the picture's height, 240 x 480 of the panel's pixels).
Picture pictureBesideThePanel(const Picture& window) {
  Picture left;
  left.width = window.width * 8 / 11;
  left.height = window.height;
  for (int y = 0; y < window.height; ++y) {
    for (int x = 0; x < left.width; ++x) left.rgb.push_back(window.at(x, y));
  }
  return left;
}

// Pixels of either pendulum's colour inside the frame of the panel's area whose top is
// `top` (in the panel's pixels: the phase portrait at 48, the section at 264).
long panelAreaPoints(const Picture& window, int top) {
  const int left = window.width * 8 / 11;
  const auto y = [&](int pixel) { return pixel * window.height / 480; };
  const int x0 = left + 2, x1 = window.width - 3, y0 = y(top) + 2, y1 = y(top + 216) - 3;
  return window.count(kBobs, x0, y0, x1, y1) + window.count(kRods, x0, y0, x1, y1);
}
constexpr int kPhaseArea = 48, kSectionArea = 264;

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The panel beside the picture leaves the picture exactly as it is without the panel;
// its section fills during a run and is empty again after the parameter dialog's
// restart.
TEST_F(WindowFrontend, PanelLeavesThePictureAsItIsAndClearsAtARestart) {
  // The help menu: the pendula gone, its text shown.
  const auto showsHelp = [](const Picture& p) { return !showsPendula(p) && p.count(kText) > 2000; };
  runToTheSimulation();
  press({"h"});
  const auto plain = screenshotWhen(showsHelp);
  ASSERT_TRUE(plain && showsHelp(*plain)) << "no help menu";
  ASSERT_EQ(plain->width, 640);
  press({"x", "e"});
  ASSERT_EQ(program_->wait(10s), 0) << readFile(errorsPath());

  start({"--panel"});
  // The first crossing of the drive's phase comes after 314 steps, about five seconds
  // at 60 frames a second.
  const auto filled =
      screenshotWhen([](const Picture& p) { return panelAreaPoints(p, kSectionArea) > 0; }, 60s);
  ASSERT_TRUE(filled && panelAreaPoints(*filled, kSectionArea) > 0)
      << "no section point in the panel; stderr: " << readFile(errorsPath());
  EXPECT_EQ(filled->width, 880);
  EXPECT_GT(panelAreaPoints(*filled, kPhaseArea), 100) << "the phase portrait's trail";
  EXPECT_TRUE(showsPendula(pictureBesideThePanel(*filled)));

  press({"h"});
  const auto help =
      screenshotWhen([&](const Picture& p) { return showsHelp(pictureBesideThePanel(p)); });
  ASSERT_TRUE(help && showsHelp(pictureBesideThePanel(*help))) << "no help menu";
  const Picture beside = pictureBesideThePanel(*help);
  ASSERT_EQ(beside.width, plain->width);
  EXPECT_TRUE(beside.rgb == plain->rgb) << "the picture differs from the one without the panel";
  EXPECT_GT(panelAreaPoints(*help, kSectionArea), 0) << "the help menu keeps the section";

  // N and Enter ten times restart with the same values; P pauses at the first step. The
  // program is stopped while they are typed, so that it finds them all in its buffer and
  // no step runs between the restart and the pause however slowly the keys arrive.
  std::vector<std::string> keys{"x", "n"};
  keys.insert(keys.end(), 10, "Return");
  keys.push_back("p");
  ASSERT_EQ(kill(program_->pid(), SIGSTOP), 0);
  press(keys);
  ASSERT_EQ(kill(program_->pid(), SIGCONT), 0);
  // The dialog's last row has text where the pause line begins, and the panel keeps its
  // section until the restart: the pause counts only beside the pendula drawn again.
  const auto pausedAfterTheRestart = [](const Picture& p) {
    const Picture beside = pictureBesideThePanel(p);
    return showsPendula(beside) && pauseLineText(beside) > 0;
  };
  const auto restarted = screenshotWhen(pausedAfterTheRestart);
  ASSERT_TRUE(restarted && pausedAfterTheRestart(*restarted)) << "no pause after the restart";
  EXPECT_EQ(panelAreaPoints(*restarted, kSectionArea), 0) << "the section was not cleared";
  EXPECT_LT(panelAreaPoints(*restarted, kPhaseArea), 10) << "the trail was not cleared";
  press({"x", "e"});
  EXPECT_EQ(program_->wait(10s), 0) << readFile(errorsPath());
}

// `rows` (a panel dump: the header, then the rows of one run from its start) are the
// first rows of collect --section 0 for the same run.
void expectTheSectionOfCollect(const std::filesystem::path& dir,
                               const std::vector<std::string>& rows) {
  ASSERT_GE(rows.size(), 2u);
  EXPECT_EQ(rows[0], "step,time,right_angle,right_velocity,left_angle,left_velocity");
  const long lastStep = std::stol(rows.back().substr(0, rows.back().find(',')));
  const CommandResult collect =
      runCommand({PENDULA_BINARY, "collect", "--model", "program", "--quiet", "--no-left",
                  "--no-right", "--section", "0", "--csv", (dir / "collect.csv").string(),
                  "--store", std::to_string(lastStep + 1000)},
                 {});
  ASSERT_EQ(collect.status, 0) << collect.output;
  const std::vector<std::string> expected =
      linesOf(withoutCommentLines(readFile(dir / "collect.csv")));
  ASSERT_GT(expected.size(), rows.size());
  EXPECT_EQ(rows, std::vector<std::string>(expected.begin(), expected.begin() + rows.size()));
}

// The points the panel plots are the ones collect --section 0 computes for the same run.
TEST_F(WindowFrontend, PanelDumpHoldsTheSectionOfCollect) {
  writeFile(dir_ / "video.dat", kVgaVideoDat);
  start({"--panel", "--panel-dump", "panel.csv"});
  const auto filled =
      screenshotWhen([](const Picture& p) { return panelAreaPoints(p, kSectionArea) > 0; }, 60s);
  ASSERT_TRUE(filled && panelAreaPoints(*filled, kSectionArea) > 0) << "no section point";
  // The rows are written as they come, to the temporary file beside the name.
  const auto writtenSoFar = [&] {
    for (const std::filesystem::directory_entry& entry :
         std::filesystem::directory_iterator(dir_.path())) {
      const std::string name = entry.path().filename().string();
      if (name != "video.dat" && name != "panel.csv") return linesOf(readFile(entry.path()));
    }
    return std::vector<std::string>{};
  };
  ASSERT_TRUE(eventually([&] { return writtenSoFar().size() >= 2; })) << "no rows during the run";
  EXPECT_FALSE(std::filesystem::exists(dir_ / "panel.csv")) << "the name waits for the end";
  press({"e"});
  ASSERT_EQ(program_->wait(10s), 0) << readFile(errorsPath());

  const std::string dump = readFile(dir_ / "panel.csv");
  expectTheSectionOfCollect(dir_.path(), linesOf(dump));
}

// "-" streams the dump to standard output: its rows arrive while the program runs.
TEST_F(WindowFrontend, PanelDumpToStandardOutputStreamsDuringTheRun) {
  writeFile(dir_ / "video.dat", kVgaVideoDat);
  start({"--panel", "--panel-dump", "-"});
  ASSERT_TRUE(eventually([&] { return linesOf(readFile(outputPath())).size() >= 3; }, 60s))
      << "no section rows on standard output; stderr: " << readFile(errorsPath());
  EXPECT_FALSE(program_->wait(0ms)) << "the rows came before the end";
  press({"e"});
  ASSERT_EQ(program_->wait(10s), 0) << readFile(errorsPath());
  expectTheSectionOfCollect(dir_.path(), linesOf(readFile(outputPath())));
}

}  // namespace
}  // namespace pendula::testing
