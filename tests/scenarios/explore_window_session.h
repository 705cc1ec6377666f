// The explorer's test session: the real `pendula explore` in a window of a test's own X
// server, the mouse and keys driven with xdotool, the picture read back with xwd, and the
// explorer's own notes (PENDULA_STATS: each view asked for and drawn, each point shown,
// each save) as the states a test waits for. How these tests wait is written down in
// tests/FRONTEND_TESTS.md.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/explore/explore_map_frame.h"
#include "scenarios/spawned_process.h"
#include "scenarios/window_session.h"
#include "test_support.h"

namespace pendula::testing {

using namespace std::chrono_literals;

// The map of these tests: a small picture, short runs, so that a view finishes quickly
// even beside a load.
inline constexpr int kPictureWidth = 400, kPictureHeight = 300;
inline const std::vector<std::string> kExploreArguments{"explore",
                                                        "--vary",
                                                        "drive-amplitude=0:1.5",
                                                        "--vary",
                                                        "drive-frequency=0.3:1.5",
                                                        "--right-friction",
                                                        ".5",
                                                        "--store",
                                                        "300",
                                                        "--size",
                                                        "400x300"};

class ExploreWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "xdotool", "xwd"}) {
      if (!findProgram(tool)) GTEST_SKIP() << tool << " is not installed (make setup)";
    }
    display_ = std::make_unique<VirtualDisplay>();
    ASSERT_TRUE(display_->ready()) << "Xvfb did not start";
  }

  void start(const std::vector<std::string>& arguments = kExploreArguments) {
    std::vector<std::string> command{PENDULA_BINARY};
    command.insert(command.end(), arguments.begin(), arguments.end());
    SpawnedProcess::Options options;
    options.directory = dir_.path();
    options.environment = display_->environment();
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    options.environment.push_back(std::string("ASAN_OPTIONS=") +
                                  (sanitizer ? std::string(sanitizer) + ":" : "") +
                                  "detect_leaks=0");
    options.environment.push_back("PENDULA_STATS=" + notesPath().string());
    options.output = logs_ / "stdout";
    options.errors = errorsPath();
    program_ = std::make_unique<SpawnedProcess>(command, options);
    ASSERT_TRUE(program_->started());
    ASSERT_TRUE(eventually([&] { return !(window_ = findWindow()).empty(); }))
        << "no explorer window appeared; stderr: " << readFile(errorsPath());
    tool({"xdotool", "windowfocus", "--sync", window_});
  }

  std::string findWindow() {
    const CommandResult found =
        runCommand({"xdotool", "search", "--all", "--onlyvisible", "--pid",
                    std::to_string(program_->pid()), "--name", "^Pendula explore"},
                   display_->environment());
    return found.status == 0 ? found.output.substr(0, found.output.find('\n')) : "";
  }

  CommandResult tool(const std::vector<std::string>& arguments) {
    return runCommand(arguments, display_->environment());
  }

  std::string title() {
    const CommandResult name = tool({"xdotool", "getwindowname", window_});
    return name.status == 0 ? name.output.substr(0, name.output.find('\n')) : "";
  }

  // Waits for a line of the explorer's notes that begins with `start`.
  bool noted(const std::string& start, std::chrono::milliseconds timeout = 30s) {
    return eventually(
        [&] {
          const std::string notes = "\n" + readFile(notesPath());
          return notes.find("\n" + start) != std::string::npos;
        },
        timeout);
  }
  // Waits until view `generation` is finished and drawn.
  bool finished(int generation) {
    const std::string prefix = "view " + std::to_string(generation) + " drawn ";
    return eventually(
        [&] {
          std::istringstream notes(readFile(notesPath()));
          for (std::string line; std::getline(notes, line);) {
            if (line.rfind(prefix, 0) == 0 && line.ends_with(" finished")) return true;
          }
          return false;
        },
        30s);
  }

  std::optional<Picture> screenshot() {
    const CommandResult shot = tool({"xwd", "-silent", "-id", window_});
    if (shot.status != 0) return std::nullopt;
    return parseXwd(shot.output);
  }

  // The picture's pixels (the map with its axes and colour bar), row by row.
  std::vector<std::uint32_t> pictureOf(const Picture& shot) {
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < kPictureHeight; ++y) {
      for (int x = 0; x < kPictureWidth; ++x) pixels.push_back(shot.at(x, y));
    }
    return pixels;
  }

  void key(const std::string& name) {
    ASSERT_EQ(tool({"xdotool", "key", "--delay", "30", name}).status, 0);
  }
  void drag(int fromX, int fromY, int toX, int toY) {
    const auto at = [&](int x, int y) {
      return std::vector<std::string>{"mousemove", "--window", window_, std::to_string(x),
                                      std::to_string(y)};
    };
    std::vector<std::string> command{"xdotool"};
    for (const auto& part : {at(fromX, fromY), std::vector<std::string>{"mousedown", "1"},
                             at((fromX + toX) / 2, (fromY + toY) / 2), at(toX, toY),
                             std::vector<std::string>{"mouseup", "1"}}) {
      command.insert(command.end(), part.begin(), part.end());
    }
    ASSERT_EQ(tool(command).status, 0);
  }
  void click(int x, int y) {
    ASSERT_EQ(tool({"xdotool", "mousemove", "--window", window_, std::to_string(x),
                    std::to_string(y), "click", "1"})
                  .status,
              0);
  }

  std::filesystem::path notesPath() const { return logs_ / "notes"; }
  std::filesystem::path errorsPath() const { return logs_ / "stderr"; }

  TempDir dir_;
  TempDir logs_;
  std::unique_ptr<VirtualDisplay> display_;
  std::unique_ptr<SpawnedProcess> program_;
  std::string window_;
};

}  // namespace pendula::testing
