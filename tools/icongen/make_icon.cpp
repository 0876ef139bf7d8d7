// Build-time icon maker: the program's 48 x 48 icon for the desktop entry, drawn from the
// screen font (the double-byte 剣, doubled) in the colours of the old text screen, so that
// the icon needs no picture file in the sources and looks like the game. The Windows icon
// (for the installer's shortcut and its entry among the installed programs) is the same
// PNG in an ICO file, which Windows reads since Vista.
//
//   velk_make_icon OUT.png [OUT.ico]
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "console/machine/font.h"
#include "console/services/png_file.h"

namespace {

constexpr int kSize = 48;
constexpr int kScale = 2;   // each glyph pixel is 2 x 2 icon pixels
constexpr int kOrigin = 8;  // the doubled 16 x 16 glyph stands in the middle

struct Colour {
  uint8_t r, g, b;
};
constexpr Colour kBackground{0, 0, 136};
constexpr Colour kFrame{0, 170, 255};
constexpr Colour kShadow{0, 0, 0};
constexpr Colour kGlyph{255, 255, 85};

void Put(std::vector<uint8_t>& rgb, int x, int y, Colour c) {
  if (x < 0 || y < 0 || x >= kSize || y >= kSize) return;
  uint8_t* p = &rgb[(static_cast<size_t>(y) * kSize + x) * 3];
  p[0] = c.r;
  p[1] = c.g;
  p[2] = c.b;
}

bool GlyphPixel(const uint8_t* glyph, int x, int y) {
  return (glyph[y * 2 + x / 8] >> (7 - x % 8)) & 1;
}

// The glyph doubled, at an offset, in one colour.
void DrawGlyph(std::vector<uint8_t>& rgb, const uint8_t* glyph, int dx, int dy, Colour c) {
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      if (GlyphPixel(glyph, x, y))
        for (int sy = 0; sy < kScale; ++sy)
          for (int sx = 0; sx < kScale; ++sx)
            Put(rgb, kOrigin + dx + x * kScale + sx, kOrigin + dy + y * kScale + sy, c);
}

void PutLittleEndian(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// One image, the PNG file as it is: the ICO header, its one directory entry, the PNG.
bool WriteIco(const char* png_path, const char* ico_path) {
  std::ifstream in(png_path, std::ios::binary);
  const std::string png{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (!in.good() && !in.eof()) return false;
  std::string ico;
  PutLittleEndian(ico, 0, 2);  // reserved
  PutLittleEndian(ico, 1, 2);  // an icon
  PutLittleEndian(ico, 1, 2);  // one image
  PutLittleEndian(ico, kSize, 1);
  PutLittleEndian(ico, kSize, 1);
  PutLittleEndian(ico, 0, 1);   // no palette
  PutLittleEndian(ico, 0, 1);   // reserved
  PutLittleEndian(ico, 1, 2);   // planes
  PutLittleEndian(ico, 32, 2);  // bits a pixel
  PutLittleEndian(ico, static_cast<uint32_t>(png.size()), 4);
  PutLittleEndian(ico, 6 + 16, 4);  // the PNG's offset: after the header and the entry
  ico += png;
  std::ofstream out(ico_path, std::ios::binary | std::ios::trunc);
  out << ico;
  return out.good();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: velk_make_icon OUT.png [OUT.ico]\n");
    return 2;
  }
  std::vector<uint8_t> rgb(static_cast<size_t>(kSize) * kSize * 3);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      bool frame = x < 3 || y < 3 || x >= kSize - 3 || y >= kSize - 3;
      Put(rgb, x, y, frame ? kFrame : kBackground);
    }
  const uint8_t* sword = velk::FullWidthGlyph(0x8C, 0x95);  // 剣 in Shift_JIS
  DrawGlyph(rgb, sword, 2, 2, kShadow);
  DrawGlyph(rgb, sword, 0, 0, kGlyph);
  if (!velk::WritePngFile(argv[1], rgb, kSize, kSize)) {
    std::perror(argv[1]);
    return 1;
  }
  if (argc == 3 && !WriteIco(argv[1], argv[2])) {
    std::perror(argv[2]);
    return 1;
  }
  return 0;
}
