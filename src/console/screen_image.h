// The composed screen: the text screen over graphics page 0, as a 640 x 400 RGB picture in
// the colours of console/colours.h, the same for the window and for snapshots.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velk {

struct Console;

constexpr int kImageWidth = 640;
constexpr int kImageHeight = 400;

// Composes the screen into 640 x 400 x 3 bytes (RGB, row by row). blinkOn: whether
// blinking text is shown in this phase.
void ComposeScreen(const Console& console, bool blinkOn, std::vector<uint8_t>& rgb);

// Writes the composed screen as a PNG file; false when the file cannot be written.
bool SaveScreenPng(const Console& console, const std::string& path);

}  // namespace velk
