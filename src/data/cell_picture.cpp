#include "data/cell_picture.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <algorithm>

#include "console/machine/files.h"
#include "console/machine/graphics.h"
#include "console/machine/console.h"
#include "data/short_picture_rows.h"

namespace velk {
namespace {

// A corner far off the plane stands for one that overflowed, so that a run of boxes that
// reaches past the single-precision range still covers the plane up to its edge.
float Bounded(float value) {
  if (std::isfinite(value)) return value;
  return value > 0 ? 1.0e9f : -1.0e9f;
}

}  // namespace

long long CellsPerSide(float n) {
  if (!(n >= 1.0f)) return 0;
  if (n >= 9.0e18f) return LLONG_MAX;
  return static_cast<long long>(std::floor(n));
}

int CellColour(std::string_view row, long long cell) {
  if (cell < 1 || cell > static_cast<long long>(row.size())) return 0;
  char byte = row[static_cast<size_t>(cell - 1)];
  return byte >= '0' && byte <= '9' ? byte - '0' : 0;
}

namespace {

// The common case of a whole positive side on the plane, where every corner is a whole
// number exactly: the cells of the row are laid out on one pixel row in order (each
// cell's right edge is the next cell's left edge, which the next cell overwrites), and
// that pixel row is copied to every pixel row the cells cover. Gives false for any other
// case, which the boxes one by one draw.
bool DrawWholeSideRow(std::string_view row, long long r, long long cells, float s) {
  if (!(s >= 1.0f && s <= kPlaneWidth) || s != std::floor(s)) return false;
  const long long side = static_cast<long long>(s);
  if (r > kPlaneHeight) return false;  // beyond the plane, or corners too large to be exact
  const long long top = r * side;
  const long long bottom = top + side;
  if (top > kPlaneHeight - 1) return true;  // the whole row is below the plane
  if (cells <= kShortRowCells && side <= kShortRowSide && CanDrawShortRows()) {
    DrawShortRow(row, static_cast<int>(cells), static_cast<int>(side), static_cast<int>(top),
                 static_cast<int>(std::min<long long>(bottom, kPlaneHeight - 1)));
    return true;
  }
  const long long spelled = std::min(cells, static_cast<long long>(row.size()));
  const long long lastCell = std::min(cells, kPlaneWidth / side + 1);  // beyond: off the plane
  uint8_t line[kPlaneWidth + 8];  // room for the 8-byte stores below
  const long long left = side;  // cell 1's left edge
  long long right = left - 1;
  for (long long c = 1; c <= lastCell; ++c) {
    const long long x0 = c * side;
    if (x0 > kPlaneWidth - 1) break;
    const long long x1 = std::min<long long>(x0 + side, kPlaneWidth - 1);
    const uint8_t colour = static_cast<uint8_t>(c <= spelled ? CellColour(row, c) & 0x0F : 0);
    if (x1 - x0 < 8) {
      // A narrow cell in one store: the bytes past its right edge belong to the next cell,
      // which overwrites them, or lie beyond the part copied to the plane.
      const uint64_t pattern = 0x0101010101010101ull * colour;
      std::memcpy(line + x0, &pattern, sizeof pattern);
    } else {
      std::memset(line + x0, colour, static_cast<size_t>(x1 - x0 + 1));
    }
    right = x1;
  }
  if (right < left) return true;
  const long long last = std::min<long long>(bottom, kPlaneHeight - 1);
  uint8_t* rows = console.graphics.pages[0].Rows(static_cast<int>(top), static_cast<int>(last));
  for (long long y = top; y <= last; ++y) {
    std::memcpy(rows + (y - top) * kPlaneWidth + left, line + left, static_cast<size_t>(right - left + 1));
  }
  return true;
}

}  // namespace

void DrawPictureRow(std::string_view row, long long r, float n, float s) {
  const long long cells = CellsPerSide(n);
  if (cells == 0) return;
  if (DrawWholeSideRow(row, r, cells, s)) return;
  const float top = static_cast<float>(r) * s;
  const float bottom = top + s;
  if (!std::isfinite(top) || !std::isfinite(bottom)) return;
  const double yLow = RoundHalfEven(std::fmin(top, bottom));
  const double yHigh = RoundHalfEven(std::fmax(top, bottom));
  if (yHigh < 0 || yLow > kPlaneHeight - 1) return;  // the whole row is off the plane

  // The cells the row spells out, left to right, until they leave the plane for good. All
  // of them cover the same pixel rows, so their columns are laid out on one line in the
  // order the boxes would be filled (a later cell overwriting an earlier one where their
  // rounded edges meet), with a mask of the columns some cell covers, and that line is put
  // on each of those pixel rows.
  const long long spelled = std::min(cells, static_cast<long long>(row.size()));
  uint8_t line[kPlaneWidth] = {};
  uint8_t covered[kPlaneWidth] = {};
  int from = kPlaneWidth, to = -1;  // the columns some cell covers lie within these
  for (long long c = 1; c <= spelled; ++c) {
    const float left = static_cast<float>(c) * s;
    if (!std::isfinite(left)) break;
    if (s > 0 && RoundHalfEven(left) > kPlaneWidth - 1) break;
    if (s < 0 && RoundHalfEven(left) < 0) break;
    const float right = left + s;
    if (!std::isfinite(right)) continue;  // a box with a corner out of range draws nothing
    double x0 = RoundHalfEven(left), x1 = RoundHalfEven(right);
    if (x0 > x1) std::swap(x0, x1);
    x0 = std::max(x0, 0.0);
    x1 = std::min(x1, double{kPlaneWidth - 1});
    if (x0 > x1) continue;
    const int a = static_cast<int>(x0), b = static_cast<int>(x1);
    std::memset(line + a, CellColour(row, c) & 0x0F, static_cast<size_t>(b - a + 1));
    std::memset(covered + a, 0xFF, static_cast<size_t>(b - a + 1));
    from = std::min(from, a);
    to = std::max(to, b);
  }
  if (from <= to) {
    const int yFirst = static_cast<int>(std::max(yLow, 0.0));
    const int yLast = static_cast<int>(std::min(yHigh, double{kPlaneHeight - 1}));
    uint8_t* page = yFirst <= yLast ? console.graphics.pages[0].Rows(yFirst, yLast) : nullptr;
    for (int y = yFirst; y <= yLast; ++y) {
      uint8_t* pixels = page + static_cast<size_t>(y - yFirst) * kPlaneWidth;
      for (int x = from; x <= to; ++x) {
        pixels[x] = static_cast<uint8_t>((pixels[x] & ~covered[x]) | (line[x] & covered[x]));
      }
    }
  }
  // The cells past the end of the row are all colour 0 and follow one another without a
  // gap, so together they are one box: the same pixels in far less time.
  if (spelled < cells) {
    const float first = static_cast<float>(spelled + 1) * s;
    const float last = Bounded(static_cast<float>(cells) * s + s);
    FillBox(Bounded(first), top, last, bottom, 0);
  }
}

namespace {

// The side of a picture's cells when every row of it is a short row that lies on the plane
// (at most kShortRowCells rows of kShortRowCells cells, a whole side up to kShortRowSide,
// and the way to draw them); else 0.
int ShortRowSide(long long cells, float s) {
  if (cells > kShortRowCells || !(s >= 1.0f && s <= kShortRowSide) || s != std::floor(s)) return 0;
  static_assert((kShortRowCells + 1) * kShortRowSide < kPlaneHeight, "on the plane");
  return CanDrawShortRows() ? static_cast<int>(s) : 0;
}

}  // namespace

void DrawCellPicture(int file, float n, float s) {
  const long long rows = CellsPerSide(n);
  const int shortSide = ShortRowSide(rows, s);
  static std::string held;  // for a row not whole in the read window; its room is kept
  for (long long r = 1; r <= rows; ++r) {
    std::string_view row;
    if (!ReadLineInPlace(file, row)) {
      ReadLineInto(file, held);
      row = held;
    }
    if (shortSide != 0) {
      const int top = static_cast<int>(r) * shortSide;
      DrawShortRow(row, static_cast<int>(rows), shortSide, top, top + shortSide);
    } else {
      DrawPictureRow(row, r, n, s);
    }
  }
  ShowScreen();
}

void CapturePortrait(PortraitBlock& block) { CaptureBlock(1, 1, 50, 50, block.data(), block.size()); }

void PastePortrait(const PortraitBlock& block, int x, int y) {
  PasteBlock(x, y, block.data(), block.size());
}

}  // namespace velk
