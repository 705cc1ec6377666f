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
#include "services/screen/screen.h"
#include "test_support.h"

// Last: Xlib's macros (None, Bool, Status) must not meet the headers above.
#include <X11/Xlib.h>

namespace pendula::testing {
namespace {

using namespace std::chrono_literals;

// An X server of the test's own, on a display number it picks itself.
class VirtualDisplay {
 public:
  VirtualDisplay() : outputPath_(directory_ / "display") {
    SpawnedProcess::Options options;
    options.output = outputPath_;
    server_ = std::make_unique<SpawnedProcess>(
        std::vector<std::string>{"Xvfb", "-displayfd", "1", "-screen", "0", "1024x768x24",
                                 "-nolisten", "tcp", "-noreset"},
        options);
    // Xvfb writes the display number and a line end once it accepts clients.
    eventually([&] { return readFile(outputPath_).find('\n') != std::string::npos; });
    const std::string number = readFile(outputPath_);
    if (!number.empty() && number.back() == '\n') name_ = ":" + number.substr(0, number.size() - 1);
  }
  bool ready() const { return !name_.empty(); }
  const std::string& name() const { return name_; }
  std::vector<std::string> environment() const {
    return {"DISPLAY=" + name_, "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER="};
  }

 private:
  TempDir directory_;
  std::filesystem::path outputPath_;
  std::unique_ptr<SpawnedProcess> server_;
  std::string name_;
};

// A picture read from xwd's output (ZPixmap, 24 or 32 bits a pixel).
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> rgb;
  std::uint32_t at(int x, int y) const { return rgb[static_cast<std::size_t>(y) * width + x]; }
  // Pixels of `colour` in the rectangle, counting those that linear filtering blended
  // with the black around them (at a quarter of its strength or more).
  long count(std::uint32_t colour, int left = 0, int top = 0, int right = -1,
             int bottom = -1) const {
    if (right < 0) right = width - 1;
    if (bottom < 0) bottom = height - 1;
    long n = 0;
    for (int y = top; y <= bottom; ++y) {
      for (int x = left; x <= right; ++x) n += shadeOf(at(x, y), colour);
    }
    return n;
  }
  static bool shadeOf(std::uint32_t pixel, std::uint32_t colour) {
    if (pixel == colour) return true;
    const auto channel = [](std::uint32_t value, int shift) { return int(value >> shift & 0xFF); };
    int strongest = 0, strongestPixel = 0;
    for (int shift : {0, 8, 16}) {
      if (channel(colour, shift) > strongest) {
        strongest = channel(colour, shift);
        strongestPixel = channel(pixel, shift);
      }
    }
    if (strongest == 0 || strongestPixel * 4 < strongest) return false;
    const double k = double(strongestPixel) / strongest;
    for (int shift : {0, 8, 16}) {
      if (std::abs(channel(pixel, shift) - k * channel(colour, shift)) > 12) return false;
    }
    return true;
  }
};

std::optional<Picture> parseXwd(const std::string& data) {
  const auto field = [&](int index) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data()) + index * 4;
    return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
           std::uint32_t{bytes[2]} << 8 | bytes[3];
  };
  if (data.size() < 100) return std::nullopt;
  const std::uint32_t headerSize = field(0), format = field(2), width = field(4), height = field(5),
                      byteOrder = field(7), bitsPerPixel = field(11), bytesPerLine = field(12),
                      redMask = field(14), greenMask = field(15), blueMask = field(16),
                      colours = field(19);
  const std::size_t start = headerSize + std::size_t{colours} * 12;
  if (format != 2 || (bitsPerPixel != 32 && bitsPerPixel != 24) ||
      data.size() < start + std::size_t{bytesPerLine} * height) {
    return std::nullopt;
  }
  const auto channel = [](std::uint32_t value, std::uint32_t mask) {
    if (mask == 0) return 0u;
    while ((mask & 1) == 0) {
      mask >>= 1;
      value >>= 1;
    }
    return value & mask;
  };
  Picture picture;
  picture.width = static_cast<int>(width);
  picture.height = static_cast<int>(height);
  picture.rgb.resize(std::size_t{width} * height);
  const int bytesPerPixel = static_cast<int>(bitsPerPixel / 8);
  for (std::uint32_t y = 0; y < height; ++y) {
    const auto* line =
        reinterpret_cast<const unsigned char*>(data.data()) + start + std::size_t{y} * bytesPerLine;
    for (std::uint32_t x = 0; x < width; ++x) {
      const unsigned char* p = line + x * bytesPerPixel;
      std::uint32_t value = 0;
      for (int k = 0; k < bytesPerPixel; ++k) {
        // byte order 0: least significant byte first
        value |= std::uint32_t{p[k]} << (8 * (byteOrder == 0 ? k : bytesPerPixel - 1 - k));
      }
      picture.rgb[std::size_t{y} * width + x] =
          channel(value, redMask) << 16 | channel(value, greenMask) << 8 | channel(value, blueMask);
    }
  }
  return picture;
}

// Sends WM_DELETE_WINDOW, as a window manager does for the close button. libX11 is
// opened at run time, so the test program needs no X library of its own at link time.
bool sendCloseRequest(const std::string& display, unsigned long window) {
  void* x11 = dlopen("libX11.so.6", RTLD_LAZY);
  if (!x11) return false;
  const auto openDisplay = reinterpret_cast<Display* (*)(const char*)>(dlsym(x11, "XOpenDisplay"));
  const auto internAtom =
      reinterpret_cast<Atom (*)(Display*, const char*, Bool)>(dlsym(x11, "XInternAtom"));
  const auto sendEvent =
      reinterpret_cast<Status (*)(Display*, Window, Bool, long, XEvent*)>(dlsym(x11, "XSendEvent"));
  const auto flush = reinterpret_cast<int (*)(Display*)>(dlsym(x11, "XFlush"));
  const auto closeDisplay = reinterpret_cast<int (*)(Display*)>(dlsym(x11, "XCloseDisplay"));
  bool sent = false;
  if (openDisplay && internAtom && sendEvent && flush && closeDisplay) {
    if (Display* connection = openDisplay(display.c_str())) {
      XEvent event;
      std::memset(&event, 0, sizeof event);
      event.xclient.type = ClientMessage;
      event.xclient.window = window;
      event.xclient.message_type = internAtom(connection, "WM_PROTOCOLS", False);
      event.xclient.format = 32;
      event.xclient.data.l[0] =
          static_cast<long>(internAtom(connection, "WM_DELETE_WINDOW", False));
      event.xclient.data.l[1] = CurrentTime;
      sent = sendEvent(connection, window, False, NoEventMask, &event) != 0;
      flush(connection);
      closeDisplay(connection);
    }
  }
  dlclose(x11);
  return sent;
}

// The emulated screen's last text row (30 on VGA) from column `first` to `last`, as a
// rectangle of the window's picture.
struct TextArea {
  int left, top, right, bottom;
};
TextArea vgaTextArea(const Picture& picture, int row, int first, int last) {
  const PictureRect fitted = fitPicture(picture.width, picture.height);
  const auto x = [&](int pixel) { return fitted.x + pixel * fitted.width / 640; };
  const auto y = [&](int pixel) { return fitted.y + pixel * fitted.height / 480; };
  return {x((first - 1) * 8), y((row - 1) * 16), x(last * 8) - 1, y(row * 16) - 1};
}

constexpr std::uint32_t kAxle = 0x5555FF, kRods = 0xFF55FF, kBobs = 0xFF5555, kText = 0xFFFFFF;

class WindowFrontend : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "xdotool", "xwd"}) {
      if (!findProgram(tool)) GTEST_SKIP() << tool << " is not installed (make setup)";
    }
    display_ = std::make_unique<VirtualDisplay>();
    ASSERT_TRUE(display_->ready()) << "Xvfb did not start";
  }

  void start(const std::vector<std::string>& extraArguments = {}) {
    std::vector<std::string> arguments{PENDULA_BINARY, "--display=window"};
    arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
    SpawnedProcess::Options options;
    options.directory = dir_.path();
    options.environment = display_->environment();
    // Under AddressSanitizer the leak check is off for the windowed program: the GL
    // drivers that SDL loads and unloads at run time leave allocations that can no
    // longer be told apart from the program's (the headless runs check for leaks).
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    options.environment.push_back(std::string("ASAN_OPTIONS=") +
                                  (sanitizer ? std::string(sanitizer) + ":" : "") +
                                  "detect_leaks=0");
    // The front-end's own figures: among them a line for each first picture at a new
    // window size, written once the X server has it.
    options.environment.push_back("PENDULA_STATS=" + statsPath().string());
    options.errors = errorsPath();
    program_ = std::make_unique<SpawnedProcess>(arguments, options);
    ASSERT_TRUE(program_->started());
    ASSERT_TRUE(eventually([&] { return !(window_ = findWindow()).empty(); }))
        << "no window titled Pendula appeared; stderr: " << readFile(errorsPath());
    // Keys go to the focused window, as the user's typing does.
    tool({"xdotool", "windowfocus", "--sync", window_});
  }

  std::string findWindow() {
    // Only a mapped window: the one the user sees.
    const CommandResult found = runCommand({"xdotool", "search", "--all", "--onlyvisible", "--pid",
                                            std::to_string(program_->pid()), "--name", "^Pendula$"},
                                           display_->environment());
    std::string id = found.output.substr(0, found.output.find('\n'));
    return found.status == 0 ? id : "";
  }

  CommandResult tool(const std::vector<std::string>& arguments) {
    return runCommand(arguments, display_->environment());
  }

  void press(const std::vector<std::string>& keys) {
    std::vector<std::string> arguments{"xdotool", "key", "--delay", "30"};
    arguments.insert(arguments.end(), keys.begin(), keys.end());
    ASSERT_EQ(tool(arguments).status, 0);
  }

  std::string title() {
    const CommandResult name = tool({"xdotool", "getwindowname", window_});
    return name.status == 0 ? name.output.substr(0, name.output.find('\n')) : "";
  }

  // Waits until the window's title satisfies `condition`; the last title read.
  std::string titleWhen(const std::function<bool(const std::string&)>& condition,
                        std::chrono::milliseconds timeout = 10s) {
    std::string last;
    eventually(
        [&] {
          last = title();
          return condition(last);
        },
        timeout);
    return last;
  }

  // Waits until the front-end has shown a picture at `width` x `height`.
  bool shownAtSize(int width, int height) {
    const std::string line =
        "picture shown at " + std::to_string(width) + " x " + std::to_string(height) + "\n";
    return eventually([&] { return readFile(statsPath()).find(line) != std::string::npos; });
  }

  std::optional<Picture> screenshot() {
    const CommandResult shot = tool({"xwd", "-silent", "-id", window_});
    if (shot.status != 0) return std::nullopt;
    return parseXwd(shot.output);
  }

  // Waits until a screenshot satisfies `condition`; the last one taken.
  std::optional<Picture> screenshotWhen(const std::function<bool(const Picture&)>& condition,
                                        std::chrono::milliseconds timeout = 10s) {
    std::optional<Picture> last;
    eventually(
        [&] {
          last = screenshot();
          return last && condition(*last);
        },
        timeout);
    return last;
  }

  static bool showsPendula(const Picture& picture) {
    return picture.count(kAxle) > 0 && picture.count(kRods) > 0 && picture.count(kBobs) > 0;
  }

  // White text in the last row, columns 13 to 20: where the pause line begins and the
  // help hint has nothing.
  static long pauseLineText(const Picture& picture) {
    const TextArea area = vgaTextArea(picture, 30, 13, 20);
    return picture.count(kText, area.left, area.top, area.right, area.bottom);
  }

  void runToTheSimulation() {
    writeFile(dir_ / "video.dat", kVgaVideoDat);
    start();
    const auto running = screenshotWhen(showsPendula);
    ASSERT_TRUE(running && showsPendula(*running))
        << "the pendula never appeared; " << (running ? "a picture" : "no picture") << ", program "
        << (program_->wait(0ms) ? "ended" : "running") << "; stderr: " << readFile(errorsPath())
        << "; stats: " << readFile(statsPath());
  }

  // Standard error goes outside the program's directory, which holds only its own files.
  std::filesystem::path errorsPath() const { return logs_ / "stderr"; }
  std::filesystem::path statsPath() const { return logs_ / "stats"; }

  TempDir dir_;
  TempDir logs_;
  std::unique_ptr<VirtualDisplay> display_;
  std::unique_ptr<SpawnedProcess> program_;
  std::string window_;
};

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

  // N and Enter ten times restart with the same values; P pauses at the first step.
  press({"x", "n"});
  press(std::vector<std::string>(10, "Return"));
  press({"p"});
  const auto restarted =
      screenshotWhen([](const Picture& p) { return pauseLineText(pictureBesideThePanel(p)) > 0; });
  ASSERT_TRUE(restarted && pauseLineText(pictureBesideThePanel(*restarted)) > 0) << "no pause";
  EXPECT_EQ(panelAreaPoints(*restarted, kSectionArea), 0) << "the section was not cleared";
  EXPECT_LT(panelAreaPoints(*restarted, kPhaseArea), 10) << "the trail was not cleared";
  press({"x", "e"});
  EXPECT_EQ(program_->wait(10s), 0) << readFile(errorsPath());
}

// The points the panel plots are the ones collect --section 0 computes for the same run.
TEST_F(WindowFrontend, PanelDumpHoldsTheSectionOfCollect) {
  writeFile(dir_ / "video.dat", kVgaVideoDat);
  start({"--panel", "--panel-dump", "panel.csv"});
  const auto filled =
      screenshotWhen([](const Picture& p) { return panelAreaPoints(p, kSectionArea) > 0; }, 60s);
  ASSERT_TRUE(filled && panelAreaPoints(*filled, kSectionArea) > 0) << "no section point";
  press({"e"});
  ASSERT_EQ(program_->wait(10s), 0) << readFile(errorsPath());

  const std::string dump = readFile(dir_ / "panel.csv");
  const std::vector<std::string> rows = linesOf(dump);
  ASSERT_GE(rows.size(), 2u) << dump;
  EXPECT_EQ(rows[0], "step,time,right_angle,right_velocity,left_angle,left_velocity");
  const long lastStep = std::stol(rows.back().substr(0, rows.back().find(',')));
  const CommandResult collect =
      runCommand({PENDULA_BINARY, "collect", "--model", "program", "--quiet", "--no-left",
                  "--no-right", "--section", "0", "--csv", (dir_ / "collect.csv").string(),
                  "--store", std::to_string(lastStep + 1000)},
                 {});
  ASSERT_EQ(collect.status, 0) << collect.output;
  const std::vector<std::string> expected =
      linesOf(withoutCommentLines(readFile(dir_ / "collect.csv")));
  ASSERT_GT(expected.size(), rows.size());
  EXPECT_EQ(rows, std::vector<std::string>(expected.begin(), expected.begin() + rows.size()));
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
