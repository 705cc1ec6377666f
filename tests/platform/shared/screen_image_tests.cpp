// Tests of the screen pictures: PNG and PDF files through cairo, the sharp scaling,
// the dump targets, and the numbered files of the screen dumps.
#include <cairo.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/headless/headless_frontend.h"
#include "platform/shared/screen_dump_files.h"
#include "platform/shared/screen_image.h"
#include "services/frontend.h"
#include "services/screen/screen.h"
#include "test_support.h"

namespace pendula {
namespace {

class ScreenImageTest : public ::testing::Test {
 protected:
  Screen screen{testing::testFonts()};
  testing::TempDir directory;
};

// The 0xRRGGBB of pixel (x, y) of a PNG file, and its size.
struct PngPixel {
  int width = 0;
  int height = 0;
  std::uint32_t colour = 0;
};

PngPixel readPng(const std::string& path, int x, int y) {
  cairo_surface_t* image = cairo_image_surface_create_from_png(path.c_str());
  PngPixel result;
  if (cairo_surface_status(image) == CAIRO_STATUS_SUCCESS) {
    result.width = cairo_image_surface_get_width(image);
    result.height = cairo_image_surface_get_height(image);
    const unsigned char* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    result.colour = reinterpret_cast<const std::uint32_t*>(data + y * stride)[x] & 0xFFFFFF;
  }
  cairo_surface_destroy(image);
  return result;
}

TEST_F(ScreenImageTest, PngHasOnePixelPerScreenPixelInTrueColours) {
  screen.setScreenMode(kModeVga);
  screen.drawLine({10, 20}, {12, 22}, 12, LineShape::FilledBox);
  screen.drawLine({639, 479}, {639, 479}, 9);
  const std::string path = (directory / "vga.png").string();
  std::string error;
  ASSERT_TRUE(writePng(screen, path, &error)) << error;
  const PngPixel bob = readPng(path, 11, 21);
  EXPECT_EQ(bob.width, 640);
  EXPECT_EQ(bob.height, 480);
  EXPECT_EQ(bob.colour, 0xFF5555u);
  EXPECT_EQ(readPng(path, 639, 479).colour, 0x5555FFu);
  EXPECT_EQ(readPng(path, 13, 21).colour, 0x000000u);

  screen.setScreenMode(kModeHercules);
  screen.drawLine({700, 300}, {700, 300}, 13);
  ASSERT_TRUE(writePng(screen, path, &error)) << error;
  const PngPixel hercules = readPng(path, 700, 300);
  EXPECT_EQ(hercules.width, 720);
  EXPECT_EQ(hercules.height, 348);
  EXPECT_EQ(hercules.colour, 0xFFFFFFu);
}

TEST_F(ScreenImageTest, PdfIsOneCrispA4Page) {
  screen.setScreenMode(kModeEga);
  screen.printItem("two coupled pendula");
  const std::string path = (directory / "ega.pdf").string();
  std::string error;
  ASSERT_TRUE(writePdf(screen, path, &error)) << error;
  const std::string pdf = testing::readFile(path);
  EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
  EXPECT_NE(pdf.find("/Count 1"), std::string::npos);
  EXPECT_NE(pdf.find("595.28 841.89"), std::string::npos);  // A4
  EXPECT_NE(pdf.find("/Interpolate false"), std::string::npos);
}

TEST_F(ScreenImageTest, UnwritablePathsFailWithAReasonAndLeaveNoFile) {
  screen.setScreenMode(kModeVga);
  const std::string path = (directory / "missing" / "x.png").string();
  std::string error;
  EXPECT_FALSE(writePng(screen, path, &error));
  EXPECT_NE(error.find("No such file"), std::string::npos) << error;
  error.clear();
  EXPECT_FALSE(writePdf(screen, (directory / "missing" / "x.pdf").string(), &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(writePng(screen, directory.path().string(), nullptr));  // a directory
}

// A front-end that only keeps the notices it is given.
class NoticeRecorder : public Frontend {
 public:
  std::string poll(const Screen&) override { return ""; }
  void idle(const Screen&) override {}
  void sleepFor(std::chrono::microseconds) override {}
  void shutdown(const Screen&) override {}
  void notice(const std::string& text) override { notices.push_back(text); }
  std::vector<std::string> notices;
};

TEST_F(ScreenImageTest, DumpsOfBothKindsShareOneNumberingAndAreConfirmed) {
  screen.setScreenMode(kModeVga);
  std::ostringstream log;
  NoticeRecorder frontend;
  FileScreenDumper dumper(directory.path(), &log, &frontend);
  dumper.dump(screen, DumpKind::DotMatrix);
  dumper.dump(screen, DumpKind::Laser);
  dumper.dump(screen, DumpKind::DotMatrix);
  EXPECT_TRUE(std::filesystem::exists(directory / "pendula-001.png"));
  EXPECT_TRUE(std::filesystem::exists(directory / "pendula-002.pdf"));
  EXPECT_TRUE(std::filesystem::exists(directory / "pendula-003.png"));
  EXPECT_FALSE(std::filesystem::exists(directory / "pendula-001.pdf"));
  EXPECT_FALSE(std::filesystem::exists(directory / "pendula-002.png"));
  const std::string base = directory.path().string() + "/";
  EXPECT_EQ(log.str(), "Pendula: screen written to " + base + "pendula-001.png\n" +
                           "Pendula: screen written to " + base + "pendula-002.pdf\n" +
                           "Pendula: screen written to " + base + "pendula-003.png\n");
  EXPECT_EQ(frontend.notices,
            (std::vector<std::string>{"saved pendula-001.png", "saved pendula-002.pdf",
                                      "saved pendula-003.png"}));

  // A gap left by a deleted file is filled first, whichever kind left it.
  std::filesystem::remove(directory / "pendula-002.pdf");
  dumper.dump(screen, DumpKind::DotMatrix);
  EXPECT_TRUE(std::filesystem::exists(directory / "pendula-002.png"));
  EXPECT_FALSE(std::filesystem::exists(directory / "pendula-004.png"));
}

// The dot-matrix dump shows the screen at 4:3 as the window does; the headless dumps
// keep one pixel per emulated pixel.
TEST_F(ScreenImageTest, ScreenDumpPngIsAt4To3InEveryMode) {
  const struct {
    int mode;
    int width, height;
  } cases[] = {
      {kModeVga, 640, 480}, {kModeEga, 640, 480}, {kModeCga, 640, 480}, {kModeHercules, 720, 540}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    screen.setScreenMode(c.mode);
    // A filled box across the middle third: its share of the picture's height stays.
    const int top = screen.height() / 3, bottom = screen.height() * 2 / 3 - 1;
    screen.drawLine({0, float(top)}, {float(screen.width() - 1), float(bottom)}, 15,
                    LineShape::FilledBox);
    std::filesystem::remove_all(directory.path());
    std::filesystem::create_directory(directory.path());
    std::ostringstream log;
    FileScreenDumper(directory.path(), &log).dump(screen, DumpKind::DotMatrix);
    const std::string path = (directory / "pendula-001.png").string();
    const PngPixel corner = readPng(path, 0, 0);
    EXPECT_EQ(corner.width, c.width);
    EXPECT_EQ(corner.height, c.height);
    EXPECT_EQ(corner.colour, 0u);
    const std::uint32_t white = screen.rgb(15);
    EXPECT_EQ(readPng(path, c.width / 2, c.height / 2).colour, white);
    // Its edges within the few rows that the filtering blends.
    EXPECT_EQ(readPng(path, c.width / 2, c.height / 3 - 5).colour, 0u);
    EXPECT_EQ(readPng(path, c.width / 2, c.height / 3 + 5).colour, white);
    EXPECT_EQ(readPng(path, c.width / 2, c.height * 2 / 3 - 5).colour, white);
    EXPECT_EQ(readPng(path, c.width / 2, c.height * 2 / 3 + 5).colour, 0u);
  }
  const std::string exact = (directory / "exact.png").string();
  ASSERT_TRUE(writePng(screen, exact));
  EXPECT_EQ(readPng(exact, 0, 0).height, 348);
}

// Dump targets that exist and are not regular files are refused at once, never waited
// on or written to; a refused or failed dump leaves nothing behind.
TEST_F(ScreenImageTest, DumpTargetsThatAreNotRegularFilesAreRefused) {
  screen.setScreenMode(kModeVga);
  const std::string fifo = (directory / "fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& target : {fifo, std::string("/dev/full"), std::string("/dev/null")}) {
    SCOPED_TRACE(target);
    std::string error;
    EXPECT_FALSE(writePng(screen, target, &error));
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
    error.clear();
    EXPECT_FALSE(writeTextDump(screen, target, &error));
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
  }
  std::string error;
  const std::filesystem::path missing = directory / "missing" / "dump.txt";
  EXPECT_FALSE(writeTextDump(screen, missing.string(), &error));
  EXPECT_NE(error.find("No such file"), std::string::npos) << error;
  // Only the FIFO is in the directory: no temporary file, no partial dump.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory.path())) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{"fifo"});
}

// One lit row of pixels at `row` across a `width` x `height` black image.
RgbImage lineImage(int width, int height, int row) {
  RgbImage image{width, height, std::vector<std::uint32_t>(std::size_t(width) * height, 0)};
  for (int x = 0; x < width; ++x) image.pixels[std::size_t(row) * width + x] = 0xFFFFFF;
  return image;
}

int brightness(std::uint32_t colour) { return colour & 0xFF; }

TEST(SharpScaling, WholeMultiplesRepeatPixelsExactly) {
  RgbImage source{3, 2, {0x010203, 0x040506, 0x070809, 0x0A0B0C, 0x0D0E0F, 0x101112}};
  const RgbImage scaled = scaleSharply(source, 9, 4);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 9; ++x)
      EXPECT_EQ(scaled.at(x, y), source.at(x / 3, y / 2)) << x << "," << y;
  }
}

// A one-pixel line keeps a strong trace wherever it lies: shrunk, no row is dropped
// (nearest neighbour drops about one in five at 480 to 375); enlarged by 2.4, it keeps
// a row at full strength and spans at most four (plain linear filtering blurs it over
// four or five, none at full strength).
TEST(SharpScaling, LinesAreNeitherDroppedNorBlurred) {
  for (int row = 0; row < 48; ++row) {
    SCOPED_TRACE(row);
    const RgbImage shrunk = scaleSharply(lineImage(8, 48, row), 8, 37);
    int strongest = 0;
    for (int y = 0; y < 37; ++y) strongest = std::max(strongest, brightness(shrunk.at(4, y)));
    EXPECT_GE(strongest, 255 * 3 / 10);
  }
  for (int row = 1; row < 19; ++row) {
    SCOPED_TRACE(row);
    const RgbImage enlarged = scaleSharply(lineImage(8, 20, row), 8, 48);
    int full = 0, partial = 0;
    for (int y = 0; y < 48; ++y) {
      const int value = brightness(enlarged.at(4, y));
      full += value == 255;
      partial += value > 0 && value < 255;
    }
    EXPECT_GE(full, 1);
    EXPECT_LE(full + partial, 4);
  }
}

TEST(SharpScaling, AnEvenColourStaysEven) {
  RgbImage source{5, 3, std::vector<std::uint32_t>(15, 0xAA5500)};
  for (const auto& [width, height] : {std::pair{7, 4}, std::pair{3, 2}, std::pair{13, 11}}) {
    const RgbImage scaled = scaleSharply(source, width, height);
    ASSERT_EQ(scaled.pixels.size(), std::size_t(width) * height);
    for (std::uint32_t pixel : scaled.pixels) EXPECT_EQ(pixel, 0xAA5500u);
  }
}

TEST_F(ScreenImageTest, DumpIntoAnUnwritableDirectoryReportsAndGoesOn) {
  std::ostringstream log;
  NoticeRecorder frontend;
  FileScreenDumper dumper(directory / "gone", &log, &frontend);
  EXPECT_NO_THROW(dumper.dump(screen, DumpKind::DotMatrix));
  EXPECT_NO_THROW(dumper.dump(screen, DumpKind::Laser));
  // The user of a window sees the failures too, not only standard error.
  EXPECT_EQ(frontend.notices,
            (std::vector<std::string>{"pendula-001.png not saved: No such file or directory",
                                      "pendula-001.pdf not saved: No such file or directory"}));
  const std::string text = log.str();
  EXPECT_NE(text.find("Pendula: screen not written to " + (directory / "gone").string() +
                      "/pendula-001.png: No such file or directory\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("pendula-001.pdf"), std::string::npos) << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
}

}  // namespace
}  // namespace pendula
