// The screen's colours in the form each output needs: red, green and blue for the window,
// the snapshots and --show's 24-bit colours; ANSI colour numbers and 256-colour palette
// entries for the terminal and --show's eight colours. Graphics colour numbers and text
// colour codes name the same eight colours in two different orders.
#pragma once

#include <array>
#include <cstdint>

namespace velk {

using Rgb = std::array<uint8_t, 3>;

// The graphics colour numbers. 0 to 7 are the eight digital colours. 8 to 15 are the rest
// of a sixteen-colour palette: 8 is a dark grey, 9 to 14 are 1 to 6 at half intensity and
// 15 is a light grey, so that a picture drawn with 8 or 9 keeps them apart from 0 and 1.
inline constexpr std::array<Rgb, 16> kGraphicsColourRgb = {{
    {0x00, 0x00, 0x00},  // 0 black
    {0x00, 0x00, 0xFF},  // 1 blue
    {0xFF, 0x00, 0x00},  // 2 red
    {0xFF, 0x00, 0xFF},  // 3 magenta
    {0x00, 0xFF, 0x00},  // 4 green
    {0x00, 0xFF, 0xFF},  // 5 cyan
    {0xFF, 0xFF, 0x00},  // 6 yellow
    {0xFF, 0xFF, 0xFF},  // 7 white
    {0x55, 0x55, 0x55},  // 8 dark grey
    {0x00, 0x00, 0x80},  // 9 dark blue
    {0x80, 0x00, 0x00},  // 10 dark red
    {0x80, 0x00, 0x80},  // 11 dark magenta
    {0x00, 0x80, 0x00},  // 12 dark green
    {0x00, 0x80, 0x80},  // 13 dark cyan
    {0x80, 0x80, 0x00},  // 14 dark yellow
    {0xAA, 0xAA, 0xAA},  // 15 light grey
}};

// The text colours, in the order of the text colour codes (bit 0 blue, bit 1 green, bit 2
// red), which is not the order of the graphics colours.
inline constexpr std::array<Rgb, 8> kTextColourRgb = {{
    {0x00, 0x00, 0x00},  // 0 black
    {0x00, 0x00, 0xFF},  // 1 blue
    {0x00, 0xFF, 0x00},  // 2 green
    {0x00, 0xFF, 0xFF},  // 3 cyan
    {0xFF, 0x00, 0x00},  // 4 red
    {0xFF, 0x00, 0xFF},  // 5 magenta
    {0xFF, 0xFF, 0x00},  // 6 yellow
    {0xFF, 0xFF, 0xFF},  // 7 white
}};

// The eight ANSI colours, numbered as SGR 30-37 and 40-47 number them (bit 0 red, bit 1
// green, bit 2 blue).
enum AnsiColour : uint8_t {
  kAnsiBlack = 0,
  kAnsiRed = 1,
  kAnsiGreen = 2,
  kAnsiYellow = 3,
  kAnsiBlue = 4,
  kAnsiMagenta = 5,
  kAnsiCyan = 6,
  kAnsiWhite = 7,
};

// The ANSI colour of each graphics colour 0 to 7.
inline constexpr std::array<AnsiColour, 8> kGraphicsColourAnsi = {
    kAnsiBlack, kAnsiBlue, kAnsiRed, kAnsiMagenta, kAnsiGreen, kAnsiCyan, kAnsiYellow, kAnsiWhite};

// The ANSI colour of each text colour code 0 to 7.
inline constexpr std::array<AnsiColour, 8> kTextColourAnsi = {
    kAnsiBlack, kAnsiBlue, kAnsiGreen, kAnsiCyan, kAnsiRed, kAnsiMagenta, kAnsiYellow, kAnsiWhite};

// The 256-colour palette entry of each graphics colour 8 to 15: 8 dark grey, 9 to 14 blue,
// red, magenta, green, cyan, yellow at half intensity (the 6 x 6 x 6 cube's level 2), 15
// light grey.
inline constexpr std::array<uint8_t, 8> kGraphicsColourPaletteEntry = {240, 18, 88,  90,
                                                                       28,  30, 100, 248};

// The tables read with any number: the bits beyond the table's range are dropped.
constexpr const Rgb& GraphicsColourRgb(int colour) { return kGraphicsColourRgb[colour & 15]; }
constexpr const Rgb& TextColourRgb(int code) { return kTextColourRgb[code & 7]; }
// Graphics colours 8 to 15 take the ANSI colour of 0 to 7: the eight colours are all there is.
constexpr AnsiColour AnsiColourOfGraphicsColour(int colour) {
  return kGraphicsColourAnsi[colour & 7];
}
constexpr AnsiColour AnsiColourOfTextColour(int code) { return kTextColourAnsi[code & 7]; }
// For graphics colours 8 to 15.
constexpr uint8_t PaletteEntryOfGraphicsColour(int colour) {
  return kGraphicsColourPaletteEntry[colour & 7];
}

}  // namespace velk
