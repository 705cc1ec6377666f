// Where the picture goes in the window (4:3, centred, black borders) and the window's
// first size.
#include <gtest/gtest.h>

#include "platform/shared/window_geometry.h"

namespace pendula {
namespace {

TEST(WindowGeometry, PictureIsTheLargestCentred4To3) {
  struct Case {
    int width, height;
    PictureRect rect;
  } cases[] = {
      {640, 480, {0, 0, 640, 480}},
      {1024, 768, {0, 0, 1024, 768}},
      {1000, 480, {180, 0, 640, 480}},  // wider: borders left and right
      {640, 600, {0, 60, 640, 480}},    // taller: borders above and below
      {1920, 1080, {240, 0, 1440, 1080}},
      {801, 600, {0, 0, 800, 600}},
      {1, 1, {0, 0, 1, 1}},
      {0, 0, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fitPicture(c.width, c.height), c.rect) << c.width << " x " << c.height;
  }
}

TEST(WindowGeometry, FirstSizeIsAWholeMultipleThatFits) {
  struct Case {
    int width, height;
    int windowWidth, windowHeight;
  } cases[] = {
      {921, 691, 640, 480}, {1728, 972, 1280, 960}, {3456, 1944, 2560, 1920},
      {500, 400, 500, 375}, {0, 0, 640, 480},
  };
  for (const auto& c : cases) {
    const PictureRect size = initialWindowSize(c.width, c.height);
    EXPECT_EQ(size.width, c.windowWidth) << c.width << " x " << c.height;
    EXPECT_EQ(size.height, c.windowHeight) << c.width << " x " << c.height;
  }
}

TEST(WindowGeometry, SharpScaleTakesTheLargestWholeMultiplePerAxis) {
  struct Case {
    int sourceWidth, sourceHeight, targetWidth, targetHeight;
    SharpScale scale;
  } cases[] = {
      {640, 480, 640, 480, {1, 1, true}},    {640, 480, 1280, 960, {2, 2, true}},
      {640, 480, 1000, 750, {1, 1, false}},  {640, 200, 1280, 960, {2, 4, false}},
      {640, 350, 1365, 1024, {2, 2, false}}, {720, 348, 1440, 1080, {2, 3, false}},
      {640, 480, 500, 375, {1, 1, false}},   {640, 200, 1280, 800, {2, 4, true}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sharpScale(c.sourceWidth, c.sourceHeight, c.targetWidth, c.targetHeight), c.scale)
        << c.sourceWidth << " x " << c.sourceHeight << " to " << c.targetWidth << " x "
        << c.targetHeight;
  }
}

}  // namespace
}  // namespace pendula
