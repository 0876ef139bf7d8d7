// The composed screen: the text screen over graphics page 0, as a 640 x 400 RGB picture,
// the same for the window and for snapshots.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace velk {

struct Console;

constexpr int kImageWidth = 640;
constexpr int kImageHeight = 400;

// The red, green and blue of a graphics colour number (0 to 15) as the screen shows it.
std::array<uint8_t, 3> GraphicsColourRgb(int colour);

// Composes the screen into 640 x 400 x 3 bytes (RGB, row by row). blinkOn: whether
// blinking text is shown in this phase.
void ComposeScreen(const Console& console, bool blinkOn, std::vector<uint8_t>& rgb);

// Writes the composed screen as a PNG file; false when the file cannot be written.
bool SaveScreenPng(const Console& console, const std::string& path);

}  // namespace velk
