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

// Sharp scaling of a `sourceWidth` x `sourceHeight` picture to `targetWidth` x
// `targetHeight`: first by the largest whole multiple that fits on each axis, pixels
// repeated (nearest neighbour), then the rest with linear filtering. Strokes stay even
// and, when the picture is shrunk, no row is dropped.
struct SharpScale {
  int wholeX = 1;  // the whole multiples, at least 1
  int wholeY = 1;
  bool exact = false;  // the target is the whole multiple itself: no filtering at all
  bool operator==(const SharpScale&) const = default;
};
SharpScale sharpScale(int sourceWidth, int sourceHeight, int targetWidth, int targetHeight);

// The window's size at start: the largest whole multiple of 640 x 480 that fits the
// usable desktop area of `usableWidth` x `usableHeight` (an empty area counts as
// unknown), or the largest 4:3 size that fits when not even 640 x 480 does.
PictureRect initialWindowSize(int usableWidth, int usableHeight);

}  // namespace pendula
