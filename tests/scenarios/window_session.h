// The window front-end's test session: an X server of the test's own (Xvfb), the real
// program in a window on it, keys typed with xdotool, the window's picture read back
// with xwd and its title with xdotool. How these tests wait is written down in
// tests/FRONTEND_TESTS.md.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/shared/window_geometry.h"
#include "scenarios/spawned_process.h"
#include "test_support.h"

namespace pendula::testing {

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

inline std::optional<Picture> parseXwd(const std::string& data) {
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

// The emulated screen's last text row (30 on VGA) from column `first` to `last`, as a
// rectangle of the window's picture.
struct TextArea {
  int left, top, right, bottom;
};
inline TextArea vgaTextArea(const Picture& picture, int row, int first, int last) {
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
    options.output = outputPath();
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
  std::filesystem::path outputPath() const { return logs_ / "stdout"; }
  std::filesystem::path statsPath() const { return logs_ / "stats"; }

  TempDir dir_;
  TempDir logs_;
  std::unique_ptr<VirtualDisplay> display_;
  std::unique_ptr<SpawnedProcess> program_;
  std::string window_;
};

}  // namespace pendula::testing
