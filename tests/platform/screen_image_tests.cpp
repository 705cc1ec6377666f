// Tests of the screen pictures: PNG and PDF files through cairo, and the numbered
// files of the screen dumps.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>

#include "platform/screen_dump_files.h"
#include "platform/screen_image.h"
#include "services/screen.h"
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

TEST_F(ScreenImageTest, DumpsAreNumberedPerKind) {
  screen.setScreenMode(kModeVga);
  std::ostringstream log;
  FileScreenDumper dumper(directory.path(), &log);
  dumper.dump(screen, DumpKind::DotMatrix);
  dumper.dump(screen, DumpKind::DotMatrix);
  dumper.dump(screen, DumpKind::Laser);
  EXPECT_TRUE(std::filesystem::exists(directory / "pendula-001.png"));
  EXPECT_TRUE(std::filesystem::exists(directory / "pendula-002.png"));
  EXPECT_TRUE(std::filesystem::exists(directory / "pendula-001.pdf"));
  EXPECT_FALSE(std::filesystem::exists(directory / "pendula-002.pdf"));
  EXPECT_EQ(readPng((directory / "pendula-002.png").string(), 0, 0).width, 640);
  const std::string base = directory.path().string() + "/";
  EXPECT_EQ(log.str(), "Pendula: screen written to " + base + "pendula-001.png\n" +
                           "Pendula: screen written to " + base + "pendula-002.png\n" +
                           "Pendula: screen written to " + base + "pendula-001.pdf\n");

  // A gap left by a deleted file is filled first.
  std::filesystem::remove(directory / "pendula-001.png");
  dumper.dump(screen, DumpKind::DotMatrix);
  EXPECT_TRUE(std::filesystem::exists(directory / "pendula-001.png"));
  EXPECT_FALSE(std::filesystem::exists(directory / "pendula-003.png"));
}

TEST_F(ScreenImageTest, DumpIntoAnUnwritableDirectoryReportsAndGoesOn) {
  std::ostringstream log;
  FileScreenDumper dumper(directory / "gone", &log);
  EXPECT_NO_THROW(dumper.dump(screen, DumpKind::DotMatrix));
  EXPECT_NO_THROW(dumper.dump(screen, DumpKind::Laser));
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
