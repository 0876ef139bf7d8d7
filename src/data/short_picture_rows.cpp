#include "data/short_picture_rows.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "console/machine/console.h"
#include "console/machine/line_scan.h"

#if defined(__x86_64__) && !defined(__EMSCRIPTEN__)
#define VELK_ROWS_X86 1
#include <immintrin.h>
#endif

namespace velk {

#ifdef VELK_ROWS_X86

namespace {

// The pixels a row covers, from x = side: cells * side + 1, in 16-byte parts.
constexpr int kParts = (kShortRowCells * kShortRowSide + 1 + 15) / 16;

// For each side, the cell under each pixel of each part (pixel p of part k lies under cell
// (16 k + p) / side, counted from 0), for the shuffle that spreads the colours.
constexpr auto kCellOfPixel = [] {
  std::array<std::array<std::array<uint8_t, 16>, kParts>, kShortRowSide> table{};
  for (int side = 1; side <= kShortRowSide; ++side) {
    for (int part = 0; part < kParts; ++part) {
      for (int p = 0; p < 16; ++p) {
        const int cell = (16 * part + p) / side;
        table[side - 1][part][p] = static_cast<uint8_t>(cell < 255 ? cell : 255);
      }
    }
  }
  return table;
}();

}  // namespace

bool CanDrawShortRows() {
  static const bool can = ProcessorHasAvx2();  // every processor with AVX2 has SSSE3
  return can;
}

__attribute__((target("ssse3"))) void DrawShortRow(std::string_view row, int cells, int side,
                                                   int top, int last) {
  // The row's first 16 bytes, and blanks for those a short row does not have.
  __m128i bytes;
  if (row.size() >= 16) {
    bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row.data()));
  } else {
    alignas(16) uint8_t spelled[16];
    std::memset(spelled, ' ', sizeof spelled);
    std::memcpy(spelled, row.data(), row.size());
    bytes = _mm_load_si128(reinterpret_cast<const __m128i*>(spelled));
  }
  const __m128i digits = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
  const __m128i isDigit = _mm_cmpeq_epi8(_mm_min_epu8(digits, _mm_set1_epi8(9)), digits);
  const __m128i colours = _mm_and_si128(digits, isDigit);
  // Pixel by pixel, the colour of the cell above it; the pixel past the last cell's side
  // is that cell's right edge, and so its colour. The last part keeps the pixels beyond
  // the row as they were.
  const int pixels = cells * side + 1;
  const int parts = (pixels + 15) / 16;
  const __m128i lastCell = _mm_set1_epi8(static_cast<char>(cells - 1));
  const auto& cellOf = kCellOfPixel[side - 1];
  auto part = [&](int k) {
    const __m128i under = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cellOf[k].data()));
    return _mm_min_epu8(under, lastCell);
  };
  const int tail = pixels - 16 * (parts - 1);
  const __m128i lanes = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const __m128i keepNew = _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(tail)), lanes);
  const __m128i lastPart = _mm_and_si128(_mm_shuffle_epi8(colours, part(parts - 1)), keepNew);
  uint8_t* page = console.graphics.pages[0].data();
  for (int y = top; y <= last; ++y) {
    auto* out = reinterpret_cast<__m128i*>(page + y * kPlaneWidth + side);
    for (int k = 0; k + 1 < parts; ++k)
      _mm_storeu_si128(out + k, _mm_shuffle_epi8(colours, part(k)));
    const __m128i old = _mm_loadu_si128(out + parts - 1);
    _mm_storeu_si128(out + parts - 1, _mm_or_si128(lastPart, _mm_andnot_si128(keepNew, old)));
  }
}

#else

bool CanDrawShortRows() { return false; }

void DrawShortRow(std::string_view, int, int, int, int) {}

#endif

}  // namespace velk
