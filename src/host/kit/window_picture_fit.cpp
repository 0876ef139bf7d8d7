/*
 * Computes the picture's rectangle in a window and the scale a screen has room for.
 */
#include "host/kit/window_picture_fit.h"

#include <algorithm>

#include "console/machine/screen_image.h"

namespace velk {

PictureRect FitPicture(int windowWidth, int windowHeight) {
  PictureRect target;
  if (windowWidth <= 0 || windowHeight <= 0) return target;
  // The tighter side decides: 1920 x 1080 gives min(3, 2) = 2, so 1280 x 800 at (320, 140).
  const int whole = std::min(windowWidth / kImageWidth, windowHeight / kImageHeight);
  if (whole >= 1) {
    target.width = kImageWidth * whole;
    target.height = kImageHeight * whole;
  } else {
    const double fit = std::min(static_cast<double>(windowWidth) / kImageWidth,
                                static_cast<double>(windowHeight) / kImageHeight);
    // Truncation could reach 0 in a very thin window; one pixel is kept.
    target.width = std::max(1, static_cast<int>(kImageWidth * fit));
    target.height = std::max(1, static_cast<int>(kImageHeight * fit));
  }
  target.x = (windowWidth - target.width) / 2;
  target.y = (windowHeight - target.height) / 2;
  return target;
}

int ScaleThatFits(int asked, int screenWidth, int screenHeight) {
  int scale = std::clamp(asked, 1, 16);
  // Scale 1 is returned even when the screen is smaller than the picture.
  while (scale > 1 && (kImageWidth * scale > screenWidth || kImageHeight * scale > screenHeight)) {
    --scale;
  }
  return scale;
}

}  // namespace velk
