// Where a window paints the 640 x 400 picture: at the largest whole scale that fits, centred
// on black; a window smaller than the picture gets it shrunk to fit.
#pragma once

namespace velk {

struct PictureRect {
  int x = 0, y = 0, width = 0, height = 0;
};

// The picture's place in a window of this size; empty for a window of no size.
PictureRect FitPicture(int windowWidth, int windowHeight);

// The largest whole scale, up to `asked` and at least 1, at which the picture fits a screen
// of this size.
int ScaleThatFits(int asked, int screenWidth, int screenHeight);

}  // namespace velk
