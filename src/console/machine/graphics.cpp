/*
 * Draws boxes on page 0 of the console's graphics, copies whole pages, and moves blocks of pixels
 * between page 0 and a buffer. A page holds one byte per pixel, while a block holds four bit
 * planes per row, so CaptureBlock splits each colour into bits and PasteBlock joins them again.
 * FillBox clips to the plane, but the block functions raise error 5 for a box that leaves it.
 */
#include "console/machine/graphics.h"

#include <algorithm>
#include <cmath>

#include "console/machine/console.h"
#include "console/services/run_end.h"

namespace velk {

// The tie to even rests on the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
double RoundHalfEven(double value) { return std::nearbyint(value); }

void FillBox(float x1, float y1, float x2, float y2, int colour) {
  // A corner beyond the single-precision range draws nothing.
  if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2)) return;
  double left = RoundHalfEven(x1), right = RoundHalfEven(x2);
  double top = RoundHalfEven(y1), bottom = RoundHalfEven(y2);
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  // Clipped while still double: a finite float can lie far beyond the int range, and the casts
  // below need values that fit.
  left = std::max(left, 0.0);
  top = std::max(top, 0.0);
  right = std::min(right, double{kPlaneWidth - 1});
  bottom = std::min(bottom, double{kPlaneHeight - 1});
  // A box wholly off the plane ends up crossed: x from -5 to -2 becomes 0 to -2.
  if (left > right || top > bottom) return;
  const int x0 = static_cast<int>(left), x1i = static_cast<int>(right);
  const uint8_t value = static_cast<uint8_t>(colour & 0x0F);
  uint8_t* rows = console.graphics.pages[0].Rows(static_cast<int>(top), static_cast<int>(bottom));
  for (int y = static_cast<int>(top); y <= static_cast<int>(bottom); ++y) {
    uint8_t* row = rows + (y - static_cast<int>(top)) * kPlaneWidth;
    std::fill(row + x0, row + x1i + 1, value);
  }
}

void CopyPage(int source, int destination) {
  if (source < 0 || source > 1 || destination < 0 || destination > 1 || source == destination) {
    RaiseFatal(5);
  }
  console.graphics.pages[destination] = console.graphics.pages[source];
}

size_t BlockSize(int width, int height) {
  // For 10 x 3 pixels a plane row takes (10 + 7) / 8 = 2 bytes, the block 4 + 4 * 3 * 2 = 28.
  return 4 + 4 * static_cast<size_t>(height) * ((static_cast<size_t>(width) + 7) / 8);
}

void CaptureBlock(int x1, int y1, int x2, int y2, uint8_t* buffer, size_t bufferSize) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  if (x1 < 0 || y1 < 0 || x2 >= kPlaneWidth || y2 >= kPlaneHeight) RaiseFatal(5);
  const int width = x2 - x1 + 1, height = y2 - y1 + 1;
  if (bufferSize < BlockSize(width, height)) RaiseFatal(5);
  const size_t rowBytes = (static_cast<size_t>(width) + 7) / 8;
  std::fill(buffer, buffer + BlockSize(width, height), 0);
  buffer[0] = static_cast<uint8_t>(width & 0xFF);
  buffer[1] = static_cast<uint8_t>(width >> 8);
  buffer[2] = static_cast<uint8_t>(height & 0xFF);
  buffer[3] = static_cast<uint8_t>(height >> 8);
  const auto& page = console.graphics.pages[0];
  for (int y = 0; y < height; ++y) {
    uint8_t* planes = buffer + 4 + static_cast<size_t>(y) * 4 * rowBytes;
    const uint8_t* pixels = page.data() + (y1 + y) * kPlaneWidth + x1;
    // Eight pixels at a time into one byte of each plane, without a branch for each bit.
    for (int x = 0; x < width; x += 8) {
      unsigned bytes[4] = {0, 0, 0, 0};
      for (int k = 0; k < 8 && x + k < width; ++k) {
        const unsigned colour = pixels[x + k];
        const unsigned mask = 0x80u >> k;
        // 0u minus a set bit is all ones, so colour 5 at k = 0 puts 0x80 into planes 0 and 2.
        for (int bit = 0; bit < 4; ++bit) bytes[bit] |= (0u - (colour >> bit & 1u)) & mask;
      }
      for (int bit = 0; bit < 4; ++bit) planes[bit * rowBytes + x / 8] = static_cast<uint8_t>(bytes[bit]);
    }
  }
}

void PasteBlock(int x, int y, const uint8_t* buffer, size_t bufferSize) {
  if (bufferSize < 4) RaiseFatal(5);
  const int width = buffer[0] | buffer[1] << 8;
  const int height = buffer[2] | buffer[3] << 8;
  if (bufferSize < BlockSize(width, height)) RaiseFatal(5);
  if (x < 0 || y < 0 || x + width > kPlaneWidth || y + height > kPlaneHeight) RaiseFatal(5);
  const size_t rowBytes = (static_cast<size_t>(width) + 7) / 8;
  uint8_t* rows = console.graphics.pages[0].Rows(y, y + height - 1);
  for (int row = 0; row < height; ++row) {
    const uint8_t* planes = buffer + 4 + static_cast<size_t>(row) * 4 * rowBytes;
    for (int column = 0; column < width; ++column) {
      uint8_t colour = 0;
      for (int bit = 0; bit < 4; ++bit) {
        if (planes[bit * rowBytes + column / 8] & (0x80 >> (column % 8))) colour |= static_cast<uint8_t>(1 << bit);
      }
      // Colour 0 leaves the pixel alone, and pasting the same block again at the same place
      // restores what was there.
      rows[row * kPlaneWidth + x + column] ^= colour;
    }
  }
}

}  // namespace velk
