// A portrait from a PNG, read with libpng: the native build's. The page has no libpng
// (portrait_without_png.cpp).
#include <png.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "console/services/messages.h"
#include "tools/make_character.h"

namespace velk::tools {

// Shrinks the picture to a square grid of kSide cells whatever its proportions, averaging the
// pixels under each cell and storing one character per cell, counted up from '0'.
std::optional<PortraitRows> PortraitFromPng(const std::string& path, std::string& error) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
    error = FormatText(_("cannot read %1$s as a PNG picture (%2$s)"), path.c_str(), image.message);
    png_image_free(&image);
    return std::nullopt;
  }
  // Set after the header is read, which fills in the file's own format, and before PNG_IMAGE_SIZE,
  // which sizes the buffer from it: three bytes a pixel.
  image.format = PNG_FORMAT_RGB;  // transparency over black
  const size_t width = image.width, height = image.height;
  std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
  // A zero side must not reach span, where side - 1 would wrap around.
  if (width == 0 || height == 0 ||
      png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) {
    error = FormatText(_("cannot read %1$s as a PNG picture (%2$s)"), path.c_str(), image.message);
    png_image_free(&image);
    return std::nullopt;
  }
  png_image_free(&image);
  constexpr size_t kSide = kPortraitRows;
  // The pixels cell (cx, cy) covers: from floor(c * side / 16), at least one.
  auto span = [](size_t cell, size_t side) {
    const size_t first = std::min(cell * side / kSide, side - 1);
    // The end is exclusive. With 40 pixels, cell 1 covers 2 to 4; with 8, cells 0 and 1 both take
    // pixel 0, so count below is never zero.
    const size_t last = std::max(first + 1, (cell + 1) * side / kSide);
    return std::pair<size_t, size_t>{first, last};
  };
  PortraitRows rows;
  for (size_t cy = 0; cy < kSide; ++cy) {
    const auto [y0, y1] = span(cy, height);
    for (size_t cx = 0; cx < kSide; ++cx) {
      const auto [x0, x1] = span(cx, width);
      std::array<double, 3> sum{};
      for (size_t y = y0; y < y1; ++y) {
        for (size_t x = x0; x < x1; ++x) {
          // The row stride of 0 given to libpng packs the rows without padding, hence this index.
          for (size_t k = 0; k < 3; ++k) sum[k] += pixels[(y * width + x) * 3 + k];
        }
      }
      const double count = static_cast<double>((y1 - y0) * (x1 - x0));
      Rgb mean;
      for (size_t k = 0; k < 3; ++k) mean[k] = static_cast<uint8_t>(std::lround(sum[k] / count));
      rows[cy].push_back(static_cast<char>('0' + NearestPictureColour(mean)));
    }
  }
  return rows;
}

}  // namespace velk::tools
