// The text screen: writing text and numbers at the cursor, line ends and scrolling,
// clearing, and the text colour.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velk {

// Writes the text at the cursor; with endLine, a line end follows.
void PrintText(std::string_view text, bool endLine);

// Writes the next line of the open file at the cursor and a line end, as PrintText does
// with the whole line, reading it a piece of at most `piece` bytes at a time: a line of
// any length takes no more room than that.
constexpr size_t kPrintPieceBytes = 64 * 1024;
void PrintFileLine(int file, size_t piece = kPrintPieceBytes);

// Writes the number form of the value at the cursor; with endLine, a line end follows.
void PrintNumber(float value, bool endLine);

// 0: text and graphics page 0; 1: graphics page 0 only; 2: text only. Others: ERR=5.
void ClearScreen(int mode);

// Sets the colour code for text written from now on; outside 0 to 31: ERR=5.
void SetTextColour(int code);

// Moves the cursor to column 1 of the next row, scrolling rows 1 to 24 on row 24.
void LineEnd();

// Blanks the cells of the character written at (row, column), both halves of a
// double-byte character. Used by the line editor to take back an echo.
void BlankCharacterAt(int row, int column);

}  // namespace velk
