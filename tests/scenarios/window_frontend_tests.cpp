// The window front-end as a user meets it: the real program in a window of its own
// X server (Xvfb), keys typed with xdotool, the window's picture read back with xwd and
// its title with xdotool, and every way of closing it ending the program normally.
// How these tests wait is written down in tests/FRONTEND_TESTS.md.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <regex>
#include <sstream>

#include "platform/shared/screen_image.h"
#include "platform/shared/window_geometry.h"
#include "scenarios/spawned_process.h"
#include "scenarios/window_session.h"
#include "services/screen/screen.h"
#include "test_support.h"

// Last: it brings Xlib and its macros.
#include "scenarios/window_close_request.h"

namespace pendula::testing {
namespace {

using namespace std::chrono_literals;

TEST_F(WindowFrontend, FirstRunPauseAndEnd) {
  start();
  press({"Return"});  // VGA at the adapter prompt
  press({"Return"});  // the circle looks round
  ASSERT_TRUE(eventually([&] { return readFile(dir_ / "video.dat") == kVgaVideoDat; }))
      << "video.dat: " << readFile(dir_ / "video.dat");

  const auto running = screenshotWhen(showsPendula);
  ASSERT_TRUE(running && showsPendula(*running)) << "the pendula never appeared";
  EXPECT_EQ(running->width * 3, running->height * 4) << "the window keeps the 4:3 shape";
  EXPECT_EQ(pauseLineText(*running), 0) << "the help hint starts further right";

  press({"p"});
  const auto paused = screenshotWhen([](const Picture& p) { return pauseLineText(p) > 0; });
  ASSERT_TRUE(paused && pauseLineText(*paused) > 0) << "no pause line";
  EXPECT_TRUE(showsPendula(*paused));
  // Paused, the picture stays as it is.
  const auto later = screenshot();
  ASSERT_TRUE(later);
  EXPECT_EQ(later->rgb, paused->rgb);

  press({"x", "e"});  // x ends the pause, E the program
  EXPECT_EQ(program_->wait(10s), 0) << readFile(errorsPath());
  EXPECT_EQ(readFile(dir_ / "video.dat"), kVgaVideoDat);
}

TEST_F(WindowFrontend, ResizedWindowKeepsThePictureAt4To3) {
  runToTheSimulation();
  // At the top left, so that xwd sees all of the wider window on the 1024 x 768 screen.
  ASSERT_EQ(tool({"xdotool", "windowmove", "--sync", window_, "0", "0"}).status, 0);
  ASSERT_EQ(tool({"xdotool", "windowsize", "--sync", window_, "900", "400"}).status, 0);
  // The window is 900 wide before its first picture at that size is drawn: wait for
  // the picture.
  ASSERT_TRUE(shownAtSize(900, 400)) << readFile(statsPath());
  const auto wide = screenshot();
  ASSERT_TRUE(wide && wide->width == 900 && wide->height == 400);
  // Black borders left and right of a 533 x 400 picture; the pendula inside it.
  const PictureRect fitted = fitPicture(900, 400);
  EXPECT_EQ(fitted.width, 533);
  const long outside = wide->count(kAxle, 0, 0, fitted.x - 1, 399) +
                       wide->count(kRods, 0, 0, fitted.x - 1, 399) +
                       wide->count(kAxle, fitted.x + fitted.width, 0, 899, 399);
  EXPECT_EQ(outside, 0);
  EXPECT_TRUE(showsPendula(*wide));
  press({"e"});
  EXPECT_EQ(program_->wait(10s), 0);
}

// Alt+Enter without a window manager (none runs on this X server): the window covers
// the display and the whole picture is in it, its first and last text rows included.
TEST_F(WindowFrontend, FullScreenShowsTheWholePicture) {
  runToTheSimulation();
  press({"alt+Return"});
  ASSERT_TRUE(shownAtSize(1024, 768)) << readFile(statsPath());
  const auto full = screenshot();
  ASSERT_TRUE(full && full->width == 1024 && full->height == 768);
  const TextArea title = vgaTextArea(*full, 1, 1, 19);  // "two coupled pendula"
  EXPECT_GT(full->count(kText, title.left, title.top, title.right, title.bottom), 100);
  const TextArea hint = vgaTextArea(*full, 30, 20, 60);  // "--  Press 'H' for Help Menu  --"
  EXPECT_GT(full->count(kText, hint.left, hint.top, hint.right, hint.bottom), 100);
  EXPECT_TRUE(showsPendula(*full));
  press({"alt+Return"});  // and back
  ASSERT_TRUE(shownAtSize(640, 480)) << readFile(statsPath());
  press({"e"});
  EXPECT_EQ(program_->wait(10s), 0);
}

// A window smaller than the screen: every pixel row of the title's glyphs leaves its
// trace, as in the emulated screen's picture scaled down the same way (nearest
// neighbour would drop about one row in five: "two" read "tuo").
TEST_F(WindowFrontend, ShrunkWindowKeepsEveryGlyphRow) {
  runToTheSimulation();
  ASSERT_EQ(tool({"xdotool", "windowsize", "--sync", window_, "500", "375"}).status, 0);
  ASSERT_TRUE(shownAtSize(500, 375)) << readFile(statsPath());
  const auto small = screenshot();
  ASSERT_TRUE(small && small->width == 500 && small->height == 375);

  Screen screen(testFonts());
  screen.setScreenMode(kModeVga);
  screen.printItem("two coupled pendula");
  const RgbImage expected = scaleSharply(screenImage(screen), 500, 375);
  // Columns 1 to 19 of text row 1: 152 x 16 pixels of the screen, 118 x 12 here.
  const int right = 19 * 8 * 500 / 640, bottom = 16 * 375 / 480;
  const auto level = [](std::uint32_t colour) { return static_cast<long>(colour & 0xFF); };
  std::vector<long> shownRows, expectedRows;
  for (int y = 0; y < bottom; ++y) {
    long shown = 0, wanted = 0;
    for (int x = 0; x < right; ++x) {
      shown += level(small->at(x, y));
      wanted += level(expected.at(x, y));
    }
    shownRows.push_back(shown);
    expectedRows.push_back(wanted);
  }
  const long strongest = *std::max_element(expectedRows.begin(), expectedRows.end());
  ASSERT_GT(strongest, 0);
  for (int y = 0; y < bottom; ++y) {
    EXPECT_NEAR(shownRows[y], expectedRows[y], strongest / 5) << "row " << y;
  }
  // Each lit row of the glyphs is seen in the picture row nearest to it.
  for (int row = 0; row < 16; ++row) {
    bool lit = false;
    for (int x = 0; x < 152; ++x) lit = lit || screen.pixel(x, row) != 0;
    if (!lit) continue;
    const int y = (2 * row + 1) * 375 / 960;
    long brightest = 0;
    for (int x = 0; x < right; ++x) brightest = std::max(brightest, level(small->at(x, y)));
    EXPECT_GE(brightest, 64) << "glyph row " << row << " is missing from picture row " << y;
  }
  press({"e"});
  EXPECT_EQ(program_->wait(10s), 0);
}

// The keys of a 2000-sample collection from a given state, as a key script; the
// window test types the same keys.
constexpr const char* kCollectionKeys =
    "FN{Enter}1{Enter}0{Enter}0.5{Enter}0{Enter}{Enter}2000{Enter}";

// A collection shows its progress in the title; Ctrl+Tab makes it run unpaced, and its
// file is the one the program writes at any speed (a headless run's).
TEST_F(WindowFrontend, CollectionShowsProgressAndFastForwardFinishesIt) {
  TempDir reference;
  writeFile(reference / "video.dat", kVgaVideoDat);
  const RunResult headless = runHeadless(
      reference.path(), std::string(kCollectionKeys) + "{idle 4000}2{Enter}{Enter}N{Enter}",
      {"--max-polls", "100000"});
  ASSERT_EQ(headless.status, 0) << headless.stderrText;
  const std::string expected = readFile(reference / "r-pend.dat");
  ASSERT_FALSE(expected.empty());

  runToTheSimulation();
  press({"f", "n", "Return", "1", "Return", "0", "Return", "0", "period", "5", "Return", "0",
         "Return", "Return", "2", "0", "0", "0", "Return"});
  const std::regex progress("Pendula - collecting [0-9]+ / 2000, [0-9]+:[0-9][0-9] left");
  const std::string paced =
      titleWhen([&](const std::string& t) { return std::regex_match(t, progress); });
  ASSERT_TRUE(std::regex_match(paced, progress)) << paced;

  press({"ctrl+Tab"});
  const std::string fast = titleWhen([](const std::string& t) {
    return t.find("fast forward") != std::string::npos && t.find("collecting") == std::string::npos;
  });
  // The collection ended (its part of the title gone) while fast forward stays on.
  ASSERT_EQ(fast, "Pendula - fast forward");
  press({"2", "Return", "Return"});
  ASSERT_TRUE(eventually([&] { return readFile(dir_ / "r-pend.dat") == expected; }))
      << "r-pend.dat differs from the headless run's";
  press({"n", "Return"});  // no other calculation: the program ends
  EXPECT_EQ(program_->wait(10s), 0) << readFile(errorsPath());
}

// "@" and "&" confirm in the title, for a few seconds; the PNG shows the screen at 4:3.
TEST_F(WindowFrontend, ScreenDumpsAreConfirmedInTheTitle) {
  runToTheSimulation();
  press({"at"});
  EXPECT_EQ(titleWhen([](const std::string& t) { return t != "Pendula"; }),
            "Pendula - saved pendula-001.png");
  press({"ampersand"});
  EXPECT_EQ(titleWhen([](const std::string& t) { return t.find("002") != std::string::npos; }),
            "Pendula - saved pendula-002.pdf");
  // The notice goes by itself.
  EXPECT_EQ(titleWhen([](const std::string& t) { return t == "Pendula"; }, 15s), "Pendula");
  EXPECT_TRUE(std::filesystem::exists(dir_ / "pendula-001.png"));
  EXPECT_TRUE(std::filesystem::exists(dir_ / "pendula-002.pdf"));
  press({"e"});
  EXPECT_EQ(program_->wait(10s), 0);
}

// A display named in the environment where no X server answers: the window is refused
// at once with one line, and by default, with no terminal either, the program says so.
TEST(StaleDisplay, IsRefusedWithOneLine) {
  // A display number no X server of this machine listens on.
  int number = 90;
  while (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number))) ++number;
  const std::string display = ":" + std::to_string(number);
  const struct {
    std::vector<std::string> arguments;
    std::string message;
  } cases[] = {
      {{"--display=window"},
       "Pendula: --display=window: no window can be shown on DISPLAY=" + display},
      {{}, "Pendula: no window can be shown on DISPLAY=" + display},
  };
  for (const auto& c : cases) {
    TempDir dir, logs;
    writeFile(dir / "video.dat", kVgaVideoDat);
    std::vector<std::string> arguments{PENDULA_BINARY};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    SpawnedProcess::Options options;
    options.directory = dir.path();
    options.environment = {"DISPLAY=" + display,
                           "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=", "XDG_RUNTIME_DIR="};
    // The libraries SDL loads leave allocations the leak check cannot tell apart from
    // the program's, and its report would be more lines on standard error.
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    options.environment.push_back(std::string("ASAN_OPTIONS=") +
                                  (sanitizer ? std::string(sanitizer) + ":" : "") +
                                  "detect_leaks=0");
    options.errors = logs / "stderr";
    SpawnedProcess program(arguments, options);
    ASSERT_TRUE(program.started());
    EXPECT_EQ(program.wait(10s), 2);
    const std::string errors = readFile(logs / "stderr");
    EXPECT_EQ(errors.rfind(c.message, 0), 0u) << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    EXPECT_EQ(errors.find("XDG_RUNTIME_DIR"), std::string::npos) << errors;
  }
}

// With a terminal, the stale display gives way to the terminal front-end with a note.
TEST(StaleDisplay, FallsBackToTheTerminal) {
  if (!findProgram("tmux")) GTEST_SKIP() << "tmux is not installed (make setup)";
  int number = 90;
  while (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number))) ++number;
  TempDir dir, logs;
  writeFile(dir / "video.dat", kVgaVideoDat);
  const std::string socket = "pendula-stale-" + std::to_string(getpid());
  const auto tmux = [&](std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"tmux", "-L", socket, "-f", "/dev/null", "-u"});
    return runCommand(arguments, {"LANG=C.UTF-8", "TMUX="});
  };
  const std::string script = "cd '" + dir.path().string() +
                             "' && DISPLAY=:" + std::to_string(number) + " WAYLAND_DISPLAY= '" +
                             PENDULA_BINARY + "'; echo status=$? > '" + (logs / "status").string() +
                             "'; exec sleep 600";
  ASSERT_EQ(tmux({"new-session", "-d", "-s", "stale", "-x", "100", "-y", "40", "sh", "-c", script})
                .status,
            0);
  const auto pane = [&] { return tmux({"capture-pane", "-p", "-t", "stale"}).output; };
  // The terminal front-end draws the simulation: its title row in text.
  const bool running =
      eventually([&] { return pane().find("two coupled pendula") != std::string::npos; });
  if (running) tmux({"send-keys", "-t", "stale", "e"});
  const bool ended = eventually([&] { return !readFile(logs / "status").empty(); });
  const std::string after = pane();
  tmux({"kill-server"});
  ASSERT_TRUE(running) << after;
  ASSERT_TRUE(ended) << after;
  EXPECT_EQ(readFile(logs / "status"), "status=0\n");
  const std::size_t note =
      after.find("Pendula: no window can be shown on DISPLAY=:" + std::to_string(number) + ": ");
  ASSERT_NE(note, std::string::npos) << after;
  const std::string line = after.substr(note, after.find('\n', note) - note);
  EXPECT_TRUE(line.ends_with("; using the terminal")) << line;
}
// Every way of closing ends the program as its E command does, in every state.
struct CloseCase {
  const char* name;
  const char* keys;  // what puts the program into the state, or ""
  enum class How { CloseButton, WindowDestroyed, Signal } how;
  int signal;
};

void PrintTo(const CloseCase& c, std::ostream* out) { *out << c.name; }

class WindowClose : public WindowFrontend, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(WindowClose, EndsTheProgramNormally) {
  const CloseCase& c = GetParam();
  runToTheSimulation();
  // The settings file was read and closed: the program holds no file of the user's.
  const std::vector<std::filesystem::path> open = openFilesUnder(program_->pid(), dir_.path());
  EXPECT_TRUE(open.empty()) << open.front();
  if (*c.keys) {
    press({c.keys});
    // The state the keys lead to, on the screen: the help menu replaces the pendula,
    // the pause shows its line.
    const auto inState = screenshotWhen([&](const Picture& p) {
      return std::string(c.keys) == "p" ? pauseLineText(p) > 0 : !showsPendula(p);
    });
    ASSERT_TRUE(inState) << "no picture";
  }
  switch (c.how) {
    case CloseCase::How::CloseButton:
      ASSERT_TRUE(sendCloseRequest(display_->name(), std::stoul(window_)));
      break;
    case CloseCase::How::WindowDestroyed:
      tool({"xdotool", "windowclose", window_});
      break;
    case CloseCase::How::Signal:
      program_->signal(c.signal);
      break;
  }
  const std::optional<int> status = program_->wait(10s);
  ASSERT_TRUE(status) << "still running";
  EXPECT_EQ(*status, 0) << "signal " << program_->signalled();
  EXPECT_EQ(readFile(errorsPath()), "");
  EXPECT_EQ(readFile(dir_ / "video.dat"), kVgaVideoDat);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, WindowClose,
    ::testing::Values(CloseCase{"CloseButtonWhileRunning", "", CloseCase::How::CloseButton, 0},
                      CloseCase{"CloseButtonInTheHelpMenu", "h", CloseCase::How::CloseButton, 0},
                      CloseCase{"WindowDestroyedWhileRunning", "", CloseCase::How::WindowDestroyed,
                                0},
                      CloseCase{"SigtermInTheHelpMenu", "h", CloseCase::How::Signal, SIGTERM},
                      CloseCase{"SigintWhilePaused", "p", CloseCase::How::Signal, SIGINT},
                      CloseCase{"SighupWhileRunning", "", CloseCase::How::Signal, SIGHUP}),
    [](const ::testing::TestParamInfo<CloseCase>& info) { return info.param.name; });

}  // namespace
}  // namespace pendula::testing
