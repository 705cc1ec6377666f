// `pendula explore` as a user meets it: the first map, a zoom by a dragged rectangle,
// Backspace back to the same picture, a point's panel, S saving the files a sweep of the
// same view writes, and the ways of ending it. How these tests wait is written down in
// tests/FRONTEND_TESTS.md: for the explorer's notes, the title or a file, never a time.
#include <cairo.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <regex>

#include "scenarios/explore_window_session.h"
#include "services/runtime/number_forms.h"

// Last: it brings Xlib and its macros.
#include "scenarios/window_close_request.h"

namespace pendula::testing {
namespace {

const MapFrame kFrame = mapFrameOf({kPictureWidth, kPictureHeight});

// The value of the first view's map at `index` of an axis of `count` cells over from:to.
double firstValue(double from, double to, std::int64_t count, std::int64_t index) {
  return from + static_cast<double>(index) * (to - from) / static_cast<double>(count - 1);
}

struct TitleRanges {
  double acrossFrom, acrossTo, upFrom, upTo;
};
std::optional<TitleRanges> rangesOf(const std::string& title) {
  static const std::regex pattern(
      R"(drive-amplitude (\S+) to (\S+), drive-frequency (\S+) to (\S+)$)");
  std::smatch match;
  if (!std::regex_search(title, match, pattern)) return std::nullopt;
  return TitleRanges{std::stod(match[1]), std::stod(match[2]), std::stod(match[3]),
                     std::stod(match[4])};
}

// The title writes 7 significant digits.
bool near(double shown, double value) {
  return std::fabs(shown - value) <= 1e-6 * std::max(1.0, std::fabs(value));
}

// The pixels of a PNG file (0xRRGGBB), by cairo, as the picture's rows.
std::vector<std::uint32_t> pngPixels(const std::filesystem::path& path) {
  cairo_surface_t* image = cairo_image_surface_create_from_png(path.c_str());
  std::vector<std::uint32_t> pixels;
  if (cairo_surface_status(image) == CAIRO_STATUS_SUCCESS) {
    const int width = cairo_image_surface_get_width(image);
    const int height = cairo_image_surface_get_height(image);
    const int stride = cairo_image_surface_get_stride(image);
    const unsigned char* data = cairo_image_surface_get_data(image);
    for (int y = 0; y < height; ++y) {
      const auto* row = reinterpret_cast<const std::uint32_t*>(data + std::ptrdiff_t{y} * stride);
      for (int x = 0; x < width; ++x) pixels.push_back(row[x] & 0xFFFFFF);
    }
  }
  cairo_surface_destroy(image);
  return pixels;
}

// A pixel of the map at fractions of its width (from the left) and height (from the top).
std::pair<int, int> mapPixel(double across, double down) {
  return {static_cast<int>(kFrame.left + across * kFrame.width),
          static_cast<int>(kFrame.top + down * kFrame.height)};
}

TEST_F(ExploreWindow, FirstMapIsDrawnWithTheViewsRangesInTheTitle) {
  start();
  ASSERT_TRUE(noted("view 1 drawn")) << readFile(errorsPath());
  const std::optional<TitleRanges> ranges = rangesOf(title());
  ASSERT_TRUE(ranges) << title();
  EXPECT_EQ(ranges->acrossFrom, 0);
  EXPECT_EQ(ranges->acrossTo, 1.5);
  EXPECT_EQ(ranges->upFrom, 0.3);
  EXPECT_EQ(ranges->upTo, 1.5);
  const std::optional<Picture> shot = screenshot();
  ASSERT_TRUE(shot);
  // The map is drawn: its middle row is no longer the white page.
  const auto [left, middle] = mapPixel(0, 0.5);
  long coloured = 0;
  for (int x = left; x < left + static_cast<int>(kFrame.width); ++x) {
    coloured += shot->at(x, middle) != 0xFFFFFF;
  }
  EXPECT_GT(coloured, kFrame.width / 2);
}

TEST_F(ExploreWindow, DragZoomsIntoTheRectangleAndBackspaceRestoresThePicture) {
  start();
  ASSERT_TRUE(finished(1)) << readFile(notesPath()) << readFile(errorsPath());
  const std::optional<Picture> first = screenshot();
  ASSERT_TRUE(first);
  const std::string firstTitle = title();

  const auto [fromX, fromY] = mapPixel(0.3, 0.25);
  const auto [toX, toY] = mapPixel(0.7, 0.75);
  drag(fromX, fromY, toX, toY);
  ASSERT_TRUE(finished(2)) << readFile(notesPath());
  // The new ranges are the values of the rectangle's corner cells.
  const MapCell a = nearestCell(kFrame, fromX, fromY), b = nearestCell(kFrame, toX, toY);
  const std::optional<TitleRanges> zoomed = rangesOf(title());
  ASSERT_TRUE(zoomed) << title();
  EXPECT_TRUE(near(zoomed->acrossFrom, firstValue(0, 1.5, kFrame.columns, a.column))) << title();
  EXPECT_TRUE(near(zoomed->acrossTo, firstValue(0, 1.5, kFrame.columns, b.column))) << title();
  EXPECT_TRUE(near(zoomed->upFrom, firstValue(0.3, 1.5, kFrame.rows, b.row))) << title();
  EXPECT_TRUE(near(zoomed->upTo, firstValue(0.3, 1.5, kFrame.rows, a.row))) << title();
  const std::optional<Picture> second = screenshot();
  ASSERT_TRUE(second);
  EXPECT_NE(pictureOf(*second), pictureOf(*first)) << "the zoom left the picture as it was";

  key("BackSpace");
  ASSERT_TRUE(finished(3)) << readFile(notesPath());
  EXPECT_EQ(title(), firstTitle);
  const std::optional<Picture> again = screenshot();
  ASSERT_TRUE(again);
  EXPECT_TRUE(pictureOf(*again) == pictureOf(*first)) << "the first view's picture changed";
}

TEST_F(ExploreWindow, ThreeZoomsAWheelNotchAndHomeToTheFirstView) {
  start();
  ASSERT_TRUE(finished(1)) << readFile(notesPath());
  const std::string firstTitle = title();
  std::optional<TitleRanges> last = rangesOf(firstTitle);
  ASSERT_TRUE(last) << firstTitle;
  const auto [fromX, fromY] = mapPixel(0.25, 0.25);
  const auto [toX, toY] = mapPixel(0.75, 0.75);
  for (int view = 2; view <= 4; ++view) {
    drag(fromX, fromY, toX, toY);
    ASSERT_TRUE(finished(view)) << readFile(notesPath());
    const std::optional<TitleRanges> now = rangesOf(title());
    ASSERT_TRUE(now) << title();
    // Each zoom lies inside the view before and is about half as wide.
    EXPECT_GT(now->acrossFrom, last->acrossFrom);
    EXPECT_LT(now->acrossTo, last->acrossTo);
    EXPECT_NEAR((now->acrossTo - now->acrossFrom) / (last->acrossTo - last->acrossFrom), 0.5, 0.02);
    last = now;
  }
  // The wheel zooms in about the cursor: the value under it stays inside, the span halves.
  const auto [x, y] = mapPixel(0.2, 0.5);
  ASSERT_EQ(tool({"xdotool", "mousemove", "--window", window_, std::to_string(x), std::to_string(y),
                  "click", "4"})
                .status,
            0);
  ASSERT_TRUE(noted("view 5 asked")) << readFile(notesPath());
  const std::optional<TitleRanges> wheeled = rangesOf(title());
  ASSERT_TRUE(wheeled) << title();
  const MapCell cell = nearestCell(kFrame, x, y);
  const double cursor = last->acrossFrom + static_cast<double>(cell.column) *
                                               (last->acrossTo - last->acrossFrom) /
                                               static_cast<double>(kFrame.columns - 1);
  EXPECT_NEAR(wheeled->acrossFrom, cursor - (cursor - last->acrossFrom) / 2, 1e-5);
  EXPECT_NEAR(wheeled->acrossTo, cursor + (last->acrossTo - cursor) / 2, 1e-5);

  key("Home");
  ASSERT_TRUE(noted("view 6 asked")) << readFile(notesPath());
  EXPECT_EQ(title(), firstTitle);
}

TEST_F(ExploreWindow, KeysSwitchTheMeasureAndTheStepsOfTheSameRanges) {
  start();
  ASSERT_TRUE(noted("view 1 asked")) << readFile(errorsPath());
  const std::string ranges = title().substr(title().find(": ") + 2);
  struct Step {
    const char* key;
    const char* settings;  // of the view the key leads to
  };
  const Step steps[] = {
      {"p", "period, transient 0 steps, measured 300 steps"},
      {"r", "range, transient 0 steps, measured 300 steps"},
      {"bracketright", "range, transient 1000 steps, measured 300 steps"},
      {"bracketleft", "range, transient 500 steps, measured 300 steps"},
      {"minus", "range, transient 500 steps, measured 150 steps"},
      {"plus", "range, transient 500 steps, measured 300 steps"},
      {"l", "lyapunov, transient 500 steps, measured 300 steps"},
  };
  int view = 1;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.key);
    key(step.key);
    ++view;
    EXPECT_TRUE(noted("view " + std::to_string(view) + " asked: Pendula explore: " + ranges + "; " +
                      step.settings))
        << readFile(notesPath());
  }
  // Each key's view is remembered: Backspace goes back to the one before it.
  key("BackSpace");
  EXPECT_TRUE(noted("view " + std::to_string(view + 1) + " asked: Pendula explore: " + ranges +
                    "; " + steps[std::size(steps) - 2].settings))
      << readFile(notesPath());
}

TEST_F(ExploreWindow, ClickShowsThePointsPanel) {
  start();
  ASSERT_TRUE(finished(1)) << readFile(notesPath());
  const auto panelColours = [&](const Picture& shot) {
    return shot.count(0xFF5555, kPictureWidth, 0, shot.width - 1, 480) +
           shot.count(0xFF55FF, kPictureWidth, 0, shot.width - 1, 480);
  };
  const std::optional<Picture> before = screenshot();
  ASSERT_TRUE(before);
  EXPECT_EQ(panelColours(*before), 0);

  const auto [x, y] = mapPixel(0.6, 0.4);
  click(x, y);
  const std::optional<MapCell> cell = cellAt(kFrame, x, y);
  ASSERT_TRUE(cell);
  ASSERT_TRUE(
      noted("point " + std::to_string(cell->column) + " " + std::to_string(cell->row) + " shown"))
      << readFile(notesPath());
  // The portrait's trail and the legend in the pendula's colours; the view stays.
  std::optional<Picture> after;
  ASSERT_TRUE(eventually([&] { return (after = screenshot()) && panelColours(*after) > 50; }))
      << "the panel shows no run";
  const std::string notes = readFile(notesPath());
  EXPECT_EQ(notes.find("view 2"), std::string::npos) << notes;
}

TEST_F(ExploreWindow, SaveWritesTheFilesOfTheSweepOfTheSameView) {
  start();
  ASSERT_TRUE(finished(1)) << readFile(notesPath());
  key("s");
  ASSERT_TRUE(noted("saved explore-1.png, explore-1.csv, explore-1.json")) << readFile(notesPath());
  const std::optional<Picture> shot = screenshot();
  ASSERT_TRUE(shot);

  const std::string grid = std::to_string(kFrame.columns) + "," + std::to_string(kFrame.rows);
  const TempDir sweep;
  const CommandResult made = runCommand(
      {PENDULA_BINARY, "sweep", "--vary", "drive-amplitude=0:1.5:" + std::to_string(kFrame.columns),
       "--vary", "drive-frequency=0.3:1.5:" + std::to_string(kFrame.rows), "--right-friction", ".5",
       "--store", "300", "--measure", "lyapunov", "-q", "-o", (sweep.path() / "map.csv").string(),
       "--plot", (sweep.path() / "map.png").string(), "--size", "400x300"},
      {}, 120s);
  ASSERT_EQ(made.status, 0) << made.output;
  EXPECT_TRUE(readFile(dir_ / "explore-1.csv") == readFile(sweep.path() / "map.csv"));
  EXPECT_TRUE(readFile(dir_ / "explore-1.png") == readFile(sweep.path() / "map.png"));
  // What the window shows is that picture, pixel for pixel.
  EXPECT_TRUE(pictureOf(*shot) == pngPixels(sweep.path() / "map.png"));
  const CommandResult verified =
      runCommand({PENDULA_BINARY, "verify", (dir_ / "explore-1.json").string()}, {}, 120s);
  EXPECT_EQ(verified.status, 0) << verified.output;

  // A second save takes the next free names.
  key("s");
  ASSERT_TRUE(noted("saved explore-2.png, explore-2.csv, explore-2.json")) << readFile(notesPath());
  EXPECT_EQ(readFile(dir_ / "explore-2.png"), readFile(dir_ / "explore-1.png"));
}

TEST_F(ExploreWindow, EscapeAndTheWindowsCloseEndWithStatusZero) {
  const std::vector<std::function<void()>> ends{
      [this] { key("Escape"); },
      [this] { ASSERT_TRUE(sendCloseRequest(display_->name(), std::stoul(window_))); }};
  for (std::size_t i = 0; i < ends.size(); ++i) {
    SCOPED_TRACE("way " + std::to_string(i));
    std::filesystem::remove(notesPath());
    start();
    ASSERT_TRUE(noted("view 1 asked")) << readFile(errorsPath());
    ends[i]();
    const std::optional<int> status = program_->wait(30s);
    ASSERT_TRUE(status) << "the explorer did not end";
    EXPECT_EQ(*status, 0) << readFile(errorsPath());
    EXPECT_TRUE(noted("ended", 0ms));
  }
}

// Enter with no point says so; after a click it opens the program's animation with the
// point's values in a window of its own, and the explorer goes on.
TEST_F(ExploreWindow, EnterOpensTheChosenPointsAnimation) {
  writeFile(dir_ / "video.dat", kVgaVideoDat);
  start();
  ASSERT_TRUE(finished(1)) << readFile(notesPath());
  key("Return");
  ASSERT_TRUE(noted("Enter: click a point first")) << readFile(notesPath());

  const auto [x, y] = mapPixel(0.6, 0.4);
  click(x, y);
  const std::optional<MapCell> cell = cellAt(kFrame, x, y);
  ASSERT_TRUE(cell);
  ASSERT_TRUE(
      noted("point " + std::to_string(cell->column) + " " + std::to_string(cell->row) + " shown"))
      << readFile(notesPath());
  key("Return");
  const std::string started = "animation started: pendula --display=window --keys ";
  ASSERT_TRUE(noted(started)) << readFile(notesPath());

  std::string animation;
  ASSERT_TRUE(eventually([&] {
    const CommandResult found =
        tool({"xdotool", "search", "--all", "--onlyvisible", "--name", "^Pendula$"});
    animation = found.status == 0 ? found.output.substr(0, found.output.find('\n')) : "";
    return !animation.empty();
  })) << "no animation window appeared";
  ASSERT_TRUE(eventually([&] {
    const CommandResult shot = tool({"xwd", "-silent", "-id", animation});
    const std::optional<Picture> picture = parseXwd(shot.output);
    return shot.status == 0 && picture && picture->count(kAxle) > 0 && picture->count(kRods) > 0 &&
           picture->count(kBobs) > 0;
  })) << "the animation shows no pendula";

  // The noted keys, typed headless and followed by the dialog once more, show the values
  // of the clicked cell as the dialog offers them.
  const std::string notes = readFile(notesPath());
  const std::size_t from = notes.find(started) + started.size();
  const std::string keys = notes.substr(from, notes.find('\n', from) - from);
  TempDir replay;
  writeFile(replay / "video.dat", kVgaVideoDat);
  std::string again = "N";
  for (int i = 0; i < 6; ++i) again += "{Enter}";
  const RunResult result =
      runHeadless(replay.path(), keys + again + "{snap again}{Enter}{Enter}{Enter}{Enter}e",
                  {"--max-polls", "200000"});
  ASSERT_EQ(result.status, 0) << result.stderrText;
  const std::string dialog = readFile(replay / "again.txt");
  const auto offered = [](const std::string& words, double value) {
    std::string form = printedForm(static_cast<float>(value));
    form.pop_back();
    return "Press <ENTER> for the " + words + " to be" + form;
  };
  const float amplitude = static_cast<float>(firstValue(0, 1.5, kFrame.columns, cell->column));
  const float frequency = static_cast<float>(firstValue(0.3, 1.5, kFrame.rows, cell->row));
  for (const std::string& line :
       {offered("driving amplitude", amplitude), offered("driving frequency", frequency),
        offered("coefficient of friction", 0.5)}) {
    EXPECT_NE(dialog.find(line), std::string::npos) << line << "\n" << dialog;
  }
  // E ends the animation; the explorer reaps it (no zombie stays) and goes on.
  tool({"xdotool", "windowfocus", "--sync", animation});
  ASSERT_EQ(tool({"xdotool", "key", "--window", animation, "e"}).status, 0);
  const std::string children = "/proc/" + std::to_string(program_->pid()) + "/task/" +
                               std::to_string(program_->pid()) + "/children";
  EXPECT_TRUE(eventually([&] { return readFile(children).empty(); }))
      << "children left: " << readFile(children);
  // The animation ended having written nothing into the explorer's notes.
  EXPECT_EQ(readFile(notesPath()).find("pendula stats"), std::string::npos)
      << readFile(notesPath());
  tool({"xdotool", "windowfocus", "--sync", window_});
  key("Escape");
  EXPECT_EQ(program_->wait(10s), 0) << readFile(errorsPath());
}

}  // namespace
}  // namespace pendula::testing
