#include "console/machine/font.h"

namespace velk {

namespace font_data {
// Generated at build time by velk_make_font (tools/fontgen).
extern const unsigned char kHalfWidth[256 * 16];
extern const unsigned char kHalfWidthPresent[256];
extern const unsigned char kFullWidth[94 * 94 * 32];
extern const unsigned char kFullWidthPresent[94 * 94];
extern const bool kFromFontFiles;
}  // namespace font_data

namespace {

// The box for a pair that has no JIS X 0208 code at all.
constexpr uint8_t kFullBox[32] = {
    0x00, 0x00, 0x00, 0x00, 0x3F, 0xFC, 0x20, 0x04, 0x20, 0x04, 0x20, 0x04, 0x20, 0x04, 0x20, 0x04,
    0x20, 0x04, 0x20, 0x04, 0x20, 0x04, 0x20, 0x04, 0x20, 0x04, 0x3F, 0xFC, 0x00, 0x00, 0x00, 0x00,
};

int FullIndex(uint8_t lead, uint8_t trail) {
  int row, cell;
  if (!JisFromShiftJis(lead, trail, row, cell)) return -1;
  return (row - 0x21) * 94 + (cell - 0x21);
}

}  // namespace

bool JisFromShiftJis(uint8_t lead, uint8_t trail, int& row, int& cell) {
  // Each lead byte covers two JIS rows; the trail byte picks the row and the cell.
  int first;
  if (lead >= 0x81 && lead <= 0x9F) {
    first = (lead - 0x81) * 2 + 0x21;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    first = (lead - 0xE0) * 2 + 0x5F;
  } else {
    return false;  // 0xF0 to 0xFC: the user-defined rows, beyond JIS X 0208
  }
  if (trail >= 0x40 && trail <= 0x7E) {
    row = first;
    cell = trail - 0x1F;
  } else if (trail >= 0x80 && trail <= 0x9E) {
    row = first;
    cell = trail - 0x20;
  } else if (trail >= 0x9F && trail <= 0xFC) {
    row = first + 1;
    cell = trail - 0x7E;
  } else {
    return false;
  }
  return true;
}

const uint8_t* HalfWidthGlyph(uint8_t byte) { return &font_data::kHalfWidth[byte * 16]; }

const uint8_t* FullWidthGlyph(uint8_t lead, uint8_t trail) {
  const int index = FullIndex(lead, trail);
  return index < 0 ? kFullBox : &font_data::kFullWidth[index * 32];
}

bool HasHalfWidthGlyph(uint8_t byte) { return font_data::kHalfWidthPresent[byte] != 0; }

bool HasFullWidthGlyph(uint8_t lead, uint8_t trail) {
  const int index = FullIndex(lead, trail);
  return index >= 0 && font_data::kFullWidthPresent[index] != 0;
}

bool FontFromFiles() { return font_data::kFromFontFiles; }

}  // namespace velk
