// The colour tables: every output shows the same colours, the window and snapshots in RGB,
// the terminal and --show in ANSI colours and 256-colour palette entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "console/machine/colours.h"
#include "host/terminal/terminal_screen.h"

namespace velk {
namespace {

// The full-intensity RGB of an ANSI colour number: bit 0 red, bit 1 green, bit 2 blue.
Rgb RgbOfAnsiColour(int ansi) {
  const auto level = [&](int bit) { return static_cast<uint8_t>((ansi & bit) != 0 ? 0xFF : 0); };
  return {level(1), level(2), level(4)};
}

// The RGB of an entry of the xterm 256-colour palette, from 16 on: the 6 x 6 x 6 cube, then
// the grey ramp.
Rgb RgbOfPaletteEntry(int entry) {
  if (entry >= 232) {
    const auto grey = static_cast<uint8_t>(8 + 10 * (entry - 232));
    return {grey, grey, grey};
  }
  const int cube = entry - 16;
  const auto level = [](int step) { return static_cast<uint8_t>(step == 0 ? 0 : 55 + 40 * step); };
  return {level(cube / 36), level(cube / 6 % 6), level(cube % 6)};
}

TEST(ColoursTest, TheEightColoursAreTheSameInRgbAndAnsi) {
  for (int colour = 0; colour < 8; ++colour) {
    EXPECT_EQ(RgbOfAnsiColour(AnsiColourOfGraphicsColour(colour)), GraphicsColourRgb(colour))
        << "graphics colour " << colour;
    EXPECT_EQ(RgbOfAnsiColour(AnsiColourOfTextColour(colour)), TextColourRgb(colour))
        << "text colour " << colour;
  }
}

TEST(ColoursTest, TextAndGraphicsNameTheSameEightColours) {
  for (int code = 0; code < 8; ++code) {
    const auto first = kGraphicsColourRgb.begin();
    EXPECT_EQ(std::count(first, first + 8, TextColourRgb(code)), 1) << "text colour " << code;
  }
}

TEST(ColoursTest, PaletteEntriesShowGraphicsColoursEightToFifteenNearlyAsTheWindowDoes) {
  for (int colour = 8; colour < 16; ++colour) {
    const Rgb palette = RgbOfPaletteEntry(PaletteEntryOfGraphicsColour(colour));
    const Rgb window = GraphicsColourRgb(colour);
    for (int channel = 0; channel < 3; ++channel) {
      EXPECT_LE(std::abs(palette[channel] - window[channel]), 10)
          << "graphics colour " << colour << " channel " << channel;
    }
  }
}

TEST(ColoursTest, NumbersBeyondATableReadItAgain) {
  for (int colour = 0; colour < 16; ++colour) {
    EXPECT_EQ(GraphicsColourRgb(colour + 16), GraphicsColourRgb(colour)) << colour;
  }
  for (int code = 0; code < 8; ++code) {
    for (int attributes : {8, 16, 24}) {
      EXPECT_EQ(TextColourRgb(code + attributes), TextColourRgb(code)) << code;
      EXPECT_EQ(AnsiColourOfTextColour(code + attributes), AnsiColourOfTextColour(code)) << code;
    }
    // In eight colours, 8 to 15 show as 0 to 7.
    EXPECT_EQ(AnsiColourOfGraphicsColour(code + 8), AnsiColourOfGraphicsColour(code)) << code;
  }
}

// The terminal takes its colours from these tables.
TEST(ColoursTest, TheTerminalShowsTheTablesColours) {
  for (int colour = 0; colour < 8; ++colour) {
    EXPECT_EQ(terminal::TermColourFromGraphicsColour(colour), AnsiColourOfGraphicsColour(colour));
    EXPECT_EQ(terminal::TermColourFromTextColour(colour), AnsiColourOfTextColour(colour));
  }
  for (int colour = 8; colour < 16; ++colour) {
    const uint8_t shown = terminal::TermColourFromGraphicsColour(colour);
    EXPECT_EQ(terminal::PaletteEntry(shown), PaletteEntryOfGraphicsColour(colour)) << colour;
  }
}

}  // namespace
}  // namespace velk
