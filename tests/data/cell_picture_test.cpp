// Cell pictures: colours from bytes, the cell geometry, the portrait capture and paste, and
// pictures of any size drawn in time that follows what they read and draw.
#include <gtest/gtest.h>

#include <cmath>

#include "data/game.h"
#include "console/machine/console.h"
#include "console/machine/graphics.h"
#include "data/cell_picture.h"
#include "support/console_fixture.h"

namespace velk {
namespace {

class CellPictureTest : public ConsoleTest {
 protected:
  static uint8_t Pixel(int x, int y) { return console.graphics.pages[0][y * kPlaneWidth + x]; }
  static void Fill(uint8_t colour) { console.graphics.pages[0].fill(colour); }
};

// Every cell drawn in order, as the picture is defined: the slow way, for comparison.
void DrawCellByCell(const std::vector<std::string>& rows, float n, float s) {
  for (long long r = 1; r <= static_cast<long long>(n); ++r) {
    for (long long c = 1; c <= static_cast<long long>(n); ++c) {
      float x = static_cast<float>(c) * s, y = static_cast<float>(r) * s;
      FillBox(x, y, x + s, y + s, CellColour(rows[static_cast<size_t>(r - 1)], c));
    }
  }
}

TEST_F(CellPictureTest, CellColoursComeFromDigitBytesOnly) {
  const std::string row = "0123456789abc -+. \x82\xA0" "5";
  const int expected[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0};
  for (int c = 1; c <= 23; ++c) EXPECT_EQ(CellColour(row, c), expected[c - 1]) << "cell " << c;
}

TEST_F(CellPictureTest, PortraitCellsAreThreePixelsAndTheLastColumnKeepsItsEdge) {
  Fill(7);
  std::string row(16, '2');
  row[0] = '4';
  for (int r = 1; r <= 16; ++r) DrawPictureRow(r == 1 ? row : std::string(16, '1'), r, 16, 3);
  for (int x = 3; x <= 5; ++x) {
    for (int y = 3; y <= 5; ++y) EXPECT_EQ(Pixel(x, y), 4) << x << "," << y;
  }
  EXPECT_EQ(Pixel(6, 3), 2);   // cell (2, 1) covers the shared column
  EXPECT_EQ(Pixel(3, 6), 1);   // and row 2 the shared row
  EXPECT_EQ(Pixel(51, 51), 1);  // the last cells keep their right and bottom edge
  EXPECT_EQ(Pixel(2, 3), 7);
  EXPECT_EQ(Pixel(52, 10), 7);
}

TEST_F(CellPictureTest, CaptureTakesAMarginAndLeavesOutTheLastEdgePasteShowsItAgain) {
  Fill(0);
  FillBox(1, 1, 2, 2, 6);  // what lay there before the portrait
  for (int r = 1; r <= 16; ++r) DrawPictureRow(std::string(16, '3'), r, 16, 3);
  PortraitBlock block{};
  CapturePortrait(block);
  EXPECT_EQ(block[0] | block[1] << 8, 50);
  EXPECT_EQ(block[2] | block[3] << 8, 50);
  Fill(0);
  PastePortrait(block, 50, 1);
  EXPECT_EQ(Pixel(50, 1), 6);  // the margin pixel (1, 1)
  EXPECT_EQ(Pixel(51, 2), 6);
  EXPECT_EQ(Pixel(52, 3), 3);  // cell (1, 1)
  EXPECT_EQ(Pixel(99, 50), 3);
  EXPECT_EQ(Pixel(52, 2), 0);  // (3, 2) was above the picture
  EXPECT_EQ(Pixel(100, 50), 0);  // x = 51 is not in the block
  EXPECT_EQ(Pixel(99, 51), 0);   // nor y = 51
  EXPECT_EQ(Pixel(49, 1), 0);
  PastePortrait(block, 50, 1);  // the same paste again takes it away
  for (uint8_t pixel : console.graphics.pages[0]) ASSERT_EQ(pixel, 0);
}

struct PictureCase {
  float n;
  float s;
  std::vector<std::string> rows;
};

TEST_F(CellPictureTest, DrawsTheSamePixelsAsEveryCellInOrder) {
  const std::vector<std::string> digits = {"0123456789", "987", "", "5a5a5a5a5a5a", "\x82\xA0" "77",
                                           "12", "3333333333333333333", "4", "1", "2",
                                           "0000000009", "8", "", "77", "6543210", "1111111111111111",
                                           "99"};
  const std::vector<PictureCase> cases = {
      {16, 3, digits}, {2.5f, 2, digits}, {6, 2.5f, digits}, {7, 1, digits},
      {5, 0, digits},  {4, -0.3f, digits}, {3, -3, digits},  {10, 1e-7f, digits},
      {9, 70, digits}, {10, 0.6f, digits}, {0, 3, digits},   {-2, 3, digits},
      {10, 1e30f, digits}, {16, 8, digits}, {17, 3, digits}, {16, 9, digits},
      {1, 1, digits},      {15, 1, digits}, {16, 3.5f, digits}};
  ScratchDirectory dir;
  for (const PictureCase& test : cases) {
    Fill(7);
    DrawCellByCell(test.rows, test.n, test.s);
    const auto expected = console.graphics.pages[0];
    Fill(7);
    for (long long r = 1; r <= static_cast<long long>(test.n); ++r) {
      DrawPictureRow(test.rows[static_cast<size_t>(r - 1)], r, test.n, test.s);
    }
    EXPECT_TRUE(console.graphics.pages[0] == expected) << "n " << test.n << " s " << test.s;
    // And the picture read from a file, as a quest's CG command draws it.
    std::string file;
    for (const std::string& row : test.rows) file += row + "\r\n";
    OpenForReading(dir.Write("PICTURE.TXT", file), 2);
    Fill(7);
    DrawCellPicture(2, test.n, test.s);
    CloseFile(2);
    EXPECT_TRUE(console.graphics.pages[0] == expected) << "from a file, n " << test.n << " s " << test.s;
  }
}

TEST_F(CellPictureTest, HugeSizesDrawOnlyWhatReachesThePlane) {
  // A thousand million cells, of which the first is colour 5 and the rest colour 0: with
  // the side 1E-07 they all lie within x = 0 to 100 of the first pixel row.
  Fill(7);
  DrawPictureRow("5", 1, 1e9f, 1e-7f);
  for (int x = 0; x <= 100; ++x) ASSERT_EQ(Pixel(x, 0), 0) << x;
  EXPECT_EQ(Pixel(101, 0), 7);
  EXPECT_EQ(Pixel(0, 1), 7);
  // With the side 1 they run along the row to the edge of the plane.
  Fill(7);
  DrawPictureRow("9", 2, 1e9f, 1);
  EXPECT_EQ(Pixel(1, 2), 9);  // cell 1 keeps one column; cell 2 covers x = 2
  EXPECT_EQ(Pixel(1, 3), 9);
  EXPECT_EQ(Pixel(2, 2), 0);
  EXPECT_EQ(Pixel(639, 3), 0);
  EXPECT_EQ(Pixel(0, 2), 7);
  EXPECT_EQ(Pixel(5, 4), 7);
  // With a side of 1E+30 nothing is on the plane.
  Fill(7);
  DrawPictureRow("12345", 1, 1e9f, 1e30f);
  for (uint8_t pixel : console.graphics.pages[0]) ASSERT_EQ(pixel, 7);
}

}  // namespace
}  // namespace velk
