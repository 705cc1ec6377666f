// The 4:3 picture rectangle, its sharp scaling and the window's first size.
#include "platform/shared/window_geometry.h"

#include <algorithm>

namespace pendula {

// Computes picture and window sizes in whole pixels from its arguments alone. fitPicture lets the
// tighter side set the size and centres the result. initialWindowSize falls back on it for small
// desktops, keeping only the size, while sharpScale works out the whole multiples separately.
PictureRect fitPicture(int width, int height) {
  if (width <= 0 || height <= 0) return {};
  PictureRect rect;
  // 64-bit products: a huge output must not overflow the comparison.
  if (static_cast<long long>(width) * 3 >= static_cast<long long>(height) * 4) {
    rect.height = height;
    rect.width = static_cast<int>(static_cast<long long>(height) * 4 / 3);
  } else {
    rect.width = width;
    rect.height = static_cast<int>(static_cast<long long>(width) * 3 / 4);
  }
  // A 1 x 1 output would otherwise get a height of 3 / 4 = 0.
  rect.width = std::max(rect.width, 1);
  rect.height = std::max(rect.height, 1);
  rect.x = (width - rect.width) / 2;
  rect.y = (height - rect.height) / 2;
  return rect;
}

SharpScale sharpScale(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight) {
  SharpScale scale;
  if (sourceWidth <= 0 || sourceHeight <= 0) return scale;
  // When shrinking, the quotient is 0 and is raised to 1.
  scale.wholeX = std::max(1, targetWidth / sourceWidth);
  scale.wholeY = std::max(1, targetHeight / sourceHeight);
  scale.exact =
      targetWidth == sourceWidth * scale.wholeX && targetHeight == sourceHeight * scale.wholeY;
  return scale;
}

PictureRect initialWindowSize(int usableWidth, int usableHeight) {
  constexpr int kBaseWidth = 640, kBaseHeight = 480;
  if (usableWidth <= 0 || usableHeight <= 0) return {0, 0, kBaseWidth, kBaseHeight};
  // The tighter axis decides: 1920 x 1050 gives min(3, 2) = 2, a window of 1280 x 960.
  const int scale = std::min(usableWidth / kBaseWidth, usableHeight / kBaseHeight);
  if (scale >= 1) return {0, 0, kBaseWidth * scale, kBaseHeight * scale};
  const PictureRect fitted = fitPicture(usableWidth, usableHeight);
  return {0, 0, fitted.width, fitted.height};
}

}  // namespace pendula
