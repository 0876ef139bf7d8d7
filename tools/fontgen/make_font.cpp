// Build-time font converter: turns the two 16-dot bitmap fonts of the screen (an 8 x 16
// JIS X 0201 font for the single-byte characters and a 16 x 16 JIS X 0208 font for the
// double-byte ones) into a C++ source that holds every glyph as bits, so that the program
// needs no font file when it runs.
//
//   velk_make_font OUT.cpp [HALF_WIDTH_FONT FULL_WIDTH_FONT]
//
// Without the two fonts (or when built without FreeType) every character but the blanks
// is written as the box that stands for a missing glyph, so the program still builds and
// shows where text is.
//
// The output defines, in namespace velk::font_data:
//   kHalfWidth[256 * 16]         one byte per glyph row, bit 7 the leftmost pixel
//   kFullWidth[94 * 94 * 32]     two bytes per glyph row; index (row - 0x21) * 94 + (cell - 0x21)
//   kFullWidthPresent[94 * 94]   1 where the font has the glyph, 0 where the box stands in
//   kHalfWidthPresent[256]
//   kFromFontFiles               whether the glyphs came from the fonts
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#if VELK_FONTGEN_FREETYPE
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BDF_H
#endif

namespace {

constexpr int kJisCells = 94;

// The box for a character the font lacks: an outline inside the cell, so that it is seen.
void HalfBox(uint8_t* rows) {
  for (int y = 0; y < 16; ++y) rows[y] = 0;
  rows[2] = rows[13] = 0x7E;
  for (int y = 3; y < 13; ++y) rows[y] = 0x42;
}

void FullBox(uint8_t* rows) {
  for (int y = 0; y < 16; ++y) rows[2 * y] = rows[2 * y + 1] = 0;
  for (int y : {2, 13}) {
    rows[2 * y] = 0x3F;
    rows[2 * y + 1] = 0xFC;
  }
  for (int y = 3; y < 13; ++y) {
    rows[2 * y] = 0x20;
    rows[2 * y + 1] = 0x04;
  }
}

#if VELK_FONTGEN_FREETYPE
struct Font {
  FT_Face face = nullptr;
  int ascent = 14;
};

bool OpenFont(FT_Library library, const char* path, int width, Font& font) {
  if (FT_New_Face(library, path, 0, &font.face) != 0) {
    std::fprintf(stderr, "velk_make_font: cannot read %s\n", path);
    return false;
  }
  if (font.face->num_fixed_sizes < 1 || font.face->available_sizes[0].height != 16 ||
      font.face->available_sizes[0].width != width) {
    std::fprintf(stderr, "velk_make_font: %s is no %d x 16 bitmap font\n", path, width);
    return false;
  }
  BDF_PropertyRec ascent;
  if (FT_Get_BDF_Property(font.face, "FONT_ASCENT", &ascent) == 0 &&
      (ascent.type == BDF_PROPERTY_TYPE_INTEGER || ascent.type == BDF_PROPERTY_TYPE_CARDINAL)) {
    font.ascent = ascent.type == BDF_PROPERTY_TYPE_INTEGER ? static_cast<int>(ascent.u.integer)
                                                           : static_cast<int>(ascent.u.cardinal);
  }
  // The PCF fonts carry their own encoding (JIS codes); select it so that char codes are
  // looked up as they are.
  if (font.face->num_charmaps > 0) FT_Set_Charmap(font.face, font.face->charmaps[0]);
  return true;
}

// Renders the glyph of code into rows (width 8 or 16, 16 rows, bytesPerRow bytes each);
// false when the font has no glyph for it.
bool RenderGlyph(const Font& font, unsigned code, int width, uint8_t* rows) {
  FT_UInt index = FT_Get_Char_Index(font.face, code);
  if (index == 0) return false;
  if (FT_Load_Glyph(font.face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) return false;
  const FT_GlyphSlot slot = font.face->glyph;
  const FT_Bitmap& bitmap = slot->bitmap;
  const int bytesPerRow = width / 8;
  std::memset(rows, 0, static_cast<size_t>(16 * bytesPerRow));
  const int top = font.ascent - slot->bitmap_top;
  for (unsigned by = 0; by < bitmap.rows; ++by) {
    const int y = top + static_cast<int>(by);
    if (y < 0 || y >= 16) continue;
    for (unsigned bx = 0; bx < bitmap.width; ++bx) {
      const int x = slot->bitmap_left + static_cast<int>(bx);
      if (x < 0 || x >= width) continue;
      bool on;
      if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
        on = (bitmap.buffer[by * bitmap.pitch + bx / 8] & (0x80 >> (bx % 8))) != 0;
      } else {
        on = bitmap.buffer[by * bitmap.pitch + bx] >= 128;
      }
      if (on) rows[y * bytesPerRow + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
  }
  return true;
}
#endif

void WriteArray(std::FILE* out, const char* type, const char* name, const std::vector<uint8_t>& data) {
  std::fprintf(out, "extern const %s %s[%zu];\nconst %s %s[%zu] = {", type, name, data.size(), type,
               name, data.size());
  for (size_t i = 0; i < data.size(); ++i) {
    if (i % 24 == 0) std::fputs("\n", out);
    std::fprintf(out, "%u,", data[i]);
  }
  std::fputs("\n};\n", out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 4) {
    std::fprintf(stderr, "usage: velk_make_font OUT.cpp [HALF_WIDTH_FONT FULL_WIDTH_FONT]\n");
    return 2;
  }
  std::vector<uint8_t> half(256 * 16), halfPresent(256);
  std::vector<uint8_t> full(kJisCells * kJisCells * 32), fullPresent(kJisCells * kJisCells);
  for (int code = 0; code < 256; ++code) HalfBox(&half[code * 16]);
  for (int i = 0; i < kJisCells * kJisCells; ++i) FullBox(&full[i * 32]);
  // The blanks are blank even without the fonts.
  std::memset(&half[0x20 * 16], 0, 16);
  halfPresent[0x20] = 1;
  std::memset(&full[0], 0, 32);
  fullPresent[0] = 1;
  bool fromFonts = false;

  if (argc == 4) {
#if VELK_FONTGEN_FREETYPE
    FT_Library library;
    if (FT_Init_FreeType(&library) != 0) return 1;
    Font halfFont, fullFont;
    if (!OpenFont(library, argv[2], 8, halfFont) || !OpenFont(library, argv[3], 16, fullFont)) return 1;
    int halfCount = 0, fullCount = 0;
    for (int code = 0x21; code < 256; ++code) {
      uint8_t rows[16];
      if (RenderGlyph(halfFont, static_cast<unsigned>(code), 8, rows)) {
        std::memcpy(&half[code * 16], rows, 16);
        halfPresent[code] = 1;
        ++halfCount;
      }
    }
    for (int row = 0; row < kJisCells; ++row) {
      for (int cell = 0; cell < kJisCells; ++cell) {
        const unsigned code = static_cast<unsigned>((0x21 + row) * 256 + 0x21 + cell);
        uint8_t rows[32];
        if (RenderGlyph(fullFont, code, 16, rows)) {
          std::memcpy(&full[(row * kJisCells + cell) * 32], rows, 32);
          fullPresent[row * kJisCells + cell] = 1;
          ++fullCount;
        }
      }
    }
    if (halfCount < 150 || fullCount < 6000) {
      std::fprintf(stderr, "velk_make_font: only %d + %d glyphs found\n", halfCount, fullCount);
      return 1;
    }
    fromFonts = true;
#else
    std::fprintf(stderr, "velk_make_font: built without FreeType; writing boxes only\n");
#endif
  }

  const std::string path = argv[1];
  const std::string temporary = path + ".tmp";
  std::FILE* out = std::fopen(temporary.c_str(), "w");
  if (out == nullptr) {
    std::perror(temporary.c_str());
    return 1;
  }
  std::fputs("// Generated by velk_make_font from the screen fonts; do not edit.\n", out);
  std::fputs("namespace velk::font_data {\n", out);
  WriteArray(out, "unsigned char", "kHalfWidth", half);
  WriteArray(out, "unsigned char", "kHalfWidthPresent", halfPresent);
  WriteArray(out, "unsigned char", "kFullWidth", full);
  WriteArray(out, "unsigned char", "kFullWidthPresent", fullPresent);
  std::fprintf(out, "extern const bool kFromFontFiles;\nconst bool kFromFontFiles = %s;\n",
               fromFonts ? "true" : "false");
  std::fputs("}  // namespace velk::font_data\n", out);
  if (std::fclose(out) != 0 || std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::perror(path.c_str());
    return 1;
  }
  return 0;
}
