// Clearing the plane after each kind of drawing: the page keeps the rows its drawings name,
// and whatever the drawing was, every pixel is colour 0 after the clear.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "console/machine/graphics.h"
#include "console/machine/text_screen.h"
#include "data/cell_picture.h"
#include "support/console_fixture.h"

namespace velk {
namespace {

struct Drawing {
  const char* name;
  std::function<void()> draw;
};

std::ostream& operator<<(std::ostream& out, const Drawing& drawing) { return out << drawing.name; }

// The first pixel of page 0 that is not colour 0, read without writing; -1 for none.
long FirstColoured() {
  const PlanePage& page = console.graphics.pages[0];
  for (size_t at = 0; at < page.size(); ++at) {
    if (page[at] != 0) return static_cast<long>(at);
  }
  return -1;
}

std::vector<uint8_t> Block(int width, int height) {
  std::vector<uint8_t> block(BlockSize(width, height), 0xFF);
  block[0] = static_cast<uint8_t>(width);
  block[1] = 0;
  block[2] = static_cast<uint8_t>(height);
  block[3] = 0;
  return block;
}

class PlaneClearTest : public ConsoleTest, public ::testing::WithParamInterface<Drawing> {};

TEST_P(PlaneClearTest, LeavesNoColourWhereverTheDrawingWas) {
  console.graphics.pages[1][100] = 5;
  GetParam().draw();
  ASSERT_NE(FirstColoured(), -1) << "the drawing drew nothing";
  ClearScreen(1);
  EXPECT_EQ(FirstColoured(), -1);
  EXPECT_EQ(std::as_const(console.graphics.pages[1])[100], 5);  // page 1 is never cleared
  // Drawn again after the clear, elsewhere: cleared again.
  FillBox(0, 399, 639, 399, 2);
  ClearScreen(0);
  EXPECT_EQ(FirstColoured(), -1);
}

INSTANTIATE_TEST_SUITE_P(
    Drawings, PlaneClearTest,
    ::testing::Values(
        Drawing{"a box on the first row", [] { FillBox(10, 0, 20, 0, 3); }},
        Drawing{"a box on the last rows", [] { FillBox(0, 390, 639, 399, 15); }},
        Drawing{"two boxes far apart", [] {
                  FillBox(1, 5, 2, 6, 4);
                  FillBox(600, 350, 601, 351, 4);
                }},
        Drawing{"a box after a clear of another", [] {
                  FillBox(1, 5, 2, 6, 4);
                  ClearScreen(1);
                  FillBox(1, 300, 2, 301, 6);
                }},
        Drawing{"a pasted block at the bottom", [] {
                  const std::vector<uint8_t> block = Block(8, 4);
                  PasteBlock(632, 396, block.data(), block.size());
                }},
        Drawing{"a picture row of whole cells", [] { DrawPictureRow("1234567", 100, 7, 3); }},
        Drawing{"a picture row of part cells", [] { DrawPictureRow("1234567", 60, 7, 2.5f); }},
        Drawing{"page 1 copied over page 0", [] { CopyPage(1, 0); }},
        Drawing{"a pixel written into the page", [] { console.graphics.pages[0][200 * kPlaneWidth + 7] = 9; }},
        Drawing{"the page filled", [] { console.graphics.pages[0].fill(1); }}));

}  // namespace
}  // namespace velk
