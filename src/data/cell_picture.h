// Cell pictures: square pictures written as rows of digits, one digit a cell, drawn as
// filled boxes; and the portrait blocks captured from them.
#pragma once

#include <string>
#include <string_view>

#include "data/game.h"

namespace velk {

// How many cells an n x n picture has along each side, which is how many rows it has and
// how many cells each row: the whole numbers 1, 2, 3, ... that do not exceed n (none below
// 1, and LLONG_MAX when n is beyond what a long long holds).
long long CellsPerSide(float n);

// The colour of cell c (from 1) of a picture row: the digit's value, else 0.
int CellColour(std::string_view row, long long cell);

// Draws row r (from 1) of an n x n picture with cell side s.
void DrawPictureRow(std::string_view row, long long r, float n, float s);

// Reads and draws the rows of an n x n picture from the open file, each row drawn before
// the next is read.
void DrawCellPicture(int file, float n, float s);

// Captures (1, 1)-(50, 50) of the plane into the block.
void CapturePortrait(PortraitBlock& block);

// Pastes the block by exclusive-or with its top-left pixel at (x, y).
void PastePortrait(const PortraitBlock& block, int x, int y);

}  // namespace velk
