// The screen font: 8 x 16 glyphs for the single-byte characters (JIS X 0201: roman letters
// and half-width katakana) and 16 x 16 glyphs for the double-byte ones (JIS X 0208), built
// into the program. A character the font lacks is drawn as a box.
#pragma once

#include <cstdint>

namespace velk {

// The JIS X 0208 row and cell (each 0x21 to 0x7E) of a Shift_JIS double-byte character;
// false when the pair has no such code (a byte out of range, or a user-defined row).
bool JisFromShiftJis(uint8_t lead, uint8_t trail, int& row, int& cell);

// 16 rows of one byte each, bit 7 the leftmost pixel.
const uint8_t* HalfWidthGlyph(uint8_t byte);

// 16 rows of two bytes each (left half first), bit 7 of each byte its leftmost pixel.
const uint8_t* FullWidthGlyph(uint8_t lead, uint8_t trail);

// Whether the font has a glyph of its own (false: the box stands in).
bool HasHalfWidthGlyph(uint8_t byte);
bool HasFullWidthGlyph(uint8_t lead, uint8_t trail);

// Whether the glyphs came from the font files at build time (false: boxes only).
bool FontFromFiles();

}  // namespace velk
