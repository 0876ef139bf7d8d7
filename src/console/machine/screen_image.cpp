#include "console/machine/screen_image.h"

#include <cstring>

#include "console/machine/colours.h"
#include "console/machine/console.h"
#include "console/machine/font.h"
#include "console/services/png_file.h"

namespace velk {

namespace {

constexpr int kCellWidth = 8;
constexpr int kCellHeight = 16;

// One cell's share of a glyph: 16 rows of 8 pixels, bit 7 leftmost.
struct CellGlyph {
  const uint8_t* rows;
  int stride;  // bytes from one glyph row to the next
};

CellGlyph GlyphOfCell(const TextScreen& text, int row, int column) {
  const auto& cells = text.cells[row];
  const TextCell& cell = cells[column];
  if (cell.kind == CellKind::kLead && column + 1 < kTextColumns &&
      cells[column + 1].kind == CellKind::kTrail) {
    return {FullWidthGlyph(cell.byte, cells[column + 1].byte), 2};
  }
  if (cell.kind == CellKind::kTrail && column > 0 && cells[column - 1].kind == CellKind::kLead) {
    return {FullWidthGlyph(cells[column - 1].byte, cell.byte) + 1, 2};
  }
  if (cell.kind != CellKind::kSingle) {
    // Half of a double-byte character whose other half is missing: the box.
    return {HalfWidthGlyph(0x00), 1};
  }
  return {HalfWidthGlyph(cell.byte), 1};
}

// The colour code that governs a cell: a double-byte character takes its lead cell's.
uint8_t ColourOfCell(const TextScreen& text, int row, int column) {
  const auto& cells = text.cells[row];
  if (cells[column].kind == CellKind::kTrail && column > 0 &&
      cells[column - 1].kind == CellKind::kLead) {
    return cells[column - 1].colour;
  }
  return cells[column].colour;
}

}  // namespace

void ComposeScreen(const Console& screen, bool blinkOn, std::vector<uint8_t>& rgb) {
  rgb.resize(static_cast<size_t>(kImageWidth) * kImageHeight * 3);
  uint8_t* out = rgb.data();

  // The graphics of page 0, or black while they are hidden.
  if (screen.graphics.hidden) {
    std::memset(out, 0, rgb.size());
  } else {
    const auto& page = screen.graphics.pages[0];
    for (int i = 0; i < kPlanePixels; ++i) {
      const Rgb& colour = GraphicsColourRgb(page[i]);
      out[3 * i] = colour[0];
      out[3 * i + 1] = colour[1];
      out[3 * i + 2] = colour[2];
    }
  }

  // The text screen over it; row 25 is never shown.
  const TextScreen& text = screen.text;
  for (int row = 0; row < kWindowRows; ++row) {
    for (int column = 0; column < kTextColumns; ++column) {
      const TextCell& cell = text.cells[row][column];
      const uint8_t code = ColourOfCell(text, row, column);
      const bool reverse = (code & 8) != 0;
      const bool blink = (code & 16) != 0;
      if (!reverse && cell.kind == CellKind::kSingle && cell.byte == ' ') continue;
      // A blinking cell in its off phase shows no glyph: only its video (normal or reverse).
      const bool glyphShown = !blink || blinkOn;
      if (!reverse && !glyphShown) continue;
      const CellGlyph glyph = GlyphOfCell(text, row, column);
      const Rgb& colour = TextColourRgb(code);
      for (int y = 0; y < kCellHeight; ++y) {
        uint8_t bits = glyphShown ? glyph.rows[y * glyph.stride] : 0;
        if (reverse) bits = static_cast<uint8_t>(~bits);
        if (bits == 0) continue;
        uint8_t* pixel = out + ((row * kCellHeight + y) * kImageWidth + column * kCellWidth) * 3;
        for (int x = 0; x < kCellWidth; ++x, pixel += 3) {
          if (bits & (0x80 >> x)) {
            pixel[0] = colour[0];
            pixel[1] = colour[1];
            pixel[2] = colour[2];
          }
        }
      }
    }
  }
}

void InvertEntryCursor(std::vector<uint8_t>& rgb, int row, int column) {
  constexpr int kCursorHeight = 2;
  if (row < 1 || row > kWindowRows || column < 1 || column > kTextColumns) return;
  if (rgb.size() < static_cast<size_t>(kImageWidth) * kImageHeight * 3) return;
  const int left = (column - 1) * kCellWidth;
  const int bottom = row * kCellHeight;
  for (int y = bottom - kCursorHeight; y < bottom; ++y) {
    uint8_t* pixel = rgb.data() + (static_cast<size_t>(y) * kImageWidth + left) * 3;
    for (int i = 0; i < kCellWidth * 3; ++i) pixel[i] = static_cast<uint8_t>(255 - pixel[i]);
  }
}

bool HasBlinkingText(const Console& shown) {
  for (int row = 0; row < kWindowRows; ++row) {
    for (const TextCell& cell : shown.text.cells[row]) {
      if ((cell.colour & 16) != 0 && !(cell.kind == CellKind::kSingle && cell.byte == ' ')) {
        return true;
      }
    }
  }
  return false;
}

bool SaveScreenPng(const Console& screen, const std::string& path) {
  std::vector<uint8_t> rgb;
  ComposeScreen(screen, true, rgb);
  return WritePngFile(path, rgb, kImageWidth, kImageHeight);
}

}  // namespace velk
