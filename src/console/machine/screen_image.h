// The composed screen: the text screen over graphics page 0, as a 640 x 400 RGB picture in
// the colours of console/machine/colours.h, the same for the window and for snapshots.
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

// Blinking text changes its phase every third of a second (1.5 Hz); so does the entry's
// cursor, from the moment it moved, so that it shows at once where it went.
constexpr int kBlinkPhaseMilliseconds = 333;

// Whether the text window holds blinking text that shows (not a blinking blank): a display
// then composes the screen again when the blink phase turns.
bool HasBlinkingText(const Console& shown);

// The entry's cursor on a composed screen: the cell's two bottom pixel rows inverted, so
// that it shows over text colours and graphics alike. A display draws it on its own copy
// of the picture on the way to the screen; drawing it again takes it away. A cell outside
// the text window (row 1 to 24, column 1 to 80) is left alone.
void InvertEntryCursor(std::vector<uint8_t>& rgb, int row, int column);

// Writes the composed screen as a PNG file; false when the file cannot be written.
bool SaveScreenPng(const Console& console, const std::string& path);

}  // namespace velk
