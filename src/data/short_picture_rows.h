// The common picture row laid out at once: at most 16 cells of a whole side of 1 to 8
// pixels (a portrait's rows are 16 cells of 3). The colours of its digits are taken in one
// vector, each spread over its side's pixels by a shuffle, and stored straight on the
// pixel rows the cells cover.
#pragma once

#include <string>
#include <string_view>

namespace velk {

constexpr int kShortRowCells = 16;
constexpr int kShortRowSide = 8;

// Whether this build and processor have the way; DrawShortRow may be called only then.
bool CanDrawShortRows();

// Pixels x = side to (cells + 1) * side of page 0's pixel rows `top` to `last`: pixel x the
// colour of cell x / side, the last one the last cell's, and cell c's colour the digit
// row[c - 1] (0 for any other byte and past the row's end). cells: 1 to kShortRowCells;
// side: 1 to kShortRowSide; top and last rows of the plane.
void DrawShortRow(std::string_view row, int cells, int side, int top, int last);

}  // namespace velk
