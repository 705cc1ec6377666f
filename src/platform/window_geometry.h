// Where the emulated picture goes in the window: every mode at the 4:3 ratio of a PC
// monitor, as large as fits and centred, with black borders where the window's shape
// differs; and the window's first size.
#pragma once

namespace pendula {

struct PictureRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const PictureRect&) const = default;
};

// The largest 4:3 rectangle that fits an output of `width` x `height` pixels, centred.
PictureRect fitPicture(int width, int height);

// The window's size at start: the largest whole multiple of 640 x 480 that fits the
// usable desktop area of `usableWidth` x `usableHeight` (an empty area counts as
// unknown), or the largest 4:3 size that fits when not even 640 x 480 does.
PictureRect initialWindowSize(int usableWidth, int usableHeight);

}  // namespace pendula
