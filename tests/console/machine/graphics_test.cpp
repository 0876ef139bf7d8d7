// The graphics plane: filled boxes, page copies, and capturing and pasting blocks.
#include <gtest/gtest.h>

#include <cfloat>
#include <limits>
#include <optional>
#include <vector>

#include "console/machine/graphics.h"
#include "console/machine/text_screen.h"
#include "support/console_fixture.h"

namespace velk {
namespace {

// Draws on the shared graphics pages through the functions under test and reads the pixels back
// directly. A page holds one byte per pixel, row after row, so Pixel finds (x, y) at y *
// kPlaneWidth + x without a bounds check. PaintedBox reduces page 0 to the rectangle of one
// colour, which the fill tests compare with the expected box. The block tests capture a picture,
// change the plane and paste it back; as pasting is an exclusive or, what the plane holds
// beforehand decides the result.
uint8_t& Pixel(int x, int y, int page = 0) { return console.graphics.pages[page][y * kPlaneWidth + x]; }

// Both corners belong to the box, so its width is right - left + 1 and a single pixel has equal
// corners.
struct Box {
  int left, top, right, bottom;
  bool operator==(const Box&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Box& box) {
  return out << "(" << box.left << ", " << box.top << ")-(" << box.right << ", " << box.bottom << ")";
}

// The box that the pixels of this colour on page 0 fill exactly, or nothing when there
// are none; a set of pixels that is no box fails the test.
std::optional<Box> PaintedBox(uint8_t colour) {
  // Starts inside out, so the first matching pixel replaces all four sides through min and max.
  Box box{kPlaneWidth, kPlaneHeight, -1, -1};
  long count = 0;
  for (int y = 0; y < kPlaneHeight; ++y) {
    for (int x = 0; x < kPlaneWidth; ++x) {
      if (Pixel(x, y) != colour) continue;
      ++count;
      box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x), std::max(box.bottom, y)};
    }
  }
  // Must come before the area check: the untouched box would give -640 * -400 = 256000 pixels
  // against a count of 0.
  if (count == 0) return std::nullopt;
  // A hole or a stray pixel makes the count smaller than the area of the bounding box. For (10,
  // 20)-(30, 40) the count must be 21 * 21 = 441.
  EXPECT_EQ(count, long{box.right - box.left + 1} * (box.bottom - box.top + 1)) << "not a box";
  return box;
}

using GraphicsTest = ConsoleTest;

constexpr float kInf = std::numeric_limits<float>::infinity();

// An empty painted means that the fill must leave no pixel at all.
struct FillCase {
  float x1, y1, x2, y2;
  std::optional<Box> painted;
};

void PrintTo(const FillCase& c, std::ostream* out) {
  *out << "(" << c.x1 << ", " << c.y1 << ")-(" << c.x2 << ", " << c.y2 << ")";
}

class FillBoxTest : public ConsoleTest, public ::testing::WithParamInterface<FillCase> {};

// Rounding comes before clipping: 639.5 becomes 640 and misses the plane, while -0.5 becomes 0 and
// still paints the first column.
TEST_P(FillBoxTest, FillsTheRoundedClippedBox) {
  const FillCase& c = GetParam();
  FillBox(c.x1, c.y1, c.x2, c.y2, 6);
  EXPECT_EQ(PaintedBox(6), c.painted);
  // Filling goes to page 0 only, so page 1 must keep its zeros.
  for (uint8_t colour : console.graphics.pages[1]) ASSERT_EQ(colour, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Corners, FillBoxTest,
    ::testing::Values(FillCase{10, 20, 30, 40, Box{10, 20, 30, 40}},
                      FillCase{30, 40, 10, 20, Box{10, 20, 30, 40}},
                      FillCase{30, 20, 10, 40, Box{10, 20, 30, 40}},
                      FillCase{5, 7, 5, 7, Box{5, 7, 5, 7}},
                      FillCase{0, 0, 639, 399, Box{0, 0, 639, 399}}));

// Halves go to the even neighbour, on both sides of zero.
INSTANTIATE_TEST_SUITE_P(
    Rounding, FillBoxTest,
    ::testing::Values(FillCase{0.5f, 1.5f, 2.5f, 3.5f, Box{0, 2, 2, 4}},
                      FillCase{10.49f, 10.51f, 20.5f, 21.5f, Box{10, 11, 20, 22}},
                      FillCase{-0.5f, -0.5f, -0.5f, -0.5f, Box{0, 0, 0, 0}},
                      FillCase{-0.51f, -1.5f, -0.51f, 3, std::nullopt},
                      FillCase{-1.5f, -2.5f, 0.49f, 0.5f, Box{0, 0, 0, 0}},
                      FillCase{638.5f, 398.5f, 700, 700, Box{638, 398, 639, 399}},
                      FillCase{639.5f, 0, 639.6f, 10, std::nullopt}));

// Finite corners are cut to the plane however large they are, but one infinite corner means
// nothing is painted, even if the rest lies on the plane. Values such as 1e30 do not fit an int,
// so converting them before clipping would be undefined.
INSTANTIATE_TEST_SUITE_P(
    Clipping, FillBoxTest,
    ::testing::Values(FillCase{-100, -100, 10, 10, Box{0, 0, 10, 10}},
                      FillCase{630, 390, 1000, 1000, Box{630, 390, 639, 399}},
                      FillCase{640, 0, 700, 10, std::nullopt},
                      FillCase{0, 400, 10, 401, std::nullopt},
                      FillCase{-10, -10, -1, -1, std::nullopt},
                      FillCase{-1e30f, -1e30f, 1e30f, 1e30f, Box{0, 0, 639, 399}},
                      FillCase{-FLT_MAX, 100, FLT_MAX, 100, Box{0, 100, 639, 100}},
                      FillCase{1e30f, 0, 2e30f, 10, std::nullopt},
                      FillCase{0, 0, kInf, 10, std::nullopt},
                      FillCase{-kInf, 0, 10, 10, std::nullopt},
                      FillCase{0, -kInf, 10, kInf, std::nullopt}));

// Numbers above 7 show that all four bits are kept; with only three, 9 would come back as 1.
TEST_F(GraphicsTest, FillBoxStoresTheColourNumberAsDrawn) {
  for (int colour : {0, 1, 7, 8, 9, 15}) {
    FillBox(3, 3, 4, 4, colour);
    EXPECT_EQ(Pixel(3, 3), colour);
    EXPECT_EQ(Pixel(4, 4), colour);
  }
}

TEST_F(GraphicsTest, CopyPageCopiesEitherWayBetweenZeroAndOne) {
  FillBox(0, 0, 9, 9, 5);
  CopyPage(0, 1);
  EXPECT_EQ(console.graphics.pages[1], console.graphics.pages[0]);
  // Overwrites page 0 so that the copy back has something to undo. Colour 0 at (10, 10) then shows
  // that the whole page is replaced, background included.
  FillBox(0, 0, 639, 399, 2);
  CopyPage(1, 0);
  EXPECT_EQ(Pixel(9, 9), 5);
  EXPECT_EQ(Pixel(10, 10), 0);
}

TEST_F(GraphicsTest, CopyPageNeedsTwoDifferentPagesOfZeroAndOne) {
  const int pairs[][2] = {{0, 0}, {1, 1}, {0, 2}, {2, 0}, {-1, 1}, {1, -1}, {2, 3}};
  for (const auto& pair : pairs) EXPECT_FATAL(CopyPage(pair[0], pair[1]), 5);
}

// A picture of every colour number in the 50 x 50 block from (1, 1) to (50, 50).
void DrawPortrait() {
  // Since 7 is odd, any 16 neighbouring pixels of a row hold all 16 colours. The pixel at (1, 1)
  // gets 10.
  for (int y = 1; y <= 50; ++y)
    for (int x = 1; x <= 50; ++x) Pixel(x, y) = static_cast<uint8_t>((x * 7 + y * 3) % 16);
}

TEST_F(GraphicsTest, ABlockOfFiftyByFiftyNeedsFourteenHundredAndFourBytes) {
  // Four bytes of width and height, plus 1400 for the picture, which is 28 for each of the 50
  // rows.
  EXPECT_EQ(BlockSize(50, 50), 1404u);
  DrawPortrait();
  std::vector<uint8_t> buffer(1404);
  CaptureBlock(1, 1, 50, 50, buffer.data(), buffer.size());
  EXPECT_EQ(buffer[0] | buffer[1] << 8, 50);  // width, then height, as 16-bit words
  EXPECT_EQ(buffer[2] | buffer[3] << 8, 50);
  EXPECT_FATAL(CaptureBlock(1, 1, 50, 50, buffer.data(), 1403), 5);
}

TEST_F(GraphicsTest, APastedBlockShowsThePictureAndASecondPasteRemovesIt) {
  DrawPortrait();
  std::vector<uint8_t> buffer(2004);
  CaptureBlock(50, 50, 1, 1, buffer.data(), buffer.size());  // corners in either order
  std::vector<uint8_t> picture(console.graphics.pages[0].begin(), console.graphics.pages[0].end());
  // The plane must be zero before the first paste, as 0 ^ c gives c; the second paste gives c ^ c
  // = 0.
  ClearScreen(1);
  PasteBlock(1, 1, buffer.data(), buffer.size());
  // Compares the whole page, so a pixel changed outside the block fails too.
  EXPECT_TRUE(std::equal(picture.begin(), picture.end(), console.graphics.pages[0].begin()));
  PasteBlock(1, 1, buffer.data(), buffer.size());
  EXPECT_EQ(PaintedBox(0), (Box{0, 0, 639, 399}));
}

TEST_F(GraphicsTest, PastingCombinesByExclusiveOr) {
  DrawPortrait();
  std::vector<uint8_t> buffer(2004);
  CaptureBlock(1, 1, 50, 50, buffer.data(), buffer.size());
  FillBox(0, 0, 639, 399, 5);
  PasteBlock(300, 200, buffer.data(), buffer.size());
  for (int y = 1; y <= 50; ++y) {
    for (int x = 1; x <= 50; ++x) {
      // The block starts at x = 1 and y = 1, hence 299 and 199. Its first pixel, 10, lands on
      // (300, 200) as 5 ^ 10 = 15.
      ASSERT_EQ(Pixel(299 + x, 199 + y), 5 ^ ((x * 7 + y * 3) % 16)) << x << "," << y;
    }
  }
  // The paste covers (300, 200) to (349, 249); these four pixels lie just outside its left, right,
  // top and bottom edges.
  EXPECT_EQ(Pixel(299, 200), 5);
  EXPECT_EQ(Pixel(350, 200), 5);
  EXPECT_EQ(Pixel(300, 199), 5);
  EXPECT_EQ(Pixel(300, 250), 5);
}

TEST_F(GraphicsTest, TheWholePlaneIsOneBlock) {
  DrawPortrait();
  // Marks the far corner, so losing the last row or column of the block would show at (639, 399).
  FillBox(600, 380, 639, 399, 11);
  std::vector<uint8_t> buffer(BlockSize(640, 400));
  CaptureBlock(0, 0, 639, 399, buffer.data(), buffer.size());
  ClearScreen(1);
  PasteBlock(0, 0, buffer.data(), buffer.size());
  EXPECT_EQ(Pixel(639, 399), 11);
  EXPECT_EQ(Pixel(50, 50), (50 * 7 + 50 * 3) % 16);
}

TEST_F(GraphicsTest, ABlockMustLieWholeOnThePlane) {
  std::vector<uint8_t> buffer(2004);
  CaptureBlock(1, 1, 50, 50, buffer.data(), buffer.size());
  PasteBlock(590, 350, buffer.data(), buffer.size());  // up to (639, 399): fits
  // The first four places are one pixel too far on one side each: from 591, a width of 50 ends at
  // 640. Unlike a filled box, a block is refused and not clipped.
  const int places[][2] = {{591, 0}, {0, 351}, {-1, 0}, {0, -1}, {640, 400}, {100000, 5}};
  for (const auto& place : places) {
    EXPECT_FATAL(PasteBlock(place[0], place[1], buffer.data(), buffer.size()), 5);
  }
  EXPECT_FATAL(PasteBlock(0, 0, buffer.data(), 1403), 5);  // smaller than the block needs
  // Too short even for the four bytes that hold the width and height.
  EXPECT_FATAL(PasteBlock(0, 0, buffer.data(), 3), 5);
  EXPECT_FATAL(CaptureBlock(630, 0, 640, 10, buffer.data(), buffer.size()), 5);
  EXPECT_FATAL(CaptureBlock(-1, 0, 10, 10, buffer.data(), buffer.size()), 5);
}

}  // namespace
}  // namespace velk
