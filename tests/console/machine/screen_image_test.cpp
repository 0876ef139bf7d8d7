// The composed screen: text cells over graphics page 0, the font and the PNG snapshot.
#include <gtest/gtest.h>
#include <png.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "console/machine/console.h"
#include "console/machine/font.h"
#include "console/machine/screen_image.h"
#include "support/test_files.h"

namespace velk {
namespace {

using Rgb = std::array<uint8_t, 3>;

constexpr Rgb kBlack{0, 0, 0}, kBlue{0, 0, 255}, kRed{255, 0, 0}, kMagenta{255, 0, 255},
    kGreen{0, 255, 0}, kCyan{0, 255, 255}, kYellow{255, 255, 0}, kWhite{255, 255, 255};

class ScreenImageTest : public ::testing::Test {
 protected:
  ScreenImageTest() : screen(std::make_unique<Console>()) {}

  void Fill(int x1, int y1, int x2, int y2, uint8_t colour) {
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x) screen->graphics.pages[0][y * kPlaneWidth + x] = colour;
  }

  // Writes single-byte text at a 1-based row and column.
  void Put(int row, int column, const std::string& text, uint8_t colour) {
    for (size_t i = 0; i < text.size(); ++i) {
      screen->text.cells[row - 1][column - 1 + i] = {static_cast<uint8_t>(text[i]), colour,
                                                     CellKind::kSingle};
    }
  }

  void PutDouble(int row, int column, uint8_t lead, uint8_t trail, uint8_t colour) {
    screen->text.cells[row - 1][column - 1] = {lead, colour, CellKind::kLead};
    screen->text.cells[row - 1][column] = {trail, colour, CellKind::kTrail};
  }

  void Compose(bool blinkOn = true) { ComposeScreen(*screen, blinkOn, rgb); }

  Rgb At(int x, int y) const {
    const size_t i = (static_cast<size_t>(y) * kImageWidth + x) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
  }

  // The pixel of a cell: column and row 1-based, (dx, dy) inside the 8 x 16 cell.
  Rgb CellPixel(int row, int column, int dx, int dy) const {
    return At((column - 1) * 8 + dx, (row - 1) * 16 + dy);
  }

  static bool HalfBit(uint8_t byte, int dx, int dy) {
    return (HalfWidthGlyph(byte)[dy] & (0x80 >> dx)) != 0;
  }

  int CountInCell(int row, int column, const Rgb& colour) const {
    int count = 0;
    for (int dy = 0; dy < 16; ++dy)
      for (int dx = 0; dx < 8; ++dx) count += CellPixel(row, column, dx, dy) == colour;
    return count;
  }

  std::unique_ptr<Console> screen;
  std::vector<uint8_t> rgb;
};

TEST_F(ScreenImageTest, GraphicsColoursShowThroughBlankCells) {
  // A portrait-like block of stripes, one colour number per 8-pixel column band, over a
  // screen of blank cells.
  const std::array<Rgb, 8> expected = {kBlack, kBlue, kRed, kMagenta, kGreen, kCyan, kYellow, kWhite};
  for (int colour = 0; colour < 8; ++colour) Fill(1 + colour * 6, 1, 6 + colour * 6, 50, colour);
  Compose();
  ASSERT_EQ(rgb.size(), 640u * 400u * 3u);
  for (int colour = 0; colour < 8; ++colour) {
    SCOPED_TRACE(colour);
    EXPECT_EQ(At(1 + colour * 6, 1), expected[colour]);
    EXPECT_EQ(At(6 + colour * 6, 50), expected[colour]);
  }
  EXPECT_EQ(At(0, 0), kBlack);    // outside the block
  EXPECT_EQ(At(49, 51), kBlack);
}

TEST_F(ScreenImageTest, GraphicsColoursEightToFifteenAreFurtherColours) {
  for (int colour = 8; colour < 16; ++colour) Fill(colour * 10, 200, colour * 10 + 9, 209, colour);
  Compose();
  EXPECT_EQ(At(80, 200), (Rgb{0x55, 0x55, 0x55}));   // 8: dark grey, not black
  EXPECT_EQ(At(90, 200), (Rgb{0x00, 0x00, 0x80}));   // 9: dark blue, not blue
  EXPECT_EQ(At(100, 200), (Rgb{0x80, 0x00, 0x00}));  // 10: dark red
  EXPECT_EQ(At(150, 209), (Rgb{0xAA, 0xAA, 0xAA}));  // 15: light grey
}

TEST_F(ScreenImageTest, TextColourCodesUseTheirOwnOrder) {
  // One "A" per text colour code 0 to 7 on row 3, over graphics colour 3 (magenta) so that
  // black text is seen as well; glyph pixels take the text colour, the rest shows the
  // graphics.
  ASSERT_TRUE(HasHalfWidthGlyph('A'));
  Fill(0, 32, 639, 47, 3);
  const std::array<Rgb, 8> expected = {kBlack, kBlue, kGreen, kCyan, kRed, kMagenta, kYellow, kWhite};
  for (int code = 0; code < 8; ++code) Put(3, 1 + code, "A", static_cast<uint8_t>(code));
  Compose();
  int glyphPixels = 0;
  for (int code = 0; code < 8; ++code) {
    SCOPED_TRACE(code);
    for (int dy = 0; dy < 16; ++dy) {
      for (int dx = 0; dx < 8; ++dx) {
        const bool bit = HalfBit('A', dx, dy);
        glyphPixels += bit;
        ASSERT_EQ(CellPixel(3, 1 + code, dx, dy), bit ? expected[code] : kMagenta) << dx << "," << dy;
      }
    }
  }
  EXPECT_GT(glyphPixels, 8 * 10);  // the glyph is more than a dot
  // The rows above and below are untouched.
  EXPECT_EQ(At(0, 31), kBlack);
  EXPECT_EQ(At(0, 48), kBlack);
}

TEST_F(ScreenImageTest, ReverseVideoFillsTheCellAndShowsGraphicsThroughTheGlyph) {
  Fill(0, 0, 639, 399, 5);  // cyan graphics everywhere
  Put(1, 1, "A", 12);       // red, reverse
  Put(1, 2, " ", 15);       // a blank in reverse white: a solid white block
  Put(1, 3, " ", 7);        // a blank in normal video: the graphics
  Compose();
  for (int dy = 0; dy < 16; ++dy) {
    for (int dx = 0; dx < 8; ++dx) {
      ASSERT_EQ(CellPixel(1, 1, dx, dy), HalfBit('A', dx, dy) ? kCyan : kRed);
      ASSERT_EQ(CellPixel(1, 2, dx, dy), kWhite);
      ASSERT_EQ(CellPixel(1, 3, dx, dy), kCyan);
    }
  }
}

// Only shown blinking text asks for a blink: not a blinking blank, not text in row 25.
TEST_F(ScreenImageTest, BlinkingTextIsFoundWhereItShows) {
  EXPECT_FALSE(HasBlinkingText(*screen));
  Put(3, 5, " ", 16 + 7);
  Put(25, 1, "A", 16 + 7);
  EXPECT_FALSE(HasBlinkingText(*screen));
  PutDouble(24, 79, 0x82, 0xA0, 16 + 2);
  EXPECT_TRUE(HasBlinkingText(*screen));
}

TEST_F(ScreenImageTest, BlinkingTextHidesItsGlyphInTheOffPhase) {
  Put(2, 1, "A", 16 + 6);  // yellow, blinking
  Put(2, 2, "A", 24 + 1);  // blue, reverse and blinking
  Compose(true);
  const int yellowOn = CountInCell(2, 1, kYellow);
  const int blueOn = CountInCell(2, 2, kBlue);
  EXPECT_GT(yellowOn, 10);
  EXPECT_EQ(blueOn, 128 - yellowOn);  // the same glyph, inverted
  Compose(false);
  EXPECT_EQ(CountInCell(2, 1, kYellow), 0);
  EXPECT_EQ(CountInCell(2, 2, kBlue), 128);
}

TEST_F(ScreenImageTest, DoubleByteCharacterIsOneWideGlyphOverTwoCells) {
  // "あ" (Shift_JIS 0x82 0xA0) in green at row 5, columns 10 and 11, over red graphics.
  ASSERT_TRUE(HasFullWidthGlyph(0x82, 0xA0));
  Fill(0, 64, 639, 79, 2);
  PutDouble(5, 10, 0x82, 0xA0, 2);
  screen->text.cells[4][10].colour = 4;  // the trail cell's own code does not count
  Compose();
  const uint8_t* glyph = FullWidthGlyph(0x82, 0xA0);
  int lit = 0;
  for (int dy = 0; dy < 16; ++dy) {
    for (int dx = 0; dx < 16; ++dx) {
      const bool bit = (glyph[dy * 2 + dx / 8] & (0x80 >> (dx % 8))) != 0;
      lit += bit;
      ASSERT_EQ(At(72 + dx, 64 + dy), bit ? kGreen : kRed) << dx << "," << dy;
    }
  }
  EXPECT_GT(lit, 20);
  // Not the box, and not the glyph of another character.
  EXPECT_NE(std::memcmp(glyph, FullWidthGlyph(0x82, 0xA2), 32), 0);
  EXPECT_NE(std::memcmp(glyph, FullWidthGlyph(0xFA, 0x40), 32), 0);
}

TEST_F(ScreenImageTest, CharactersWithoutGlyphShowAsABox) {
  EXPECT_FALSE(HasFullWidthGlyph(0x87, 0x40));  // a circled digit, beyond JIS X 0208
  EXPECT_FALSE(HasFullWidthGlyph(0xFA, 0x40));  // an IBM extension
  EXPECT_FALSE(HasHalfWidthGlyph(0x80));
  PutDouble(1, 1, 0x87, 0x40, 7);
  PutDouble(1, 3, 0xFA, 0x40, 7);
  Put(1, 5, "\x80", 7);
  screen->text.cells[0][6] = {0x82, 7, CellKind::kLead};  // a lead cell without its trail
  Compose();
  for (int column : {1, 2, 3, 4, 5, 7}) {
    SCOPED_TRACE(column);
    EXPECT_GE(CountInCell(1, column, kWhite), 16);
  }
}

TEST_F(ScreenImageTest, HiddenGraphicsAndRowTwentyFiveAreNotShown) {
  Fill(0, 0, 639, 399, 7);
  Put(1, 1, "A", 4);
  Put(25, 1, "AAAA", 15);
  screen->graphics.hidden = true;
  Compose();
  EXPECT_EQ(CountInCell(1, 1, kRed) + CountInCell(1, 1, kBlack), 128);
  EXPECT_GT(CountInCell(1, 1, kRed), 10);
  EXPECT_EQ(At(320, 200), kBlack);
  for (int column = 1; column <= 4; ++column) EXPECT_EQ(CountInCell(25, column, kBlack), 128);
  screen->graphics.hidden = false;
  Compose();
  EXPECT_EQ(At(320, 200), kWhite);
  EXPECT_EQ(CountInCell(25, 1, kWhite), 128);  // row 25 shows the graphics, not the text
}

// The entry's cursor: the cell's two bottom pixel rows inverted (black to white, blue to
// yellow), nothing else; drawn again it is gone. Cells outside the text window are left.
TEST_F(ScreenImageTest, TheEntryCursorInvertsTheCellsTwoBottomRowsOnly) {
  Fill(8, 0, 15, 15, 1);  // graphics blue under row 1, column 2
  Compose();
  const std::vector<uint8_t> composed = rgb;
  InvertEntryCursor(rgb, 1, 2);
  for (int dx = 0; dx < 8; ++dx) {
    EXPECT_EQ(CellPixel(1, 2, dx, 13), kBlue) << dx;
    EXPECT_EQ(CellPixel(1, 2, dx, 14), kYellow) << dx;
    EXPECT_EQ(CellPixel(1, 2, dx, 15), kYellow) << dx;
  }
  EXPECT_EQ(CellPixel(1, 1, 7, 15), kBlack);
  EXPECT_EQ(CellPixel(1, 3, 0, 15), kBlack);
  EXPECT_EQ(CellPixel(2, 2, 0, 0), kBlack);
  InvertEntryCursor(rgb, 1, 2);
  EXPECT_EQ(rgb, composed);
  InvertEntryCursor(rgb, 24, 80);  // the last cell of the window
  EXPECT_EQ(CellPixel(24, 80, 7, 15), kWhite);
  EXPECT_EQ(CellPixel(24, 80, 7, 13), kBlack);
  InvertEntryCursor(rgb, 24, 80);
  for (auto [row, column] : {std::pair{0, 1}, {25, 1}, {1, 0}, {1, 81}}) {
    InvertEntryCursor(rgb, row, column);
    EXPECT_EQ(rgb, composed) << row << ", " << column;
  }
}

TEST(FontTest, ShiftJisMapsToJisByArithmetic) {
  struct Case {
    uint8_t lead, trail;
    bool valid;
    int row, cell;
  };
  const Case cases[] = {
      {0x81, 0x40, true, 0x21, 0x21}, {0x81, 0x7E, true, 0x21, 0x5F}, {0x81, 0x80, true, 0x21, 0x60},
      {0x81, 0x9E, true, 0x21, 0x7E}, {0x81, 0x9F, true, 0x22, 0x21}, {0x82, 0xA0, true, 0x24, 0x22},
      {0x88, 0x9F, true, 0x30, 0x21}, {0x9F, 0xFC, true, 0x5E, 0x7E}, {0xE0, 0x40, true, 0x5F, 0x21},
      {0xEA, 0xA4, true, 0x74, 0x26}, {0xEF, 0xFC, true, 0x7E, 0x7E}, {0x81, 0x3F, false, 0, 0},
      {0x81, 0x7F, false, 0, 0},      {0x81, 0xFD, false, 0, 0},      {0x80, 0x40, false, 0, 0},
      {0xA0, 0x40, false, 0, 0},      {0xF0, 0x40, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << int{c.lead} << " " << int{c.trail});
    int row = 0, cell = 0;
    ASSERT_EQ(JisFromShiftJis(c.lead, c.trail, row, cell), c.valid);
    if (c.valid) {
      EXPECT_EQ(row, c.row);
      EXPECT_EQ(cell, c.cell);
    }
  }
}

TEST(FontTest, CoversTheTextsOfTheGame) {
  ASSERT_TRUE(FontFromFiles()) << "built without the screen fonts";
  // Roman letters, digits, the yen sign of JIS X 0201 at 0x5C, half-width katakana.
  for (int byte : {0x30, 0x39, 0x41, 0x7A, 0x5B, 0x5D, 0x5C, 0xA1, 0xB1, 0xDF}) {
    EXPECT_TRUE(HasHalfWidthGlyph(static_cast<uint8_t>(byte))) << byte;
  }
  // Hiragana, katakana, kanji of both levels, full-width punctuation.
  const uint8_t pairs[][2] = {{0x82, 0xA0}, {0x83, 0x41}, {0x88, 0x9F}, {0x98, 0x9F}, {0xEA, 0xA4},
                              {0x81, 0x42}, {0x81, 0x69}};
  for (const auto& pair : pairs) EXPECT_TRUE(HasFullWidthGlyph(pair[0], pair[1])) << int{pair[0]};
}

TEST_F(ScreenImageTest, SnapshotPngHoldsTheComposedScreen) {
  Fill(1, 1, 50, 50, 6);
  Put(4, 1, "HP 120", 2);
  PutDouble(6, 1, 0x88, 0x9F, 14);
  const ScratchDirectory scratch;  // a folder of this run's own
  const std::filesystem::path dir = scratch.path();
  const std::string path = (dir / "screen.png").string();
  ASSERT_TRUE(SaveScreenPng(*screen, path));
  Compose();

  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
  EXPECT_EQ(image.width, 640u);
  EXPECT_EQ(image.height, 400u);
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> read(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, read.data(), 0, nullptr));
  EXPECT_TRUE(read == rgb);

  EXPECT_FALSE(SaveScreenPng(*screen, (dir / "missing" / "screen.png").string()));
}

}  // namespace
}  // namespace velk
