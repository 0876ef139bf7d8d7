// The composed screen as a PNG file, through libpng; a build without libpng (the browser's)
// leaves this file out and has no snapshots.
#include <png.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/screen_image.h"

namespace velk {

bool SaveScreenPng(const Console& screen, const std::string& path) {
  std::vector<uint8_t> rgb;
  ComposeScreen(screen, true, rgb);
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = kImageWidth;
  image.height = kImageHeight;
  image.format = PNG_FORMAT_RGB;
  const bool written =
      png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), kImageWidth * 3, nullptr) != 0;
  png_image_free(&image);
  return written;
}

}  // namespace velk
