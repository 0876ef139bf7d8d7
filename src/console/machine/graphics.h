// The graphics plane: filled boxes, page copies, and capturing and pasting blocks.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velk {

// Fills the box between two corners (rounded half to even, any order, both included) on
// page 0 with the colour number, clipped to the plane.
void FillBox(float x1, float y1, float x2, float y2, int colour);

// Copies every pixel of one page onto the other; the pages must be 0 and 1 and differ.
void CopyPage(int source, int destination);

// The bytes a captured block of w x h pixels takes: a header of two 16-bit words, then
// four bit planes of each row, every plane of a row padded to whole bytes.
size_t BlockSize(int width, int height);

// Captures the box between two pixel corners of page 0 into the buffer in the block form.
// A buffer smaller than the block needs, or a box off the plane: ERR=5.
void CaptureBlock(int x1, int y1, int x2, int y2, uint8_t* buffer, size_t bufferSize);

// Combines a captured block with page 0 by exclusive-or, its top-left pixel at (x, y). The
// whole block must lie on the plane, else ERR=5.
void PasteBlock(int x, int y, const uint8_t* buffer, size_t bufferSize);

// Rounds to the nearest whole number, a half to the even neighbour.
double RoundHalfEven(double value);

}  // namespace velk
