#include "data/cell_picture.h"

#include <climits>
#include <cmath>

#include "console/files.h"
#include "console/graphics.h"
#include "console/console.h"

namespace velk {
namespace {

// How many whole numbers 1, 2, 3, ... do not exceed n.
long long CountUpTo(float n) {
  if (!(n >= 1.0f)) return 0;
  if (n >= 9.0e18f) return LLONG_MAX;
  return static_cast<long long>(std::floor(n));
}

// A corner far off the plane stands for one that overflowed, so that a run of boxes that
// reaches past the single-precision range still covers the plane up to its edge.
float Bounded(float value) {
  if (std::isfinite(value)) return value;
  return value > 0 ? 1.0e9f : -1.0e9f;
}

}  // namespace

int CellColour(const std::string& row, long long cell) {
  if (cell < 1 || cell > static_cast<long long>(row.size())) return 0;
  char byte = row[static_cast<size_t>(cell - 1)];
  return byte >= '0' && byte <= '9' ? byte - '0' : 0;
}

void DrawPictureRow(const std::string& row, long long r, float n, float s) {
  const long long cells = CountUpTo(n);
  if (cells == 0) return;
  const float top = static_cast<float>(r) * s;
  const float bottom = top + s;
  if (!std::isfinite(top) || !std::isfinite(bottom)) return;
  const double yLow = RoundHalfEven(std::fmin(top, bottom));
  const double yHigh = RoundHalfEven(std::fmax(top, bottom));
  if (yHigh < 0 || yLow > kPlaneHeight - 1) return;  // the whole row is off the plane

  // The cells the row spells out, left to right, until they leave the plane for good.
  const long long spelled = std::min(cells, static_cast<long long>(row.size()));
  for (long long c = 1; c <= spelled; ++c) {
    const float left = static_cast<float>(c) * s;
    if (!std::isfinite(left)) break;
    if (s > 0 && RoundHalfEven(left) > kPlaneWidth - 1) break;
    if (s < 0 && RoundHalfEven(left) < 0) break;
    FillBox(left, top, left + s, bottom, CellColour(row, c));
  }
  // The cells past the end of the row are all colour 0 and follow one another without a
  // gap, so together they are one box: the same pixels in far less time.
  if (spelled < cells) {
    const float first = static_cast<float>(spelled + 1) * s;
    const float last = Bounded(static_cast<float>(cells) * s + s);
    FillBox(Bounded(first), top, last, bottom, 0);
  }
}

void DrawCellPicture(int file, float n, float s) {
  const long long rows = CountUpTo(n);
  for (long long r = 1; r <= rows; ++r) {
    std::string row = ReadLine(file);
    DrawPictureRow(row, r, n, s);
  }
  ShowScreen();
}

void CapturePortrait(PortraitBlock& block) { CaptureBlock(1, 1, 50, 50, block.data(), block.size()); }

void PastePortrait(const PortraitBlock& block, int x, int y) {
  PasteBlock(x, y, block.data(), block.size());
}

}  // namespace velk
